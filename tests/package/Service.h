#pragma once
#include "Smp/PrimitiveTypes.h"
#include "tarnkit/Service.h"

namespace testpkg {

// A service with the Float64 field "gain".
class Service : public tarnkit::Service {
  public:
    Service(Smp::String8 name, Smp::String8 description, Smp::IObject* parent);
    ~Service() override;

    void publish(Smp::IPublication* receiver) override;

  private:
    Smp::Float64 gain_ = 1.0;
};

}  // namespace testpkg

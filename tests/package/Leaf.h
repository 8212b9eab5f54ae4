#pragma once
#include "Smp/PrimitiveTypes.h"
#include "tarnkit/EntryPointPublisher.h"
#include "tarnkit/Model.h"

namespace testpkg {

// A small model: the Int32 field "value" and the entry point "tick" that increments it.
class Leaf : public tarnkit::Model, public tarnkit::EntryPointPublisher {
  public:
    Leaf(Smp::String8 name, Smp::String8 description, Smp::IObject* parent);
    ~Leaf() override;

    void publish(Smp::IPublication* receiver) override;
    void tick();

  private:
    Smp::Int32 value_ = 0;
};

}  // namespace testpkg

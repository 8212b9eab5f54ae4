#pragma once
#include "tarnkit/Component.h"

namespace testpkg {

// A component that is neither a model nor a service.
class Neither : public tarnkit::Component {
  public:
    Neither(Smp::String8 name, Smp::String8 description, Smp::IObject* parent);
    ~Neither() override;
};

}  // namespace testpkg

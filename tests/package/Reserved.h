#pragma once
#include "tarnkit/Composite.h"
#include "tarnkit/Model.h"

namespace testpkg {

// A model whose two containers are named "type" and "description", the keys that a component
// entry of the simulation table keeps for itself.
class Reserved : public tarnkit::Model, public tarnkit::Composite {
  public:
    Reserved(Smp::String8 name, Smp::String8 description, Smp::IObject* parent);
    ~Reserved() override;
};

}  // namespace testpkg

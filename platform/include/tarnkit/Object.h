#pragma once
#include <string>

#include "Smp/IObject.h"

namespace tarnkit {

// Name, description and parent of an SMP object. GetChild finds nothing here; derived classes
// say which children they have.
class Object : public virtual Smp::IObject {
  public:
    Object(Smp::String8 name, Smp::String8 description, Smp::IObject* parent, bool checkName);
    ~Object() override;

    Smp::String8 GetName() const override;
    Smp::String8 GetDescription() const override;
    Smp::IObject* GetParent() const override;
    Smp::IObject* GetChild(Smp::String8 name) const override;

  private:
    std::string name_;
    std::string description_;
    Smp::IObject* parent_;
};

}  // namespace tarnkit

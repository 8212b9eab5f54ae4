#pragma once
#include "Smp/IComponent.h"

namespace Smp {

// A named container of components; it owns the components added to it.
class IContainer : public virtual IObject {
  public:
    virtual const ComponentCollection* GetComponents() const = 0;
    virtual IComponent* GetComponent(String8 name) const = 0;
    virtual void AddComponent(IComponent* component) = 0;
    virtual Int64 GetCount() const = 0;
};

using ContainerCollection = ICollection<IContainer>;

}  // namespace Smp

/*
 * Declares a factory for one component type, known by uuid and type name; it creates instances
 * under a parent and takes them back through DeleteInstance.
 */
#pragma once
#include "Smp/IComponent.h"
#include "Smp/IComposite.h"
#include "Smp/Uuid.h"

namespace Smp {

class IFactory : public virtual IObject {
  public:
    virtual Uuid GetUuid() const = 0;
    virtual String8 GetTypeName() const = 0;
    virtual IComponent* CreateInstance(String8 name, String8 description, IComposite* parent) = 0;
    virtual void DeleteInstance(IComponent* instance) = 0;
};

using FactoryCollection = ICollection<IFactory>;

}  // namespace Smp

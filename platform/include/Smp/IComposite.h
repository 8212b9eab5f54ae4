/*
 * Declares an object that holds containers of components, reached as a collection or by name.
 */
#pragma once
#include "Smp/IContainer.h"

namespace Smp {

class IComposite : public virtual IObject {
  public:
    virtual const ContainerCollection* GetContainers() const = 0;
    virtual IContainer* GetContainer(String8 name) const = 0;
};

}  // namespace Smp

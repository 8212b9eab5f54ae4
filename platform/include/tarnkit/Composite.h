#pragma once
#include "Smp/IComposite.h"
#include "tarnkit/Collection.h"
#include "tarnkit/Container.h"

namespace tarnkit {

// Mixin for components with named containers.
class Composite : public virtual Smp::IComposite {
  public:
    Composite();
    ~Composite() override;

    const Smp::ContainerCollection* GetContainers() const override;
    Smp::IContainer* GetContainer(Smp::String8 name) const override;

  protected:
    // Creates a container owned by the composite.
    Container* AddContainer(Smp::String8 name, Smp::String8 description);

  private:
    OwnedCollection<Smp::IContainer> containers_;
};

}  // namespace tarnkit

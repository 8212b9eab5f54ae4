#pragma once
#include <string>

#include "Smp/IFactory.h"
#include "tarnkit/Object.h"

namespace testpkg {

// A factory of the type name "testpkg::Twin": one kind makes a testpkg::Leaf, the other makes
// nothing (CreateInstance gives null).
class TwinFactory : public tarnkit::Object, public virtual Smp::IFactory {
  public:
    TwinFactory(Smp::String8 name, Smp::IObject* parent, bool makesLeaf);

    Smp::Uuid GetUuid() const override { return uuid_; }
    Smp::String8 GetTypeName() const override { return "testpkg::Twin"; }
    Smp::IComponent* CreateInstance(Smp::String8 name, Smp::String8 description,
                                    Smp::IComposite* parent) override;
    void DeleteInstance(Smp::IComponent* instance) override;

  private:
    Smp::Uuid uuid_;
    bool makesLeaf_;
};

}  // namespace testpkg

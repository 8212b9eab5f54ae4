/*
 * Implements the Twin factory, whose UUID is generated from the factory's own name, not its shared
 * type name. The description is set to the name as well. CreateInstance returns a new Leaf or
 * null, depending on makesLeaf.
 */
#include "TwinFactory.h"

#include "Leaf.h"
#include "tarnkit/Utils.h"

namespace testpkg {

TwinFactory::TwinFactory(Smp::String8 name, Smp::IObject* parent, bool makesLeaf)
    : Object(name, name, parent, false),
      uuid_(tarnkit::Utils::GenerateUuid(name)),
      makesLeaf_(makesLeaf) {}

Smp::IComponent* TwinFactory::CreateInstance(Smp::String8 name, Smp::String8 description,
                                             Smp::IComposite* parent) {
    return makesLeaf_ ? new Leaf(name, description, dynamic_cast<Smp::IObject*>(parent)) : nullptr;
}

void TwinFactory::DeleteInstance(Smp::IComponent* instance) {
    delete instance;
}

}  // namespace testpkg

/*
 * Keeps a composite's containers in one collection, looked up by name; a null name finds nothing.
 */
#include "tarnkit/Composite.h"

#include <memory>

namespace tarnkit {

Composite::Composite() = default;

Composite::~Composite() = default;

const Smp::ContainerCollection* Composite::GetContainers() const {
    return &containers_;
}

Smp::IContainer* Composite::GetContainer(Smp::String8 name) const {
    return name != nullptr ? containers_.at(name) : nullptr;
}

Container* Composite::AddContainer(Smp::String8 name, Smp::String8 description) {
    // The unique_ptr frees the container if append throws; it is released only once append
    // succeeds.
    auto container = std::make_unique<Container>(name, description, this);
    containers_.append(container.get());
    return container.release();
}

}  // namespace tarnkit

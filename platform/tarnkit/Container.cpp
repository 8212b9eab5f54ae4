#include "tarnkit/Container.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tarnkit {

namespace {

// The position named by an element name "[i]"; false for any other text.
bool elementPosition(Smp::String8 name, std::size_t& position) {
    const std::size_t length = std::strlen(name);
    if (length < 3 || name[0] != '[' || name[length - 1] != ']') {
        return false;
    }
    position = 0;
    for (std::size_t i = 1; i + 1 < length; ++i) {
        if (name[i] < '0' || name[i] > '9' || position > (SIZE_MAX - 9) / 10) {
            return false;
        }
        position = position * 10 + static_cast<std::size_t>(name[i] - '0');
    }
    return true;
}

}  // namespace

Container::Container(Smp::String8 name, Smp::String8 description, Smp::IObject* parent)
    : Object(name, description, parent, false) {}

Container::~Container() {
    for (std::size_t i = components.size(); i > 0; --i) {
        delete components.at(i - 1);
    }
}

const Smp::ComponentCollection* Container::GetComponents() const {
    return &components;
}

Smp::IComponent* Container::GetComponent(Smp::String8 name) const {
    return name != nullptr ? components.at(name) : nullptr;
}

void Container::AddComponent(Smp::IComponent* component) {
    if (component == nullptr) {
        throw std::invalid_argument(std::string("container '") + GetName() +
                                    "' cannot hold a null component");
    }
    for (Smp::IComponent* held : components) {
        if (held == component) {
            throw std::invalid_argument(std::string("container '") + GetName() +
                                        "' already holds '" + component->GetName() + "'");
        }
    }
    components.append(component);
}

Smp::Int64 Container::GetCount() const {
    return static_cast<Smp::Int64>(components.size());
}

Smp::IObject* Container::GetChild(Smp::String8 name) const {
    if (name == nullptr) {
        return nullptr;
    }
    if (Smp::IComponent* component = components.at(name)) {
        return component;
    }
    std::size_t position = 0;
    return elementPosition(name, position) ? components.at(position) : nullptr;
}

bool Container::RemoveComponent(Smp::IComponent* component) {
    return components.remove(component);
}

}  // namespace tarnkit

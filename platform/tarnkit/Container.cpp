#include "tarnkit/Container.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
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

std::string textOf(Smp::String8 text) {
    return text != nullptr ? text : "";
}

}  // namespace

Container::Container(Smp::String8 name, Smp::String8 description, Smp::IObject* parent)
    : Object(name, description, parent, false) {}

Container::~Container() {
    for (std::size_t i = components_.size(); i > 0; --i) {
        delete components_.at(i - 1);
    }
}

const Smp::ComponentCollection* Container::GetComponents() const {
    return &components_;
}

Smp::IComponent* Container::firstNamed(Smp::String8 name) const {
    if (name == nullptr) {
        return nullptr;
    }
    const std::string key(name);  // made before the lock is taken: it may allocate
    std::lock_guard<std::mutex> lock(indexMutex_);
    const auto found = firstByName_.find(key);
    return found != firstByName_.end() ? found->second : nullptr;
}

// A component that is held has its name in the index: only a name already there calls for a
// search, and then only when the first of that name is another component.
bool Container::isHeld(const Smp::IComponent* component, Smp::String8 name) const {
    const auto found = name != nullptr ? firstByName_.find(name) : firstByName_.end();
    if (found != firstByName_.end() && found->second == component) {
        return true;
    }
    if (found == firstByName_.end() && name != nullptr) {
        return false;
    }
    for (const Smp::IComponent* held : components_) {
        if (held == component) {
            return true;
        }
    }
    return false;
}

Smp::IComponent* Container::GetComponent(Smp::String8 name) const {
    return firstNamed(name);
}

void Container::AddComponent(Smp::IComponent* component) {
    if (component == nullptr) {
        throw std::invalid_argument(std::string("container '") + GetName() +
                                    "' cannot hold a null component");
    }
    const Smp::String8 name = component->GetName();
    std::unique_lock<std::mutex> lock(indexMutex_);
    if (isHeld(component, name)) {
        lock.unlock();
        throw std::invalid_argument(std::string("container '") + GetName() + "' already holds '" +
                                    textOf(name) + "'");
    }
    components_.append(component);
    if (name != nullptr) {
        firstByName_.emplace(name, component);  // keeps an earlier component of that name
    }
}

Smp::Int64 Container::GetCount() const {
    return static_cast<Smp::Int64>(components_.size());
}

Smp::IObject* Container::GetChild(Smp::String8 name) const {
    if (name == nullptr) {
        return nullptr;
    }
    if (Smp::IComponent* component = firstNamed(name)) {
        return component;
    }
    std::size_t position = 0;
    return elementPosition(name, position) ? components_.at(position) : nullptr;
}

// The name's next holder, if any, takes the index entry of a removed first holder.
bool Container::RemoveComponent(Smp::IComponent* component) {
    const Smp::String8 name = component != nullptr ? component->GetName() : nullptr;
    std::lock_guard<std::mutex> lock(indexMutex_);
    if (!components_.remove(component)) {
        return false;
    }
    const auto found = name != nullptr ? firstByName_.find(name) : firstByName_.end();
    if (found == firstByName_.end() || found->second != component) {
        return true;
    }
    firstByName_.erase(found);
    for (Smp::IComponent* held : components_) {
        if (held->GetName() != nullptr && std::strcmp(held->GetName(), name) == 0) {
            firstByName_.emplace(name, held);
            break;
        }
    }
    return true;
}

}  // namespace tarnkit

/*
 * Keeps links in a mutex-guarded multiset of (source, target) pairs, so one pair can be present
 * several times. HasLink is true while at least one copy remains.
 */
#include "LinkRegistry.h"

#include <stdexcept>

namespace corvanite {
namespace kern {

LinkRegistry::LinkRegistry(Smp::String8 name, Smp::String8 description, Smp::IObject* parent)
    : Service(name, description, parent) {}

void LinkRegistry::AddLink(Smp::IComponent* source, const Smp::IComponent* target) {
    if (source == nullptr || target == nullptr) {
        throw std::invalid_argument("a link needs a source and a target component");
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Adding the same pair twice needs two removals before HasLink turns false.
    links_.insert({source, target});
}

Smp::Bool LinkRegistry::HasLink(const Smp::IComponent* source,
                                const Smp::IComponent* target) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Pairs with a null component are never inserted, so asking about them gives false.
    return links_.count({source, target}) > 0;
}

void LinkRegistry::RemoveLink(Smp::IComponent* source, const Smp::IComponent* target) {
    std::lock_guard<std::mutex> lock(mutex_);
    // find followed by erase at that position removes a single copy; erasing by key would drop
    // every copy of the pair.
    auto found = links_.find({source, target});
    if (found != links_.end()) {
        links_.erase(found);
    }
}

}  // namespace kern
}  // namespace corvanite

#include "ObjectPath.h"

#include <vector>

#include "Smp/IComposite.h"
#include "Smp/ISimulator.h"

namespace corvanite {
namespace kern {

namespace {

// The container of the composite that holds the object, or null.
const Smp::IContainer* holderOf(const Smp::IObject* object, const Smp::IObject* parent) {
    const auto* composite = dynamic_cast<const Smp::IComposite*>(parent);
    if (composite == nullptr || dynamic_cast<const Smp::IComponent*>(object) == nullptr) {
        return nullptr;
    }
    for (const Smp::IContainer* container : *composite->GetContainers()) {
        for (const Smp::IComponent* component : *container->GetComponents()) {
            if (static_cast<const Smp::IObject*>(component) == object) {
                return container;
            }
        }
    }
    return nullptr;
}

std::string nameOf(const Smp::IObject* object) {
    const Smp::String8 name = object->GetName();
    return name != nullptr ? name : "";
}

}  // namespace

std::string pathOf(const Smp::IObject* object) {
    if (object == nullptr) {
        return "";
    }
    std::vector<std::string> names;
    const Smp::IObject* current = object;
    for (const Smp::IObject* parent = current->GetParent(); parent != nullptr;
         current = parent, parent = parent->GetParent()) {
        names.push_back(nameOf(current));
        if (const Smp::IContainer* container = holderOf(current, parent)) {
            names.push_back(nameOf(container));
        }
    }
    const bool inSimulator = dynamic_cast<const Smp::ISimulator*>(current) != nullptr;
    if (!inSimulator) {
        names.push_back(nameOf(current));
    }
    std::string path = inSimulator ? "/" : "";
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (path.size() > 1 || (!inSimulator && !path.empty())) {
            path += "/";
        }
        path += *name;
    }
    return path;
}

}  // namespace kern
}  // namespace corvanite

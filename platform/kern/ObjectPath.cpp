#include "ObjectPath.h"

#include <vector>

#include "SimulatorContainer.h"
#include "Smp/IComposite.h"
#include "Smp/ISimulator.h"

namespace corvanite {
namespace kern {

namespace {

// Whether the container holds the component. The kernel's own containers know at once; others
// are asked by the component's name, and searched through for namesakes when `search` is set.
bool holds(const Smp::IContainer* container, const Smp::IComponent* component, bool search) {
    if (const auto* own = dynamic_cast<const SimulatorContainer*>(container)) {
        return own->holds(component);
    }
    if (container->GetComponent(component->GetName()) == component) {
        return true;
    }
    if (search) {
        for (const Smp::IComponent* held : *container->GetComponents()) {
            if (held == component) {
                return true;
            }
        }
    }
    return false;
}

// The container of the composite parent that holds the object, or null: looked up by name
// in each container first, searched through only when no look-up finds it.
const Smp::IContainer* holderOf(const Smp::IObject* object, const Smp::IObject* parent) {
    const auto* composite = dynamic_cast<const Smp::IComposite*>(parent);
    const auto* component = dynamic_cast<const Smp::IComponent*>(object);
    if (composite == nullptr || component == nullptr) {
        return nullptr;
    }
    for (bool search : {false, true}) {
        for (const Smp::IContainer* container : *composite->GetContainers()) {
            if (holds(container, component, search)) {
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

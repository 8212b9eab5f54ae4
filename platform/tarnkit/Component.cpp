/*
 * Runs a component through its lifecycle: Publish, Configure, Connect and Disconnect each check
 * the current state, store the service they are given, call the matching overridable hook and only
 * then move the state on, so a hook that throws leaves the state as it was. Field lookups and
 * simple value access go through the publication receiver kept by Publish. Child lookups and
 * changes reach containers by cross-casting this object to IComposite. The state and the receiver
 * are read with load(), so other threads can query them while the lifecycle runs.
 */
#include "tarnkit/Component.h"

#include <stdexcept>
#include <string>
#include <typeinfo>

#include "Smp/IComposite.h"
#include "Smp/IEntryPointPublisher.h"
#include "Smp/ISimpleArrayField.h"
#include "Smp/ISimpleField.h"
#include "tarnkit/Collection.h"
#include "tarnkit/Container.h"
#include "tarnkit/Utils.h"

namespace tarnkit {

namespace {

// Gives error messages a printable text, since building a std::string from a null pointer is not
// allowed.
std::string textOf(Smp::String8 text) {
    return text != nullptr ? text : "null";
}

}  // namespace

Component::Component(Smp::String8 name, Smp::String8 description, Smp::IObject* parent)
    : Object(name, description, parent, false), state_(Smp::ComponentStateKind::CSK_Created) {}

Component::~Component() = default;

Smp::ComponentStateKind Component::GetState() const {
    return state_.load();
}

// Passes when the current state equals either argument; a step allowed from only one state passes
// that state twice.
void Component::requireState(const char* operation, Smp::ComponentStateKind first,
                             Smp::ComponentStateKind second) const {
    const Smp::ComponentStateKind current = state_.load();
    if (current != first && current != second) {
        throw std::logic_error(std::string(GetName()) + ": " + operation +
                               " is not allowed in state " + Smp::toString(current));
    }
}

void Component::Publish(Smp::IPublication* receiver) {
    const auto created = Smp::ComponentStateKind::CSK_Created;
    requireState("Publish", created, created);
    // Stored before the hook runs, so that GetField called from within publish() already finds the
    // receiver.
    publication_ = receiver;
    publish(receiver);
    state_ = Smp::ComponentStateKind::CSK_Publishing;
}

void Component::Configure(Smp::Services::ILogger* logger,
                          Smp::Services::ILinkRegistry* linkRegistry) {
    // Configure may run again once configured: the services are replaced and the hook runs again
    // each time.
    requireState("Configure", Smp::ComponentStateKind::CSK_Publishing,
                 Smp::ComponentStateKind::CSK_Configured);
    this->logger_ = logger;
    this->linkRegistry_ = linkRegistry;
    configure();
    state_ = Smp::ComponentStateKind::CSK_Configured;
}

void Component::Connect(Smp::ISimulator* simulator) {
    const auto configured = Smp::ComponentStateKind::CSK_Configured;
    requireState("Connect", configured, configured);
    this->simulator_ = simulator;
    connect();
    state_ = Smp::ComponentStateKind::CSK_Connected;
}

void Component::Disconnect() {
    const auto connected = Smp::ComponentStateKind::CSK_Connected;
    requireState("Disconnect", connected, connected);
    disconnect();
    state_ = Smp::ComponentStateKind::CSK_Disconnected;
}

// Null before Publish, and for a null name, instead of passing either on to the receiver.
Smp::IField* Component::GetField(Smp::String8 fullName) const {
    Smp::IPublication* receiver = publication_.load();
    return receiver != nullptr && fullName != nullptr ? receiver->GetField(fullName) : nullptr;
}

const Smp::FieldCollection* Component::GetFields() const {
    // Before Publish callers get this empty collection rather than null.
    static const Collection<Smp::IField> none;
    Smp::IPublication* receiver = publication_.load();
    return receiver != nullptr ? receiver->GetFields() : &none;
}

Smp::Uuid Component::GetUuid() const {
    // Runs once, even with concurrent callers; typeid(*this) names the most-derived type, so a
    // subclass hashes its own type name, not Component's.
    std::call_once(uuidGenerated_, [this] {
        uuid_ = Utils::GenerateUuid(Utils::DemangledTypeName(typeid(*this).name()));
    });
    return uuid_;
}

Smp::ISimpleField* Component::simpleField(Smp::String8 fullName) const {
    auto* field = dynamic_cast<Smp::ISimpleField*>(GetField(fullName));
    if (field == nullptr) {
        throw std::invalid_argument(std::string(GetName()) + " has no simple field '" +
                                    textOf(fullName) + "'");
    }
    return field;
}

Smp::ISimpleArrayField* Component::simpleArrayField(Smp::String8 fullName,
                                                    Smp::UInt64 index) const {
    auto* field = dynamic_cast<Smp::ISimpleArrayField*>(GetField(fullName));
    if (field == nullptr) {
        throw std::invalid_argument(std::string(GetName()) + " has no simple array field '" +
                                    textOf(fullName) + "'");
    }
    // With a size of 3, indexes 0 to 2 pass and 3 throws out_of_range before the field is touched.
    if (index >= field->GetSize()) {
        throw std::out_of_range(std::string(GetName()) + ": index " + std::to_string(index) +
                                " is outside the " + std::to_string(field->GetSize()) +
                                " elements of '" + fullName + "'");
    }
    return field;
}

Smp::AnySimple Component::GetSimpleValue(Smp::String8 fullName) const {
    return simpleField(fullName)->GetValue();
}

void Component::SetSimpleValue(Smp::String8 fullName, const Smp::AnySimple& value) {
    simpleField(fullName)->SetValue(value);
}

Smp::AnySimple Component::GetSimpleArrayValue(Smp::String8 fullName, Smp::UInt64 index) const {
    return simpleArrayField(fullName, index)->GetValue(index);
}

void Component::SetSimpleArrayValue(Smp::String8 fullName, Smp::UInt64 index,
                                    const Smp::AnySimple& value) {
    simpleArrayField(fullName, index)->SetValue(index, value);
}

Smp::IContainer* Component::childContainer(Smp::String8 containerName) const {
    // A component that does not also implement IComposite has no containers, and a null container
    // name counts as missing.
    const auto* composite = dynamic_cast<const Smp::IComposite*>(this);
    if (composite == nullptr) {
        throw std::invalid_argument(std::string(GetName()) + " has no containers");
    }
    Smp::IContainer* container =
        containerName != nullptr ? composite->GetContainer(containerName) : nullptr;
    if (container == nullptr) {
        throw std::invalid_argument(std::string(GetName()) + " has no container '" +
                                    textOf(containerName) + "'");
    }
    return container;
}

void Component::AddChild(Smp::String8 containerName, Smp::IComponent* child) {
    childContainer(containerName)->AddComponent(child);
}

void Component::RemoveChild(Smp::String8 containerName, Smp::IComponent* child) {
    // Only tarnkit's Container can remove; any other IContainer throws the same error as a child
    // it does not hold.
    auto* container = dynamic_cast<Container*>(childContainer(containerName));
    if (container == nullptr || !container->RemoveComponent(child)) {
        throw std::invalid_argument(std::string(GetName()) + ": container '" + containerName +
                                    "' does not hold that child");
    }
}

Smp::Bool Component::IsChildInCollection(Smp::String8 containerName,
                                         const Smp::IComponent* child) const {
    for (Smp::IComponent* held : *childContainer(containerName)->GetComponents()) {
        // Linear scan over the held components; a null child never counts as held.
        if (held == child && child != nullptr) {
            return true;
        }
    }
    return false;
}

// Fields are searched first, then entry points, then containers, so a name used by more than one
// of them finds the first in that order.
Smp::IObject* Component::GetChild(Smp::String8 name) const {
    if (name == nullptr) {
        return nullptr;
    }
    if (Smp::IField* field = GetField(name)) {
        return field;
    }
    if (const auto* publisher = dynamic_cast<const Smp::IEntryPointPublisher*>(this)) {
        if (Smp::IEntryPoint* entryPoint = publisher->GetEntryPoint(name)) {
            return entryPoint;
        }
    }
    if (const auto* composite = dynamic_cast<const Smp::IComposite*>(this)) {
        return composite->GetContainer(name);
    }
    return nullptr;
}

// The hooks do nothing here; subclasses override them, and each is called only after its state
// check has passed.
void Component::publish(Smp::IPublication*) {}

void Component::configure() {}

void Component::connect() {}

void Component::disconnect() {}

Smp::ISimulator* Component::getSimulator() const {
    return simulator_;
}

Smp::Services::ILogger* Component::getLogger() const {
    return logger_;
}

Smp::Services::ILinkRegistry* Component::getLinkRegistry() const {
    return linkRegistry_;
}

}  // namespace tarnkit

/*
 * Reads the component entries of the simulation table in two phases through one recursive routine.
 * `create` takes each top-level entry, makes its component with the LuaBuilder factory helpers
 * and, when the result is a composite, descends into the containers its keys name to make the
 * children. `initialise` finds each built component by name among the simulator's models, then its
 * services, and walks the same shape again, writing field values on the way down. Keys are what
 * drive the walk: reserved keys are skipped, a field key gets a value only when initialising, and
 * a container key is recursed into. One cast cache serves every step of a walk.
 */
#include "BuilderWalk.h"

#include <stdexcept>

#include "LuaBuilder.h"
#include "Smp/IComponent.h"
#include "Smp/IContainer.h"
#include "Smp/Publication/IType.h"
#include "Smp/Services/ILogger.h"
#include "tarnkit/Exception.h"

namespace corvanite {
namespace lua {

namespace {

// These are the keys an entry uses for its own creation, so walk never looks them up as a field or
// container.
bool isReserved(const std::string& key) {
    return key == "type" || key == "description";
}

}  // namespace

BuilderWalk::BuilderWalk(Smp::ISimulator* simulator, const Smp::IObject* sender)
    : simulator_(simulator), sender_(sender) {}

template <typename Make>
void BuilderWalk::createFrom(EntryReader& entry, Make&& make) {
    // The type is read before the description, so an entry whose type is not a string throws here
    // before any component is made.
    const std::string type = entry.type();
    const std::string description = entry.description();
    // Only a composite result has its children walked. A null result or a plain component ends
    // this branch.
    if (auto* composite = casts_.cast<Smp::IComposite>(make(type.c_str(), description.c_str()))) {
        createChildren(composite, entry);
    }
}

void BuilderWalk::create(EntryValue& components) {
    // With nameFirst true, a bad child name is reported before its entry is checked as a table.
    // The initialise phase asks for the opposite order.
    components.forEachChild(true, [&](const std::string& name, EntryReader& entry) {
        createFrom(entry, [&](Smp::String8 type, Smp::String8 description) {
            return LuaBuilder::simulatorCreateComponent(simulator_, type, name.c_str(),
                                                        description);
        });
    });
}

void BuilderWalk::createChildren(Smp::IComposite* composite, EntryReader& entry) {
    // The composite is cross-cast to IObject because walk takes an object. The recursion stays in
    // the create phase.
    walk(Phase::create, dynamic_cast<Smp::IObject*>(composite), entry);
}

void BuilderWalk::initialise(EntryValue& components) {
    components.forEachChild(true, [&](const std::string& name, EntryReader& entry) {
        // The type is read only for its check: an entry whose type is not a string fails here as
        // well, before any lookup.
        entry.type();
        Smp::IContainer* models = simulator_->GetContainer(Smp::ISimulator::SMP_SimulatorModels);
        if (models == nullptr) {
            throw std::runtime_error("The simulator has no container Models");
        }
        // Models are searched before services, so when a model and a service share the entry's
        // name, the model's fields are written.
        Smp::IObject* object = findNamed(name, [&](Smp::String8 candidate) -> Smp::IObject* {
            Smp::IObject* found = models->GetChild(candidate);
            return found != nullptr ? found : simulator_->GetService(candidate);
        });
        // The object may be null. walk then still iterates the entry's keys, so the table is read,
        // but nothing is written.
        walk(Phase::initialise, object, entry);
    });
}

void BuilderWalk::walk(Phase phase, Smp::IObject* object, EntryReader& entry) {
    // Cast once per entry: a cast costs far more than the look-up of a key.
    auto* const component = casts_.cast<Smp::IComponent>(object);
    auto* const composite = casts_.cast<Smp::IComposite>(object);
    entry.forEachKey([&](const std::string& key, EntryValue& value) {
        // A null object makes every key a no-op. The reserved keys are skipped even for a real
        // object.
        if (isReserved(key) || object == nullptr) {
            return;
        }
        // Fields are written only when initialising. A key that is both a field and a container
        // gets its value written and is then still walked as a container.
        if (phase == Phase::initialise) {
            if (Smp::IField* field = component ? component->GetField(key.c_str()) : nullptr) {
                writeField(*field, value);
            }
        }
        Smp::IContainer* container = composite ? composite->GetContainer(key.c_str()) : nullptr;
        if (container == nullptr) {
            return;
        }
        // The name/table check order follows the phase: name first when creating, entry first when
        // initialising.
        value.forEachChild(
            phase == Phase::create, [&](const std::string& name, EntryReader& child) {
                // When initialising, each child is looked up by name in the existing container and
                // walked. When creating, a new child is made in the container instead.
                if (phase == Phase::initialise) {
                    walk(phase,
                         findNamed(name,
                                   [&](Smp::String8 candidate) {
                                       return container->GetChild(candidate);
                                   }),
                         child);
                    return;
                }
                // The container is passed by its key, and componentCreateComponent looks it up
                // again on the composite before making the child.
                createFrom(child, [&](Smp::String8 type, Smp::String8 description) {
                    return LuaBuilder::componentCreateComponent(
                        simulator_, composite, type, key.c_str(), name.c_str(), description);
                });
            });
    });
}

void BuilderWalk::writeField(Smp::IField& field, EntryValue& value) {
    const Smp::Publication::IType* type = field.GetType();
    const Smp::PrimitiveTypeKind kind =
        type != nullptr ? type->GetPrimitiveTypeKind() : Smp::PrimitiveTypeKind::PTK_None;
    // A field whose type is unknown or has no primitive kind stops the phase with an exception
    // rather than being skipped.
    if (kind == Smp::PrimitiveTypeKind::PTK_None) {
        throw tarnkit::ExInvalidType(&field, "No primitive type Found");
    }
    if (auto* simple = casts_.cast<Smp::ISimpleField>(&field)) {
        value.writeSimple(*simple, kind);
    }
    // This is a second, independent test, so a field that is both simple and a simple array
    // receives both writes.
    if (auto* array = casts_.cast<Smp::ISimpleArrayField>(&field)) {
        value.writeArray(*array, kind);
    }
}

// By the whole name, else by the part before the first "=", which is the name that a Lua model
// takes from its component name.
template <typename Look>
Smp::IObject* BuilderWalk::findNamed(const std::string& name, Look&& look) const {
    // For example, "ctrl=pid" is looked up whole first, then as "ctrl" when the whole name finds
    // nothing.
    Smp::IObject* object = look(name.c_str());
    const std::size_t separator = name.find('=');
    if (object == nullptr && separator != std::string::npos) {
        object = look(name.substr(0, separator).c_str());
    }
    // A missing object only produces a warning. The caller continues with null, and that entry's
    // keys then do nothing.
    if (object == nullptr) {
        Smp::Services::ILogger* logger = simulator_->GetLogger();
        if (logger != nullptr) {
            logger->Log(sender_, ("No component found for the initial values of " + name).c_str(),
                        Smp::Services::ILogger::LMK_Warning);
        }
    }
    return object;
}

}  // namespace lua
}  // namespace corvanite

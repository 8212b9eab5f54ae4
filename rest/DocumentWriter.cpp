/*
 * Renders the simulator, its components, fields, entry points and schedule queue as JSON documents
 * sent through HttpResp. Each public send method hands send a lambda that writes its members into
 * one object, after which send appends a timestamp of the four times kept by the simulator's time
 * keeper and closes the object. Component documents come in a names form, listing only names, or a
 * recursive form that writes whole field and entry point documents and the full tree of
 * sub-components, walked by writeContainerTrees with its own stack. Interface casts go through a
 * CastCache made per document.
 */
#include "DocumentWriter.h"

#include <vector>

#include "CastCache.h"
#include "HexImage.h"
#include "JsonWriter.h"
#include "Smp/IComposite.h"
#include "Smp/IContainer.h"
#include "Smp/IEntryPoint.h"
#include "Smp/IEntryPointPublisher.h"
#include "Smp/ISimpleArrayField.h"
#include "Smp/ISimpleField.h"
#include "Smp/Publication/IType.h"
#include "Smp/Services/ITimeKeeper.h"

namespace corvanite {
namespace rest {

using sys::CastCache;

namespace {

template <typename Kind>
void writeKindMembers(JsonWriter& out, Kind kind) {
    // Gives e.g. "id": 4, "name": "SSK_Executing" for a simulator state of value 4; a value
    // outside the name table gets its number as name.
    out.key("id");
    out.number(static_cast<double>(static_cast<Smp::Int32>(kind)));
    out.key("name");
    out.text(Smp::toString(kind));
}

template <typename Kind>
void writeKind(JsonWriter& out, Kind kind) {
    out.startObject();
    writeKindMembers(out, kind);
    out.endObject();
}

void writeType(JsonWriter& out, const Smp::Publication::IType* type) {
    // A field without a type writes JSON null for "type".
    if (type == nullptr) {
        out.null();
        return;
    }
    out.startObject();
    out.key("uuid");
    out.text(type->GetUuid().toString());
    out.key("primitive");
    writeKind(out, type->GetPrimitiveTypeKind());
    out.endObject();
}

void writeEntryPoint(JsonWriter& out, const Smp::IEntryPoint* entryPoint) {
    out.startObject();
    out.key("name");
    out.text(entryPoint->GetName());
    out.key("description");
    out.text(entryPoint->GetDescription());
    out.endObject();
}

// The entry points of a publisher; none for any other component.
const Smp::EntryPointCollection* entryPointsOf(const Smp::IComponent* component, CastCache& casts) {
    // A component that is not an IEntryPointPublisher yields null, which sizeOf and writeNames
    // treat as no entry points.
    const auto* publisher = casts.cast<const Smp::IEntryPointPublisher>(component);
    return publisher != nullptr ? publisher->GetEntryPoints() : nullptr;
}

std::size_t sizeOf(const Smp::EntryPointCollection* entryPoints) {
    return entryPoints != nullptr ? entryPoints->size() : 0;
}

void writeEntryPoints(JsonWriter& out, const Smp::EntryPointCollection* entryPoints) {
    out.startArray();
    // sizeOf is checked on each turn, so a null collection writes []; null elements are skipped.
    for (std::size_t i = 0; i < sizeOf(entryPoints); ++i) {
        if (const Smp::IEntryPoint* entryPoint = entryPoints->at(i)) {
            writeEntryPoint(out, entryPoint);
        }
    }
    out.endArray();
}

// The value as the texts of a simple field, or of each element of a simple-array field (one
// element: a plain text, none: ""), or else the hexadecimal image of the stored bytes.
void writeValue(JsonWriter& out, Smp::IField* field, CastCache& casts) {
    // A simple field writes one string: an Int32 of 7 gives "7", a Bool "true"; every branch here
    // writes values as JSON strings, never as numbers.
    if (const auto* simple = casts.cast<const Smp::ISimpleField>(field)) {
        out.text(Smp::toString(simple->GetValue()));
        return;
    }
    if (const auto* array = casts.cast<const Smp::ISimpleArrayField>(field)) {
        // GetSize sets the vector length and GetValues fills it from index 0; three Int32 elements
        // 1, 2, 3 give ["1","2","3"], a single one gives "1".
        std::vector<Smp::AnySimple> values(array->GetSize());
        if (values.empty()) {
            out.text("");
            return;
        }
        array->GetValues(values.size(), values.data(), 0);
        if (values.size() == 1) {
            out.text(Smp::toString(values.front()));
            return;
        }
        out.startArray();
        for (const Smp::AnySimple& value : values) {
            out.text(Smp::toString(value));
        }
        out.endArray();
        return;
    }
    // Any other field is written as the text of a HexImage into which the field stores itself.
    HexImage image;
    field->Store(&image);
    out.text(image.text());
}

void writeFieldMembers(JsonWriter& out, Smp::IField* field, CastCache& casts) {
    out.key("name");
    out.text(field->GetName());
    out.key("description");
    out.text(field->GetDescription());
    out.key("viewKind");
    // The view is a bare number, unlike states, which are written as id and name objects.
    out.number(static_cast<double>(static_cast<Smp::Int32>(field->GetView())));
    out.key("isState");
    out.flag(field->IsState());
    out.key("isInput");
    out.flag(field->IsInput());
    out.key("isOutput");
    out.flag(field->IsOutput());
    out.key("type");
    writeType(out, field->GetType());
    out.key("value");
    writeValue(out, field, casts);
}

void writeField(JsonWriter& out, Smp::IField* field, CastCache& casts) {
    out.startObject();
    writeFieldMembers(out, field, casts);
    out.endObject();
}

void writeFields(JsonWriter& out, const Smp::FieldCollection* fields, CastCache& casts) {
    out.startArray();
    // The collection is dereferenced, so callers pass a non-null one; null fields are skipped.
    for (Smp::IField* field : *fields) {
        if (field != nullptr) {
            writeField(out, field, casts);
        }
    }
    out.endArray();
}

template <typename Collection>
void writeNames(JsonWriter& out, const Collection* collection) {
    out.startArray();
    // A null collection, or one holding only null elements, gives [].
    for (std::size_t i = 0; collection != nullptr && i < collection->size(); ++i) {
        if (const auto* element = collection->at(i)) {
            out.text(element->GetName());
        }
    }
    out.endArray();
}

// The members every component document begins with.
void writeHead(JsonWriter& out, const Smp::IComponent* component) {
    out.key("name");
    out.text(component->GetName());
    out.key("description");
    out.text(component->GetDescription());
    out.key("uuid");
    out.text(component->GetUuid().toString());
    out.key("state");
    writeKind(out, component->GetState());
}

// The names form: the names of the fields, of the entry points and, per container, of its
// components.
void writeNamesForm(JsonWriter& out, const Smp::IComponent* component, CastCache& casts) {
    writeHead(out, component);
    out.key("fields");
    // In this form "fields" and "entrypoints" are always present, possibly as [].
    writeNames(out, component->GetFields());
    out.key("entrypoints");
    writeNames(out, entryPointsOf(component, casts));
}

void writeContainerNames(JsonWriter& out, const Smp::IComposite* composite) {
    for (const Smp::IContainer* container : *composite->GetContainers()) {
        if (container != nullptr) {
            // Each container becomes a member named after it, holding the names of its components.
            out.key(container->GetName());
            writeNames(out, container->GetComponents());
        }
    }
}

// The members of a component in the recursive form but its containers: field and entry point
// documents, each list only when it is not empty.
void writeRecursiveHead(JsonWriter& out, const Smp::IComponent* component, CastCache& casts) {
    writeHead(out, component);
    const Smp::FieldCollection* fields = component->GetFields();
    // Unlike the names form, an empty list is left out altogether.
    if (!fields->empty()) {
        out.key("fields");
        writeFields(out, fields, casts);
    }
    const Smp::EntryPointCollection* entryPoints = entryPointsOf(component, casts);
    if (sizeOf(entryPoints) > 0) {
        out.key("entrypoints");
        writeEntryPoints(out, entryPoints);
    }
}

// The container members of a composite in the recursive form, with the whole tree below it,
// walked with a stack of its own: the depth of the tree costs no C stack, and each component
// is visited once.
void writeContainerTrees(JsonWriter& out, const Smp::IComposite* root, CastCache& casts) {
    // One Level per composite being written: its containers, the next one to open, and the
    // components of the container whose array is open.
    struct Level {
        const Smp::ContainerCollection* containers;
        std::size_t nextContainer;
        const Smp::ComponentCollection* components;  // of the container being written, or null
        std::size_t nextComponent;
    };
    std::vector<Level> levels{{root->GetContainers(), 0, nullptr, 0}};
    while (!levels.empty()) {
        // Each turn does one step on the top level: write the next component, close an exhausted
        // container array, open the next container, or finish the level.
        Level& level = levels.back();
        if (level.components != nullptr && level.nextComponent < level.components->size()) {
            const Smp::IComponent* component = level.components->at(level.nextComponent++);
            if (component == nullptr) {
                continue;
            }
            out.startObject();
            writeRecursiveHead(out, component, casts);
            if (const auto* composite = casts.cast<const Smp::IComposite>(component)) {
                // A composite's object is left open and a level for its own containers is pushed;
                // level is not used after push_back, which may move the vector's elements.
                levels.push_back({composite->GetContainers(), 0, nullptr, 0});
            } else {
                // A component that is not a composite has its object closed at once.
                out.endObject();
            }
        } else if (level.components != nullptr) {
            out.endArray();
            level.components = nullptr;
        } else if (level.nextContainer < level.containers->size()) {
            const Smp::IContainer* container = level.containers->at(level.nextContainer++);
            if (container == nullptr) {
                continue;
            }
            out.key(container->GetName());
            out.startArray();
            level.components = container->GetComponents();
            level.nextComponent = 0;
        } else {
            // A finished level belongs to the composite whose object was left open, closed here.
            // For a root with container "models" holding composite A whose container "sub" holds
            // B, the output is "models": [{A head, "sub": [{B head}]}].
            levels.pop_back();
            if (!levels.empty()) {  // the root's object is the caller's
                out.endObject();
            }
        }
    }
}

void writeContainers(JsonWriter& out, const Smp::IComposite* composite, bool recursive,
                     CastCache& casts) {
    if (recursive) {
        writeContainerTrees(out, composite, casts);
    } else {
        writeContainerNames(out, composite);
    }
}

void writeSchedule(JsonWriter& out, const tarnkit::smpext::ISchedule* schedule) {
    const Smp::IEntryPoint* entryPoint = schedule->GetEntryPoint();
    out.startObject();
    out.key("id");
    out.number(static_cast<double>(schedule->GetId()));
    out.key("name");
    out.text(entryPoint->GetName());
    out.key("description");
    out.text(entryPoint->GetDescription());
    out.key("time");
    out.number(static_cast<double>(schedule->GetTime()));
    out.key("period");
    out.number(static_cast<double>(schedule->GetPeriod()));
    out.key("repeat");
    out.number(static_cast<double>(schedule->GetRepeat()));
    out.key("activationCounter");
    out.number(static_cast<double>(schedule->GetActivationCounter()));
    // Event ids are written only when not negative, so a schedule with no start or stop event
    // lacks those members.
    if (schedule->GetStartOnEventId() >= 0) {
        out.key("startOnEventId");
        out.number(static_cast<double>(schedule->GetStartOnEventId()));
    }
    if (schedule->GetStopEventId() >= 0) {
        out.key("stopEventId");
        out.number(static_cast<double>(schedule->GetStopEventId()));
    }
    out.endObject();
}

}  // namespace

// Keeps the simulator pointer; every document reads its state and time keeper from it.
DocumentWriter::DocumentWriter(const Smp::ISimulator* simulator) : simulator_(simulator) {}

void DocumentWriter::sendSimulator(HttpResp* response, bool recursive) const {
    // The simulator is passed as the root composite, so its containers follow its name,
    // description and state.
    send(response, [&](JsonWriter& out) {
        out.key("name");
        out.text(simulator_->GetName());
        out.key("description");
        out.text(simulator_->GetDescription());
        out.key("state");
        writeKind(out, simulator_->GetState());
        CastCache casts;
        writeContainers(out, simulator_, recursive, casts);
    });
}

void DocumentWriter::sendState(HttpResp* response) const {
    // The state members sit directly in the top object, e.g. {"id": ..., "name": ..., "timestamp":
    // {...}}.
    send(response, [&](JsonWriter& out) { writeKindMembers(out, simulator_->GetState()); });
}

void DocumentWriter::sendComponent(HttpResp* response, const Smp::IComponent* component,
                                   bool recursive) const {
    send(response, [&](JsonWriter& out) {
        CastCache casts;
        if (recursive) {
            writeRecursiveHead(out, component, casts);
        } else {
            writeNamesForm(out, component, casts);
        }
        // Containers are written only for a composite, after the head in either form.
        if (const auto* composite = casts.cast<const Smp::IComposite>(component)) {
            writeContainers(out, composite, recursive, casts);
        }
    });
}

void DocumentWriter::sendFields(HttpResp* response, const Smp::IComponent* component) const {
    send(response, [&](JsonWriter& out) {
        out.key("fields");
        CastCache casts;
        // Whole field documents, each with its value, under "fields".
        writeFields(out, component->GetFields(), casts);
    });
}

void DocumentWriter::sendEntryPoints(HttpResp* response, const Smp::IComponent* component) const {
    send(response, [&](JsonWriter& out) {
        out.key("entrypoints");
        CastCache casts;
        writeEntryPoints(out, entryPointsOf(component, casts));
    });
}

void DocumentWriter::sendField(HttpResp* response, Smp::IField* field) const {
    send(response, [&](JsonWriter& out) {
        CastCache casts;
        // One field's members at the top level, not wrapped in a "fields" list.
        writeFieldMembers(out, field, casts);
    });
}

void DocumentWriter::sendScheduleQueue(HttpResp* response, const ScheduleWalk& walk) const {
    send(response, [&](JsonWriter& out) {
        // The "queue" key is opened on the first schedule, so an empty walk leaves only the
        // timestamp.
        bool listed = false;
        walk([&](const tarnkit::smpext::ISchedule* schedule) {
            if (!listed) {
                out.key("queue");
                out.startArray();
                listed = true;
            }
            writeSchedule(out, schedule);
        });
        if (listed) {
            out.endArray();
        }
    });
}

void DocumentWriter::send(HttpResp* response,
                          const std::function<void(JsonWriter&)>& members) const {
    // members writes inside the open object and the timestamp always comes last before it is
    // closed; the finished body is handed to response->Json.
    std::string body;
    JsonWriter out(body);
    out.startObject();
    members(out);
    writeTimestamp(out);
    out.endObject();
    response->Json(std::move(body));
}

void DocumentWriter::writeTimestamp(JsonWriter& out) const {
    // Each of the four times is written as a JSON number converted through double.
    Smp::Services::ITimeKeeper* timeKeeper = simulator_->GetTimeKeeper();
    out.key("timestamp");
    out.startObject();
    out.key("zulu");
    out.number(static_cast<double>(timeKeeper->GetZuluTime()));
    out.key("simulation");
    out.number(static_cast<double>(timeKeeper->GetSimulationTime()));
    out.key("epoch");
    out.number(static_cast<double>(timeKeeper->GetEpochTime()));
    out.key("mission");
    out.number(static_cast<double>(timeKeeper->GetMissionTime()));
    out.endObject();
}

}  // namespace rest
}  // namespace corvanite

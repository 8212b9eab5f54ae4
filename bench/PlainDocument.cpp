/*
 * Parses a simulator document into nested plain structs and writes it back with RapidJSON's SAX
 * writer. The constructor reads the root's name, description, state and four timestamp numbers. It
 * takes every other member of the root or of a component as a container, an array of components,
 * and reads these through two mutually recursive lambdas. write walks the same tree: fixed members
 * first, then containers in document order, then timestamp.
 */
#include "PlainDocument.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace corvanite {
namespace bench {

namespace {

using Value = rapidjson::Value;
using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// The timestamp members, read and written in this order as times_ indices 0 to 3.
const char* const _timeKeys[] = {"zulu", "simulation", "epoch", "mission"};

// The members that are not containers.
bool isFixedKey(const std::string& key) {
    // These keys hold a component's own data; every other member except timestamp is read as a
    // container.
    for (const char* fixed : {"name", "description", "uuid", "state", "fields", "entrypoints"}) {
        if (key == fixed) {
            return true;
        }
    }
    return false;
}

void number(Writer& out, double value) {
    // Values with a fraction go through Double; integral ones are printed with %.0f, so 3.0 is
    // written as 3 and 1e20 as its 21 digits, with no exponent.
    if (value != std::trunc(value)) {
        out.Double(value);
        return;
    }
    // 400 bytes hold the largest finite double, about 309 digits, with sign and terminator.
    char digits[400];
    const int length = std::snprintf(digits, sizeof digits, "%.0f", value);
    // RawValue copies the digits as they are, marked as a number for the writer's bookkeeping.
    out.RawValue(digits, static_cast<rapidjson::SizeType>(length), rapidjson::kNumberType);
}

void text(Writer& out, const std::string& value) {
    out.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
}

void key(Writer& out, const char* name) {
    out.Key(name);
}

void textMember(Writer& out, const char* name, const std::string& value) {
    key(out, name);
    text(out, value);
}

}  // namespace

PlainDocument::PlainDocument(const std::string& json) {
    rapidjson::Document document;
    // The iterative parser keeps deep nesting off the call stack while parsing.
    document.Parse<rapidjson::kParseIterativeFlag>(json.c_str());
    if (document.HasParseError() || !document.IsObject()) {
        throw std::runtime_error("the recursive document is no JSON object");
    }
    const auto kindOf = [](const Value& value) {
        return Kind{value["id"].GetDouble(), value["name"].GetString()};
    };
    const auto fieldOf = [&](const Value& value) {
        // A scalar value is stored as a one-element vector, and isArray records which shape to
        // write back.
        Field field{value["name"].GetString(),
                    value["description"].GetString(),
                    value["viewKind"].GetDouble(),
                    value["isState"].GetBool(),
                    value["isInput"].GetBool(),
                    value["isOutput"].GetBool(),
                    value["type"]["uuid"].GetString(),
                    kindOf(value["type"]["primitive"]),
                    {},
                    value["value"].IsArray()};
        if (field.isArray) {
            for (const Value& element : value["value"].GetArray()) {
                field.values.emplace_back(element.GetString());
            }
        } else {
            field.values.emplace_back(value["value"].GetString());
        }
        return field;
    };
    // Components nest as deep as the document: a recursive reading is what a plain program
    // would do, and the benchmark's trees are flat.
    std::function<Component(const Value&)> componentOf;
    const auto containersOf = [&](const Value& object) {
        std::vector<Container> containers;
        for (const auto& member : object.GetObject()) {
            const std::string name = member.name.GetString();
            if (isFixedKey(name) || name == "timestamp") {
                continue;
            }
            // Each container keeps the member's name and its components in document order.
            containers.emplace_back(name, std::vector<Component>());
            for (const Value& element : member.value.GetArray()) {
                containers.back().second.push_back(componentOf(element));
            }
        }
        return containers;
    };
    componentOf = [&](const Value& value) {
        Component component{value["name"].GetString(),
                            value["description"].GetString(),
                            value["uuid"].GetString(),
                            kindOf(value["state"]),
                            {},
                            {},
                            {}};
        // Fields and entry points may be absent; the component then keeps empty vectors.
        if (value.HasMember("fields")) {
            for (const Value& field : value["fields"].GetArray()) {
                component.fields.push_back(fieldOf(field));
            }
        }
        if (value.HasMember("entrypoints")) {
            for (const Value& entryPoint : value["entrypoints"].GetArray()) {
                component.entryPoints.emplace_back(entryPoint["name"].GetString(),
                                                   entryPoint["description"].GetString());
            }
        }
        // containersOf scans this component's own members, which is where the recursion into
        // nested components happens.
        component.containers = containersOf(value);
        return component;
    };
    name_ = document["name"].GetString();
    description_ = document["description"].GetString();
    state_ = kindOf(document["state"]);
    containers_ = containersOf(document);
    // The root must carry a timestamp object holding all four keys.
    for (int i = 0; i < 4; ++i) {
        times_[i] = document["timestamp"][_timeKeys[i]].GetDouble();
    }
}

std::string PlainDocument::write() const {
    rapidjson::StringBuffer buffer;
    Writer out(buffer);
    const auto writeKind = [&](const Kind& kind) {
        out.StartObject();
        key(out, "id");
        number(out, kind.id);
        textMember(out, "name", kind.name);
        out.EndObject();
    };
    // Declared first because writeComponent calls it; it is assigned below.
    std::function<void(const std::vector<Container>&)> writeContainers;
    const auto writeComponent = [&](const Component& component) {
        out.StartObject();
        textMember(out, "name", component.name);
        textMember(out, "description", component.description);
        textMember(out, "uuid", component.uuid);
        key(out, "state");
        writeKind(component.state);
        // An empty vector is omitted, so an absent member and an empty array both come back as
        // absent.
        if (!component.fields.empty()) {
            key(out, "fields");
            out.StartArray();
            for (const Field& field : component.fields) {
                out.StartObject();
                textMember(out, "name", field.name);
                textMember(out, "description", field.description);
                key(out, "viewKind");
                number(out, field.viewKind);
                key(out, "isState");
                out.Bool(field.isState);
                key(out, "isInput");
                out.Bool(field.isInput);
                key(out, "isOutput");
                out.Bool(field.isOutput);
                key(out, "type");
                out.StartObject();
                textMember(out, "uuid", field.typeUuid);
                key(out, "primitive");
                writeKind(field.primitive);
                out.EndObject();
                key(out, "value");
                if (field.isArray) {
                    out.StartArray();
                    for (const std::string& value : field.values) {
                        text(out, value);
                    }
                    out.EndArray();
                } else {
                    // A scalar field was read into exactly one value.
                    text(out, field.values.front());
                }
                out.EndObject();
            }
            out.EndArray();
        }
        if (!component.entryPoints.empty()) {
            key(out, "entrypoints");
            out.StartArray();
            for (const auto& entryPoint : component.entryPoints) {
                out.StartObject();
                textMember(out, "name", entryPoint.first);
                textMember(out, "description", entryPoint.second);
                out.EndObject();
            }
            out.EndArray();
        }
        writeContainers(component.containers);
        out.EndObject();
    };
    writeContainers = [&](const std::vector<Container>& containers) {
        for (const Container& container : containers) {
            // Container names are std::string, so the length is passed explicitly.
            out.Key(container.first.data(),
                    static_cast<rapidjson::SizeType>(container.first.size()));
            out.StartArray();
            for (const Component& component : container.second) {
                writeComponent(component);
            }
            out.EndArray();
        }
    };
    out.StartObject();
    textMember(out, "name", name_);
    textMember(out, "description", description_);
    key(out, "state");
    writeKind(state_);
    writeContainers(containers_);
    // timestamp is written after all containers, wherever it stood in the input.
    key(out, "timestamp");
    out.StartObject();
    for (int i = 0; i < 4; ++i) {
        key(out, _timeKeys[i]);
        number(out, times_[i]);
    }
    out.EndObject();
    out.EndObject();
    // The copy uses the buffer's length rather than searching for a terminator.
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace bench
}  // namespace corvanite

/*
 * Keeps the name, description and parent of an object, copying the texts so that the returned
 * pointers live as long as the object, and can refuse a badly formed name at construction.
 */
#include "tarnkit/Object.h"

#include <cctype>
#include <stdexcept>

namespace tarnkit {

namespace {

std::string textOf(Smp::String8 text) {
    // A null text is kept as an empty string.
    return text != nullptr ? text : "";
}

// An object name starts with a letter and goes on with letters, digits and underscores.
bool isValidName(const std::string& name) {
    // For example "Pump_1" passes, while "1pump", "pump-1" and "" fail.
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) {
        return false;
    }
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
            return false;
        }
    }
    return true;
}

}  // namespace

Object::Object(Smp::String8 name, Smp::String8 description, Smp::IObject* parent, bool checkName)
    : name_(textOf(name)), description_(textOf(description)), parent_(parent) {
    // The check runs on the stored copy, so a null name is refused as an empty one.
    if (checkName && !isValidName(this->name_)) {
        throw std::invalid_argument("invalid object name '" + this->name_ +
                                    "': a letter first, then letters, digits or '_'");
    }
}

Object::~Object() = default;

Smp::String8 Object::GetName() const {
    return name_.c_str();
}

Smp::String8 Object::GetDescription() const {
    return description_.c_str();
}

Smp::IObject* Object::GetParent() const {
    return parent_;
}

Smp::IObject* Object::GetChild(Smp::String8) const {
    return nullptr;
}

}  // namespace tarnkit

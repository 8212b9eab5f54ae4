/*
 * Keeps the field's own copies of its flags and type, so the pointer GetType returns lives as long
 * as the field.
 */
#include "Field.h"

#include <utility>

namespace corvanite {
namespace kern {

Field::Field(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
             const FieldFlags& flags, FieldType type)
    : Object(name, description, parent, false), flags_(flags), type_(std::move(type)) {}

Field::~Field() = default;

}  // namespace kern
}  // namespace corvanite

#pragma once
#include <functional>
#include <string>

#include "Smp/ISimpleArrayField.h"
#include "Smp/ISimpleField.h"
#include "Smp/PrimitiveTypes.h"

namespace corvanite {
namespace lua {

class EntryValue;

// One component entry of the simulation table, read only when the builder's walk asks for a
// part of it, so that the table is read at phase time, in the walk's order, with its
// metamethods; a read that fails throws (the binding's type-check texts for a Lua table).
class EntryReader {
  public:
    virtual ~EntryReader() = default;
    // The entry's `type`, which must be a string.
    virtual std::string type() = 0;
    // The entry's `description` when it is a string, else "".
    virtual std::string description() = 0;
    // Calls visit(key, value) for each pair of the entry, in traversal order; each key must be a
    // name (a string without NUL byte).
    virtual void forEachKey(
        const std::function<void(const std::string& key, EntryValue& value)>& visit) = 0;
};

// A value of an entry, or the table of components: a table of child entries by name, or a
// field's initial value, converted to the kind of the field's type.
class EntryValue {
  public:
    virtual ~EntryValue() = default;
    // The value must be a table of child entries: calls visit(name, entry) for each pair, in
    // traversal order. With `nameFirst` the pair's name is checked before its entry is checked
    // as a table; otherwise after.
    virtual void forEachChild(
        bool nameFirst,
        const std::function<void(const std::string& name, EntryReader& entry)>& visit) = 0;
    // Writes the value into the simple field.
    virtual void writeSimple(Smp::ISimpleField& field, Smp::PrimitiveTypeKind kind) = 0;
    // The value must be a table of the array's size: writes its elements 1 to n into the
    // array's elements 0 to n-1.
    virtual void writeArray(Smp::ISimpleArrayField& field, Smp::PrimitiveTypeKind kind) = 0;
};

}  // namespace lua
}  // namespace corvanite

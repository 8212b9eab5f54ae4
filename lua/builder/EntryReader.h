#pragma once
#include <functional>
#include <optional>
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

// A value of the simulation table, read only when the builder asks for it: the table itself,
// the table of components or of a container (child entries by name), a field's initial value
// (converted to the kind of the field's type), the libraries, connections and schedule.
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

    // Calls visit(value) with the value under `key` (metamethods honoured).
    virtual void withField(const char* key, const std::function<void(EntryValue&)>& visit) = 0;
    // The value must be a table (the table check, reported at -1): calls visit(key, value) for
    // each pair, in traversal order; a userdata has none.
    virtual void forEachPair(
        const std::function<void(EntryValue& key, EntryValue& value)>& visit) = 0;
    // True when the value would pass the table check: a table or a userdata.
    virtual bool isTable() = 0;
    // The table check, reported at the value's own position.
    virtual void checkEntry() = 0;
    // The value, which must be a name (a string without NUL byte).
    virtual std::string name() = 0;
    // The value when it is a string, which must then be a name; else "".
    virtual std::string nameIfString() = 0;
    // The value when it is a number; when it is an integer (not a float of integral value).
    virtual std::optional<double> number() = 0;
    virtual std::optional<Smp::Int64> integer() = 0;
};

}  // namespace lua
}  // namespace corvanite

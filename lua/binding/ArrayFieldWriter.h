#pragma once
#include <functional>
#include <lua.hpp>

#include "Smp/AnySimple.h"
#include "Smp/ISimpleArrayField.h"

namespace corvanite {
namespace lua {

// Writing a simple-array field from a Lua table: the field binding's Value and the builder's
// initial values differ only in the policy.
class ArrayFieldWriter {
  public:
    struct Policy {
        // The position that a failed table check reports; 0 for the table's own position.
        int reportedIndex;
        // Throws the error of a table whose length is not the field's size.
        void (*refuseLength)(Smp::ISimpleArrayField& field, lua_Integer length);
        // One element as a simple value of the kind.
        Smp::AnySimple (*convert)(Smp::PrimitiveTypeKind kind, lua_State* L, int index);
    };
    using Store = std::function<void(Smp::UInt64 position, const Smp::AnySimple& element)>;

    // Checks the value at `index` as a table (or userdata), takes its length through __len,
    // which must be an integer equal to the field's size; then, for each position i while i is
    // below the field's size (asked before each element), converts element i + 1 (read as Lua's
    // indexing reads it) and hands it to `store`. An element that fails ends the walk with its
    // exception, those before it stored. The stack is left as it was found.
    static void write(lua_State* L, int index, Smp::ISimpleArrayField& field,
                      Smp::PrimitiveTypeKind kind, const Policy& policy, const Store& store);
};

}  // namespace lua
}  // namespace corvanite

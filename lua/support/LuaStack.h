#pragma once
// Lua operations for C++ code that owns resources. A Lua error is a longjmp to the nearest
// protected call; code of ours that holds memory, references or locks never lets one pass
// through its frame. Every operation here that can raise a Lua error (a metamethod of
// __index or __len, a failed type check) runs in a protected call confined to a C frame of
// its own and comes back as a C++ exception (sol::error with the message unchanged, built with
// sol::detail::direct_error so no prefix is added: corvanite::lua::LuaError). Such an exception
// crosses the kernel's frames like any other and becomes a Lua error again at the binding, where no
// object of ours is alive.
#include <lua.hpp>
#include <sol/sol.hpp>
#include <string>

#include "LuaError.h"
#include "StackRestore.h"

namespace corvanite {
namespace lua {

class LuaStack {
  public:
    // Pushes t[key] / t[i] (metamethods honoured) for the value at `index`.
    static void getField(lua_State* L, int index, const char* key);
    static void getIndex(lua_State* L, int index, lua_Integer i);
    // Pushes #v (metamethods honoured) for the value at `index`.
    static void length(lua_State* L, int index);
    // lua_next for the table at `index`: pops the key on top, pushes the next key and value and
    // gives true, or pushes nothing at the end and gives false. Any other value raises.
    static bool next(lua_State* L, int index);

    // Pushes the referenced value (nil for an empty reference) without sol2's raising stack
    // check; LuaError when the stack has no room.
    static void pushReference(lua_State* L, const sol::reference& reference);

    // Calls visit(key position, value position) for each pair of the table at `index`, in the
    // order of `next`; the stack is restored after each pair and on every way out. A userdata
    // passes the table checks but has no pairs to walk.
    template <typename Visit>
    static void forEachPair(lua_State* L, int index, Visit&& visit) {
        index = lua_absindex(L, index);
        if (lua_type(L, index) != LUA_TTABLE) {
            return;
        }
        const StackRestore restore(L, 1);
        lua_pushnil(L);
        while (next(L, index)) {
            const int value = lua_gettop(L);
            visit(value - 1, value);
            lua_settop(L, value - 1);
        }
    }

    // Calls visit(key position, value position) for each pair that the __pairs metamethod of
    // the value at `index` gives, as Lua's `pairs` hands them to a for loop; the stack is
    // restored after each pair and on every way out. False, with no call, when the value has
    // no __pairs.
    template <typename Visit>
    static bool forEachMetaPair(lua_State* L, int index, Visit&& visit) {
        index = lua_absindex(L, index);
        const StackRestore restore(L);
        if (!pushPairs(L, index)) {
            return false;
        }
        const int iterator = lua_gettop(L) - 2;
        while (iterate(L, iterator)) {
            const int value = lua_gettop(L);
            visit(value - 1, value);
            lua_settop(L, iterator + 2);
        }
        return true;
    }

    // Lua's type name of the value, or the __name of a userdata's metatable.
    static std::string typeName(lua_State* L, int index);

    // The binding's type-check texts, every one built here:
    //   "stack index %d, expected %s, received %s"
    //   "stack index %d, expected %s, received %s: %s %s"
    static std::string typeError(int index, const std::string& expected,
                                 const std::string& received);
    static std::string typeError(int index, const std::string& expected,
                                 const std::string& received, const std::string& reason,
                                 const std::string& last);
    // The table check's text for the value at `index`, reported at `reportedIndex`.
    static std::string tableError(lua_State* L, int index, int reportedIndex);
    // The function check's text for the value at `index`, reported at `reportedIndex`; "" when
    // the value can be called (a function, or a table or userdata whose metatable has __call).
    // Reads the metatable raw, so that it raises nothing but the memory error of the text.
    static std::string callError(lua_State* L, int index, int reportedIndex);

    // Room for `n` more values on the stack, else LuaError (lua_checkstack itself never raises).
    static void reserve(lua_State* L, int n);

    // Throw LuaError with the text.
    [[noreturn]] static void raise(const std::string& message);
    [[noreturn]] static void raiseTypeError(lua_State* L, int index, int reportedIndex,
                                            const char* expected);
    // The table check (tableError).
    [[noreturn]] static void raiseTableError(lua_State* L, int index, int reportedIndex);

    // Checks used by the builder and the model, each raising the text above when it fails.
    // The string check takes only Lua strings (no number); the table check a table or a full
    // userdata.
    static std::string checkString(lua_State* L, int index, int reportedIndex = -1);
    // The string check for a name or path that goes to SMP as a C string: one holding a NUL
    // byte is refused with 'The name "<name, NUL as \0>" holds a NUL byte'.
    static std::string checkName(lua_State* L, int index, int reportedIndex = -1);
    static void checkTable(lua_State* L, int index, int reportedIndex = -1);
    // A Lua integer (integer subtype); else the integer-fit error with `expected` "number".
    static lua_Integer checkInteger(lua_State* L, int index, int reportedIndex = -1);

  private:
    // Pushes the iterator, state and control value that the __pairs metamethod of the value at
    // `index` gives; false, pushing nothing, when it has none.
    static bool pushPairs(lua_State* L, int index);
    // With the iterator, state and control value at `iterator`: calls the iterator, pushes the
    // key and value it gives and makes the key the control value; false, pushing nothing, once
    // the key is nil.
    static bool iterate(lua_State* L, int iterator);
};

}  // namespace lua
}  // namespace corvanite

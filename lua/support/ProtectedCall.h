#pragma once
#include <lua.hpp>
#include <string>

namespace corvanite {
namespace lua {

// The one way our code runs Lua in protected mode, and the one message handler of the Lua states
// that it owns. Error values become text the same way everywhere: a string as it is, a value
// whose metatable has __tostring as what that gives, any other value as a fallback text.
class ProtectedCall {
  public:
    // Calls the function pushed below its `nargs` arguments; its `nresults` results stay on the
    // stack. `handler` is the stack position of a message handler below the function (from
    // pushHandler), or 0 for none. On failure pops the error value and gives false, with its
    // text in `error` (with the handler: followed by Lua's traceback; without a text of its
    // own: "(error object is a <type> value)"). Raises no Lua error, and allocates nothing
    // unless the call fails.
    static bool run(lua_State* L, int nargs, int nresults, std::string& error, int handler = 0);
    // The same without a handler, throwing LuaError with the error's text on failure; an error
    // value that is no string is kept for the binding to raise again (keepRaised).
    static void runOrThrow(lua_State* L, int nargs, int nresults);
    // Pushes messageHandler, a light C function (nothing is allocated), and gives its position:
    // pushed before the function that run() is to call, as lua.c's docall places its handler.
    // Needs room for one value on the stack.
    static int pushHandler(lua_State* L);

    // Pops the error value on top. One that is no string is kept in the state, in place of the
    // one kept before, and the state's main thread is given; null otherwise, or when there is
    // no memory to keep it. Raises no Lua error.
    static const lua_State* keepRaised(lua_State* L);
    // Pushes the value that keepRaised kept, when it kept it in this state (`keptIn`), and
    // forgets it; false, pushing nothing, otherwise. Raises no Lua error.
    static bool takeRaised(lua_State* L, const lua_State* keptIn);

    // The text of the error value at `index`; `fallback` for a value that has no text (null
    // fallback: "(error object is a <type> value)"). Calls __tostring in protected mode.
    static std::string errorText(lua_State* L, int index, const char* fallback = nullptr);

    // Message handler (lua_CFunction): the error's text, with the fallback "An unknown error has
    // triggered the default error handler", followed by Lua's stack traceback from level 1.
    static int messageHandler(lua_State* L);
    // Makes messageHandler the default handler of protected calls in the state.
    static void installMessageHandler(lua_State* L);
};

}  // namespace lua
}  // namespace corvanite

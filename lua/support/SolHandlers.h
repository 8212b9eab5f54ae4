#pragma once
#include <exception>
#include <sol/sol.hpp>

namespace corvanite {
namespace lua {

// sol2's default handlers, per Lua state, with this system's "[sol3]" texts. They behave like
// sol2's own: the exception handler turns a C++ exception into the Lua error, the script error
// handler reports a failed chunk and throws sol::error, the panic handler throws sol::error.
class SolHandlers {
  public:
    // Exception handler of a state (sol::exception_handler_function). A corvanite::lua::LuaError
    // becomes the Lua error as it is: the value it keeps in this state, else its text;
    // std::bad_alloc becomes Lua's memory error, with no line written; any other exception
    // first writes "[sol3] An exception occurred: " + text on standard error. Pushes the error
    // value.
    static int exception(lua_State* L, sol::optional<const std::exception&> maybeException,
                         sol::string_view what);

    // Script error handler (the on_error of safe_script / safe_script_file): writes
    // "[sol3] An error occurred and has been passed to an error handler: " + text on standard
    // error, then throws sol::error with the text "sol: <status> error[: <message>]". A chunk
    // that ran out of memory first gives back the memory reserve, so that the texts can be made.
    static sol::protected_function_result scriptError(lua_State* L,
                                                      sol::protected_function_result result);

    // Panic handler (lua_atpanic): writes "[sol3] An error occurred and panic has been
    // invoked: " + message on standard error, then throws sol::error("lua: error: " + message).
    static int panic(lua_State* L);

    // Sets the exception handler of the state, and takes the memory reserve when it is not held.
    static void installExceptionHandler(lua_State* L);
    // Sets the panic handler, the exception handler and the message handler of protected calls
    // (ProtectedCall::messageHandler) of a state that we own.
    static void install(lua_State* L);
};

}  // namespace lua
}  // namespace corvanite

#include "SolHandlers.h"

#include <iostream>
#include <new>
#include <string>

#include "LuaError.h"
#include "MemoryReserve.h"
#include "ProtectedCall.h"

namespace corvanite {
namespace lua {

namespace {

// Lua's own text of a memory error: raised with lua_error, it raises a memory error again.
const char* const _memoryError = "not enough memory";

void report(const char* what, const std::string& text) {
    std::cerr << "[sol3] " << what << ": " << text << std::endl;
}

}  // namespace

int SolHandlers::exception(lua_State* L, sol::optional<const std::exception&> maybeException,
                           sol::string_view what) {
    const auto* scriptFacing =
        maybeException ? dynamic_cast<const LuaError*>(&maybeException.value()) : nullptr;
    if (scriptFacing != nullptr && ProtectedCall::takeRaised(L, scriptFacing->keptIn())) {
        return 1;
    }
    // Out of memory in C++ is out of memory for the chunk too; nothing is allocated to say so.
    if (maybeException && dynamic_cast<const std::bad_alloc*>(&maybeException.value()) != nullptr) {
        lua_pushstring(L, _memoryError);
        return 1;
    }
    if (scriptFacing == nullptr) {
        report("An exception occurred", std::string(what.data(), what.size()));
    }
    lua_pushlstring(L, what.data(), what.size());
    return 1;
}

sol::protected_function_result SolHandlers::scriptError(lua_State* L,
                                                        sol::protected_function_result result) {
    if (result.status() == sol::call_status::memory) {
        MemoryReserve::release();  // room for the texts below
    }
    std::string text = "sol: " + sol::to_string(result.status()) + " error";
    const int target = result.stack_index();
    if (sol::type_of(L, target) == sol::type::string) {
        text += ": ";
        text += sol::stack::unqualified_get<std::string>(L, target);
    }
    report("An error occurred and has been passed to an error handler", text);
    // Leave the text in place of the error value, as sol2's handler does.
    if (result.pop_count() > 0) {
        sol::stack::remove(L, target, result.pop_count());
    }
    sol::stack::push(L, text);
    const int top = lua_gettop(L);
    if (top != target) {
        lua_rotate(L, target, 1);
    }
    throw sol::error(sol::detail::direct_error, text);
}

int SolHandlers::panic(lua_State* L) {
    size_t size = 0;
    const char* message = lua_tolstring(L, -1, &size);
    std::string text = message != nullptr
                           ? std::string(message, size)
                           : std::string("An unexpected error occurred and panic has been invoked");
    lua_settop(L, 0);
    if (message != nullptr) {
        report("An error occurred and panic has been invoked", text);
    }
    throw sol::error(text);
}

void SolHandlers::installExceptionHandler(lua_State* L) {
    MemoryReserve::renew();
    sol::set_default_exception_handler(L, &SolHandlers::exception);
}

void SolHandlers::install(lua_State* L) {
    lua_atpanic(L, &SolHandlers::panic);
    installExceptionHandler(L);
    ProtectedCall::installMessageHandler(L);
}

}  // namespace lua
}  // namespace corvanite

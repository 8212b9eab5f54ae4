# Settings shared by every target of the project.

# Warnings are errors in our own code; third-party headers come in as system includes.
function(corvanite_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # GCC's flow analysis gives false "may be used uninitialized" reports in standard headers
  # (std::function inside std::regex, for one) once the sanitizers instrument the code.
  if(CORVANITE_SANITIZE)
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()

# sol2 as every deliverable uses it: all safety checks on, C build of Lua.
add_library(corvanite_sol2 INTERFACE)
target_compile_definitions(corvanite_sol2 INTERFACE SOL_ALL_SAFETIES_ON=1)
target_link_libraries(corvanite_sol2 INTERFACE PkgConfig::LUA)
add_library(corvanite::sol2 ALIAS corvanite_sol2)

include(${CMAKE_CURRENT_LIST_DIR}/Vinfo.cmake)

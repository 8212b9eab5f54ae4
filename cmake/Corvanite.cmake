# Settings shared by every target of the project.

# Warnings in our own code; third-party headers come in as system includes. CORVANITE_WERROR
# makes them errors (on by default, and in CI).
function(corvanite_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(CORVANITE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # GCC's flow analysis gives false "may be used uninitialized" reports in standard headers
  # (std::function inside std::regex, for one) once the sanitizers instrument the code.
  if(CORVANITE_SANITIZE)
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()

# corvanite_link_needed(<target> <library>...): links the libraries so that the target names
# them as needed libraries even when it uses no symbol of theirs (the linker drops such libraries
# under --as-needed, which some toolchains pass by default).
function(corvanite_link_needed target)
  target_link_libraries(${target} PRIVATE "-Wl,--push-state,--no-as-needed" ${ARGN}
    "-Wl,--pop-state")
endfunction()

# sol2 as every deliverable uses it: all safety checks on, C build of Lua.
add_library(corvanite_sol2 INTERFACE)
target_compile_definitions(corvanite_sol2 INTERFACE SOL_ALL_SAFETIES_ON=1)
target_link_libraries(corvanite_sol2 INTERFACE PkgConfig::LUA)
set_target_properties(corvanite_sol2 PROPERTIES EXPORT_NAME sol2)
add_library(corvanite::sol2 ALIAS corvanite_sol2)
install(TARGETS corvanite_sol2 EXPORT corvanite-targets)

# RapidJSON, header-only, for the targets that parse or write JSON.
find_package(RapidJSON REQUIRED)
add_library(corvanite_rapidjson INTERFACE)
target_include_directories(corvanite_rapidjson SYSTEM INTERFACE ${RapidJSON_INCLUDE_DIRS})
add_library(corvanite::rapidjson ALIAS corvanite_rapidjson)

include(${CMAKE_CURRENT_LIST_DIR}/Vinfo.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/CorvanitePackage.cmake)

# corvanite_package(<target>
#                   SOURCES <source>...
#                   COMPONENTS <qualified class>...
#                   [CREATORS <qualified function>...]
#                   [HEADERS <header>...]
#                   [ON_INITIALISE <qualified function>] [ON_FINALISE <qualified function>])
#
# Declares an SMP package: the shared library <target> built from the sources, linking the kit,
# with a generated registration unit that exports the package's entry points Initialise and
# Finalise. Initialise registers one factory per component class with the simulator (the
# class's header is its short name followed by ".h"), then one per creator, a function
# `Smp::IFactory* (Smp::ISimulator*)` declared in one of the headers; Finalise deletes them.
# The hooks, functions `void ()` also declared in the headers, run first in Initialise and in
# Finalise.
#
# Installed with corvanite's CMake package: find_package(corvanite CONFIG REQUIRED) gives it.

set(CORVANITE_PACKAGE_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/Package.cpp.in)

function(corvanite_package target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "ON_INITIALISE;ON_FINALISE"
    "SOURCES;COMPONENTS;CREATORS;HEADERS")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_COMPONENTS)
    message(FATAL_ERROR "corvanite_package(${target}): needs SOURCES and COMPONENTS; "
      "not understood: ${arg_UNPARSED_ARGUMENTS}")
  endif()

  set(includes "")
  set(registrations "")
  foreach(class IN LISTS arg_COMPONENTS)
    string(REGEX REPLACE ".*::" "" header "${class}")
    string(APPEND includes "#include \"${header}.h\"\n")
    string(APPEND registrations "    &tarnkit::createFactory<${class}>,\n")
  endforeach()
  foreach(header IN LISTS arg_HEADERS)
    string(APPEND includes "#include \"${header}\"\n")
  endforeach()
  foreach(creator IN LISTS arg_CREATORS)
    string(APPEND registrations "    &${creator},\n")
  endforeach()
  set(on_initialise "")
  if(arg_ON_INITIALISE)
    set(on_initialise "${arg_ON_INITIALISE}();\n    ")
  endif()
  set(on_finalise "")
  if(arg_ON_FINALISE)
    set(on_finalise "${arg_ON_FINALISE}();\n    ")
  endif()

  set(unit ${CMAKE_CURRENT_BINARY_DIR}/${target}_package.cpp)
  configure_file(${CORVANITE_PACKAGE_TEMPLATE} ${unit} @ONLY)
  add_library(${target} SHARED ${arg_SOURCES} ${unit})
  # The generated unit includes the headers by their plain names.
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE corvanite::tarnkit)
endfunction()

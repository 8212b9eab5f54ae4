# Version attributes: every deliverable carries a version text and an attribute text that
# identify its build. corvanite_vinfo(<target> <module> <file name>) gives the target its
# vinfo source, defining _corvanite_<module>_version and _corvanite_<module>_vinfo.
#
# The source is generated at build time, by VinfoSource.cmake, on every build of the target:
# the revision and the date are those of the build, not of the configuration. The file is
# rewritten only when its text changes. Items fixed by the configuration (version, company,
# year, build mode, options, host, user, id) are passed to the generator from here.

set(CORVANITE_VINFO_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/VinfoSource.cmake)
cmake_host_system_information(RESULT CORVANITE_VINFO_HOST QUERY HOSTNAME)
execute_process(COMMAND id -un OUTPUT_VARIABLE CORVANITE_VINFO_USER ERROR_QUIET
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(CORVANITE_VINFO_USER STREQUAL "")
  set(CORVANITE_VINFO_USER "unknown")
endif()

function(corvanite_vinfo target module file_name)
  # Libraries export the two pointers; the program keeps them to itself.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set(export ON)
  else()
    set(export OFF)
  endif()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_vinfo.cpp)
  # A target that is always out of date: the generator runs on every build of the target.
  add_custom_target(${target}_vinfo
    COMMAND ${CMAKE_COMMAND}
      -DOUTPUT=${source}
      -DMODULE=${module}
      -DFILE_NAME=${file_name}
      -DEXPORT=${export}
      -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
      -DVERSION=${PROJECT_VERSION}
      "-DCOMPANY=${CORVANITE_COMPANY}"
      -DYEAR=${CORVANITE_YEAR}
      -DMODE=$<LOWER_CASE:$<CONFIG>>
      "-DHOST=${CORVANITE_VINFO_HOST}"
      "-DUSER=${CORVANITE_VINFO_USER}"
      "-DBUILD_ID=${CORVANITE_BUILD_ID}"
      -P ${CORVANITE_VINFO_GENERATOR}
    BYPRODUCTS ${source}
    COMMENT "Version attributes of ${file_name}"
    VERBATIM)
  add_dependencies(${target} ${target}_vinfo)
  target_sources(${target} PRIVATE ${source})
endfunction()

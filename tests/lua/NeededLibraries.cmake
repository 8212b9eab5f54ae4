# Checks that the shared library LIBRARY names each of NEEDED (file names) among its
# needed libraries, so that the loader maps them whenever the library is loaded. NEEDED separates
# its names by commas.
execute_process(COMMAND ${READELF} -d ${LIBRARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} -d ${LIBRARY} failed with status ${status}")
endif()
string(REPLACE "," ";" needed "${NEEDED}")
foreach(library IN LISTS needed)
  string(FIND "${dynamic}" "Shared library: [${library}]" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${LIBRARY} does not need ${library}:\n${dynamic}")
  endif()
endforeach()

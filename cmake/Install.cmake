# The SDK: what `cmake --install` adds beside the deliverables (each folder installs its own
# targets into the export set corvanite-targets): the CMake package corvanite, with the
# imported targets corvanite::<name> and corvanite_package(), and pkg-config files.
include(CMakePackageConfigHelpers)
set(CORVANITE_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/corvanite)

install(EXPORT corvanite-targets NAMESPACE corvanite:: DESTINATION ${CORVANITE_CMAKE_INSTALL_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/corvaniteConfig.cmake.in
  ${CMAKE_BINARY_DIR}/corvaniteConfig.cmake INSTALL_DESTINATION ${CORVANITE_CMAKE_INSTALL_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/corvaniteConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_BINARY_DIR}/corvaniteConfig.cmake
  ${CMAKE_BINARY_DIR}/corvaniteConfigVersion.cmake
  ${CMAKE_CURRENT_LIST_DIR}/CorvanitePackage.cmake
  ${CMAKE_CURRENT_LIST_DIR}/Package.cpp.in
  DESTINATION ${CORVANITE_CMAKE_INSTALL_DIR})

# corvanite-tarnkit: the SMP and kit headers and the kit library, for packages built without
# CMake; corvanite-sys: the system library.
foreach(pc corvanite-tarnkit corvanite-sys)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${CMAKE_BINARY_DIR}/pkgconfig/${pc}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${pc}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

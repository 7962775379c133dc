# The MAC library as other programs see it, in two parts so that a program
# without Qt can use the core alone:
#   tarnwick-mac-core  CMake package TarnwickMacCore, target Tarnwick::MacCore,
#                      pkg-config module tarnwick-mac-core: mac_core, standard
#                      C++ only (reading, notations, kinds, EUI-64, finding in
#                      text, the in-memory vendor table, the vendor registry
#                      over the IEEE files with its index and search)
#   tarnwick-mac       CMake package TarnwickMac, target Tarnwick::Mac,
#                      pkg-config module tarnwick-mac: maclib, the Qt layer
#                      (the QString notations, QString adapters of the vendor
#                      registry and its search); brings Tarnwick::MacCore and Tarnwick::Support
# Static, or shared with -DBUILD_SHARED_LIBS=ON. The headers go to
# include/tarnwick-mac/ and are included as <tarnwick-mac/Name.h>.
#
# The static libraries are position-independent code, so that a program's
# plugin, a Python or Node module or any other shared object can take them
# in. The project's own programs and tests always link the static mac_core
# and maclib. A shared build makes the shared libraries from those archives
# whole (the sources are compiled once); they export what the installed
# headers mark MAC_EXPORT and nothing else (cmake/tarnwick-mac.map keeps the
# standard library's template code local).

include(CMakePackageConfigHelpers)

set(TARNWICK_MAC_SOVERSION 1)

set(mac_core_installed_headers
  MacAddress.h MacExport.h
  MacWindowReading.h MacLenientReading.h MacWriting.h
  MacKinds.h MacEui64.h MacExtract.h MacReadingHint.h MacPseudonym.h MacPseudonymStream.h
  VendorTable.h VendorRegistryKind.h VendorData.h VendorNameSearch.h)
set(maclib_installed_headers
  MacWindowNotation.h VendorRegistry.h VendorSearch.h)

set_target_properties(mac_core maclib PROPERTIES POSITION_INDEPENDENT_CODE ON)
if(BUILD_SHARED_LIBS)
  add_library(mac_core_shared SHARED)
  target_link_libraries(mac_core_shared PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,mac_core>")
  add_library(maclib_shared SHARED)
  # The core's shared library comes right after maclib's objects, before the
  # core's archive that maclib itself links, so that maclib's calls into the
  # core bind to it rather than to a second copy from the archive (a shared
  # library named before the objects that need it is dropped as not needed).
  target_link_libraries(maclib_shared PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,maclib>" PUBLIC mac_core_shared support)
  foreach(shared IN ITEMS mac_core_shared maclib_shared)
    set_target_properties(${shared} PROPERTIES LINKER_LANGUAGE CXX VERSION ${PROJECT_VERSION}
                                               SOVERSION ${TARNWICK_MAC_SOVERSION})
    target_link_options(${shared} PRIVATE "LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/tarnwick-mac.map"
                                            "LINKER:--no-undefined")
    set_property(TARGET ${shared} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/tarnwick-mac.map)
  endforeach()
  set(mac_core_installed mac_core_shared)
  set(maclib_installed maclib_shared)
else()
  set(mac_core_installed mac_core)
  set(maclib_installed maclib)
endif()
set_target_properties(${mac_core_installed} PROPERTIES OUTPUT_NAME tarnwick-mac-core EXPORT_NAME MacCore)
set_target_properties(${maclib_installed} PROPERTIES OUTPUT_NAME tarnwick-mac EXPORT_NAME Mac)
target_include_directories(${mac_core_installed} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

list(TRANSFORM mac_core_installed_headers PREPEND ${PROJECT_SOURCE_DIR}/maclib/core/)
list(TRANSFORM maclib_installed_headers PREPEND ${PROJECT_SOURCE_DIR}/maclib/qt/)
install(FILES ${mac_core_installed_headers} ${maclib_installed_headers}
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tarnwick-mac)

# The folders that the .pc files name.
include(${PROJECT_SOURCE_DIR}/cmake/PkgConfigFolders.cmake)

# One package each: TARGET, its package name and its pkg-config module.
foreach(part IN ITEMS "${mac_core_installed};TarnwickMacCore;tarnwick-mac-core"
                      "${maclib_installed};TarnwickMac;tarnwick-mac")
  list(GET part 0 target)
  list(GET part 1 package)
  list(GET part 2 module)
  set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${package})
  install(TARGETS ${target} EXPORT ${package}Targets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(EXPORT ${package}Targets NAMESPACE Tarnwick:: DESTINATION ${config_dir})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/${package}Config.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/${package}Config.cmake INSTALL_DESTINATION ${config_dir})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${package}ConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${package}Config.cmake
                ${CMAKE_CURRENT_BINARY_DIR}/${package}ConfigVersion.cmake
          DESTINATION ${config_dir})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${module}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${module}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${module}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

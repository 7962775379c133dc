# The support library as other programs see it: the installed library
# tarnwick-support (static, or shared with -DBUILD_SHARED_LIBS=ON), its public
# headers under include/tarnwick-support/, the CMake package TarnwickSupport
# (target Tarnwick::Support) and the pkg-config module tarnwick-support.
#
# Public are the headers at the top of support/ and those of support/rtl/.
# What they mark TARNWICK_SUPPORT_EXPORT (SupportExport.h, generated here) is
# what the shared library exports; it is built with hidden visibility, so
# everything else stays inside it.

include(CMakePackageConfigHelpers)
include(GenerateExportHeader)

set(TARNWICK_SUPPORT_SOVERSION 1)

# The installed headers: the front doors at the top of support/ and the
# headers of rtl/ that they build on. Never installed: the subsystem rooms
# (translation/, context/, helper/, versionresource/), platform/ and every
# *_p.h. The package test compiles each installed header against the
# installed tree alone, which fails when one includes a private header.
set(support_installed_headers ${support_public_headers} ${support_rtl_sources})
list(FILTER support_installed_headers INCLUDE REGEX "\\.h$")
list(FILTER support_installed_headers EXCLUDE REGEX "_p\\.h$")
list(TRANSFORM support_installed_headers PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

# SupportExport.h: TARNWICK_SUPPORT_EXPORT marks a class, function or
# variable of the public API, TARNWICK_SUPPORT_NO_EXPORT a part of an
# exported class that stays inside. Both are empty in a static build. The
# header is made for the build's kind of library and installed beside the
# front doors, which include it as "SupportExport.h".
set(support_export_dir ${CMAKE_CURRENT_BINARY_DIR}/export)
generate_export_header(support BASE_NAME tarnwick_support
                       EXPORT_FILE_NAME ${support_export_dir}/SupportExport.h)
target_include_directories(support PUBLIC $<BUILD_INTERFACE:${support_export_dir}>)
target_sources(support PUBLIC FILE_SET HEADERS BASE_DIRS ${CMAKE_CURRENT_SOURCE_DIR} ${support_export_dir}
               FILES ${support_installed_headers} ${support_export_dir}/SupportExport.h)

set_target_properties(support PROPERTIES OUTPUT_NAME tarnwick-support EXPORT_NAME Support
                                         VERSION ${PROJECT_VERSION} SOVERSION ${TARNWICK_SUPPORT_SOVERSION})
target_include_directories(support INTERFACE
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/tarnwick-support>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

get_target_property(support_type support TYPE)
if(support_type STREQUAL "SHARED_LIBRARY")
  # Only what the public headers mark is exported, inline functions not
  # even then: a caller compiles its own copy of those. The version script
  # gives the exports their version and keeps local the standard library's
  # template code that the library instantiates for its own types (the
  # standard headers mark it visible) and the linker's own symbols. The
  # static library is compiled without these flags: a program that links it
  # takes its code in whole.
  set_target_properties(support PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  set(support_map ${PROJECT_SOURCE_DIR}/cmake/tarnwick-support.map)
  target_link_options(support PRIVATE "LINKER:--version-script=${support_map}" "LINKER:--no-undefined")
  set_property(TARGET support APPEND PROPERTY LINK_DEPENDS ${support_map})
  # A shared library is a module of its own: the module information that its
  # functions read (version fields, and the company name that names the
  # storage folders) comes from its own version resource, as a program's does.
  macformatter_add_version_resource(support
    PRODUCT_NAME "Tarnwick Support Library"
    PRODUCT_VERSION "${PROJECT_VERSION}"
    FILE_VERSION "${PROJECT_VERSION}"
    COMPANY_NAME "Tarnwick"
    LEGAL_COPYRIGHT "Copyright © 2026 Tarnwick"
    FILE_DESCRIPTION "Translation catalogue, text table, process context and utility functions"
    INTERNAL_NAME "tarnwick-support"
    ORIGINAL_FILENAME "libtarnwick-support.so.${TARNWICK_SUPPORT_SOVERSION}")
endif()

set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/TarnwickSupport)
install(TARGETS support EXPORT TarnwickSupportTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tarnwick-support)
install(EXPORT TarnwickSupportTargets NAMESPACE Tarnwick:: DESTINATION ${config_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TarnwickSupportConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/TarnwickSupportConfig.cmake INSTALL_DESTINATION ${config_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/TarnwickSupportConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/TarnwickSupportConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/TarnwickSupportConfigVersion.cmake
        DESTINATION ${config_dir})

# pkg-config: a static library brings its dependencies in Requires, so that
# plain "pkg-config --libs" links; a shared one needs only Qt there. Its
# folders as cmake/PkgConfigFolders.cmake finds them.
set(TARNWICK_SUPPORT_PC_REQUIRES "Qt6Core Qt6Gui Qt6Widgets Qt6Sql")
set(private_requires "libpcre2-16 libsystemd libcrypto icu-uc icu-i18n sqlite3")
if(support_type STREQUAL "STATIC_LIBRARY")
  string(APPEND TARNWICK_SUPPORT_PC_REQUIRES " ${private_requires}")
  set(TARNWICK_SUPPORT_PC_REQUIRES_PRIVATE "")
else()
  set(TARNWICK_SUPPORT_PC_REQUIRES_PRIVATE "Requires.private: ${private_requires}\n")
endif()
include(${PROJECT_SOURCE_DIR}/cmake/PkgConfigFolders.cmake)
configure_file(${PROJECT_SOURCE_DIR}/cmake/tarnwick-support.pc.in ${CMAKE_CURRENT_BINARY_DIR}/tarnwick-support.pc
               @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tarnwick-support.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

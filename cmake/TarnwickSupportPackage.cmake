# The support library as other programs see it: the installed library
# tarnwick-support (static, or shared with -DBUILD_SHARED_LIBS=ON), its public
# headers under include/tarnwick-support/, the CMake package TarnwickSupport
# (target Tarnwick::Support) and the pkg-config module tarnwick-support.
#
# Public are the headers at the top of support/ and those of support/rtl/.

include(CMakePackageConfigHelpers)

set(TARNWICK_SUPPORT_SOVERSION 1)

# Appends to the list named out, for each match of pattern in text, that
# match rewritten by replacement ("\\1": the name the pattern's group holds).
function(tarnwick_support_names out text pattern replacement)
  string(REGEX MATCHALL "${pattern}" decls "${text}")
  set(found ${${out}})
  foreach(decl IN LISTS decls)
    string(REGEX REPLACE "${pattern}" "${replacement}" name "${decl}")
    list(APPEND found "${name}")
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Appends to the list named out the export patterns of a class (suffix
# empty: its members, its own type information and virtual tables) or of a
# namespace (suffix "::*": those of everything in it).
function(tarnwick_support_scope_patterns out scope suffix)
  set(patterns ${${out}} "${scope}::*")
  foreach(kind IN ITEMS "typeinfo for" "typeinfo name for" "vtable for" "VTT for")
    list(APPEND patterns "${kind} ${scope}${suffix}")
  endforeach()
  list(APPEND patterns "virtual thunk to ${scope}::*" "non-virtual thunk to ${scope}::*")
  set(${out} ${patterns} PARENT_SCOPE)
endfunction()

# The export list of the shared library, made from the public headers: every
# class, struct and namespace they declare at the start of a line (the code
# style indents nothing inside namespaces), their type information and
# virtual tables, and the functions and variables declared at the outer
# level. Everything else, platform code included, stays local.
function(tarnwick_support_version_script out)
  set(names)
  set(namespaces)
  set(functions)
  foreach(header IN LISTS ARGN)
    file(READ ${header} text)
    string(REGEX REPLACE ";" " " text "${text}") # keeps the matches below one list element each
    string(REGEX MATCHALL "\n(class|struct) [A-Za-z_][A-Za-z0-9_]*[^\n]*" decls "${text}")
    foreach(decl IN LISTS decls)
      # A forward declaration ("class QObject;") has nothing after its name
      # but the semicolon, now a blank.
      if(NOT decl MATCHES "^\n(class|struct) [A-Za-z_][A-Za-z0-9_]* *$")
        string(REGEX REPLACE "\n(class|struct) ([A-Za-z_][A-Za-z0-9_]*).*" "\\2" name "${decl}")
        list(APPEND names ${name})
      endif()
    endforeach()
    tarnwick_support_names(names "${text}" "\nRTL_DECLARE_EXCEPTION\\(([A-Za-z_][A-Za-z0-9_]*)" "\\1")
    tarnwick_support_names(namespaces "${text}" "\nnamespace ([A-Za-z_][A-Za-z0-9_]*) {" "\\1")
    tarnwick_support_names(functions "${text}" "\nextern [A-Za-z_][A-Za-z0-9_:<>]* ([A-Za-z_][A-Za-z0-9_]*) " "\\1")
    tarnwick_support_names(functions "${text}"
                           "\n[A-Za-z_][A-Za-z0-9_:<>,*& ]* [*&]?([A-Za-z_][A-Za-z0-9_]*)\\(" "\\1?*")
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(REMOVE_DUPLICATES namespaces)
  # A public header may name a platform type by a forward declaration; the
  # platform namespace stays local all the same.
  list(REMOVE_ITEM namespaces platform)
  list(REMOVE_DUPLICATES functions)
  list(SORT names)
  list(SORT namespaces)
  list(SORT functions)

  set(lines)
  foreach(name IN LISTS names)
    tarnwick_support_scope_patterns(lines ${name} "")
  endforeach()
  foreach(name IN LISTS namespaces)
    tarnwick_support_scope_patterns(lines ${name} "::*")
    list(APPEND lines "guard variable for ${name}::*")
  endforeach()
  list(APPEND lines ${functions})
  set(script "# Made by cmake/TarnwickSupportPackage.cmake from the public headers.\n")
  string(APPEND script "TARNWICK_SUPPORT_${TARNWICK_SUPPORT_SOVERSION} {\n  global:\n    extern \"C++\" {\n")
  # Quoted names would be matched literally: the patterns stay unquoted, a
  # blank written as "?".
  foreach(line IN LISTS lines)
    string(REPLACE " " "?" line "${line}")
    string(APPEND script "      ${line};\n")
  endforeach()
  string(APPEND script "    };\n  local:\n    *;\n};\n")
  file(CONFIGURE OUTPUT ${out} CONTENT "${script}" @ONLY)
endfunction()

# The installed headers: the front doors at the top of support/ and the
# headers of rtl/ that they build on. Never installed: the subsystem rooms
# (translation/, context/, helper/, versionresource/), platform/ and every
# *_p.h. The package test compiles each installed header against the
# installed tree alone, which fails when one includes a private header.
set(support_installed_headers ${support_public_headers} ${support_rtl_sources})
list(FILTER support_installed_headers INCLUDE REGEX "\\.h$")
list(FILTER support_installed_headers EXCLUDE REGEX "_p\\.h$")
list(TRANSFORM support_installed_headers PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
target_sources(support PUBLIC FILE_SET HEADERS BASE_DIRS ${CMAKE_CURRENT_SOURCE_DIR}
               FILES ${support_installed_headers})

set_target_properties(support PROPERTIES OUTPUT_NAME tarnwick-support EXPORT_NAME Support
                                         VERSION ${PROJECT_VERSION} SOVERSION ${TARNWICK_SUPPORT_SOVERSION})
target_include_directories(support INTERFACE
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/tarnwick-support>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

get_target_property(support_type support TYPE)
if(support_type STREQUAL "SHARED_LIBRARY")
  set(support_map ${CMAKE_CURRENT_BINARY_DIR}/tarnwick-support.map)
  tarnwick_support_version_script(${support_map} ${support_installed_headers})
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
# plain "pkg-config --libs" links; a shared one needs only Qt there. The
# prefix is found from where the .pc file lies, so an installed tree can move.
set(TARNWICK_SUPPORT_PC_REQUIRES "Qt6Core Qt6Gui Qt6Widgets Qt6Sql")
set(private_requires "libpcre2-16 libsystemd libcrypto icu-uc icu-i18n sqlite3")
if(support_type STREQUAL "STATIC_LIBRARY")
  string(APPEND TARNWICK_SUPPORT_PC_REQUIRES " ${private_requires}")
  set(TARNWICK_SUPPORT_PC_REQUIRES_PRIVATE "")
else()
  set(TARNWICK_SUPPORT_PC_REQUIRES_PRIVATE "Requires.private: ${private_requires}\n")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(TARNWICK_SUPPORT_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(TARNWICK_SUPPORT_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(TARNWICK_SUPPORT_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
  file(RELATIVE_PATH up "/p/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/p")
  string(REGEX REPLACE "/$" "" up "${up}")
  set(TARNWICK_SUPPORT_PC_PREFIX "\${pcfiledir}/${up}")
  set(TARNWICK_SUPPORT_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(TARNWICK_SUPPORT_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/tarnwick-support.pc.in ${CMAKE_CURRENT_BINARY_DIR}/tarnwick-support.pc
               @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tarnwick-support.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

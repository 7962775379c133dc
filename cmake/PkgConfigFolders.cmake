# The folders that the installed .pc files name, for every package of the
# project: prefix, libdir and includedir as @TARNWICK_PC_PREFIX@,
# @TARNWICK_PC_LIBDIR@ and @TARNWICK_PC_INCLUDEDIR@. The prefix is found from
# where the .pc file lies (${pcfiledir}), so that an installed tree can move,
# unless the install folders are absolute. Included by each package file, as
# the variables belong to the including folder's scope.

if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(TARNWICK_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(TARNWICK_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(TARNWICK_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
  file(RELATIVE_PATH up "/p/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/p")
  string(REGEX REPLACE "/$" "" up "${up}")
  set(TARNWICK_PC_PREFIX "\${pcfiledir}/${up}")
  set(TARNWICK_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(TARNWICK_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()

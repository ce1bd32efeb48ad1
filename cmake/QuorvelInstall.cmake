# Installation: `cmake --install build --prefix DIR` puts into DIR
#   bin/          quorvel-tools, the batch export, statistics and provenance
#   lib/          libQuorvel.so, libQuorvelMySQL.so, their rootmaps and pcms
#   lib/quorvel/  the Python module (PYTHONPATH=DIR/lib, as for ROOT's own)
#   include/Quorvel/   the headers
#   lib/cmake/Quorvel/ QuorvelConfig.cmake with the targets Quorvel::Quorvel
#                      and Quorvel::MySQL, for find_package(Quorvel)
#   etc/plugins/TSQLServer/   the ROOT plug-in handler macro for mysql:// URLs
# `cmake --install build --component RootPlugin` puts the handler macro into
# the plug-in directory of the ROOT built against (what ./quorvel build does
# for the project's own ROOT).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QUORVEL_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/Quorvel)
set(QUORVEL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quorvel)

# Installed libraries find each other beside them, and ROOT's libraries in
# the library directory of the ROOT they were built with, by its real path
# (ROOT's CMake files may name it through a link), as ROOT's own libraries
# find each other: a plain session or a program needs no LD_LIBRARY_PATH for
# ROOT. A LD_LIBRARY_PATH that names another ROOT still takes precedence.
set(QUORVEL_INSTALL_ROOT_RPATH "${ROOT_LIBRARY_DIR}")
get_filename_component(QUORVEL_INSTALL_ROOT_RPATH "${QUORVEL_INSTALL_ROOT_RPATH}" REALPATH)
set_target_properties(Quorvel QuorvelMySQL PROPERTIES
  INSTALL_RPATH "$ORIGIN;${QUORVEL_INSTALL_ROOT_RPATH}"
  INSTALL_RPATH_USE_LINK_PATH TRUE)
foreach(target Quorvel QuorvelMySQL)
  target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${QUORVEL_INSTALL_INCLUDEDIR}>)
endforeach()

install(TARGETS Quorvel QuorvelMySQL EXPORT QuorvelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The batch tools find the installed library beside bin/, and ROOT's where
# they were linked with it.
file(RELATIVE_PATH _lib_from_bin /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
set_target_properties(quorvel-tools PROPERTIES
  INSTALL_RPATH "$ORIGIN/${_lib_from_bin};${QUORVEL_INSTALL_ROOT_RPATH}"
  INSTALL_RPATH_USE_LINK_PATH TRUE)
install(TARGETS quorvel-tools RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${QUORVEL_STAGE_HEADERS} DESTINATION ${QUORVEL_INSTALL_INCLUDEDIR})
# ROOT finds the classes through the rootmaps and reads their streamer
# information from the pcms, both beside the libraries.
foreach(module Quorvel QuorvelMySQL)
  install(FILES ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/lib${module}.rootmap
                ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/lib${module}_rdict.pcm
          DESTINATION ${CMAKE_INSTALL_LIBDIR})
endforeach()

# The Python module, told where the library and the headers are from its
# directory: it loads them itself, with no library or include path set.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/python/quorvel DESTINATION ${CMAKE_INSTALL_LIBDIR}
  FILES_MATCHING PATTERN "*.py" PATTERN "__pycache__" EXCLUDE)
file(RELATIVE_PATH _include_from_module /${CMAKE_INSTALL_LIBDIR}/quorvel /${QUORVEL_INSTALL_INCLUDEDIR})
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/python/_installed.py CONTENT
"# Written by the installation: the copy's library and headers, from here.
LIBRARY_DIR = \"..\"
INCLUDE_DIR = \"${_include_from_module}\"
")
install(FILES ${CMAKE_BINARY_DIR}/python/_installed.py DESTINATION ${CMAKE_INSTALL_LIBDIR}/quorvel)

install(EXPORT QuorvelTargets NAMESPACE Quorvel:: DESTINATION ${QUORVEL_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/QuorvelConfig.cmake.in
  ${CMAKE_BINARY_DIR}/QuorvelConfig.cmake INSTALL_DESTINATION ${QUORVEL_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/QuorvelConfigVersion.cmake
  VERSION 1.0 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/QuorvelConfig.cmake ${CMAKE_BINARY_DIR}/QuorvelConfigVersion.cmake
  DESTINATION ${QUORVEL_INSTALL_CMAKEDIR})

set(QUORVEL_PLUGIN_MACRO ${CMAKE_SOURCE_DIR}/src/sql/P090_QuorvelMySQLServer.C)
install(FILES ${QUORVEL_PLUGIN_MACRO} DESTINATION ${CMAKE_INSTALL_SYSCONFDIR}/plugins/TSQLServer)

# The plug-in directory of the ROOT in use, as that ROOT itself names it.
execute_process(COMMAND ${ROOT_BINDIR}/root.exe -l -b -n -q -e "printf(\"%s\\n\", TROOT::GetEtcDir().Data());"
  OUTPUT_VARIABLE _root_etc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
string(REGEX MATCH "[^\n]*$" _root_etc "${_root_etc}")
set(_root_plugins "")
if(IS_DIRECTORY "${_root_etc}/plugins/TSQLServer")
  get_filename_component(_root_etc "${_root_etc}" REALPATH)
  set(_root_plugins "${_root_etc}/plugins/TSQLServer")
endif()
# -DQUORVEL_ROOT_PLUGIN_DIR=... names another one.
if(NOT QUORVEL_ROOT_PLUGIN_DIR)
  set(QUORVEL_ROOT_PLUGIN_DIR "${_root_plugins}")
endif()
if(QUORVEL_ROOT_PLUGIN_DIR)
  install(FILES ${QUORVEL_PLUGIN_MACRO} DESTINATION ${QUORVEL_ROOT_PLUGIN_DIR}
          COMPONENT RootPlugin EXCLUDE_FROM_ALL)
else()
  message(STATUS "No plug-in directory of ROOT found: the mysql:// handler needs the .rootrc line of the README")
endif()

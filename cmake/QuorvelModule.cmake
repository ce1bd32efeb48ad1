# The library's classes as a precompiled C++ module of ROOT's interpreter.
#
# A session that knows the module (CLING_PREBUILT_MODULE_PATH names the
# directory of Quorvel.pcm, CLING_MODULEMAP_FILES its module.modulemap; the
# launcher and the tests set both) imports the ten classes ready-made when it
# first names one. A session without them reads the class headers through the
# rootmap, as any ROOT user's does: that works the same, but the first class
# with a ClassDef the interpreter reads from a header costs a session about
# 120 MB and 0.1 s.
#
# Layout of ${QUORVEL_MODULE_DIR}: every header of the stages, linked under
# its plain name as the installed include directory holds them, the module
# map, and Quorvel.pcm. The module is made by rootcling from the same headers
# and LinkDef as the dictionary; the source rootcling also writes beside it
# is not compiled (the library's dictionary stays the one that needs no
# module).

set(QUORVEL_MODULE_DIR ${CMAKE_BINARY_DIR}/modules)
set(QUORVEL_MODULE_PCM ${QUORVEL_MODULE_DIR}/Quorvel.pcm)
set(QUORVEL_MODULE_MAP ${QUORVEL_MODULE_DIR}/module.modulemap)
file(MAKE_DIRECTORY ${QUORVEL_MODULE_DIR})

foreach(header ${QUORVEL_STAGE_HEADERS})
  get_filename_component(name ${header} NAME)
  file(CREATE_LINK ${header} ${QUORVEL_MODULE_DIR}/${name} SYMBOLIC)
endforeach()

set(_module_entries "")
foreach(header ${QUORVEL_HEADERS})
  string(APPEND _module_entries "  module \"${header}\" { header \"${header}\" export * }\n")
endforeach()
file(CONFIGURE OUTPUT ${QUORVEL_MODULE_MAP} CONTENT
"module \"Quorvel\" {
  requires cplusplus
${_module_entries}  link \"libQuorvel.so\"
  export *
}
")

# The same definitions as the dictionary; and a new ROOT makes a new module.
set(_core_defs "$<TARGET_PROPERTY:ROOT::Core,INTERFACE_COMPILE_DEFINITIONS>")
set(_root_core_module)
if(EXISTS ${ROOT_LIBRARY_DIR}/Core.pcm)
  set(_root_core_module ${ROOT_LIBRARY_DIR}/Core.pcm)
endif()

add_custom_command(
  OUTPUT ${QUORVEL_MODULE_PCM}
  COMMAND ROOT::rootcling -v2 -f ${QUORVEL_MODULE_DIR}/G__QuorvelModule.cxx -cxxmodule
          -s ${QUORVEL_MODULE_DIR}/libQuorvel.so -moduleMapFile=${QUORVEL_MODULE_MAP}
          "$<$<BOOL:${_core_defs}>:-D$<JOIN:${_core_defs},;-D>>"
          -I${QUORVEL_MODULE_DIR} -I${QUORVEL_GENERATED_DIR}
          ${QUORVEL_HEADERS} ${CMAKE_SOURCE_DIR}/src/LinkDef.h
  DEPENDS ${QUORVEL_STAGE_HEADERS} ${CMAKE_SOURCE_DIR}/src/LinkDef.h ${QUORVEL_MODULE_MAP} ${_root_core_module}
  COMMENT "Generating the C++ module Quorvel.pcm"
  VERBATIM COMMAND_EXPAND_LISTS)
add_custom_target(QuorvelModule ALL DEPENDS ${QUORVEL_MODULE_PCM})
add_dependencies(QuorvelModule QuorvelVersionHeader)

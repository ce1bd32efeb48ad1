# Each stage of the pipeline is a library target of its own, compiled with
# its own include directory and those of the stages it links, and nothing
# else: a header of a stage above is not on the path, so including it fails
# the build. The stages' objects are combined into libQuorvel.so, the one
# library (with its dictionary) that users load.

# quorvel_stage(TARGET DIR SOURCES... [BELOW STAGE_TARGET...])
# An object library of the sources of src/DIR, seeing src/DIR and what the
# stage targets after BELOW see.
function(quorvel_stage target dir)
  cmake_parse_arguments(STAGE "" "" "BELOW" ${ARGN})
  list(TRANSFORM STAGE_UNPARSED_ARGUMENTS PREPEND ${CMAKE_SOURCE_DIR}/src/${dir}/ OUTPUT_VARIABLE sources)
  add_library(${target} OBJECT ${sources})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/src/${dir}>)
  # ROOT's headers share one directory: the stage links ROOT's core for it and
  # for ROOT's definitions; libQuorvel.so links the ROOT libraries themselves.
  target_link_libraries(${target} PUBLIC ROOT::Core ${STAGE_BELOW})
endfunction()

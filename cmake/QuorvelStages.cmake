# Each stage of the pipeline is a library target of its own, compiled with
# its own include directory and those of the stages it links, and nothing
# else: a header of a stage above is not on the path, so including it fails
# the build. The stages' objects are combined into libQuorvel.so, the one
# library (with its dictionary) that users load.
#
# A path can still reach past the include path (an absolute one, or
# "../gui/X.h" from the folder of the source): the stages compile through
# scripts/stage-includes.sh, which fails the compile of a source that read a
# header of the sources by a relative path, a header of a stage its target
# does not link, or, above the MySQL plug-in, one of the plug-in's own.

# The source folders a stage target may read, kept on the target for the
# stages above it.
define_property(TARGET PROPERTY QUORVEL_VISIBLE_DIRS
  BRIEF_DOCS "Source folders under src/ the stage may include from"
  FULL_DOCS "Its own folder and those of the stages it links.")

# quorvel_stage_includes(TARGET DIR [BELOW STAGE_TARGET...])
# Target compiles the sources of src/DIR and may read what the stage targets
# after BELOW may.
function(quorvel_stage_includes target dir)
  cmake_parse_arguments(STAGE "" "" "BELOW" ${ARGN})
  set(visible ${dir})
  foreach(below ${STAGE_BELOW})
    get_target_property(dirs ${below} QUORVEL_VISIBLE_DIRS)
    list(APPEND visible ${dirs})
  endforeach()
  list(REMOVE_DUPLICATES visible)
  list(JOIN visible ":" visible_arg)
  set_target_properties(${target} PROPERTIES
    QUORVEL_VISIBLE_DIRS "${visible}"
    CXX_COMPILER_LAUNCHER "${CMAKE_SOURCE_DIR}/scripts/stage-includes.sh;${CMAKE_SOURCE_DIR}/src;${dir};${visible_arg}")
endfunction()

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
  quorvel_stage_includes(${target} ${dir} BELOW ${STAGE_BELOW})
endfunction()

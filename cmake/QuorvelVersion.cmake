# Writes the header that names the Quorvel version, from git at build time:
# `git describe --always --dirty --tags` of the source tree, or "unknown"
# outside a git checkout. Run with -DSOURCE_DIR=... -DOUTPUT=...; the header
# is rewritten only when the text changes, so an unchanged tree rebuilds nothing.
find_package(Git QUIET)
set(version "unknown")
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} describe --always --dirty --tags
                  OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
  if(status EQUAL 0 AND described)
    set(version "${described}")
  endif()
endif()
set(text "// Generated at build time by cmake/QuorvelVersion.cmake; do not edit.\n#define QUORVEL_VERSION \"${version}\"\n")
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()

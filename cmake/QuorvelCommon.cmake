# Settings shared by the project and the fuzz targets' own project.

# Build with the standard the ROOT in use was built with.
if(ROOT_CXX_STANDARD)
  set(CMAKE_CXX_STANDARD ${ROOT_CXX_STANDARD})
else()
  set(CMAKE_CXX_STANDARD 17)
endif()
set(CMAKE_CXX_STANDARD_REQUIRED ON)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# ROOT from PyPI keeps the libraries its own libraries need beside them, under
# hashed names; the linker must be told where to resolve them.
get_filename_component(_root_bundled "${ROOT_LIBRARY_DIR}/../../root.libs" ABSOLUTE)
if(EXISTS "${_root_bundled}")
  add_link_options("-Wl,-rpath-link,${_root_bundled}")
endif()

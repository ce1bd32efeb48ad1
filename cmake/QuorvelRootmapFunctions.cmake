# Adds the functions of a LinkDef to the rootmap of its library, as keys
# beside the classes. rootcling lists classes, typedefs and namespaces only,
# so a session whose first use of the library is a function call (the
# interface's quorvel::Extract) would not load it; with the function's name as
# a key it loads the library, and with it the declarations, as the first use
# of a class does. Run with -DLINKDEF=... -DROOTMAP=...; a key already there
# is not added again.
file(STRINGS ${LINKDEF} _lines REGEX "^#pragma link C\\+\\+ function ")
file(READ ${ROOTMAP} _map)
set(_keys "")
foreach(_line ${_lines})
  string(REGEX REPLACE "^#pragma link C\\+\\+ function ([^ ;(]+).*" "\\1" _name "${_line}")
  string(FIND "${_map}" "\nclass ${_name}\n" _at)
  if(_at EQUAL -1)
    string(APPEND _keys "class ${_name}\n")
  endif()
endforeach()
if(_keys)
  string(REPLACE "# List of selected classes\n" "# List of selected classes\n${_keys}" _map "${_map}")
  file(WRITE ${ROOTMAP} "${_map}")
endif()

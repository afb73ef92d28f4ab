# Run after each link of the fuzz program (fuzz/CMakeLists.txt): DIR/fuzz_<name> for each of NAMES, a symbolic link
# to DIR/PROGRAM, and no other fuzz_* file in DIR. NAMES is a list separated by commas.
# Run by itself (cmake -P), the script sets the policies its commands need.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" NAMES "${NAMES}")
file(GLOB old LIST_DIRECTORIES false ${DIR}/fuzz_*)
foreach(path IN LISTS old)
  get_filename_component(file ${path} NAME)
  string(REGEX REPLACE "^fuzz_" "" name ${file})
  if(NOT IS_SYMLINK ${path} OR NOT name IN_LIST NAMES)
    file(REMOVE ${path})
  endif()
endforeach()
foreach(name IN LISTS NAMES)
  if(NOT IS_SYMLINK ${DIR}/fuzz_${name})
    file(CREATE_LINK ${PROGRAM} ${DIR}/fuzz_${name} SYMBOLIC)
  endif()
endforeach()

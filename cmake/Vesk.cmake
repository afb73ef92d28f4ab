option(VESK_PCH "Precompile the headers every translation unit of a room or test program parses" ON)
set(VESK_TEST_SHARD_CASES 40 CACHE STRING "About this many test cases run in one process of a test program")
set(VESK_TEST_TIMES "" CACHE FILEPATH "Append each test process's CPU seconds to this file (./build.sh cost)")
# A room's, the tools' and a test program's files compile in batches, each batch one translation unit: the headers,
# the templates and the compiler's start are paid once per batch. A file that cannot share a unit is left out with the
# source property SKIP_UNITY_BUILD_INCLUSION, beside a line saying why. Off (-DVESK_UNITY=OFF), every file compiles on
# its own.
option(VESK_UNITY "Compile the files of each library and test program in batches" ON)
set(VESK_UNITY_BATCH 8 CACHE STRING "Files in one batch (VESK_UNITY)")
# Our headers that include X11's (a regular expression).
set(VESK_UNITY_X11_HEADERS
    "tests/app/DesktopClientFixture.h|tests/app/ScaledFullScreenFixture.h|tests/support/DesktopPrograms.h")

# vesk_unity_groups(<variable> <sources>...)
# Sets <variable> to the batch of each file, in the files' order (plain_0, plain_1, x11_0...). The X11 headers' macros
# (None, Bool, Status) break the files after them in a unit: the files that include them share units of their own.
function(vesk_unity_groups variable)
  set(count_plain 0)
  set(count_x11 0)
  set(groups "")
  foreach(source IN LISTS ARGN)
    file(STRINGS ${source} x11 REGEX "#include [<\"](X11/|${VESK_UNITY_X11_HEADERS})")
    set(kind plain)
    if(x11)
      set(kind x11)
    endif()
    math(EXPR batch "${count_${kind}} / ${VESK_UNITY_BATCH}")
    math(EXPR count_${kind} "${count_${kind}} + 1")
    list(APPEND groups ${kind}_${batch})
  endforeach()
  set(${variable} ${groups} PARENT_SCOPE)
endfunction()

# vesk_unity(<target> <sources>...)
# Batches the target's files (VESK_UNITY).
function(vesk_unity target)
  if(NOT VESK_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  vesk_unity_groups(groups ${ARGN})
  foreach(source group IN ZIP_LISTS ARGN groups)
    set_property(SOURCE ${source} PROPERTY UNITY_GROUP ${group})
  endforeach()
endfunction()

# Parsing the standard library, the interpreter's and the test framework's headers costs more than compiling most of
# our files, so every room and test program parses them once. Off, every file still builds from its own includes.
# With SHARED the first target precompiles the header and every later one with SHARED reuses its result: their flags
# and definitions must agree (the test programs', whose own definitions are not used by the header; the rooms above
# the first floor and the fuzz program).
function(vesk_precompile target header)
  cmake_parse_arguments(ARG "SHARED" "" "" ${ARGN})
  if(VESK_PCH)
    if(ARG_SHARED)
      get_property(owner GLOBAL PROPERTY VESK_PCH_OWNER_${header})
      if(owner)
        target_precompile_headers(${target} REUSE_FROM ${owner})
        return()
      endif()
      set_property(GLOBAL PROPERTY VESK_PCH_OWNER_${header} ${target})
    endif()
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${header})
    if(VESK_PCH_NO_TIMESTAMP AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
  endif()
endfunction()

# vesk_room(<name> [OWN_PCH] [DEPS <targets>...])
# One static library per room: every .cpp below the room's folder, includes rooted at the repository. The rooms share
# one precompiled header, so their flags and definitions must agree; a room whose cannot (a room below the
# interpreter's, which sees none of its headers) says OWN_PCH.
function(vesk_room name)
  cmake_parse_arguments(ARG "OWN_PCH" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(vesk_${name} STATIC ${sources})
  target_include_directories(vesk_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(vesk_${name} PUBLIC ${ARG_DEPS})
  if(ARG_OWN_PCH)
    vesk_precompile(vesk_${name} Room.h)
  else()
    vesk_precompile(vesk_${name} Room.h SHARED)
  endif()
  vesk_unity(vesk_${name} ${sources})
endfunction()

# vesk_tests(<room> [DEPS <targets>...])
# One test program per room: every .cpp in tests/<room>/. CTest runs it in a few shards of about
# VESK_TEST_SHARD_CASES cases each (cmake/VeskTestShards.cmake); a case whose suite name ends in "OwnProcess" or holds
# "Desktop" runs in a process of its own.
function(vesk_tests room)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(NOT TARGET vesk_${room})
    return()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${room}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target test_${room})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE vesk_${room} ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE VESK_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
                                                VESK_SOURCE_ROOT="${PROJECT_SOURCE_DIR}")
  # The test bodies themselves need no optimising (the libraries under test keep theirs) and no fuzzer hooks; the
  # sanitizers stay.
  if(VESK_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
  vesk_precompile(${target} Tests.h SHARED)
  vesk_unity(${target} ${sources})

  # The shards are listed when CTest starts, from the program's own list of cases.
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target})
  file(GENERATE OUTPUT ${base}_include.cmake CONTENT
"set(VESK_TEST_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(VESK_TEST_NAME ${target})
set(VESK_TEST_LABEL ${room})
set(VESK_TEST_LIST [==[${base}_shards.cmake]==])
set(VESK_TEST_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(VESK_TEST_SHARD_CASES ${VESK_TEST_SHARD_CASES})
set(VESK_TEST_TIMES [==[${VESK_TEST_TIMES}]==])
set(VESK_TEST_INCLUDE [==[${base}_include.cmake]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/VeskTestShards.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()

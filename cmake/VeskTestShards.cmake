# Run by CTest for one test program (see vesk_tests): lists its cases and adds one CTest entry per shard of about
# VESK_TEST_SHARD_CASES cases (GoogleTest's GTEST_TOTAL_SHARDS/GTEST_SHARD_INDEX), so the sanitizer runtime, the
# interpreter and fontconfig start a few times per program instead of once per case. A case whose suite name ends
# in "OwnProcess" (process-wide state that a test cannot undo) gets an entry of its own, named like the case, and so
# does one whose suite name holds "Desktop": it drives the client program on a display of its own for a minute or more
# of CPU, so a shard of them would run for many minutes on a busy machine. Those start first (COST), and their limit
# is generous: they wait on what the client shows, and a loaded machine shows it late.
# A failing case is named in its shard's output with its file and line, as GoogleTest prints it.

if(NOT EXISTS "${VESK_TEST_PROGRAM}")
  add_test(${VESK_TEST_NAME}_NOT_BUILT ${VESK_TEST_NAME}_NOT_BUILT)
  return()
endif()

if(NOT EXISTS "${VESK_TEST_LIST}" OR "${VESK_TEST_PROGRAM}" IS_NEWER_THAN "${VESK_TEST_LIST}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${VESK_TEST_LIST}"
   OR "${VESK_TEST_INCLUDE}" IS_NEWER_THAN "${VESK_TEST_LIST}")
  execute_process(COMMAND "${VESK_TEST_PROGRAM}" --gtest_list_tests
                  WORKING_DIRECTORY "${VESK_TEST_DIR}" TIMEOUT 120
                  OUTPUT_VARIABLE listing ERROR_VARIABLE listing RESULT_VARIABLE result)
  set(script "")
  if(NOT result EQUAL 0)
    # Running the listing again as the test shows why it failed.
    string(APPEND script "add_test([==[${VESK_TEST_NAME}_CANNOT_LIST]==] [==[${VESK_TEST_PROGRAM}]==] --gtest_list_tests)\n")
  else()
    # "Suite." lines, then "  Case" lines; parameterised ones carry a "  # GetParam() = ..." comment.
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(suite "")
    set(shared 0)
    set(own "")
    set(desktop "")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE " *#.*$" "" line "${line}")
      if(line MATCHES "^([^ ].*)\\.$")
        set(suite "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^  ([^ ]+)$" AND suite)
        set(case "${CMAKE_MATCH_1}")
        if(suite MATCHES "Desktop")
          list(APPEND desktop "${suite}.${case}")
        elseif(suite MATCHES "OwnProcess(/[0-9]+)?$")
          list(APPEND own "${suite}.${case}")
        elseif(NOT suite MATCHES "^(.*/)?DISABLED_" AND NOT case MATCHES "^DISABLED_")
          math(EXPR shared "${shared} + 1")
        endif()
      endif()
    endforeach()

    # The program, behind /usr/bin/time when ./build.sh cost asks for each process's CPU seconds.
    macro(command name)
      set(run "")
      if(VESK_TEST_TIMES)
        set(run "/usr/bin/time -a -o [==[${VESK_TEST_TIMES}]==] -f [==[${name} %U %S]==] ")
      endif()
      string(APPEND run "[==[${VESK_TEST_PROGRAM}]==]")
    endmacro()
    set(common "WORKING_DIRECTORY [==[${VESK_TEST_DIR}]==] LABELS ${VESK_TEST_LABEL}")
    # An entry of its own for one case.
    function(alone case properties)
      command("${case}")
      string(APPEND script
        "add_test([==[${case}]==] ${run} [==[--gtest_filter=${case}]==])\n"
        "set_tests_properties([==[${case}]==] PROPERTIES ${common} ${properties})\n")
      if(case MATCHES "(^|/|\\.)DISABLED_")
        string(APPEND script "set_tests_properties([==[${case}]==] PROPERTIES DISABLED TRUE)\n")
      endif()
      set(script "${script}" PARENT_SCOPE)
    endfunction()
    foreach(case IN LISTS own)
      alone("${case}" "TIMEOUT 120")
    endforeach()
    foreach(case IN LISTS desktop)
      alone("${case}" "TIMEOUT 900 COST 1000")
    endforeach()

    if(shared GREATER 0)
      math(EXPR shards "(${shared} + ${VESK_TEST_SHARD_CASES} - 1) / ${VESK_TEST_SHARD_CASES}")
      set(filter "")
      if(own OR desktop)
        set(alone ${own} ${desktop})
        list(JOIN alone ":" filter)
        set(filter "[==[--gtest_filter=-${filter}]==]")
      endif()
      math(EXPR last "${shards} - 1")
      foreach(index RANGE ${last})
        math(EXPR number "${index} + 1")
        set(name "${VESK_TEST_NAME}/${number}-of-${shards}")
        command("${name}")
        string(APPEND script
          "add_test([==[${name}]==] ${run} ${filter})\n"
          "set_tests_properties([==[${name}]==] PROPERTIES ${common} TIMEOUT 600\n"
          "  ENVIRONMENT \"GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}\")\n")
      endforeach()
    endif()
  endif()
  file(WRITE "${VESK_TEST_LIST}" "${script}")
endif()
include("${VESK_TEST_LIST}")

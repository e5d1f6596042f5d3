# Run after each build of a test program (cmake -P): lists its cases and
# writes the CTest file that runs them, CASES_A_PROCESS at a time in one
# process. The cases of the suites in OWN_PROCESS each have a process and a
# CTest test, named as the case. The suites in X_DISPLAY_ONLY are left out:
# they run on an X display, in tests of their own. With ONE_PROCESS, every
# case also runs in a single process, the test "<program>.OneProcess".
#
# -D PROGRAM=<path> -D NAME=<program name> -D OUTPUT=<CTest file>
# -D WORKING_DIRECTORY=<folder> -D CASES_A_PROCESS=<n> -D SECONDS_A_CASE=<s>
# -D LABEL=<label> [-D RESOURCE_LOCK=<lock>] [-D OWN_PROCESS=<suite>,...]
# [-D X_DISPLAY_ONLY=<suite>,...] [-D ONE_PROCESS=ON]

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} could not list its cases (${result}):\n${errors}")
endif()
string(REPLACE "," ";" own_process_suites "${OWN_PROCESS}")
string(REPLACE "," ";" x_display_suites "${X_DISPLAY_ONLY}")

# Suites start a line, cases are indented; a comment names a parameter and
# may hold anything, list separators among them. A parametrized suite is
# listed as "<instantiation>/<suite>.".
string(REGEX REPLACE " *#[^\n]*" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(own_cases "")
set(shared_cases "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+)$")
    set(suite "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "^.*/|\\.$" "" suite_name "${suite}")
  elseif(line MATCHES "^  ([^ ]+)$")
    set(case "${suite}${CMAKE_MATCH_1}")
    # The disabled cases are the children some cases run; the X display's
    # run elsewhere.
    if(case MATCHES "(^|[./])DISABLED_" OR suite_name IN_LIST x_display_suites)
    elseif(suite_name IN_LIST own_process_suites)
      list(APPEND own_cases "${case}")
    else()
      list(APPEND shared_cases "${case}")
    endif()
  endif()
endforeach()

set(properties "LABELS [==[${LABEL}]==] WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]")
if(RESOURCE_LOCK)
  string(APPEND properties " RESOURCE_LOCK [==[${RESOURCE_LOCK}]==]")
endif()
set(tests "")
set(script "")

# add_test_process(<test> <cases variable> <extra properties>)
function(add_test_process test cases extra)
  list(LENGTH ${cases} count)
  list(JOIN ${cases} ":" filter)
  # A case that hangs ends its process (the test main's alarm); the
  # timeout is only a backstop.
  math(EXPR timeout "${SECONDS_A_CASE} * ${count} + 60")
  list(APPEND tests "${test}")
  string(APPEND script "add_test([==[${test}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==]"
    " --expect-cases=${count})\n"
    "set_tests_properties([==[${test}]==] PROPERTIES ${properties} TIMEOUT ${timeout}${extra})\n")
  set(tests "${tests}" PARENT_SCOPE)
  set(script "${script}" PARENT_SCOPE)
endfunction()

foreach(case IN LISTS own_cases)
  set(one_case "${case}")
  add_test_process("${case}" one_case " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
endforeach()

set(every_case ${shared_cases} ${own_cases})
set(batch 0)
list(LENGTH shared_cases left)
while(left GREATER 0)
  math(EXPR batch "${batch} + 1")
  set(taken ${CASES_A_PROCESS})
  if(taken GREATER left)
    set(taken ${left})
  endif()
  list(SUBLIST shared_cases 0 ${taken} batch_cases)
  math(EXPR left "${left} - ${taken}")
  if(left GREATER 0)
    list(SUBLIST shared_cases ${taken} -1 shared_cases)
  endif()
  string(LENGTH "${batch}" digits)
  string(SUBSTRING "000" ${digits} -1 padding)
  add_test_process("${NAME}.${padding}${batch}" batch_cases "")
endwhile()

if(ONE_PROCESS)
  add_test_process("${NAME}.OneProcess" every_case "")
endif()

string(APPEND script "set([==[${NAME}_TESTS]==] [==[${tests}]==])\n")
file(WRITE "${OUTPUT}" "${script}")

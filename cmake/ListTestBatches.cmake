# Run after each build of a test program (cmake -P): lists its cases and
# writes the CTest file that runs them, CASES_A_PROCESS at a time in one
# process. A program whose cases each need a process (CASES_A_PROCESS 1)
# keeps a CTest test for every case, named as the case.
#
# -D PROGRAM=<path> -D NAME=<program name> -D OUTPUT=<CTest file>
# -D WORKING_DIRECTORY=<folder> -D CASES_A_PROCESS=<n> -D SECONDS_A_CASE=<s>
# -D LABEL=<label> [-D RESOURCE_LOCK=<lock>]

execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} could not list its cases (${result}):\n${errors}")
endif()

# Suites start a line, cases are indented; a comment names a parameter and
# may hold anything, list separators among them.
string(REGEX REPLACE " *#[^\n]*" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(cases "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+)$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ ]+)$")
    set(case "${suite}${CMAKE_MATCH_1}")
    # The disabled cases are the children some cases run.
    if(NOT case MATCHES "(^|[./])DISABLED_")
      list(APPEND cases "${case}")
    endif()
  endif()
endforeach()

list(LENGTH cases case_count)
set(properties "LABELS [==[${LABEL}]==] WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]")
if(RESOURCE_LOCK)
  string(APPEND properties " RESOURCE_LOCK [==[${RESOURCE_LOCK}]==]")
endif()
set(tests "")
set(script "")
set(batch 0)
while(case_count GREATER 0)
  math(EXPR batch "${batch} + 1")
  set(taken ${CASES_A_PROCESS})
  if(taken GREATER case_count)
    set(taken ${case_count})
  endif()
  list(SUBLIST cases 0 ${taken} batch_cases)
  math(EXPR case_count "${case_count} - ${taken}")
  if(case_count GREATER 0)
    list(SUBLIST cases ${taken} -1 cases)
  endif()
  # A case that hangs ends its process (the test main's alarm); the
  # timeout is only a backstop.
  math(EXPR timeout "${SECONDS_A_CASE} * ${taken} + 60")
  list(JOIN batch_cases ":" filter)
  if(CASES_A_PROCESS EQUAL 1)
    set(test "${filter}")
    set(skip " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
  else()
    string(LENGTH "${batch}" digits)
    string(SUBSTRING "000" ${digits} -1 padding)
    set(test "${NAME}.${padding}${batch}")
    set(skip "")
  endif()
  list(APPEND tests "${test}")
  string(APPEND script "add_test([==[${test}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==]"
    " --expect-cases=${taken})\n"
    "set_tests_properties([==[${test}]==] PROPERTIES ${properties} TIMEOUT ${timeout}${skip})\n")
endwhile()
string(APPEND script "set([==[${NAME}_TESTS]==] [==[${tests}]==])\n")
file(WRITE "${OUTPUT}" "${script}")

# Registers the suites of a GoogleTest program in CTest: one test per suite, named
# PROGRAM.SUITE (a parameterised suite keeps its instantiation's prefix: PROGRAM.Table/Suite).
# SLOW names the suites that take longest, as SUITE or SUITE=N: ctest starts them first,
# before any cost of an earlier run is known, and a suite given as SUITE=N becomes N tests,
# PROGRAM.SUITE/1ofN and so on, each running its share of the suite's cases (GoogleTest's
# sharding).
#
# Run after each link of the program:
#   cmake -D PROGRAM=<file> -D NAME=<name> -D OUTPUT=<ctest file> [-D SLOW=Suite,Suite=N,...]
#         -P TessaroyGTestSuites.cmake
cmake_minimum_required(VERSION 3.25)

string(REPLACE "," ";" SLOW "${SLOW}")
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status
                TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${listing}${errors}")
endif()

# A suite line is the suite's name and a dot, maybe followed by a comment ("  # TypeParam
# = ..."); its cases follow, indented.
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT suites)
  message(FATAL_ERROR "${PROGRAM} lists no test suite:\n${listing}")
endif()

set(slow_suites "")
foreach(entry IN LISTS SLOW)
  string(REGEX REPLACE "=[0-9]+$" "" suite "${entry}")
  if(NOT suite IN_LIST suites)
    message(WARNING "${NAME}: no suite ${suite}, named as slow")
  endif()
  list(APPEND slow_suites "${suite}")
endforeach()

set(script "")
foreach(suite IN LISTS suites)
  set(count 1)
  set(cost "")
  foreach(entry IN LISTS SLOW)
    if(entry MATCHES "^(.*)=([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL suite)
      set(count ${CMAKE_MATCH_2})
    endif()
  endforeach()
  if(suite IN_LIST slow_suites)
    set(cost " COST 1000")
  endif()
  if(count EQUAL 1)
    string(APPEND script
      "add_test([==[${NAME}.${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n")
    if(cost)
      string(APPEND script "set_tests_properties([==[${NAME}.${suite}]==] PROPERTIES${cost})\n")
    endif()
  else()
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
      math(EXPR number "${index} + 1")
      set(test "${NAME}.${suite}/${number}of${count}")
      string(APPEND script
        "add_test([==[${test}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${test}]==] PROPERTIES${cost} ENVIRONMENT "
        "[==[GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=${index}]==])\n")
    endforeach()
  endif()
endforeach()

file(WRITE "${OUTPUT}.new" "${script}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")

# Registers a GoogleTest program with ctest one test per suite instead of one test per
# test. Run by ctest (script mode) from the include file norvane_test writes, when the
# program is newer than the list it wrote last:
#   cmake -DEXE=<program> -DOUT=<file> -DEXCLUDE=<filter> -DTIMEOUT=<s per test>
#         -DLABEL=<label> -DWORKDIR=<folder> -DLIST_TIMEOUT=<s> -P GTestSuites.cmake
# EXCLUDE is the filter of the tests registered apart (serial, X11, child tests).
cmake_minimum_required(VERSION 3.25)

if(EXCLUDE)
  set(list_filter "--gtest_filter=-${EXCLUDE}")
else()
  set(list_filter "--gtest_filter=*")
endif()
execute_process(COMMAND "${EXE}" --gtest_list_tests "${list_filter}"
  WORKING_DIRECTORY "${WORKDIR}" TIMEOUT ${LIST_TIMEOUT}
  OUTPUT_VARIABLE output RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${EXE} failed (${result}):\n${output}")
endif()

# The listing names a suite on a line of its own ("Suite." or, for typed tests,
# "Suite/0.  # TypeParam = int") and its tests indented below it.
string(REPLACE ";" "\\;" output "${output}")
string(REPLACE "\n" ";" lines "${output}")
set(suites)
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^  ")
    string(STRIP "${line}" test)
    string(REGEX REPLACE " +#.*$" "" test "${test}")
    if(suite AND NOT test MATCHES "^DISABLED_")
      math(EXPR count_${suite_key} "${count_${suite_key}} + 1")
    endif()
  elseif(line MATCHES "^[^ ].*\\.( *#.*)?$")
    string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
    if(suite MATCHES "(^|/)DISABLED_")
      set(suite "")
    else()
      string(MAKE_C_IDENTIFIER "${suite}" suite_key)
      set(count_${suite_key} 0)
      list(APPEND suites "${suite}")
    endif()
  endif()
endforeach()

# Two programs may have suites of one name.
get_filename_component(program "${EXE}" NAME)
set(script "")
foreach(suite IN LISTS suites)
  string(MAKE_C_IDENTIFIER "${suite}" suite_key)
  set(count ${count_${suite_key}})
  if(count EQUAL 0)
    continue()
  endif()
  set(filter "${suite}.*")
  if(EXCLUDE)
    string(APPEND filter "-${EXCLUDE}")
  endif()
  # The suite may take as long as its tests may together: the limit is there to end
  # a hang, not to measure. It is also the suite's cost: without times of an earlier
  # run (a fresh clone), ctest starts the costliest first, so that a long suite does
  # not start last and leave the other processors idle at the end.
  math(EXPR limit "${TIMEOUT} * ${count}")
  set(name "${program}:${suite}")
  string(APPEND script
    "add_test([==[${name}]==] [==[${EXE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==]"
    " TIMEOUT ${limit} COST ${limit} LABELS [==[${LABEL}]==])\n")
endforeach()
file(WRITE "${OUT}" "${script}")

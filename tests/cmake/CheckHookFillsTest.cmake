# Runs tests/cmake/CheckHookFills.cmake over small trees made on the spot, one per
# case, and checks that it passes tests that only read the tables and names the
# ones that fill them.
#
#   cmake -DCHECKER=<CheckHookFills.cmake> -DWORK_DIR=<scratch folder> -P CheckHookFillsTest.cmake

cmake_minimum_required(VERSION 3.25)

# The wiring test's walk, as the checker reads it: two tables and a variable.
set(wiring [[
        {"ViewServicesTable", HooksOf(ViewServicesTable()), {"addToRecentFileList", "setStatusPaneText"}},
        {"LiveWindowHooks", HooksOf(LiveWindowHooks()), {"closeLiveDialogs"}},
        {"AppendToCsvLog", HookOf(AppendToCsvLog), {"AppendToCsvLog"}},
]])

set(failures "")
set(case_count 0)

# check_tree(<name> <PASS | regex of the expected complaint> [LEFT <rows>] FILES <path>=<line>...)
function(check_tree name expected)
  cmake_parse_arguments(ARG "" "LEFT" "FILES" ${ARGN})
  set(failure "")
  set(root "${WORK_DIR}/${name}")
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/tests/app/ProgramWiringTest.cpp" "${wiring}")
  file(WRITE "${root}/left.txt" "# none\n${ARG_LEFT}\n")
  foreach(entry IN LISTS ARG_FILES)
    string(REGEX MATCH "^([^=]+)=(.*)$" _ "${entry}")
    file(APPEND "${root}/${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}\n")
  endforeach()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${root} -DWIRING=${root}/tests/app/ProgramWiringTest.cpp
            -DLEFT=${root}/left.txt -P ${CHECKER}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX REPLACE "\n *" " " output "${output}")
  if(expected STREQUAL "PASS")
    if(NOT result EQUAL 0)
      set(failure "${name}: expected to pass, failed with: ${output}")
    endif()
  elseif(result EQUAL 0)
    set(failure "${name}: expected to fail (${expected}), passed")
  elseif(NOT output MATCHES "${expected}")
    set(failure "${name}: expected \"${expected}\", said: ${output}")
  endif()
  if(failure)
    set(failures ${failures} "${failure}" PARENT_SCOPE)
  endif()
  math(EXPR next "${case_count} + 1")
  set(case_count ${next} PARENT_SCOPE)
endfunction()

# Reading, comparing, a comment and an entry the walk does not name are no fills.
check_tree(reads PASS FILES
  [[tests/view/A.cpp=if (ViewServicesTable().setStatusPaneText == nullptr) return]]
  [[tests/view/A.cpp=const ViewServices saved = ViewServicesTable()]]
  [[tests/view/A.cpp=// ViewServicesTable().addToRecentFileList = nullptr]]
  [[tests/view/A.cpp=ViewServicesTable().someState = 3]]
  [[tests/view/A.cpp=if (AppendToCsvLog != nullptr) return]])
check_tree(entry "A.cpp.*ViewServicesTable\\(\\)\\.addToRecentFileList" FILES
  [[tests/view/A.cpp=ViewServicesTable().addToRecentFileList = [](const QString&) {}]])
check_tree(whole_table "B.h.*LiveWindowHooks\\(\\)" FILES
  [[tests/app/B.h=LiveWindowHooks() = saved]])
check_tree(through_a_reference "C.cpp.*hooks\\.closeLiveDialogs" FILES
  [[tests/app/C.cpp=LiveWindowServices& hooks = LiveWindowHooks()]]
  [[tests/app/C.cpp=hooks.closeLiveDialogs = &Close]])
check_tree(variable "D.cpp.*AppendToCsvLog" FILES
  [[tests/measure/D.cpp=AppendToCsvLog = &Log]])
check_tree(exchanged "F.cpp.*exchange\\(ViewServicesTable\\(\\)\\.setStatusPaneText" FILES
  [[tests/view/F.cpp=auto old = std::exchange(ViewServicesTable().setStatusPaneText, &Record)]])
check_tree(network_sdk "E.cpp.*networkSdk" FILES
  [[tests/camera/E.cpp=LiveWindowHooks().networkSdk = &sdk]])
check_tree(listed PASS LEFT "tests/view/A.cpp 2" FILES
  [[tests/view/A.cpp=ViewServicesTable().addToRecentFileList = nullptr]]
  [[tests/view/A.cpp=ViewServicesTable() = saved]])
check_tree(listed_count_changed "A.cpp has 1 fills, the list says 2" LEFT "tests/view/A.cpp 2" FILES
  [[tests/view/A.cpp=ViewServicesTable().addToRecentFileList = nullptr]])
check_tree(listed_but_clean "A.cpp is listed but fills no hook" LEFT "tests/view/A.cpp 1" FILES
  [[tests/view/A.cpp=int x = 1]])

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "CheckHookFills.cmake:\n  ${text}")
endif()
message(STATUS "CheckHookFills.cmake: ${case_count} cases pass")

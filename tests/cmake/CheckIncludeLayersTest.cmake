# Runs cmake/CheckIncludeLayers.cmake over small trees made on the spot, one per
# case, and checks that it passes the includes the layers allow and names the
# ones they do not.
#
#   cmake -DCHECKER=<CheckIncludeLayers.cmake> -DWORK_DIR=<scratch folder> -P CheckIncludeLayersTest.cmake

cmake_minimum_required(VERSION 3.25)

set(base_table [[
res :
platform : res
app : platform
ui : app
view : ui
capture : view
update : view
application = app/Main : capture update
]])

set(failures "")
set(case_count 0)

# check_tree(<name> <PASS | regex of the expected complaint> [EXCEPT <row>] FILES <path>=<include line>...)
# Several entries of one path go into one file, one line each.
function(check_tree name expected)
  cmake_parse_arguments(ARG "" "EXCEPT" "FILES" ${ARGN})
  set(failure "")
  set(root "${WORK_DIR}/${name}")
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/layers.txt" "${base_table}${ARG_EXCEPT}\n")
  foreach(entry IN LISTS ARG_FILES)
    string(REGEX MATCH "^([^=]+)=(.*)$" _ "${entry}")
    file(APPEND "${root}/${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}\n")
  endforeach()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${root} -DTABLE=${root}/layers.txt -P ${CHECKER}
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

# Downward, directly and through the levels between; headers outside the tree
# and beside the file are none of the layers' business.
check_tree(downward PASS FILES
  [[view/V.cpp=#include "ui/U.h"]]
  [[capture/C.cpp=#include "platform/P.h"]]
  [[platform/P.cpp=#include "res/Ids.h"]]
  [[view/V.cpp=#include <QtCore/QString>]]
  [[view/V.cpp=#include "Local.h"]])

check_tree(upward "platform/P.cpp \\(platform\\): includes view/V.h \\(view\\)" FILES
  [[platform/P.cpp=#include "view/V.h"]])
check_tree(upward_angled_and_spaced "ui/U.h \\(ui\\): includes view/V.h" FILES
  [[ui/U.h=  #  include <view/V.h>]])
check_tree(between_features "capture/C.cpp \\(capture\\): includes update/D.h \\(update\\)" FILES
  [[capture/C.cpp=#include "update/D.h"]])

# The application's files share a folder with the shared core: named one by one,
# they may include the features, the core may not include them.
check_tree(application_includes_features PASS FILES
  [[app/Main.cpp=#include "capture/C.h"]]
  [[app/Main.h=#include "app/Core.h"]])
check_tree(core_includes_application "app/Core.cpp \\(app\\): includes app/Main.h \\(application\\)" FILES
  [[app/Core.cpp=#include "app/Main.h"]])

# Tests keep the rules of the folder they test.
check_tree(test_of_a_lower_folder "tests/platform/PTest.cpp \\(platform\\): includes view/V.h" FILES
  [[tests/platform/PTest.cpp=#include "view/V.h"]])
check_tree(tests_support_and_wider_rule PASS FILES
  [[tests/view/VTest.cpp=#include "tests/support/Fixture.h"]]
  [[tests/support/Fixture.h=#include "app/Main.h"]]
  [[tests/Loose.cpp=#include "app/Main.h"]]
  [[tests/app/MainTest.cpp=#include "capture/C.h"]]
  [[tools/T.cpp=#include "app/Main.h"]])

# Exceptions: only the named file, and only while it still needs one.
set(legacy "except view/Legacy.cpp -> update")
check_tree(exception_in_use PASS EXCEPT "${legacy}" FILES
  [[view/Legacy.cpp=#include "update/D.h"]])
check_tree(exception_for_one_file_only "view/Other.cpp \\(view\\): includes update/D.h" EXCEPT "${legacy}" FILES
  [[view/Legacy.cpp=#include "update/D.h"]]
  [[view/Other.cpp=#include "update/D.h"]])
check_tree(exception_no_longer_needed "the exception view/Legacy.cpp->update is no longer needed" EXCEPT "${legacy}" FILES
  [[view/Legacy.cpp=#include "ui/U.h"]])

# A folder the build enters but the table does not know.
check_tree(folder_in_no_unit "counting/K.cpp: in no unit" FILES
  [[counting/CMakeLists.txt=# built]]
  [[counting/K.cpp=#include "view/V.h"]])
check_tree(include_of_a_folder_in_no_unit "view/V.cpp: includes counting/K.h, which is in no unit" FILES
  [[counting/CMakeLists.txt=# built]]
  [[view/V.cpp=#include "counting/K.h"]])

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "The include check went wrong:\n  ${text}")
endif()
message(STATUS "${case_count} cases as expected")

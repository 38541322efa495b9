# Fails when a test fills an entry of a table the program's start-up fills.
#
#   cmake -DSOURCE_DIR=<top folder> -DWIRING=<ProgramWiringTest.cpp> -DLEFT=<list> -P CheckHookFills.cmake
#
# The tables are the ones the wiring test walks (HooksOf(Table()), HookOf(Table())
# and HookOf(variable)), so a table added there is watched here too. A fill is an
# assignment to the table, to one of its entries, or to an entry through a
# reference bound to the table, or a std::exchange of one; comments are not read. A test that fills an
# entry the program fills proves nothing about the program: it goes through the
# program's start-up (tests/support/ProgramFixture.h) or a registration function
# the application calls.
#
# LEFT lists the files whose fills are not yet replaced, one "<path> <count>" a
# line ("#" starts a comment). A file with fills that is not listed fails, and so
# does a listed file whose count changed: the list only shrinks.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT WIRING OR NOT DEFINED LEFT)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<dir> -DWIRING=<file> -DLEFT=<file> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

set(id "[A-Za-z_][A-Za-z0-9_]*")

# ---- The tables -------------------------------------------------------------

file(READ "${WIRING}" wiring)
string(REGEX MATCHALL "\\{\"${id}\", Hooks?Of\\(${id}(\\(\\))?\\), \\{[^}]*\\}\\}" walked "${wiring}")
set(accessors "")
set(variables "")
foreach(item IN LISTS walked)
  string(REGEX MATCH "Hooks?Of\\((${id})(\\(\\))?\\), \\{([^}]*)\\}" _ "${item}")
  set(table "${CMAKE_MATCH_1}")
  set(names "${CMAKE_MATCH_3}")
  if(CMAKE_MATCH_2)
    list(APPEND accessors "${table}")
  else()
    list(APPEND variables "${table}")
  endif()
  string(REGEX MATCHALL "\"${id}\"" names "${names}")
  string(REPLACE "\"" "" names "${names}")
  list(APPEND "entries.${table}" ${names})
endforeach()
# Entries the program fills that are no hooks, so the wiring test does not walk
# them: the network camera's SDK, a table of entry points of its own.
list(APPEND entries.LiveWindowHooks networkSdk)
list(REMOVE_DUPLICATES accessors)
list(REMOVE_DUPLICATES variables)
list(LENGTH accessors table_count)
if(table_count EQUAL 0)
  message(FATAL_ERROR "${WIRING} walks no table")
endif()
string(JOIN "|" accessor_alt ${accessors})
string(JOIN "|" variable_alt ${variables})

# Of the assignments found, the fills: the whole table, or one of its entries.
function(keep_fills out table)
  set(kept "")
  foreach(match IN LISTS ARGN)
    if(match MATCHES "\\.(${id})[ \t]*[=,]")
      if(NOT CMAKE_MATCH_1 IN_LIST entries.${table})
        continue()
      endif()
    endif()
    list(APPEND kept "${match}")
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# ---- The list of files left -------------------------------------------------

set(listed "")
if(NOT LEFT STREQUAL "")
  file(STRINGS "${LEFT}" rows)
  foreach(row IN LISTS rows)
    string(REGEX REPLACE "#.*" "" row "${row}")
    string(STRIP "${row}" row)
    if(row STREQUAL "")
      continue()
    endif()
    if(NOT row MATCHES "^([^ \t]+)[ \t]+([0-9]+)$")
      message(FATAL_ERROR "${LEFT}: cannot read the row \"${row}\"")
    endif()
    list(APPEND listed "${CMAKE_MATCH_1}")
    set("left.${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
  endforeach()
endif()

# ---- The tests --------------------------------------------------------------

set(lead "(^|[^A-Za-z0-9_.>])")
set(assign "[ \t]*=[^=]")
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/tests/*.cpp" "${SOURCE_DIR}/tests/*.h")
get_filename_component(wiring_abs "${WIRING}" ABSOLUTE)
set(problems "")
set(found "")
foreach(source IN LISTS sources)
  get_filename_component(source_abs "${SOURCE_DIR}/${source}" ABSOLUTE)
  if(source_abs STREQUAL wiring_abs)
    continue()
  endif()
  file(READ "${SOURCE_DIR}/${source}" text)
  # A semicolon would split the text into a list.
  string(REPLACE ";" "\n" text "${text}")
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" text "${text}")

  set(fills "")
  foreach(table IN LISTS accessors)
    string(REGEX MATCHALL "${lead}${table}\\(\\)(\\.${id})?${assign}" direct "${text}")
    string(REGEX MATCHALL "exchange\\([ \t]*${table}\\(\\)(\\.${id})?[ \t]*," swapped "${text}")
    keep_fills(direct ${table} ${direct} ${swapped})
    list(APPEND fills ${direct})
  endforeach()
  if(NOT variable_alt STREQUAL "")
    string(REGEX MATCHALL "${lead}(${variable_alt})${assign}" plain "${text}")
    list(APPEND fills ${plain})
  endif()
  # Entries filled through a reference bound to a table.
  string(REGEX MATCHALL "&[ \t]*${id}[ \t]*=[ \t]*(${accessor_alt})\\(\\)[ \t]*\n" bindings "${text}")
  set(names "")
  foreach(binding IN LISTS bindings)
    string(REGEX MATCH "&[ \t]*(${id})[ \t]*=[ \t]*(${id})" _ "${binding}")
    if(NOT CMAKE_MATCH_1 IN_LIST names)
      list(APPEND names "${CMAKE_MATCH_1}")
      set("bound.${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  foreach(name IN LISTS names)
    string(REGEX MATCHALL "${lead}${name}\\.${id}${assign}" through "${text}")
    string(REGEX MATCHALL "exchange\\([ \t]*${name}\\.${id}[ \t]*," swapped "${text}")
    keep_fills(through ${bound.${name}} ${through} ${swapped})
    list(APPEND fills ${through})
  endforeach()

  list(LENGTH fills count)
  if(count EQUAL 0)
    continue()
  endif()
  list(APPEND found "${source}")
  if(NOT source IN_LIST listed)
    set(shown "")
    foreach(fill IN LISTS fills)
      string(REGEX REPLACE "^[^A-Za-z_]|[ \t]*=.*$" "" fill "${fill}")
      list(APPEND shown "${fill}")
    endforeach()
    list(JOIN shown ", " shown)
    list(APPEND problems "${source} fills a hook the program fills: ${shown}")
  elseif(NOT count EQUAL "${left.${source}}")
    list(APPEND problems "${source} has ${count} fills, the list says ${left.${source}}: bring the list up to date")
  endif()
endforeach()

foreach(source IN LISTS listed)
  if(NOT source IN_LIST found)
    list(APPEND problems "${source} is listed but fills no hook now: take it off the list")
  endif()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Tests that fill hooks the program fills:\n  ${text}")
endif()
message(STATUS "No test fills a hook the program fills beyond the list (${table_count} tables)")

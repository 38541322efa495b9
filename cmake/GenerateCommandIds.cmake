# Writes the header of named command ids from the menu and toolbar tables.
#
#   cmake -DOUTPUT=<header> -DOTHER_IDS=<header> -P GenerateCommandIds.cmake <table>...
#
# A table row that carries a command id names it in its first column,
# "<id> <name>" (see res/menus/128.txt). OTHER_IDS is the hand-written header of
# the ids that no table lists, "inline constexpr UINT <name> = <id>;" a line; the
# generated header includes it, so one include names every command.
#
# Each id has one name and each name one id, over all tables and the hand-written
# header together: a row without a name, a name that is not ID_ and capitals, or
# an id named twice stops the build with every such line listed. The header is
# rewritten only when its text changes, so an edit that leaves the ids alone
# rebuilds nothing.

cmake_minimum_required(VERSION 3.25)

if(NOT OUTPUT OR NOT OTHER_IDS)
  message(FATAL_ERROR "usage: cmake -DOUTPUT=<header> -DOTHER_IDS=<header> -P GenerateCommandIds.cmake <table>...")
endif()

# The tables are the arguments after the script's own name.
set(tables)
set(after_script -1)
math(EXPR last_arg "${CMAKE_ARGC} - 1")
foreach(i RANGE 1 ${last_arg})
  if(after_script GREATER_EQUAL 0 AND i GREATER after_script)
    list(APPEND tables "${CMAKE_ARGV${i}}")
  elseif(after_script LESS 0 AND CMAKE_ARGV${i} STREQUAL "-P")
    math(EXPR after_script "${i} + 1")
  endif()
endforeach()
if(NOT tables)
  message(FATAL_ERROR "GenerateCommandIds: no table given")
endif()

set(problems)
set(table_names) # the names the tables give, in the order first met

# Records that <where> names <id> as <name>; <origin> is "table" or "other" (the
# hand-written header). The same pair in two tables (a command of both editions)
# is fine; anything else named twice is a problem.
function(declare_id id name where origin)
  if(DEFINED "id_of_${name}" AND NOT "${id_of_${name}}" STREQUAL "${id}")
    list(APPEND problems "${where}: ${name} is ${id} here but ${id_of_${name}} at ${where_of_${name}}")
  elseif(DEFINED "name_of_${id}" AND NOT "${name_of_${id}}" STREQUAL "${name}")
    list(APPEND problems "${where}: ${id} is named ${name} here but ${name_of_${id}} at ${where_of_${id}}")
  elseif(DEFINED "name_of_${id}" AND NOT (origin STREQUAL "table" AND "${origin_of_${id}}" STREQUAL "table"))
    list(APPEND problems "${where}: ${id} is named again, already at ${where_of_${id}}")
  elseif(NOT DEFINED "name_of_${id}")
    set("name_of_${id}" "${name}" PARENT_SCOPE)
    set("where_of_${id}" "${where}" PARENT_SCOPE)
    set("origin_of_${id}" "${origin}" PARENT_SCOPE)
    set("id_of_${name}" "${id}" PARENT_SCOPE)
    set("where_of_${name}" "${where}" PARENT_SCOPE)
    if(origin STREQUAL "table")
      list(APPEND table_names "${name}")
    endif()
  endif()
  set(problems "${problems}" PARENT_SCOPE)
  set(table_names "${table_names}" PARENT_SCOPE)
endfunction()

# A command id is 1 to 65535, as a menu item's id is, written without leading zeros
# (a C++ literal with one would be octal).
function(check_id id where)
  if(NOT id MATCHES "^[1-9][0-9]*$" OR id GREATER 65535)
    list(APPEND problems "${where}: ${id} is not a command id (1 to 65535)")
    set(problems "${problems}" PARENT_SCOPE)
  endif()
endfunction()

# Reads a file as a list of lines. Semicolons and brackets would split or join
# list items, and neither matters here (a table's first column has none, and a
# definition's ';' is only its end), so they become blanks.
function(read_lines file out)
  file(READ "${file}" text)
  string(REGEX REPLACE "[][;]" " " text "${text}")
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The hand-written ids first, so that a table naming one of them again is the
# line reported.
if(NOT EXISTS "${OTHER_IDS}")
  message(FATAL_ERROR "GenerateCommandIds: ${OTHER_IDS} does not exist")
endif()
read_lines("${OTHER_IDS}" lines)
set(number 0)
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  set(where "${OTHER_IDS}:${number}")
  if(line MATCHES "^[ \t]*inline[ \t]+constexpr[ \t]+UINT[ \t]+([A-Za-z0-9_]+)[ \t]*=[ \t]*([0-9]+)[ \t]*$")
    set(name "${CMAKE_MATCH_1}")
    set(id "${CMAKE_MATCH_2}")
    check_id("${id}" "${where}")
    if(NOT name MATCHES "^ID_[A-Z0-9_]+$")
      list(APPEND problems "${where}: ${name} is not a command name (ID_ and capitals)")
    else()
      declare_id("${id}" "${name}" "${where}" other)
    endif()
  elseif(line MATCHES "^[ \t]*(inline|constexpr)[ \t]")
    # An id this script cannot read would escape the checks.
    list(APPEND problems "${where}: not \"inline constexpr UINT <name> = <id>\" (a number)")
  endif()
endforeach()
get_filename_component(other_ids_name "${OTHER_IDS}" NAME)

foreach(table IN LISTS tables)
  if(NOT EXISTS "${table}")
    list(APPEND problems "${table}: no such table")
    continue()
  endif()
  read_lines("${table}" lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    string(FIND "${line}" "|" bar)
    if(bar GREATER_EQUAL 0)
      string(SUBSTRING "${line}" 0 ${bar} line)
      string(STRIP "${line}" line)
    endif()
    # Separators and drop-down rows carry no command.
    if(line STREQUAL "" OR line STREQUAL "-")
      continue()
    endif()
    set(where "${table}:${number}")
    if(line MATCHES "^([0-9]+)$")
      list(APPEND problems "${where}: command ${CMAKE_MATCH_1} has no name")
    elseif(NOT line MATCHES "^([0-9]+)[ \t]+([^ \t]+)$")
      list(APPEND problems "${where}: \"${line}\" is not \"<command id> <name>\"")
    else()
      set(id "${CMAKE_MATCH_1}")
      set(name "${CMAKE_MATCH_2}")
      check_id("${id}" "${where}")
      if(NOT name MATCHES "^ID_[A-Z0-9_]+$")
        list(APPEND problems "${where}: ${name} is not a command name (ID_ and capitals)")
      else()
        declare_id("${id}" "${name}" "${where}" table)
      endif()
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " listed)
  message(FATAL_ERROR "The command ids of the menu and toolbar tables are not one name each:\n  ${listed}\n")
endif()

# The tables' ids in the order of their values: zero-padded keys sort so.
set(rows)
foreach(name IN LISTS table_names)
  string(LENGTH "${id_of_${name}}" digits)
  string(SUBSTRING "00000${id_of_${name}}" ${digits} 5 key)
  list(APPEND rows "${key} ${name}")
endforeach()
list(SORT rows)

set(text "#pragma once\n")
string(APPEND text "// Generated from the menu and toolbar tables (res/menus, res/toolbars) by\n")
string(APPEND text "// cmake/GenerateCommandIds.cmake: edit the tables, not this file.\n\n")
string(APPEND text "#include \"platform/WinTypes.h\"\n\n")
foreach(row IN LISTS rows)
  string(REGEX MATCH "^0*([0-9]+) (.*)$" unused "${row}")
  string(APPEND text "inline constexpr UINT ${CMAKE_MATCH_2} = ${CMAKE_MATCH_1};\n")
endforeach()
string(APPEND text "\n// The commands that no table lists.\n#include \"res/${other_ids_name}\"\n")

# Written beside and copied only when different, so a failed run leaves the last
# good header and an unchanged one keeps its time stamp.
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")

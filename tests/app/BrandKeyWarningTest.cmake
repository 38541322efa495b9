# A Release build warns when it takes the development brand key, also through a
# copy of its record; other build types and other keys make no warning.
#   cmake -DSOURCE_DIR=<tree> -DWORK_DIR=<scratch folder> -P BrandKeyWarningTest.cmake
# Each case runs in a process of its own (RECORD set), whose warning is read from
# its standard error.
cmake_minimum_required(VERSION 3.25)

if(DEFINED RECORD)
  include(${SOURCE_DIR}/cmake/BrandKey.cmake)
  norvane_warn_of_development_brand_key(${RECORD} ${DEVELOPMENT} "${BUILD_TYPE}")
  return()
endif()

set(development ${SOURCE_DIR}/tools/brandfile/dev/development.pub)
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY_FILE ${development} ${WORK_DIR}/copy.pub)
# The check compares contents only: any other bytes stand for the maker's key.
file(WRITE ${WORK_DIR}/other.pub "the maker's own key record")

# build type, record, whether it warns
set(cases
  "Release|${development}|1"
  "Release|${WORK_DIR}/copy.pub|1"
  "Release|${WORK_DIR}/other.pub|0"
  "RelWithDebInfo|${development}|0"
  "Debug|${development}|0"
  "|${development}|0")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 build_type)
  list(GET fields 1 key)
  list(GET fields 2 expected)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DRECORD=${key} -DDEVELOPMENT=${development}
            -DBUILD_TYPE=${build_type} -P ${CMAKE_CURRENT_LIST_FILE}
    RESULT_VARIABLE result
    ERROR_VARIABLE errors)
  set(warned 0)
  if(errors MATCHES "development key")
    set(warned 1)
  endif()
  if(NOT result EQUAL 0 OR NOT warned EQUAL expected)
    message(SEND_ERROR "build type '${build_type}' with ${key}: warned ${warned}, expected ${expected} "
                       "(exit ${result}): ${errors}")
  endif()
endforeach()

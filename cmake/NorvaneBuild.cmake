# Shared build settings and the helpers every folder uses.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Precompiled headers and ccache agree only with these sloppiness settings.
  set(_launcher ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

option(NORVANE_ASAN "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(NORVANE_ASAN)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer cannot be combined with the address sanitizer. The test programs
# read tests/tsan.supp (tests/support/TestMain.cpp).
option(NORVANE_TSAN "Build with ThreadSanitizer" OFF)
if(NORVANE_TSAN)
  if(NORVANE_ASAN OR NORVANE_FUZZ)
    message(FATAL_ERROR "NORVANE_TSAN cannot be combined with NORVANE_ASAN or NORVANE_FUZZ")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# libFuzzer targets (tests/fuzz) need clang; every library is then instrumented.
option(NORVANE_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(NORVANE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

set(NORVANE_QT_PCH
  <QtCore/QtCore>
  <QtGui/QtGui>
  <QtWidgets/QtWidgets>)

# norvane_library(<target> [QT_PCH] SOURCES ... LINKS ...)
# One static library per source folder; include paths are rooted at the
# project's top folder so headers are named "platform/ProfileStore.h".
function(norvane_library target)
  cmake_parse_arguments(ARG "QT_PCH" "" "SOURCES;LINKS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  if(ARG_QT_PCH)
    target_precompile_headers(${target} PRIVATE ${NORVANE_QT_PCH})
  endif()
endfunction()

# norvane_test(<target> [GUI|APP] SOURCES ... LINKS ...)
# A GoogleTest program registered with ctest test by test. GUI tests get a
# QApplication on the offscreen platform (see tests/support/TestMain.cpp), APP tests
# the application object CScopeApp (not started).
function(norvane_test target)
  cmake_parse_arguments(ARG "GUI;APP" "" "SOURCES;LINKS;LABELS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(ARG_APP)
    target_link_libraries(${target} PRIVATE norvane_test_app_main)
  elseif(ARG_GUI)
    target_link_libraries(${target} PRIVATE norvane_test_gui_main)
  else()
    target_link_libraries(${target} PRIVATE norvane_test_main)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock)
  # The test main sets the offscreen platform and the folders (compile
  # definitions of tests/support), so discovered tests need no environment.
  if(ARG_LABELS)
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
      PROPERTIES LABELS "${ARG_LABELS}")
  else()
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  endif()
endfunction()

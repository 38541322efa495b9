# Shared build settings and the helpers every folder uses.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Precompiled headers and ccache agree only with these sloppiness settings.
  set(_launcher ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE_PROGRAM})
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

# Off, every file must include what it uses; a build without them shows what the
# precompiled Qt headers would hide.
option(NORVANE_PCH "Precompile the Qt headers of the Qt-heavy libraries" ON)

set(NORVANE_QT_PCH
  <QtCore/QtCore>
  <QtGui/QtGui>
  <QtWidgets/QtWidgets>)

# norvane_library(<target> [QT_PCH] SOURCES ... LINKS ...)
# One static library per source folder; include paths are rooted at the
# project's top folder so headers are named "platform/ProfileStore.h". That root
# lets any file name any header: the test include_layers keeps the includes
# downward, and LINKS names only libraries of lower layers.
function(norvane_library target)
  cmake_parse_arguments(ARG "QT_PCH" "" "SOURCES;LINKS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  if(ARG_QT_PCH AND NORVANE_PCH)
    target_precompile_headers(${target} PRIVATE ${NORVANE_QT_PCH})
  endif()
endfunction()

# norvane_test(<target> [GUI|APP] [TIMEOUT seconds] [SERIAL_TESTS filter]
#              SOURCES ... LINKS ... LABELS ...)
# A GoogleTest program registered with ctest test by test. GUI tests get a
# QApplication on the offscreen platform (see tests/support/TestMain.cpp), APP tests
# the application object CScopeApp (not started).
# Every test has a time limit (TIMEOUT, 60 s unless given), so that a test that
# hangs fails on its own instead of using up the whole run. SERIAL_TESTS is a
# GoogleTest filter ("Suite.Test:Suite.*") of the throughput tests: those streaming
# at full rate run alone, so that they neither starve nor are starved by the rest
# on a machine with few cores.
option(NORVANE_TEST_DEBUG_INFO "Keep the debug information in the test programs" OFF)

function(norvane_test target)
  cmake_parse_arguments(ARG "GUI;APP" "TIMEOUT;SERIAL_TESTS" "SOURCES;LINKS;LABELS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  # A test program links most of the application; with its debug information each
  # weighs a quarter of a gigabyte and a build holds dozens. The symbols stay for
  # backtraces; NORVANE_TEST_DEBUG_INFO keeps the rest for a debugger.
  if(NOT NORVANE_TEST_DEBUG_INFO)
    target_link_options(${target} PRIVATE LINKER:--strip-debug)
  endif()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(ARG_APP)
    target_link_libraries(${target} PRIVATE norvane_test_app_main)
  elseif(ARG_GUI)
    target_link_libraries(${target} PRIVATE norvane_test_gui_main)
  else()
    target_link_libraries(${target} PRIVATE norvane_test_main)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  set(properties TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  # The test main sets the offscreen platform and the folders (compile
  # definitions of tests/support), so discovered tests need no environment.
  # Listing the tests starts the program: give it time on a busy machine.
  set(discovery DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(ARG_SERIAL_TESTS)
    gtest_discover_tests(${target} ${discovery} TEST_FILTER "-${ARG_SERIAL_TESTS}" PROPERTIES ${properties})
    gtest_discover_tests(${target} ${discovery} TEST_FILTER "${ARG_SERIAL_TESTS}"
      PROPERTIES ${properties} RUN_SERIAL TRUE)
  else()
    gtest_discover_tests(${target} ${discovery} PROPERTIES ${properties})
  endif()
endfunction()

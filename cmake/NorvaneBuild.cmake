# Shared build settings and the helpers every folder uses.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Paths below the base folder are hashed relative to the build folder, so that
  # build folders inside a checkout (build/, build-asan/) and other checkouts share
  # the cache. Precompiled headers and ccache agree only with these sloppiness
  # settings.
  set(_launcher ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

# Debug information: line tables are enough for the backtraces of a test run and
# cost a fraction of the full information, which is a developer's choice.
option(NORVANE_FULL_DEBUG_INFO "Full debug information (-g) in RelWithDebInfo builds" OFF)
if(NOT NORVANE_FULL_DEBUG_INFO)
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
endif()

# The linker: mold, else lld, where installed; both link the program many times
# faster than the default one.
set(NORVANE_LINKER "" CACHE STRING "Linker for -fuse-ld (mold, lld, bfd); empty: mold or lld where installed")
if(NOT NORVANE_LINKER)
  include(CheckLinkerFlag)
  foreach(_linker mold lld)
    check_linker_flag(CXX -fuse-ld=${_linker} NORVANE_HAVE_LINKER_${_linker})
    if(NORVANE_HAVE_LINKER_${_linker})
      set(NORVANE_LINKER ${_linker})
      break()
    endif()
  endforeach()
endif()
if(NORVANE_LINKER)
  add_link_options(-fuse-ld=${NORVANE_LINKER})
endif()

option(NORVANE_ASAN "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
# The vptr check needs the type information of every class it sees, and the
# libraries that are opened on first use (Exiv2, LibRaw) are not linked, so it
# is left out.
if(NORVANE_ASAN)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # The sanitizer describes every global to its run time through a table of
  # pointers, so a position-independent test program carries millions of
  # relocations (a program test five million, 120 MB) that the loader applies at
  # every start: 1.7 s of a processor before the first test, paid once per test.
  # The programs are linked at a fixed address instead; the objects stay as they
  # are, and libraries loaded by name are still position-independent.
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -no-pie")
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
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# In the address-sanitized build the tests' own code keeps the address checks but is
# compiled without the undefined-behaviour checks and without the checks on the scope
# of stack temporaries. Every EXPECT of a test expands into temporaries, and
# instrumenting each one's scope and every arithmetic step made compiling the tests
# the larger part of the sanitized build: 64 s for one batch of program tests against
# 26 s without those two and 23 s with no sanitizer at all. The project's own code
# keeps every check. (An inline function of the project that a test instantiates may
# keep the test's copy, which has the address checks only.)
if(NORVANE_ASAN)
  set(NORVANE_TEST_COMPILE_OPTIONS -fno-sanitize=undefined -fno-sanitize-address-use-after-scope)
endif()

# A sanitized test program spends a second or two of a processor starting and ending
# (the sanitizer describes every global of the program to its run time at the start,
# and the leak check scans the memory at the end), and ctest starts the program once
# per test: over three thousand tests, that was a third of a sanitized run. Those
# builds register one test per suite instead; a normal build keeps one per test.
if(NORVANE_ASAN OR NORVANE_TSAN)
  set(_by_suite_default ON)
else()
  set(_by_suite_default OFF)
endif()
option(NORVANE_TEST_BY_SUITE "Register the tests with ctest one suite at a time" ${_by_suite_default})

# How many times longer the tests' time limits are in this build.
if(NORVANE_TSAN)
  set(NORVANE_SLOW_BUILD_FACTOR 10)
elseif(NORVANE_ASAN OR NORVANE_FUZZ)
  set(NORVANE_SLOW_BUILD_FACTOR 3)
else()
  set(NORVANE_SLOW_BUILD_FACTOR 1)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

# One precompiled header serves the Qt libraries and every test program: the
# norvane_pch target makes it, the others reuse it, which is possible because they
# all compile with the same flags. It holds the headers the code includes most,
# not the umbrella headers: every compile loads the whole of it. Off, every file
# must include what it uses; a build without it shows what it would hide.
option(NORVANE_PCH "Precompile the most included Qt and standard headers" ON)

set(NORVANE_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdlib> <cstring>
  <functional> <limits> <map> <memory> <mutex> <optional> <string> <thread>
  <utility> <vector>
  <QByteArray> <QCoreApplication> <QDir> <QElapsedTimer> <QFile> <QFileInfo>
  <QPointer> <QProcess> <QString> <QStringList> <QTemporaryDir> <QTimer>
  <QAction> <QImage> <QKeyEvent> <QMouseEvent> <QPainter>
  <QApplication> <QCheckBox> <QComboBox> <QDialogButtonBox> <QGridLayout>
  <QHBoxLayout> <QHeaderView> <QLabel> <QLineEdit> <QMdiArea> <QMdiSubWindow>
  <QMenu> <QPushButton> <QRadioButton> <QSlider> <QVBoxLayout> <QWidget>)

# Makes the norvane_pch target (after Qt is found).
function(norvane_precompiled_header)
  if(NOT NORVANE_PCH)
    return()
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/norvane_pch.cpp
       CONTENT "// Only the precompiled header of this target is used.\n")
  # Only these definitions: the users add others (their Qt modules), which do not
  # matter to these headers, but each definition here must be theirs too.
  # The test programs compile with options of their own in some builds, and a
  # precompiled header serves only compiles with its own options.
  set(pch_targets norvane_pch)
  if(NORVANE_TEST_COMPILE_OPTIONS)
    list(APPEND pch_targets norvane_test_pch)
  endif()
  foreach(pch IN LISTS pch_targets)
    add_library(${pch} STATIC ${CMAKE_BINARY_DIR}/norvane_pch.cpp)
    set_target_properties(${pch} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_link_libraries(${pch} PRIVATE Qt6::Widgets)
    target_precompile_headers(${pch} PRIVATE ${NORVANE_PCH_HEADERS})
  endforeach()
  if(TARGET norvane_test_pch)
    target_compile_options(norvane_test_pch PRIVATE ${NORVANE_TEST_COMPILE_OPTIONS})
  endif()
endfunction()

# A unity build compiles a library's or a test program's files in batches, one
# compile per batch: the headers every file includes are read and instantiated
# once a batch instead of once a file. File-local names must then be unique
# within a target (a file that cannot share a batch sets the source property
# SKIP_UNITY_BUILD_INCLUSION). The program's own main and the tools stay single.
# On by default: it roughly halves the processor time of a cold build, which is
# what a two-core machine waits for. OFF compiles file by file, which shows a file
# that leans on what another file of its batch included.
option(NORVANE_UNITY "Compile libraries and test programs in batches of files (unity build)" ON)
set(NORVANE_UNITY_BATCH_SIZE 16 CACHE STRING "Files per batch of the unity build")
# In a batch every file but the first is an included one, and gcc then warns about
# each test fixture of an anonymous namespace that a test derives from, although
# the batch is one translation unit and nothing leaves it.
if(NORVANE_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()

# norvane_unity_build(<target>)
function(norvane_unity_build target)
  if(NORVANE_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${NORVANE_UNITY_BATCH_SIZE})
  endif()
endfunction()

# norvane_use_precompiled_header(<target>): for targets that link QtWidgets.
function(norvane_use_precompiled_header target)
  if(TARGET norvane_pch)
    target_precompile_headers(${target} REUSE_FROM norvane_pch)
  endif()
endfunction()

# norvane_library(<target> [QT_PCH] SOURCES ... LINKS ...)
# One static library per source folder; include paths are rooted at the
# project's top folder so headers are named "platform/ProfileStore.h". That root
# lets any file name any header: the test include_layers keeps the includes
# downward, and LINKS names only libraries of lower layers. QT_PCH: the library
# is written against Qt's widgets throughout and uses the precompiled header (which
# brings Qt's keywords such as "slots" into every file, so plain C++ libraries
# stay without it).
function(norvane_library target)
  cmake_parse_arguments(ARG "QT_PCH" "" "SOURCES;LINKS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  norvane_unity_build(${target})
  if(ARG_QT_PCH)
    norvane_use_precompiled_header(${target})
  endif()
endfunction()

# norvane_test(<target> [GUI|APP] [TIMEOUT seconds] [SERIAL_TESTS filter]
#              [X11_TESTS filter] SOURCES ... LINKS ... LABELS ...)
# A GoogleTest program registered with ctest test by test. GUI tests get a
# QApplication on the offscreen platform (see tests/support/TestMain.cpp), APP tests
# the application object CScopeApp (not started).
# Every test has a time limit (TIMEOUT, 60 s unless given), so that a test that
# hangs fails on its own instead of using up the whole run. SERIAL_TESTS is a
# GoogleTest filter ("Suite.Test:Suite.*") of the throughput tests: those streaming
# at full rate run alone, so that they neither starve nor are starved by the rest
# on a machine with few cores. X11_TESTS is a filter of the tests that need a real
# X display (screen grabs, OpenGL, the display's clipboard, key grabs): they run
# on the xcb platform of the display ctest runs on (scripts/test gives it one from
# Xvfb), one at a time, as keys and focus belong to the whole display.
# CHILD_TESTS is a filter of the tests that another test of the program starts as
# a second process of its own (a second start of the program on the first one's
# profile): they are not registered, as alone they have nothing to check.
option(NORVANE_TEST_DEBUG_INFO "Keep the debug information in the test programs" OFF)

# The test programs lose their debug sections but keep their symbol table, from
# which sanitizer reports and crash backtraces name the functions. Some linkers
# (mold 1.x) drop the symbol table too when asked to strip the debug sections:
# with those, the debug sections are taken out after the link instead. The probe
# links a small program and looks for its function in the result.
if(NOT NORVANE_TEST_DEBUG_INFO)
  set(_strip_probe_result NORVANE_STRIP_DEBUG_KEEPS_SYMBOLS_${NORVANE_LINKER})
  if(NOT DEFINED ${_strip_probe_result})
    set(_probe ${CMAKE_BINARY_DIR}/CMakeFiles/NorvaneStripProbe)
    file(WRITE ${_probe}/probe.cpp
         "int norvane_strip_probe(int x) { return x * 3; }\n"
         "int main(int argc, char**) { return norvane_strip_probe(argc); }\n")
    set(_probe_options LINKER:--strip-debug)
    if(NORVANE_LINKER)
      list(PREPEND _probe_options -fuse-ld=${NORVANE_LINKER})
    endif()
    try_compile(_probe_linked ${_probe}/build SOURCES ${_probe}/probe.cpp
                LINK_OPTIONS ${_probe_options} COPY_FILE ${_probe}/probe)
    set(_keeps OFF)
    if(_probe_linked AND CMAKE_NM)
      execute_process(COMMAND ${CMAKE_NM} ${_probe}/probe OUTPUT_VARIABLE _probe_symbols ERROR_QUIET)
      if(_probe_symbols MATCHES "norvane_strip_probe")
        set(_keeps ON)
      endif()
    endif()
    set(${_strip_probe_result} ${_keeps} CACHE INTERNAL "The linker's --strip-debug keeps the symbol table")
    message(STATUS "Linker keeps the symbol table under --strip-debug: ${_keeps}")
  endif()
endif()

# norvane_register_suites(<target> <excluded filter> <seconds per test> <properties> <list timeout>)
# Registers the program's tests but the excluded ones with ctest one suite at a time
# (see NORVANE_TEST_BY_SUITE). Like gtest_discover_tests(DISCOVERY_MODE PRE_TEST), the
# list is made when ctest runs and the program is newer than the list.
function(norvane_register_suites target exclude seconds properties list_timeout)
  cmake_parse_arguments(PROP "" "" "LABELS" ${properties})
  set(exe ${CMAKE_BINARY_DIR}/tests/${target})
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  file(WRITE ${include_file}
"if(EXISTS [==[${exe}]==])
  if(NOT EXISTS [==[${list_file}]==] OR [==[${exe}]==] IS_NEWER_THAN [==[${list_file}]==])
    execute_process(COMMAND [==[${CMAKE_COMMAND}]==]
      [==[-DEXE=${exe}]==] [==[-DOUT=${list_file}]==] [==[-DEXCLUDE=${exclude}]==]
      -DTIMEOUT=${seconds} [==[-DLABEL=${PROP_LABELS}]==] [==[-DWORKDIR=${CMAKE_BINARY_DIR}/tests]==]
      -DLIST_TIMEOUT=${list_timeout} -P [==[${PROJECT_SOURCE_DIR}/cmake/GTestSuites.cmake]==]
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR [==[Listing the suites of ${target} failed]==])
    endif()
  endif()
  include([==[${list_file}]==])
else()
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

function(norvane_test target)
  cmake_parse_arguments(ARG "GUI;APP" "TIMEOUT;SERIAL_TESTS;X11_TESTS;CHILD_TESTS" "SOURCES;LINKS;LABELS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  norvane_unity_build(${target})
  # Every test program links QtWidgets (tests/support).
  if(NORVANE_TEST_COMPILE_OPTIONS)
    target_compile_options(${target} PRIVATE ${NORVANE_TEST_COMPILE_OPTIONS})
    if(TARGET norvane_test_pch)
      target_precompile_headers(${target} REUSE_FROM norvane_test_pch)
    endif()
  else()
    norvane_use_precompiled_header(${target})
  endif()
  # A test program links most of the application; with its debug information each
  # weighs a quarter of a gigabyte and a build holds dozens. The symbols stay for
  # backtraces; NORVANE_TEST_DEBUG_INFO keeps the rest for a debugger.
  if(NOT NORVANE_TEST_DEBUG_INFO)
    if(NORVANE_STRIP_DEBUG_KEEPS_SYMBOLS_${NORVANE_LINKER})
      target_link_options(${target} PRIVATE LINKER:--strip-debug)
    elseif(CMAKE_OBJCOPY)
      add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_OBJCOPY} --strip-debug $<TARGET_FILE:${target}> VERBATIM)
    endif()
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
  # The sanitizers slow every test many times over; a limit is there to catch a
  # hang, not to measure speed (tests/support/EventLoop.h scales the waits alike).
  math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * ${NORVANE_SLOW_BUILD_FACTOR}")
  math(EXPR discovery_timeout "60 * ${NORVANE_SLOW_BUILD_FACTOR}")
  set(properties TIMEOUT ${ARG_TIMEOUT})
  # A test without labels of its own carries its program's name, so that a run can
  # pick programs by name (ctest -L '^camera_'), as scripts/sanitize does. One
  # label only: the properties are a flat list, where a second would read as a key.
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  else()
    list(APPEND properties LABELS ${target})
  endif()
  # The test main sets the offscreen platform and the folders (compile
  # definitions of tests/support), so discovered tests need no environment.
  # Listing the tests starts the program: give it time on a busy machine.
  set(discovery DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${discovery_timeout} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Each test is registered once: the rest, the serial ones, the X11 ones.
  set(apart "${ARG_SERIAL_TESTS}:${ARG_X11_TESTS}:${ARG_CHILD_TESTS}")
  string(REGEX REPLACE "::+" ":" apart "${apart}")
  string(REGEX REPLACE "^:|:$" "" apart "${apart}")
  if(NORVANE_TEST_BY_SUITE)
    norvane_register_suites(${target} "${apart}" ${ARG_TIMEOUT} "${properties}" ${discovery_timeout})
  elseif(apart)
    gtest_discover_tests(${target} ${discovery} TEST_FILTER "-${apart}" PROPERTIES ${properties})
  else()
    gtest_discover_tests(${target} ${discovery} PROPERTIES ${properties})
  endif()
  if(ARG_SERIAL_TESTS)
    set(filter "${ARG_SERIAL_TESTS}")
    if(ARG_X11_TESTS)
      set(filter "${filter}-${ARG_X11_TESTS}")
    endif()
    gtest_discover_tests(${target} ${discovery} TEST_FILTER "${filter}"
      PROPERTIES ${properties} RUN_SERIAL TRUE)
  endif()
  if(ARG_X11_TESTS)
    gtest_discover_tests(${target} ${discovery} TEST_FILTER "${ARG_X11_TESTS}"
      PROPERTIES ${properties} RUN_SERIAL TRUE ENVIRONMENT QT_QPA_PLATFORM=xcb)
  endif()
endfunction()

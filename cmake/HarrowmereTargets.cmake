# Shared target helpers: every subsystem folder is one library built from the
# sources it holds, so adding a unit means adding its files, nothing more.

set(HM_WARNINGS -Wall -Wextra)

set(HM_LIBRARY_PCH
  <QString> <QStringList> <QByteArray> <QList> <QHash> <QMap> <QVariant>
  <QDateTime> <QDir> <QFileInfo> <QMutex> <QReadWriteLock> <QObject>
  <memory> <functional> <vector> <string> <atomic>)
# The test programs' header also carries the printers of Qt values, so that
# every test unit sees them: a header given with -include ahead of the
# precompiled one would make the compiler ignore the precompiled one.
set(HM_TEST_PCH ${HM_LIBRARY_PCH} <gtest/gtest.h> "${PROJECT_SOURCE_DIR}/tests/common/QtPrinters.h")
set(HM_WIDGET_TEST_PCH ${HM_TEST_PCH} <QtWidgets>)
# Test units are compiled with -O1 in the optimised build: they only drive the
# libraries (which keep -O2), and -O1 compiles them about a third faster.
set(HM_TEST_OPTIMISATION $<$<CONFIG:Release>:-O1>)

# Sources are compiled in batches: each batch is one translation unit that
# includes several sources, so the headers they share are parsed once per
# batch instead of once per source. A source that cannot share a unit with
# others is marked with SKIP_UNITY_BUILD_INCLUSION where it is added.
set(HM_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch of a unity build (0: all of a target's sources in one)")

# hm_unity_build(TARGET): the target's sources are compiled in batches.
function(hm_unity_build target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                        UNITY_BUILD_BATCH_SIZE ${HM_UNITY_BATCH_SIZE})
  # A source's class that holds a type of the source's anonymous namespace is
  # sound in the source itself; the compiler warns only because in a batch the
  # source is an included file.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# hm_compile_alone(FILES...): sources of the current folder that are compiled
# on their own, outside the batches (a source whose file-wide names would meet
# those of its neighbours, or that opens a namespace for the whole file).
function(hm_compile_alone)
  set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# hm_precompile_headers(TARGET KIND): the target uses the precompiled header of
# its kind (LIBRARY, TEST or WIDGET_TEST). Each kind's header is compiled once,
# by a target of its own that compiles nothing else, and reused by every target
# of that kind: one compile takes about 20 s and 150 MB, and the flags that
# matter to it (optimisation, position-independent code, the test framework's
# definitions) are the same across a kind.
function(hm_precompile_headers target kind)
  set(owner hm_pch_${kind})
  if(NOT TARGET ${owner})
    set(src ${CMAKE_BINARY_DIR}/pch/${owner}.cpp)
    file(CONFIGURE OUTPUT ${src} CONTENT "// Compiles the shared precompiled header, nothing else.\n")
    add_library(${owner} STATIC ${src})
    set_target_properties(${owner} PROPERTIES EXCLUDE_FROM_ALL ON AUTOMOC OFF)
    target_compile_options(${owner} PRIVATE ${HM_WARNINGS})
    target_link_libraries(${owner} PRIVATE Qt6::Core)
    if(NOT kind STREQUAL "LIBRARY")
      target_link_libraries(${owner} PRIVATE GTest::gtest GTest::gmock)
    endif()
    if(kind STREQUAL "WIDGET_TEST")
      find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)
      target_link_libraries(${owner} PRIVATE Qt6::Widgets)
    endif()
    target_precompile_headers(${owner} PRIVATE ${HM_${kind}_PCH})
  endif()
  if(NOT kind STREQUAL "LIBRARY")
    # The header is compiled as its users are.
    target_compile_options(${target} PRIVATE ${HM_TEST_OPTIMISATION})
    target_compile_options(${owner} PRIVATE ${HM_TEST_OPTIMISATION})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
endfunction()

# hm_add_library(NAME [PUBLIC libs...] [PRIVATE libs...] [EXCLUDE files...] [DEFINES ...])
# PUBLIC: what the library's own headers include, so every user needs it too;
# PRIVATE: what only its sources use (a static library still passes it on to
# the link, but not its include folders). DEFINES lets one folder build the
# same sources twice (the GUI build and the service build of a class with
# fewer fields).
function(hm_add_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE;EXCLUDE;DEFINES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "/${ex}$")
  endforeach()
  if(NOT srcs MATCHES "\\.cpp")
    # A folder whose units are not written yet.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC} ${ARG_PRIVATE})
    if(ARG_DEFINES)
      target_compile_definitions(${name} INTERFACE ${ARG_DEFINES})
    endif()
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${HM_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  if(ARG_DEFINES)
    target_compile_definitions(${name} PUBLIC ${ARG_DEFINES})
  endif()
  hm_precompile_headers(${name} LIBRARY)
  hm_unity_build(${name})
endfunction()

# hm_add_test_dir(NAME LIBS ...): one test program for a folder of tests.
function(hm_add_test_dir name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_options(${name} PRIVATE ${HM_WARNINGS})
  target_link_libraries(${name} PRIVATE hm_testmain ${ARGN})
  hm_precompile_headers(${name} TEST)
  hm_unity_build(${name})
  # Parameterised cases are named by their name generators; the parameter's
  # printed value stays out of the test's name.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# hm_add_widget_test_dir(NAME LIBS ...): a test program for widgets, with the
# widget tests' main (a QApplication, offscreen) and their helpers.
function(hm_add_widget_test_dir name)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Test Widgets)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/ui/widgets/WidgetTestMain.cpp
                 ${PROJECT_SOURCE_DIR}/tests/ui/widgets/WidgetTestUtils.cpp)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/ui/widgets)
  target_compile_options(${name} PRIVATE ${HM_WARNINGS})
  target_link_libraries(${name} PRIVATE hm_testmain Qt6::Test Qt6::Widgets ${ARGN})
  hm_precompile_headers(${name} WIDGET_TEST)
  hm_unity_build(${name})
  # Parameterised cases are named by their name generators; the parameter's
  # printed value stays out of the test's name.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# hm_add_screenshot_test(NAME TARGET FILTER): runs the widget test program's
# screenshot tests (the gtest filter) on an X screen (Xvfb); they write their
# PNGs into build/screenshots.
function(hm_add_screenshot_test name target filter)
  find_program(HM_XVFB_RUN xvfb-run)
  if(HM_XVFB_RUN)
    add_test(NAME ${name}
             COMMAND ${HM_XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${target}>
                     --gtest_filter=${filter})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;HM_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots")
  endif()
endfunction()

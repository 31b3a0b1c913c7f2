# Shared target helpers: every subsystem folder is one library built from the
# sources it holds, so adding a unit means adding its files, nothing more.

set(HM_WARNINGS -Wall -Wextra)

set(HM_QT_PCH
  <QString> <QStringList> <QByteArray> <QList> <QHash> <QMap> <QVariant>
  <QDateTime> <QDir> <QFileInfo> <QMutex> <QReadWriteLock> <QObject>
  <memory> <functional> <vector> <string> <atomic>)

# hm_add_library(NAME [LIBS ...] [EXCLUDE files...] [DEFINES ...])
# DEFINES lets one folder build the same sources twice (the GUI build and the
# service build of a class with fewer fields).
function(hm_add_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE;DEFINES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "/${ex}$")
  endforeach()
  if(NOT srcs MATCHES "\\.cpp")
    # A folder whose units are not written yet.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    if(ARG_DEFINES)
      target_compile_definitions(${name} INTERFACE ${ARG_DEFINES})
    endif()
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${HM_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  if(ARG_DEFINES)
    target_compile_definitions(${name} PUBLIC ${ARG_DEFINES})
  endif()
  target_precompile_headers(${name} PRIVATE ${HM_QT_PCH})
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
  target_compile_options(${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/common/QtPrinters.h)
  target_link_libraries(${name} PRIVATE hm_testmain ${ARGN})
  target_precompile_headers(${name} PRIVATE ${HM_QT_PCH} <gtest/gtest.h>)
  # Parameterised cases are named by their name generators; the parameter's
  # printed value stays out of the test's name.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# hm_add_widget_test_dir(NAME LIBS ...): a test program for widgets, with the
# widget tests' main (a QApplication, offscreen) and their helpers.
function(hm_add_widget_test_dir name)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/ui/widgets/WidgetTestMain.cpp
                 ${PROJECT_SOURCE_DIR}/tests/ui/widgets/WidgetTestUtils.cpp)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/ui/widgets)
  target_compile_options(${name} PRIVATE ${HM_WARNINGS})
  target_compile_options(${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/common/QtPrinters.h)
  target_link_libraries(${name} PRIVATE hm_testmain Qt6::Test ${ARGN})
  target_precompile_headers(${name} PRIVATE ${HM_QT_PCH} <gtest/gtest.h> <QtWidgets>)
  # Parameterised cases are named by their name generators; the parameter's
  # printed value stays out of the test's name.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# Precompiled headers: the standard library, Qt and GoogleTest headers that
# nearly every file includes are parsed once instead of once per file, which
# roughly halves the build on a small machine. Each set of headers is
# precompiled by the first target that asks for it and reused by the others:
# a precompiled header takes 60 to 180 MB, and one per target filled the disk
# of a small build machine three builds over.
set(ZEMBREL_PCH_STD <algorithm> <atomic> <chrono> <functional> <memory> <mutex> <string> <thread> <vector>)
set(ZEMBREL_PCH_QT ${ZEMBREL_PCH_STD} <QByteArray> <QCoreApplication> <QDir> <QFileInfo> <QObject> <QString> <QStringList> <QTimer>)
set(ZEMBREL_PCH_WIDGETS ${ZEMBREL_PCH_QT} <QAction> <QApplication> <QDialog> <QLabel> <QLayout> <QMessageBox> <QPushButton> <QWidget>)
set(ZEMBREL_PCH_TEST ${ZEMBREL_PCH_QT} <gtest/gtest.h>)
set(ZEMBREL_PCH_UITEST ${ZEMBREL_PCH_WIDGETS} <gtest/gtest.h>)
# zembrel_pch(target STD|QT|WIDGETS|TEST|UITEST)
function(zembrel_pch target kind)
  if(NOT ZEMBREL_PCH)
    return()
  endif()
  get_property(_host GLOBAL PROPERTY ZEMBREL_PCH_HOST_${kind})
  if(_host)
    target_precompile_headers(${target} REUSE_FROM ${_host})
  else()
    target_precompile_headers(${target} PRIVATE ${ZEMBREL_PCH_${kind}})
    set_property(GLOBAL PROPERTY ZEMBREL_PCH_HOST_${kind} ${target})
  endif()
endfunction()

# One static library per source folder, built from every .cpp in it, so adding
# a file never needs a CMake edit. Dependencies point one way (see README).
function(zembrel_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(name STREQUAL "zem_platform" OR name STREQUAL "zem_zip")
    zembrel_pch(${name} STD)
  else()
    zembrel_pch(${name} QT)
  endif()
endfunction()

# One GoogleTest binary per test folder: every *_test.cpp in it plus the
# shared helpers of tests/support.
function(zembrel_test_binary name)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT _srcs)
    return()
  endif()
  # private_home.cpp: the tests never reach the user's own home folder.
  add_executable(${name} ${_srcs} ${PROJECT_SOURCE_DIR}/tests/private_home.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_support GTest::gtest GTest::gtest_main GTest::gmock)
  zembrel_pch(${name} TEST)
  target_compile_definitions(${name} PRIVATE
    ZEMBREL_BINARY_DIR="${CMAKE_BINARY_DIR}"
    ZEMBREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600 LABELS "${ARG_LABELS}")
endfunction()

# Settings shared by every target of the project.

# ccache caches a compilation that uses a precompiled header only with this sloppiness, and
# shares entries between clones (work trees, CI's fresh clone; the scripts set
# CCACHE_BASEDIR) only when the build folder is left out of the hash of objects with debug
# information. ccache 4.7 takes these settings from the environment only.
find_program(TIRVEN_CCACHE ccache)
if(TIRVEN_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
    CCACHE_SLOPPINESS=pch_defines,time_macros CCACHE_NOHASHDIR=1 ${TIRVEN_CCACHE})
endif()

# --- build speed --------------------------------------------------------------------------
# CI builds from scratch on machines that may have two cores, with the sanitizers on.

option(TIRVEN_UNITY "Compile the sources of each target in batches (unity build)" ON)
# A batch pays its precompiled header's load and the instantiations of the Qt, QCoro and
# GoogleTest templates its sources share once: 16 sources to a batch instead of two of 8 cut a
# fifth off the compile time, in the test programs and in the libraries alike (a data batch
# 49.9 -> 39.3 CPU-s, a ui batch 8.8 -> 6.8, sanitized, without ccache).
# Batches of 32 do not pay for the libraries: the ui layer took the same CPU (441 -> 444 CPU-s)
# and a third more wall time on two cores, its last batches running alone.
set(TIRVEN_UNITY_BATCH 16 CACHE STRING "Source files per unity batch")
# The test programs' sources are mostly the same widgets and GoogleTest templates instantiated
# again: 32 to a batch halved the ui tests' compile (507 -> 243 CPU-s, sanitized, without ccache,
# on two cores; the domain tests 143 -> 116), at 2.5 GB at most per compiler.
set(TIRVEN_TEST_UNITY_BATCH 32 CACHE STRING "Source files per unity batch of a test program")
option(TIRVEN_PCH "Precompiled headers (Qt and std for the code, GoogleTest for the tests)" ON)
set(TIRVEN_PCH_KINDS "core;widgets;tests" CACHE STRING
  "The precompiled headers in use, out of core, widgets and tests (see below)")
set(TIRVEN_TEST_DEBUG_INFO "-g1" CACHE STRING
  "Debug-info flag of the test programs' own objects in Debug builds (empty: as the code)")
set(TIRVEN_LINKER "auto" CACHE STRING "Linker: auto (mold when installed), mold, lld, gold or bfd")
set_property(CACHE TIRVEN_LINKER PROPERTY STRINGS auto mold lld gold bfd)
option(TIRVEN_SANITIZE "AddressSanitizer and UndefinedBehaviorSanitizer in every target" OFF)
set(TIRVEN_DEBUG_INFO "" CACHE STRING
  "Debug-info flag of every target in Debug builds, e.g. -g1 (empty: CMake's -g)")
option(TIRVEN_FUZZ "libFuzzer programs of tests/fuzz (clang only; scripts/fuzz); every target \
gets the fuzzer's coverage instrumentation" OFF)
if(TIRVEN_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "TIRVEN_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++)")
endif()

if(TIRVEN_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${TIRVEN_UNITY_BATCH})
endif()

# tirven_unity_skip(<sources>): sources compiled on their own in unity builds, because a
# file-local helper of theirs has the name of one in another source of the same target
# (anonymous namespaces do not separate sources that share a unity file). Paths are relative
# to the calling CMakeLists.txt, which must be the one that makes the target.
function(tirven_unity_skip)
  list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

if(TIRVEN_LINKER STREQUAL "auto")
  find_program(TIRVEN_MOLD mold)
  if(TIRVEN_MOLD)
    set(tirven_linker mold)
  else()
    set(tirven_linker "")
  endif()
elseif(TIRVEN_LINKER STREQUAL "bfd")
  set(tirven_linker "")
else()
  set(tirven_linker ${TIRVEN_LINKER})
endif()
if(tirven_linker)
  add_link_options(-fuse-ld=${tirven_linker})
endif()

set(TIRVEN_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # clang 14 cannot always emit the function sanitizer's prologue data in our coroutine code
  # ("Cannot represent a difference across sections"): that one check is left out with clang.
  list(APPEND TIRVEN_SANITIZE_FLAGS -fno-sanitize=function)
endif()

# Warnings on, Qt's safer string defaults, and the include roots: src/ for
# base, host and site_blocker, src/app/ for the app layers ("domain/...").
function(tirven_target_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  target_compile_definitions(${target} PRIVATE
    QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII
    QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER)
  if(TIRVEN_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A source included into a unity file counts as a header for this warning, so that every
    # coroutine frame or member that uses a file-local type is reported: noise there.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if(TIRVEN_DEBUG_INFO)
    target_compile_options(${target} PRIVATE
      $<$<CONFIG:Debug,RelWithDebInfo>:${TIRVEN_DEBUG_INFO}>)
  endif()
  if(TIRVEN_SANITIZE)
    target_compile_options(${target} PRIVATE ${TIRVEN_SANITIZE_FLAGS})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY")
      target_link_options(${target} PRIVATE ${TIRVEN_SANITIZE_FLAGS})
    endif()
  endif()
  if(TIRVEN_FUZZ)
    # clang 14 cannot emit the function sanitizer's prologue data together with the coverage
    # counters ("Cannot represent a difference across sections"): that one check is left out.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link -fno-sanitize=function)
  endif()
endfunction()

# --- precompiled headers ------------------------------------------------------------------
# Three headers, each built once by a target of its own and reused by every target of its
# kind (REUSE_FROM needs the same compile flags, so the owner takes the consumers' settings):
#   core     std, Qt Core and QCoro: every library below the ui
#   widgets  core + Qt Gui and Widgets: the ui layer and the host
#   tests    widgets + GoogleTest: the test programs and their support library
# They only save parsing: every source still includes what it uses, and the include check
# (scripts/check-includes) compiles sources and headers without them.
set(tirven_pch_core
  <algorithm> <array> <cmath> <functional> <memory> <optional> <utility> <vector>
  <QByteArray> <QDate> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject> <QPointer>
  <QSet> <QString> <QStringList> <QStringView>
  <QCoro/QCoroTask>)
set(tirven_pch_widgets ${tirven_pch_core}
  <QApplication> <QColor> <QEvent> <QFont> <QFontMetricsF> <QHBoxLayout> <QImage> <QKeyEvent>
  <QLabel> <QPainter> <QPainterPath> <QTimer> <QVBoxLayout> <QVariantAnimation> <QWidget>)
set(tirven_pch_tests ${tirven_pch_widgets} <gtest/gtest.h>)
set(tirven_pch_core_libs Qt6::Core QCoro6::Core)
set(tirven_pch_widgets_libs Qt6::Core Qt6::Gui Qt6::Widgets QCoro6::Core)
set(tirven_pch_tests_libs Qt6::Core Qt6::Gui Qt6::Widgets QCoro6::Core GTest::gtest)

# tirven_use_pch(<target> core|widgets|tests)
function(tirven_use_pch target kind)
  if(NOT TIRVEN_PCH OR NOT kind IN_LIST TIRVEN_PCH_KINDS)
    return()
  endif()
  set(owner tirven_pch_${kind})
  if(NOT TARGET ${owner})
    set(source ${CMAKE_BINARY_DIR}/pch/${kind}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Builds the ${kind} precompiled header.\n")
    add_library(${owner} OBJECT ${source})
    set_target_properties(${owner} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_link_libraries(${owner} PRIVATE ${tirven_pch_${kind}_libs})
    tirven_target_settings(${owner})
    target_precompile_headers(${owner} PRIVATE ${tirven_pch_${kind}})
    if(kind STREQUAL "tests")
      tirven_test_flags(${owner})
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
  # Loading a header of 150-200 MB costs about two seconds: more than moc's output, which is
  # empty for most targets, would save with it.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  # A header that stops matching the flags is silently parsed again: say so.
  target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()

# The flags of the test programs' own objects: less debug information (the code under test
# keeps it all), and position-independent executable code as the compiler does by default, so
# that the support library and the programs share one precompiled header. The programs link
# as fixed-position executables: ctest starts one process per test, and with the sanitizers
# a position-independent one spends much of its start in the dynamic loader's relocations.
function(tirven_test_flags target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE -no-pie)
  endif()
  if(TIRVEN_TEST_DEBUG_INFO)
    target_compile_options(${target} PRIVATE
      $<$<CONFIG:Debug,RelWithDebInfo>:${TIRVEN_TEST_DEBUG_INFO}>)
  endif()
endfunction()

# A test program or the test support library.
function(tirven_test_settings target)
  set_property(GLOBAL APPEND PROPERTY TIRVEN_TEST_TARGETS ${target})
  tirven_target_settings(${target})
  tirven_test_flags(${target})
  tirven_use_pch(${target} tests)
endfunction()

# --- layers -------------------------------------------------------------------------------

# The autogen step of an existing build only reruns for headers it has seen
# before: when the globbed file list changes, drop its stamp so that moc also
# sees the new headers.
function(tirven_refresh_autogen target files)
  string(SHA1 digest "${files}")
  if(NOT "${digest}" STREQUAL "${TIRVEN_FILES_${target}}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    set(TIRVEN_FILES_${target} "${digest}" CACHE INTERNAL "")
  endif()
endfunction()

# A static library made of every source file under `dir`. A layer that has no
# sources yet becomes an interface library, so that its dependants still link.
# PCH names its precompiled header (core by default).
function(tirven_layer name dir)
  cmake_parse_arguments(L "" "PCH" "PUBLIC;PRIVATE" ${ARGN})
  if(NOT L_PCH)
    set(L_PCH core)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${dir}/*.cpp ${dir}/*.h)
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC
      ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/app)
    target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
    tirven_target_settings(${name})
    tirven_use_pch(${name} ${L_PCH})
    tirven_refresh_autogen(${name} "${sources}")
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE
      ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/app)
    target_link_libraries(${name} INTERFACE ${L_PUBLIC})
  endif()
endfunction()

# The include check: unity batches and precompiled headers let a source compile although it
# misses an include that a neighbour in its batch, or the precompiled header, brought in. With
# TIRVEN_INCLUDE_CHECK on (in a build tree of its own, made by scripts/check-includes), the
# chosen files are compiled one by one, syntax only, with their target's flags but without
# either: every header alone (it must be self-contained), every source as it is.

option(TIRVEN_INCLUDE_CHECK "Targets that compile sources and headers alone (see scripts/check-includes)" OFF)
set(TIRVEN_INCLUDE_CHECK_FILES "" CACHE STRING
  "Files to check, relative to the source root (empty: every file of the checked targets)")

if(TIRVEN_INCLUDE_CHECK AND (TIRVEN_UNITY OR TIRVEN_PCH))
  message(FATAL_ERROR "TIRVEN_INCLUDE_CHECK needs TIRVEN_UNITY=OFF and TIRVEN_PCH=OFF")
endif()

# tirven_include_check(<target> [CONTEXT <libraries>...]): an object library `<target>_includes`
# that compiles the target's chosen files with the target's flags; CONTEXT adds libraries
# whose headers the target's own headers may include (a test support library's headers use
# layers the library itself does not link).
function(tirven_include_check target)
  if(NOT TIRVEN_INCLUDE_CHECK OR NOT TARGET ${target})
    return()
  endif()
  cmake_parse_arguments(C "" "" "CONTEXT" ${ARGN})
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(check_sources "")
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
    if(relative MATCHES "^\\.\\./" OR NOT relative MATCHES "\\.(h|cpp)$")
      continue()
    endif()
    if(TIRVEN_INCLUDE_CHECK_FILES AND NOT relative IN_LIST TIRVEN_INCLUDE_CHECK_FILES)
      continue()
    endif()
    if(relative MATCHES "\\.h$")
      set(unit ${CMAKE_BINARY_DIR}/include-check/${relative}.cpp)
      file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${path}\"\n")
      list(APPEND check_sources ${unit})
    else()
      list(APPEND check_sources ${path})
    endif()
  endforeach()
  if(NOT check_sources)
    return()
  endif()
  set(check ${target}_includes)
  add_library(${check} OBJECT EXCLUDE_FROM_ALL ${check_sources})
  # The flags the target compiles with, usage requirements of what it links included (read
  # through generator expressions: linking would make the check wait for those libraries).
  foreach(context IN ITEMS ${target} ${C_CONTEXT})
    target_include_directories(${check} PRIVATE $<TARGET_PROPERTY:${context},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${check} PRIVATE $<TARGET_PROPERTY:${context},COMPILE_DEFINITIONS>)
  endforeach()
  target_compile_options(${check} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_OPTIONS>
    -fsyntax-only)
  # Syntax only: no object to keep, no moc output needed (no source includes one).
  set_target_properties(${check} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
    POSITION_INDEPENDENT_CODE OFF)
  if(NOT TARGET include_check)
    add_custom_target(include_check)
  endif()
  add_dependencies(include_check ${check})
endfunction()

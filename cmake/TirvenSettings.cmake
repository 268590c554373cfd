# Settings shared by every target of the project.

find_program(TIRVEN_CCACHE ccache)
if(TIRVEN_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${TIRVEN_CCACHE})
endif()

# Warnings on, Qt's safer string defaults, and the include roots: src/ for
# base, host and site_blocker, src/app/ for the app layers ("domain/...").
function(tirven_target_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  target_compile_definitions(${target} PRIVATE
    QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII
    QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER)
endfunction()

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
function(tirven_layer name dir)
  cmake_parse_arguments(L "" "" "PUBLIC;PRIVATE" ${ARGN})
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
    tirven_refresh_autogen(${name} "${sources}")
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE
      ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/app)
    target_link_libraries(${name} INTERFACE ${L_PUBLIC})
  endif()
endfunction()

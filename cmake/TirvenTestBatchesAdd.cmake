# Read by ctest (see TirvenTestBatches.cmake): adds one test program's tests, each alone or, with
# TIRVEN_TEST_BATCH=<n>, in batches of at most n tests of one suite per process.
set(size "$ENV{TIRVEN_TEST_BATCH}")
if(NOT size MATCHES "^[0-9]+$" OR size LESS 2)
  include("${tirven_batch_per_test}")
  return()
endif()
if(NOT EXISTS "${tirven_batch_program}")
  get_filename_component(name "${tirven_batch_program}" NAME)
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
  return()
endif()

# The list is read again only when the program changed.
set(list_file "${tirven_batch_program}.test-list")
if(NOT EXISTS "${list_file}" OR "${tirven_batch_program}" IS_NEWER_THAN "${list_file}")
  execute_process(COMMAND "${tirven_batch_program}" --gtest_list_tests
    WORKING_DIRECTORY "${tirven_batch_dir}" TIMEOUT 60
    OUTPUT_VARIABLE listing RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${tirven_batch_program} --gtest_list_tests failed (${result}):\n${listing}")
  endif()
  file(WRITE "${list_file}" "${listing}")
endif()
file(STRINGS "${list_file}" lines)

set(suite "")
set(batch "")
set(count 0)
set(number 0)
set(suite_size ${size})
macro(tirven_flush_batch)
  if(count GREATER 0)
    math(EXPR number "${number} + 1")
    string(REPLACE ";" ":" filter "${batch}")
    # Each test of the batch keeps the time-out it has alone.
    math(EXPR timeout "${tirven_batch_timeout} * ${count}")
    add_test("${suite}.batch${number}" "${tirven_batch_program}" "--gtest_filter=${filter}")
    set_tests_properties("${suite}.batch${number}" PROPERTIES
      WORKING_DIRECTORY "${tirven_batch_dir}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      TIMEOUT ${timeout} LABELS "${tirven_batch_label}"
      # A filter that selects nothing (a stale list) must not pass as a batch that ran.
      FAIL_REGULAR_EXPRESSION "Running 0 tests")
  endif()
  set(batch "")
  set(count 0)
endmacro()

foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*" "" line "${line}")
  if(line MATCHES "^  +(.+)$")
    list(APPEND batch "${suite}.${CMAKE_MATCH_1}")
    math(EXPR count "${count} + 1")
    if(count EQUAL suite_size)
      tirven_flush_batch()
    endif()
  elseif(line MATCHES "^(.+)\\.$")
    tirven_flush_batch()
    set(suite "${CMAKE_MATCH_1}")
    set(number 0)
    # A heavy suite's own, smaller size (never a larger one than the run asks for).
    set(suite_size ${size})
    foreach(entry IN LISTS tirven_batch_suite_sizes)
      if(entry MATCHES "^(.+)=([0-9]+)$")
        if(CMAKE_MATCH_1 STREQUAL suite AND CMAKE_MATCH_2 GREATER 0 AND CMAKE_MATCH_2 LESS suite_size)
          set(suite_size ${CMAKE_MATCH_2})
        endif()
      endif()
    endforeach()
  endif()
endforeach()
tirven_flush_batch()

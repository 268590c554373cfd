# tirven_discover_tests(<target> LABEL <label> TIMEOUT <seconds>): the target's GoogleTest tests
# for ctest. Normally each test is a ctest test of its own, named as GoogleTest names it. With
# TIRVEN_TEST_BATCH=<n> in ctest's environment (scripts/test sets it for a whole run), the tests
# of each suite run in batches of at most n per process instead: a sanitized test program spends
# about half a CPU second starting (the sanitizers' shadow memory, Qt), more than most tests take.
# A batch is named <suite>.batch<k>; its output names the GoogleTest test that failed, and its
# time-out is the per-test one times its number of tests. SUITE_BATCHES lists <suite>=<n> for
# suites whose cases are heavy (each builds a whole window): at most n of them to a process, so
# that no batch runs long.
function(tirven_discover_tests target)
  cmake_parse_arguments(D "" "LABEL;TIMEOUT" "SUITE_BATCHES" ${ARGN})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${D_TIMEOUT} LABELS ${D_LABEL})
  # gtest_discover_tests appended its own file: ctest reads ours instead, which reads that one
  # unless batches are asked for.
  get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  list(POP_BACK includes per_test)
  set(wrapper ${CMAKE_CURRENT_BINARY_DIR}/${target}_batches_include.cmake)
  file(GENERATE OUTPUT ${wrapper} CONTENT "\
set(tirven_batch_program [==[$<TARGET_FILE:${target}>]==])
set(tirven_batch_dir [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(tirven_batch_label [==[${D_LABEL}]==])
set(tirven_batch_timeout ${D_TIMEOUT})
set(tirven_batch_suite_sizes [==[${D_SUITE_BATCHES}]==])
set(tirven_batch_per_test [==[${per_test}]==])
include([==[${TIRVEN_TEST_BATCHES_SCRIPT}]==])
")
  list(APPEND includes ${wrapper})
  set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${includes})
endfunction()

set(TIRVEN_TEST_BATCHES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TirvenTestBatchesAdd.cmake)

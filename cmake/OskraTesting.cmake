# How test executables register their tests with CTest.
#
# oskra_discover_tests(<target> [SERVER_SUITES suite...] [PROPERTIES ...])
#
# Registers every GoogleTest test of <target>. The suites named in SERVER_SUITES need a
# real oskrad (tests/support starts one); their tests carry the CTest label "server", so
# `ctest -L server` runs only them and `ctest -LE server` skips them. PROPERTIES are
# set on every test of the target.
function(oskra_discover_tests target)
  cmake_parse_arguments(ARG "" "" "SERVER_SUITES;PROPERTIES" ${ARGN})
  if(NOT ARG_SERVER_SUITES)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 PROPERTIES ${ARG_PROPERTIES})
    return()
  endif()
  set(filter "")
  foreach(suite IN LISTS ARG_SERVER_SUITES)
    string(APPEND filter "${suite}.*:${suite}/*:")
  endforeach()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 TEST_FILTER "${filter}"
                       PROPERTIES LABELS server TIMEOUT 300 ${ARG_PROPERTIES})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 TEST_FILTER "-${filter}"
                       PROPERTIES ${ARG_PROPERTIES})
endfunction()

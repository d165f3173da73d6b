include(GoogleTest)

# dalvano_library(NAME [SHARED] [DIR <folder>] [PUBLIC <deps...>] [PRIVATE <deps...>])
# Builds every .cpp directly in DIR (tests/ excluded) into one library.
# PUBLIC names what the library's own headers include; the rest is PRIVATE.
# Sources include from the root ("platform/base/Clock.h"), so that is the
# include directory each library hands on.
function(dalvano_library name)
  cmake_parse_arguments(A "SHARED" "DIR" "PUBLIC;PRIVATE" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  if(A_SHARED)
    add_library(${name} SHARED ${srcs})
  else()
    add_library(${name} STATIC ${srcs})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC} PRIVATE ${A_PRIVATE})
endfunction()

# dalvano_tests(NAME PREFIX <prefix.> DIR <folder> LIBS <deps...>)
# One GoogleTest executable from every .cpp in DIR, registered with CTest one
# test per process, and once more whole (<prefix>whole_program), so the tests
# also pass one after another in one process. Each test runs with its own
# temporary DALVANO_ROOT, HOME and XDG folders (platform/testsupport).
function(dalvano_tests name)
  cmake_parse_arguments(A "" "PREFIX;DIR" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_LIBS} dalvano_testsupport GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    DALVANO_TEST_DATA="${A_DIR}/data"
    DALVANO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    DALVANO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} TEST_PREFIX ${A_PREFIX} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
  # not in the sanitizer build: there the slowest programs, run whole, would
  # set the pace of the suite
  if(NOT DALVANO_SANITIZE)
    add_test(NAME ${A_PREFIX}whole_program COMMAND ${name})
    # the longest entries: started first when ctest has no timings yet
    set_tests_properties(${A_PREFIX}whole_program PROPERTIES TIMEOUT 300 COST 1000)
  endif()
endfunction()

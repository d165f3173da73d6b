include(GoogleTest)

# dalvano_install(<targets...>)
# Programs and shared libraries go side by side into the installation folder
# (CMAKE_INSTALL_PREFIX), where each finds the others through RPATH $ORIGIN.
# The target installed_programs builds all of them and nothing else, for a
# run that needs no tests (scripts/run).
add_custom_target(installed_programs)
function(dalvano_install)
  install(TARGETS ${ARGN} RUNTIME DESTINATION . LIBRARY DESTINATION .)
  add_dependencies(installed_programs ${ARGN})
endfunction()

# dalvano_library(NAME [SHARED] [OUTPUT_NAME <file name>] [DIR <folder> | SOURCES <files...>]
#                 [PUBLIC <deps...>] [PRIVATE <deps...>])
# Builds every .cpp directly in DIR (tests/ excluded), or the SOURCES given,
# into one library.
# PUBLIC names what the library's own headers include; the rest is PRIVATE.
# Sources include from the root ("platform/base/Clock.h"), so that is the
# include directory each library hands on.
# Symbols are hidden unless a header marks them with the library's export
# macro; a shared library also hides what static libraries bring into it, and
# is installed into the installation folder (see dalvano_install).
function(dalvano_library name)
  cmake_parse_arguments(A "SHARED" "DIR;OUTPUT_NAME" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(A_SOURCES)
    set(srcs ${A_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  endif()
  if(A_SHARED)
    add_library(${name} SHARED ${srcs})
    target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
    dalvano_install(${name})
  else()
    add_library(${name} STATIC ${srcs})
  endif()
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(A_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${A_OUTPUT_NAME})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC} PRIVATE ${A_PRIVATE})
endfunction()

# dalvano_exports(<shared library target> PREFIX <prefix.>)
# A test <prefix>Exports that compares what the library exports with the list
# <output name>.exports beside its CMakeLists.txt (scripts/exports explains
# the form and rewrites the lists: scripts/exports update BUILD_DIR).
function(dalvano_exports target)
  cmake_parse_arguments(A "" "PREFIX" "" ${ARGN})
  get_target_property(file_name ${target} OUTPUT_NAME)
  if(NOT file_name)
    set(file_name ${target})
  endif()
  set(list ${CMAKE_CURRENT_SOURCE_DIR}/${file_name}.exports)
  add_test(NAME ${A_PREFIX}Exports
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/exports check $<TARGET_FILE:${target}> ${list})
  set_tests_properties(${A_PREFIX}Exports PROPERTIES ENVIRONMENT NM=${CMAKE_NM})
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/exports/${target}.tsv
    CONTENT "$<TARGET_FILE:${target}>\t${list}\n")
endfunction()

# dalvano_tests(NAME PREFIX <prefix.> DIR <folder> LIBS <deps...> [WHOLE_PARTS <n>])
# One GoogleTest executable from every .cpp in DIR, registered with CTest one
# test per process, and once more whole (<prefix>whole_program), so the tests
# also pass one after another in one process. Each test runs with its own
# temporary DALVANO_ROOT, HOME and XDG folders (platform/testsupport).
# WHOLE_PARTS: a program whose whole run takes long runs in n parts instead
# (<prefix>whole_program.1of<n> ...), GoogleTest's shards: the k-th test of
# the program goes to part k mod n, so each part still runs tests of every
# suite one after another in one process, and none comes near the limit on
# a slow or busy machine. Give a program parts when its whole run takes more
# than half a minute on a quiet machine (README, "The two commands").
function(dalvano_tests name)
  cmake_parse_arguments(A "" "PREFIX;DIR;WHOLE_PARTS" "LIBS" ${ARGN})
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
    if(NOT A_WHOLE_PARTS OR A_WHOLE_PARTS LESS 2)
      add_test(NAME ${A_PREFIX}whole_program COMMAND ${name})
      # the longest entries: started first when ctest has no timings yet
      set_tests_properties(${A_PREFIX}whole_program PROPERTIES TIMEOUT 300 COST 1000)
    else()
      math(EXPR last "${A_WHOLE_PARTS} - 1")
      foreach(index RANGE ${last})
        math(EXPR part "${index} + 1")
        set(test ${A_PREFIX}whole_program.${part}of${A_WHOLE_PARTS})
        add_test(NAME ${test} COMMAND ${name})
        set_tests_properties(${test} PROPERTIES TIMEOUT 300 COST 1000
          ENVIRONMENT "GTEST_TOTAL_SHARDS=${A_WHOLE_PARTS};GTEST_SHARD_INDEX=${index}")
      endforeach()
    endif()
  endif()
endfunction()

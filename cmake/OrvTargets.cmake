# Warnings and sanitizers for the project's own targets (never for the engine library).
set(ORV_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)

function(orv_apply_flags target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
  if(ORV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(ORV_SANITIZE)
    target_compile_options(${target} PRIVATE ${ORV_SANITIZER_FLAGS})
    target_link_options(${target} PRIVATE ${ORV_SANITIZER_FLAGS})
  endif()
endfunction()

# orv_library(name SOURCES ... [LIBS ...]): a static library of one layer.
function(orv_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  orv_apply_flags(${name})
  if(ORV_SANITIZE)
    target_link_options(${name} INTERFACE ${ORV_SANITIZER_FLAGS})
  endif()
endfunction()

# Listing a test program's tests before a run: a sanitized program on a loaded machine can take longer than
# CTest's 5 seconds to start, which would fail the whole run before a single test.
set(ORV_DISCOVERY_TIMEOUT 120)

# orv_gtest(name SOURCES ... [LIBS ...]): one GoogleTest program, registered with CTest.
function(orv_gtest name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tests/support)
  orv_apply_flags(${name})
  target_compile_definitions(${name} PRIVATE ORV_PROGRAM_DIR="${ORV_PROGRAM_DIR}"
    ORV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(TARGET engine_sqlite3)
    add_dependencies(${name} engine_sqlite3)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${ORV_DISCOVERY_TIMEOUT}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()

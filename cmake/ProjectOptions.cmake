option(ZEM_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(ZEM_WARNINGS_AS_ERRORS "Treat warnings in the project's own code as errors" ON)
option(ZEM_BUILD_BENCHMARKS "Build the benchmark programs under bench/" ON)
option(ZEM_FUZZ "Build the fuzz harnesses with libFuzzer (needs clang)" OFF)

find_program(ZEM_CCACHE ccache)
if(ZEM_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ZEM_CCACHE})
endif()

# A fuzz build instruments everything it compiles, the libraries under test
# included, for coverage and with the sanitizers; only the harnesses link the
# libFuzzer driver (fuzz/CMakeLists.txt).
if(ZEM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZEM_FUZZ needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(ZEM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Warnings for the project's own targets; third-party headers come in as
# system includes through their imported targets.
add_library(zem_warnings INTERFACE)
target_compile_options(zem_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow
                                              -Wnon-virtual-dtor -Wold-style-cast
                                              -Wcast-align -Woverloaded-virtual)
if(ZEM_WARNINGS_AS_ERRORS)
  target_compile_options(zem_warnings INTERFACE -Werror)
endif()

# zem_add_library(name SOURCES ... LIBS ...): a library of one folder.
function(zem_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE zem_warnings)
endfunction()

# zem_add_test(name SOURCES ... LIBS ...): a GoogleTest program registered
# with CTest. Tests run with the offscreen Qt platform so no display is needed.
function(zem_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main zem_warnings)
  gtest_discover_tests(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                       DISCOVERY_TIMEOUT 60)
endfunction()

# zem_add_e2e_test(name SOURCES ... LIBS ...): an end-to-end test program of
# the testing/e2e layer. Each test runs in a process of its own, which starts
# its own X display; the programs under test use it instead of offscreen.
function(zem_add_e2e_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zem_e2e_main zem_e2e GTest::gtest zem_warnings)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 240 LABELS e2e)
endfunction()

# Warning flags for the project's own targets (never for JUCE or SQLite).
add_library(ferrow_warnings INTERFACE)
target_compile_options(ferrow_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(FERROW_WERROR)
    target_compile_options(ferrow_warnings INTERFACE -Werror)
endif()

# A library of the project: one per source folder, with the repository root on
# its include path so that headers are named by their folder ("kit/sql/Db.h").
function(ferrow_library name)
    add_library(${name} ${ARGN})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ferrow_warnings)
endfunction()

# A test program of the project, registered with CTest case by case.
function(ferrow_test name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE ferrow_warnings GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "FERROW_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
endfunction()

# A test program of window code: like ferrow_test, with the main of
# tests/ui/WindowTestMain.cpp, which runs the tests on a virtual display of
# their own with JUCE's GUI started (listing them starts neither).
function(ferrow_window_test name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE ferrow_warnings window_test_main)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "FERROW_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
endfunction()

# SQLite from the pinned, unmodified amalgamation. The set-up script fetches it
# into the build tree at configure time; nothing of it is kept in the sources.
set(FERROW_SQLITE_DIR "${CMAKE_BINARY_DIR}/deps/sqlite" CACHE PATH
    "Folder holding the checked sqlite3.c and sqlite3.h")

execute_process(
    COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/sqlite-amalgamation.sh" fetch "${FERROW_SQLITE_DIR}"
    RESULT_VARIABLE _sqlite_fetch_result)
if(NOT _sqlite_fetch_result EQUAL 0)
    message(FATAL_ERROR "The SQLite amalgamation could not be fetched and checked (see above).")
endif()

# The amalgamation and the accessor that must see its private structures form
# one translation unit (kit/sql/SqliteUnit.c includes sqlite3.c).
add_library(sqlite3_amalgamation STATIC ${PROJECT_SOURCE_DIR}/kit/sql/SqliteUnit.c)
target_include_directories(sqlite3_amalgamation BEFORE PUBLIC ${FERROW_SQLITE_DIR})
target_compile_definitions(sqlite3_amalgamation
    PUBLIC SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION SQLITE_OMIT_JSON SQLITE_DQS=0)
target_compile_options(sqlite3_amalgamation PRIVATE -w)
set_source_files_properties(${PROJECT_SOURCE_DIR}/kit/sql/SqliteUnit.c PROPERTIES
    OBJECT_DEPENDS "${FERROW_SQLITE_DIR}/sqlite3.c")
find_package(Threads REQUIRED)
target_link_libraries(sqlite3_amalgamation PUBLIC Threads::Threads m)

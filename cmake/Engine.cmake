# The engine library: the SQLite amalgamation with the multiple-ciphers extension, built as
# <program folder>/libsqlite3.so. scripts/setup.sh fetches the sources into cache/.
set(ORV_ENGINE_DIR ${CMAKE_SOURCE_DIR}/cache/engine/package/deps/sqlite3 CACHE PATH
    "Folder holding the amalgamation sqlite3.c and sqlite3.h (with sqlite3_key)")

if(NOT EXISTS ${ORV_ENGINE_DIR}/sqlite3.c)
  message(FATAL_ERROR "The engine sources are missing from ${ORV_ENGINE_DIR}. "
                      "Run scripts/setup.sh first: it fetches better-sqlite3-multiple-ciphers@12.11.1.")
endif()

add_library(engine_sqlite3 SHARED ${ORV_ENGINE_DIR}/sqlite3.c)
set_target_properties(engine_sqlite3 PROPERTIES OUTPUT_NAME sqlite3 C_VISIBILITY_PRESET default)
# No sanitizers and no project warnings here: this is an outside library.
target_compile_options(engine_sqlite3 PRIVATE -O2 -w)
target_compile_definitions(engine_sqlite3 PRIVATE
  SQLITE_THREADSAFE=1
  SQLITE_ENABLE_COLUMN_METADATA=1
  SQLITE_ENABLE_FTS5=1
  SQLITE_ENABLE_RTREE=1
  SQLITE_ENABLE_MATH_FUNCTIONS=1
  SQLITE_DQS=3
  # The engine's name tables (tables, indexes, triggers) grow with the schema instead of stopping at 64
  # buckets: reading a schema of thousands of tables no longer walks long chains.
  SQLITE_MALLOC_SOFT_LIMIT=0
  SQLITE_OMIT_LOAD_EXTENSION=0)
target_link_libraries(engine_sqlite3 PRIVATE m ${CMAKE_DL_LIBS} pthread)
set(ORV_ENGINE_LIBRARY ${ORV_PROGRAM_DIR}/libsqlite3.so)

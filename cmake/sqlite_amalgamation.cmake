# SQLite as a static library built from its amalgamation (sqlite3.c and sqlite3.h), for targets
# whose system has no SQLite package to link against. scripts/setup.sh fetches the pinned
# amalgamation and checks its digest; this only builds what it finds there.
set(KITBENCH_SQLITE_AMALGAMATION_DIR "${PROJECT_SOURCE_DIR}/.toolchain/sqlite" CACHE PATH
    "Folder holding the SQLite amalgamation (sqlite3.c, sqlite3.h)")

if(NOT EXISTS "${KITBENCH_SQLITE_AMALGAMATION_DIR}/sqlite3.c"
   OR NOT EXISTS "${KITBENCH_SQLITE_AMALGAMATION_DIR}/sqlite3.h")
  message(FATAL_ERROR "No SQLite amalgamation in ${KITBENCH_SQLITE_AMALGAMATION_DIR}: "
                      "run scripts/setup.sh, which fetches the pinned one")
endif()

file(STRINGS "${KITBENCH_SQLITE_AMALGAMATION_DIR}/sqlite3.h" _kitbench_sqlite_version_line
     REGEX "^#define SQLITE_VERSION +\"[0-9.]+\"")
string(REGEX MATCH "[0-9.]+" _kitbench_sqlite_version "${_kitbench_sqlite_version_line}")
message(STATUS "SQLite ${_kitbench_sqlite_version} from the amalgamation in "
               "${KITBENCH_SQLITE_AMALGAMATION_DIR}")

add_library(kitbench_sqlite3 STATIC "${KITBENCH_SQLITE_AMALGAMATION_DIR}/sqlite3.c")
target_include_directories(kitbench_sqlite3 SYSTEM PUBLIC "${KITBENCH_SQLITE_AMALGAMATION_DIR}")
target_compile_definitions(kitbench_sqlite3 PRIVATE
  # Serialized, SQLite's default: a connection is safe whichever thread uses it.
  SQLITE_THREADSAFE=1
  # A double-quoted string literal is an error, not a silent string, as SQLite itself advises.
  SQLITE_DQS=0
  # Nothing here loads SQLite extensions; without the loader no SQL can load a DLL.
  SQLITE_OMIT_LOAD_EXTENSION
)
# SQLite's own code is not held to our warnings.
target_compile_options(kitbench_sqlite3 PRIVATE -w)
target_link_libraries(kitbench_sqlite3 PUBLIC Threads::Threads)

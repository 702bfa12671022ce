# The libraries the core and its tests use, for a Windows build cross-compiled on Debian. The
# target has no system packages, so nothing here is looked up with pkg-config:
# - nlohmann/json is header-only: the build machine's package serves, its headers staged alone;
# - SQLite is built from the pinned amalgamation that scripts/setup.sh fetches;
# - GoogleTest is built from Debian's source package for the target.

# nlohmann/json. The package's target points at /usr/include, which would put the build machine's
# C library headers ahead of mingw's; a copy of the nlohmann folder alone is used instead.
find_package(nlohmann_json 3.10 REQUIRED CONFIG NO_CMAKE_FIND_ROOT_PATH)
get_target_property(_kitbench_json_includes nlohmann_json::nlohmann_json
                    INTERFACE_INCLUDE_DIRECTORIES)
list(GET _kitbench_json_includes 0 _kitbench_json_include)
if(NOT EXISTS "${_kitbench_json_include}/nlohmann/json.hpp")
  message(FATAL_ERROR "nlohmann/json.hpp not found under ${_kitbench_json_include}")
endif()
set(_kitbench_json_staged "${CMAKE_BINARY_DIR}/_deps/nlohmann_json/include")
file(COPY "${_kitbench_json_include}/nlohmann" DESTINATION "${_kitbench_json_staged}")
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${_kitbench_json_staged}")

include(${CMAKE_CURRENT_LIST_DIR}/sqlite_amalgamation.cmake)
# src/core and the tests link SQLite by the name the Linux build's pkg-config gives it.
add_library(PkgConfig::SQLITE3 ALIAS kitbench_sqlite3)

if(KITBENCH_TESTS)
  set(KITBENCH_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
      "GoogleTest's source, built for the target (Debian package googletest)")
  if(NOT EXISTS "${KITBENCH_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "No GoogleTest source in ${KITBENCH_GOOGLETEST_SOURCE_DIR}: "
                        "run scripts/setup.sh, which installs the googletest package")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "Install GoogleTest with the project")
  add_subdirectory("${KITBENCH_GOOGLETEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/_deps/googletest"
                   EXCLUDE_FROM_ALL)
  # The test folders' find_package(GTest) then finds the targets just built (cmake/windows/).
  list(PREPEND CMAKE_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}/windows")
  # Listing a test executable's cases means running it, which the build machine cannot do; they
  # are run by scripts/wine-tests.sh instead, so the build never tries.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()

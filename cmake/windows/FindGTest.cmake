# Stands in for CMake's FindGTest in the Windows build, where GoogleTest is not installed for the
# target but built from source by cmake/windows_dependencies.cmake: it finds those targets.
include(FindPackageHandleStandardArgs)
if(TARGET GTest::gtest AND TARGET GTest::gtest_main)
  set(GTEST_BUILT_FROM_SOURCE "${KITBENCH_GOOGLETEST_SOURCE_DIR}")
endif()
find_package_handle_standard_args(GTest REQUIRED_VARS GTEST_BUILT_FROM_SOURCE)

# The build-machine programs a cross-build needs (the page table generator), built with the build
# machine's compiler as a project of their own. Defines the imported executable
# kitbench_host_embed_files.
include(ExternalProject)

set(_kitbench_host_dir ${CMAKE_BINARY_DIR}/_host_tools)
set(_kitbench_host_embed ${_kitbench_host_dir}/build/kitbench_embed_files)
ExternalProject_Add(kitbench_host_tools
  SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/host-tools
  BINARY_DIR ${_kitbench_host_dir}/build
  PREFIX ${_kitbench_host_dir}
  # The target's toolchain file is not passed on: these programs run here.
  CMAKE_ARGS -DKITBENCH_SOURCE_DIR=${PROJECT_SOURCE_DIR} -DCMAKE_BUILD_TYPE=Release
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${_kitbench_host_embed}
  # Rebuilt when the generator's source changes.
  BUILD_ALWAYS ON)

add_executable(kitbench_host_embed_files IMPORTED GLOBAL)
set_target_properties(kitbench_host_embed_files PROPERTIES IMPORTED_LOCATION ${_kitbench_host_embed})
add_dependencies(kitbench_host_embed_files kitbench_host_tools)

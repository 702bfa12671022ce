# The page build (npm, into page/dist) and the generated (path, bytes) table of its files, as the
# target kitbench_page_table.
#
#   kitbench_page_table(<output.cpp> <function-name> <generator-target> <"--brotli" or "">)
option(KITBENCH_PAGE_BUILD "Build the page (npm) as part of the build" ON)

function(kitbench_page_table output function_name generator compression)
  set(page_dir ${PROJECT_SOURCE_DIR}/page)
  set(page_stamp ${CMAKE_CURRENT_BINARY_DIR}/page-build.stamp)
  if(KITBENCH_PAGE_BUILD AND EXISTS ${page_dir}/package.json)
    # Dependency tracking only: the page's own build decides what it compiles.
    file(GLOB_RECURSE page_inputs CONFIGURE_DEPENDS
      ${page_dir}/src/*
      ${page_dir}/index.html
      ${page_dir}/package.json
      ${page_dir}/vite.config.*
      ${page_dir}/tsconfig*.json)
    # The set-up script's pinned Node.js comes first when it is there.
    set(node_bin ${PROJECT_SOURCE_DIR}/.toolchain/node/node_modules/.bin)
    # page_build.cmake skips the build when page/dist already holds it (another build folder
    # made it).
    add_custom_command(
      OUTPUT ${page_stamp}
      COMMAND ${CMAKE_COMMAND} -DPAGE_DIR=${page_dir} -DNODE_BIN=${node_bin}
              -P ${PROJECT_SOURCE_DIR}/cmake/page_build.cmake
      COMMAND ${CMAKE_COMMAND} -E touch ${page_stamp}
      DEPENDS ${page_inputs} ${PROJECT_SOURCE_DIR}/cmake/page_build.cmake
      COMMENT "Building the page"
      USES_TERMINAL
      VERBATIM)
  else()
    add_custom_command(OUTPUT ${page_stamp} COMMAND ${CMAKE_COMMAND} -E touch ${page_stamp}
                       VERBATIM)
  endif()
  # Every table the generator writes uses the same names for its arrays, so in a unity build
  # this one is compiled on its own rather than beside another table.
  set_source_files_properties(${output} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  # The generator lists page/dist when it runs, so it is re-run on every build (it leaves the
  # output untouched when nothing changed).
  add_custom_target(kitbench_page_table
    COMMAND ${generator} ${output} ${function_name} ${page_dir}/dist ${compression}
    BYPRODUCTS ${output}
    DEPENDS ${page_stamp} ${generator}
    COMMENT "Embedding page/dist"
    VERBATIM)
endfunction()

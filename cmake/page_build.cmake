# Builds the page (npm run build: type check, then Vite into page/dist) unless page/dist already
# holds the build of exactly these inputs. Every build folder embeds the same page/dist, so a run
# that makes several build folders (the test command) builds the page once.
#
#   cmake -DPAGE_DIR=<page> -DNODE_BIN=<folder of the pinned node and npm> -P page_build.cmake
#
# The record of the last build (a digest of its inputs and one of the files it wrote) lives beside
# the packages, outside page/dist, whose every file is embedded. A page/dist written by anything
# else (a build by hand) no longer matches the record, so the page is built again.
cmake_minimum_required(VERSION 3.25)

set(record ${PAGE_DIR}/node_modules/.kitbench-page-build)

# SHA-256 over the files' paths (relative to `base`) and contents, in a fixed order.
function(digest_of out base)
  list(SORT ARGN)
  set(text "")
  foreach(file IN LISTS ARGN)
    file(SHA256 ${file} sum)
    file(RELATIVE_PATH name ${base} ${file})
    string(APPEND text "${name} ${sum}\n")
  endforeach()
  string(SHA256 sum "${text}")
  set(${out} ${sum} PARENT_SCOPE)
endfunction()

# What the build reads: the page's sources, the browser tests it type-checks, the lock file of the
# packages that build them and the Node.js that runs it.
file(GLOB_RECURSE inputs ${PAGE_DIR}/src/*)
file(GLOB more ${PAGE_DIR}/index.html ${PAGE_DIR}/package.json ${PAGE_DIR}/package-lock.json
     ${PAGE_DIR}/vite.config.* ${PAGE_DIR}/tsconfig*.json ${PAGE_DIR}/e2e/*.mjs
     ${PAGE_DIR}/e2e/*.ts ${PAGE_DIR}/e2e/tsconfig.json)
list(APPEND inputs ${more})
digest_of(inputs_digest ${PAGE_DIR} ${inputs})
execute_process(COMMAND ${CMAKE_COMMAND} -E env --modify PATH=path_list_prepend:${NODE_BIN}
                        node --version
                OUTPUT_VARIABLE node_version OUTPUT_STRIP_TRAILING_WHITESPACE)
set(wanted "${inputs_digest} node ${node_version}")

file(GLOB_RECURSE built ${PAGE_DIR}/dist/*)
if(built AND EXISTS ${record})
  digest_of(built_digest ${PAGE_DIR} ${built})
  file(READ ${record} last)
  if(last STREQUAL "${wanted} dist ${built_digest}")
    message(STATUS "page/dist is the build of the current page sources")
    return()
  endif()
endif()

file(REMOVE ${record})
execute_process(COMMAND ${CMAKE_COMMAND} -E env --modify PATH=path_list_prepend:${NODE_BIN}
                        npm --prefix ${PAGE_DIR} run build --silent
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the page build failed (${status})")
endif()
file(GLOB_RECURSE built ${PAGE_DIR}/dist/*)
digest_of(built_digest ${PAGE_DIR} ${built})
if(IS_DIRECTORY ${PAGE_DIR}/node_modules)
  file(WRITE ${record} "${wanted} dist ${built_digest}")
endif()

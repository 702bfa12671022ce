# The Debian package of the desktop build: `cpack -G DEB` in its build folder makes
# kitbench_<version>_amd64.deb. The package always installs under /usr, whatever prefix the build
# folder was configured with (the release preset keeps CMake's /usr/local for `cmake --install`).
include(GNUInstallDirs)

# The version is set once, in project(); the release notes that name a version (the changelog's
# newest entry, the metainfo's newest release, the man page's header) must name the same one.
foreach(check IN ITEMS "changelog|^kitbench \\(([^)]+)\\)"
                       "com.kitbench.app.metainfo.xml|<release version=\"([^\"]+)\""
                       "kitbench.1|\"Kitbench ([^\"]+)\"")
  string(REPLACE "|" ";" check "${check}")
  list(GET check 0 notes)
  list(GET check 1 pattern)
  file(STRINGS ${PROJECT_SOURCE_DIR}/resources/${notes} found REGEX "${pattern}" LIMIT_COUNT 1)
  string(REGEX MATCH "${pattern}" found "${found}")
  if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "resources/${notes} names version '${CMAKE_MATCH_1}', but project() sets "
                        "${PROJECT_VERSION}: add its entry for this version")
  endif()
endforeach()

# Debian wants the changelog and man page compressed with gzip -9n: best compression, no name or
# time stamp in the header, so the same sources give the same package bytes.
find_program(KITBENCH_GZIP gzip REQUIRED)
set(packaging_dir ${PROJECT_BINARY_DIR}/packaging)
set(packaging_outputs)
foreach(source IN ITEMS resources/changelog resources/kitbench.1)
  get_filename_component(name ${source} NAME)
  add_custom_command(
    OUTPUT ${packaging_dir}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${packaging_dir}/${name}
    COMMAND ${KITBENCH_GZIP} -9nf ${packaging_dir}/${name}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND packaging_outputs ${packaging_dir}/${name}.gz)
endforeach()
add_custom_target(kitbench_packaging_files ALL DEPENDS ${packaging_outputs})

install(FILES ${packaging_dir}/kitbench.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/resources/copyright ${packaging_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kitbench)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kitbench developers")
set(CPACK_PACKAGE_CONTACT "Kitbench developers <dev@kitbench.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Folders the install step creates get the usual 0755, whatever the umask of the one packaging.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "local developer toolbox for SQL, MyBatis logs, JSON and the clipboard")
# The extended description (CPack puts the summary above it as the synopsis and indents each line;
# "." stands for an empty line).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kitbench gathers the small tools a developer who works with relational
databases and JSON reaches for every day into one native window (GTK 3 and
WebKitGTK): an SQL snippet library, MyBatis log to SQL fill-in, JSON
formatting, validation and comparison, clipboard history, disk-space analysis
and an SQL cheat sheet. A global shortcut and a tray icon keep it at hand.
Nothing leaves the machine.
.
The interface is in Simplified Chinese.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kitbench developers <dev@kitbench.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries come from dpkg-shlibdeps on the executable, never from a typed list.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beyond what the symbols ask for: the page's colours use CSS light-dark(), which WebKitGTK
# draws from 2.46 on; an older engine would show the page without its colours.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libwebkit2gtk-4.1-0 (>= 2.46)")
# The interface is Chinese: without a CJK font every label is a row of boxes. No library asks for
# one, so dpkg-shlibdeps cannot; any of these will do.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)

# The Debian package: scripts/package builds what the install rules take
# (cmake/Install.cmake) and runs cpack, which writes norvane_<version>_<arch>.deb
# into the build folder.
#
# Its dependencies are those dpkg-shlibdeps finds for the programs and libraries it
# carries, and those of the libraries the program opens at run time instead of
# linking (cmake/LazyLibraries.cmake), which the loader's lists do not name: a
# small program linked to all of them stands in for them before dpkg-shlibdeps.
get_property(_opened GLOBAL PROPERTY NORVANE_OPENED_LIBRARIES)
list(REMOVE_DUPLICATES _opened)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/package/opened_libraries.c
     CONTENT "// Linked to every library the program opens at run time, for dpkg-shlibdeps.\nint main(void) { return 0; }\n")
add_executable(norvane_opened_libraries ${CMAKE_BINARY_DIR}/package/opened_libraries.c)
target_link_options(norvane_opened_libraries PRIVATE LINKER:--no-as-needed)
target_link_libraries(norvane_opened_libraries PRIVATE ${_opened})
set_target_properties(norvane_opened_libraries PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/package)

# What the install rules and the package take, and nothing else.
add_custom_target(install_files)
add_dependencies(install_files program norvane_ostimar_module norvane_report_templates app_icons
                 norvane_opened_libraries)
# Installing builds nothing: scripts/package builds install_files, not every test.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME norvane)
set(CPACK_PACKAGE_VENDOR Drovetta)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Imaging program for cameras on microscopes and telescopes")
# The summary is the description's first line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Live video and camera control, capture, image windows, measurements, image
processing, counting, multi-image composition, a folder browser, FITS and SER
files and an image database. Norvane is the edition for microscopes, Calpenor
the edition for telescopes.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER Drovetta)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's platform plugins: without one the program shows no window at all.
set(CPACK_NORVANE_DEPENDS qt6-qpa-plugins)
# The image database's own embedded database is reached through its ODBC driver.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libsqliteodbc)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "odbc-mariadb, odbc-postgresql")
set(CPACK_NORVANE_OPENED_LIBRARIES ${CMAKE_BINARY_DIR}/package/norvane_opened_libraries)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackageDepends.cmake)
include(CPack)

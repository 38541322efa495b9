# Read by cpack before it makes the package (CPACK_PROJECT_CONFIG_FILE): the
# dependencies of the libraries the program opens at run time, as dpkg-shlibdeps
# finds them for the program linked to all of them (cmake/Package.cmake). cpack
# adds those of the packaged files themselves.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
if(NOT EXISTS "${CPACK_NORVANE_OPENED_LIBRARIES}")
  message(FATAL_ERROR "${CPACK_NORVANE_OPENED_LIBRARIES} is missing: build the target install_files first")
endif()
find_program(_dpkg_shlibdeps dpkg-shlibdeps REQUIRED)
# dpkg-shlibdeps wants to run at the top of a Debian source tree.
set(_tree "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/opened_libraries")
file(MAKE_DIRECTORY "${_tree}/debian")
file(TOUCH "${_tree}/debian/control")
execute_process(
  COMMAND ${_dpkg_shlibdeps} -O "-e${CPACK_NORVANE_OPENED_LIBRARIES}"
  WORKING_DIRECTORY "${_tree}"
  OUTPUT_VARIABLE _found
  ERROR_VARIABLE _errors
  RESULT_VARIABLE _result)
if(NOT _result EQUAL 0 OR NOT _found MATCHES "shlibs:Depends=([^\n]*)")
  message(FATAL_ERROR "dpkg-shlibdeps found no dependencies of the opened libraries: ${_errors}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_NORVANE_DEPENDS}, ${CMAKE_MATCH_1}")

# Installing the program as a Linux desktop program:
#
#   <prefix>/bin/norvane, calpenor                 the two editions
#   <prefix>/lib/norvane/                          the libraries they open by name
#   <prefix>/share/norvane/                        brand, splash and dye files, the
#                                                  texts (parlo/), report templates (mso/)
#   <prefix>/share/applications, icons, mime, metainfo   the desktop's own files
#
# The program finds its libraries and data relative to its own folder; those two
# folders are named in platform/InstallLayout.h as well.
set(NORVANE_INSTALL_LIB_DIR lib/norvane)
set(NORVANE_INSTALL_DATA_DIR share/norvane)

# The programs look for their libraries in lib/norvane themselves; the run path
# lets the loader's own search (the last place a library is looked for) find them
# there too. The build's program has it as well (build/lib/norvane is not there),
# so that installing copies the program as it is instead of rewriting a run path
# padded for the purpose.
set_target_properties(norvane PROPERTIES
  INSTALL_RPATH "$ORIGIN/../${NORVANE_INSTALL_LIB_DIR}"
  BUILD_WITH_INSTALL_RPATH ON)
install(TARGETS norvane RUNTIME DESTINATION bin)
# The astronomy edition is a copy of the installed program under its own name.
install(CODE [[
  set(_bin "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin")
  message(STATUS "Installing: ${_bin}/calpenor")
  file(COPY_FILE "${_bin}/norvane" "${_bin}/calpenor")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/bin/calpenor")
]])

# The libraries need none of the project's own: no run path (not Qt's default of
# $ORIGIN and ../lib), in the build as installed.
set(_libraries wrenlox quorbel norvane_ostimar_module)
set_target_properties(${_libraries} PROPERTIES INSTALL_RPATH "" BUILD_WITH_INSTALL_RPATH ON)
install(TARGETS ${_libraries} LIBRARY DESTINATION ${NORVANE_INSTALL_LIB_DIR})

set(_side_files)
foreach(edition norvane calpenor)
  list(APPEND _side_files ${NORVANE_BIN_DIR}/${edition}.exml ${NORVANE_BIN_DIR}/${edition}.dis
       ${NORVANE_BIN_DIR}/${edition}.dye)
endforeach()
install(FILES ${_side_files} DESTINATION ${NORVANE_INSTALL_DATA_DIR})
install(DIRECTORY ${CMAKE_BINARY_DIR}/parlo ${CMAKE_BINARY_DIR}/mso DESTINATION ${NORVANE_INSTALL_DATA_DIR})

set(_desktop ${PROJECT_SOURCE_DIR}/res/desktop)
install(FILES ${_desktop}/norvane.desktop ${_desktop}/calpenor.desktop DESTINATION share/applications)
install(FILES ${_desktop}/org.norvane.norvane.metainfo.xml ${_desktop}/org.norvane.calpenor.metainfo.xml
        DESTINATION share/metainfo)
install(FILES ${_desktop}/norvane-mime.xml DESTINATION share/mime/packages RENAME norvane.xml)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor DESTINATION share/icons)
install(FILES ${PROJECT_SOURCE_DIR}/res/svg/101.svg DESTINATION share/icons/hicolor/scalable/apps RENAME norvane.svg)

# What `cmake --install` (and `make install`) puts under the prefix: the executable,
# the content under the XDG data directory layout, the desktop entry, the icons drawn by
# tools/make_icons from the game's art, and the AppStream metainfo.
#
#   <prefix>/bin/bonecrux
#   <prefix>/share/bonecrux/content/...
#   <prefix>/share/applications/<id>.desktop
#   <prefix>/share/icons/hicolor/<N>x<N>/apps/<id>.png
#   <prefix>/share/metainfo/<id>.metainfo.xml
#
# The installed game finds its content through the XDG data directories (and beside
# its own bin/); the build tree's game reads the source tree's (app/content_location.h).
include(GNUInstallDirs)

set(BONECRUX_RELEASE_DATE "2027-01-03")
set(BONECRUX_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(BONECRUX_ICON_STAMP ${BONECRUX_ICON_DIR}/512x512/apps/${BONECRUX_APP_ID}.png)
add_custom_command(OUTPUT ${BONECRUX_ICON_STAMP}
  COMMAND make_icons ${BONECRUX_ICON_DIR} ${BONECRUX_ROOT}/content
  DEPENDS make_icons ${BONECRUX_ROOT}/content/Weapons/Meshes/Bat.json
  COMMENT "Drawing the desktop icons")
add_custom_target(bonecrux_icons ALL DEPENDS ${BONECRUX_ICON_STAMP})

configure_file(${BONECRUX_ROOT}/dist/${BONECRUX_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/dist/${BONECRUX_APP_ID}.metainfo.xml @ONLY)

install(TARGETS bonecrux RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The generators and their helpers are the sources of the JSON, not content.
install(DIRECTORY ${BONECRUX_ROOT}/content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/bonecrux/content
        PATTERN "*.py" EXCLUDE PATTERN "__pycache__" EXCLUDE)
install(FILES ${BONECRUX_ROOT}/dist/${BONECRUX_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${BONECRUX_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${CMAKE_BINARY_DIR}/dist/${BONECRUX_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

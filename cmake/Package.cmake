# Debian packages through CPack, one per install component (cmake/Install.cmake):
#   marchlands         the game (component "game")
#   marchlands-server  the map server, its service unit and user (component "server"), when
#                      the server is part of the build
# scripts/package builds them into <build>/packages/.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marchlands)
set(CPACK_PACKAGE_VENDOR "The Marchlands developers")
set(CPACK_PACKAGE_CONTACT "${MARCHLANDS_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME marchlands)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
# Text is drawn with the Noto fonts that fontconfig finds at run time, libcurl is opened at the
# first request and SDL_mixer at the first sound; the library scan cannot see any of them.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS
  "fonts-noto-core, fonts-noto-cjk, fonts-noto-color-emoji, libcurl4 | libcurl4t64, libsdl2-mixer-2.0-0")
# The community maps come over HTTPS, checked against the system's certificate authorities.
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS ca-certificates)
set(CPACK_COMPONENT_GAME_DESCRIPTION "real-time territory-conquest game
Tiles of a map belong to teams and grow population; drag from one of your
tiles to a neighbour to send its population as a moving unit, merge with
friends, wear down enemies and take their land. Computer teams steer
everything else.

Includes a campaign, election maps, battles between computer teams, a map
editor on real geography and maps shared through a map server.")

if(TARGET marchlands-server)
  list(APPEND CPACK_COMPONENTS_ALL server)
  set(CPACK_DEBIAN_SERVER_PACKAGE_NAME marchlands-server)
  set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
  # adduser for the system user, openssl for the first self-signed certificate.
  set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser, openssl")
  set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/packaging/server/postinst
    ${CMAKE_SOURCE_DIR}/packaging/server/prerm
    ${CMAKE_SOURCE_DIR}/packaging/server/postrm
    ${CMAKE_SOURCE_DIR}/packaging/server/conffiles)
  set(CPACK_COMPONENT_SERVER_DESCRIPTION "map server of the Marchlands game
Stores the maps players share and serves the game's community browser over
HTTPS: uploads, popular and recent lists, search, downloads and ratings.
Runs as a systemd service under its own system user, with its database
under /var/lib/marchlands-server and its settings in /etc/marchlands-server.")
endif()

include(CPack)

# Installation and the Debian package.
#
#   cmake --install build [--prefix DIR]     DIR/bin/pelmora, DIR/bin/pelmora-cli, the desktop entry,
#                                            the AppStream metainfo, the icon in the hicolor theme
#                                            (SVG and PNG sizes), the manual pages
#   (cd build && cpack)                      build/pelmora_<version>_amd64.deb, its dependencies
#                                            taken from the libraries the programs link
#
# The desktop entry, the metainfo and the icon carry the application's id, which the program also
# gives the window system (so that the desktop finds its entry and icon for its windows).
include(GNUInstallDirs)

set(PELMORA_APP_ID org.tessary.Pelmora)
set(PELMORA_RELEASE_DATE 2012-01-27)
set(PELMORA_REPOSITORY_URL "https://example.org/tessary/pelmora" CACHE STRING
    "Web address of the project's repository: the package's homepage; the metainfo's screenshots lie below it")
set(PELMORA_SCREENSHOT_URL "${PELMORA_REPOSITORY_URL}/raw/main/docs/screenshots" CACHE STRING
    "Web address of the folder docs/screenshots, for the metainfo's screenshots")
set(PELMORA_HOMEPAGE_URL "${PELMORA_REPOSITORY_URL}")
set(PELMORA_MAINTAINER "Pelmora maintainers <maintainers@example.org>" CACHE STRING
    "Maintainer field of the Debian package")
set(PELMORA_ICON_SIZES 16 22 24 32 48 64 128 256)

target_compile_definitions(pelmora_gui PRIVATE PELMORA_APP_ID="${PELMORA_APP_ID}")

# The programs.
install(TARGETS pelmora pelmora-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The marker that tells an installed program from the portable build of ./run: an installed one
# keeps its settings in the user's configuration folder, never next to itself. The program looks
# for it relative to its own folder.
file(RELATIVE_PATH PELMORA_INSTALLED_MARKER "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_DATADIR}/pelmora/installed")
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/model/SettingsFile.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS PELMORA_INSTALLED_MARKER="${PELMORA_INSTALLED_MARKER}")
file(WRITE ${CMAKE_BINARY_DIR}/installed
     "Pelmora is installed here: it keeps its settings in $XDG_CONFIG_HOME/Pelmora/Pelmora.ini.\n")
install(FILES ${CMAKE_BINARY_DIR}/installed DESTINATION ${CMAKE_INSTALL_DATADIR}/pelmora)

# Desktop entry and metainfo.
set(PELMORA_DESKTOP_FILE ${CMAKE_SOURCE_DIR}/packaging/${PELMORA_APP_ID}.desktop)
set(PELMORA_METAINFO_FILE ${CMAKE_BINARY_DIR}/packaging/${PELMORA_APP_ID}.metainfo.xml)
configure_file(${CMAKE_SOURCE_DIR}/packaging/${PELMORA_APP_ID}.metainfo.xml.in ${PELMORA_METAINFO_FILE} @ONLY)
install(FILES ${PELMORA_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PELMORA_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: the program's own drawing, and the PNG sizes rendered from it at build time.
set(icon_svg ${CMAKE_SOURCE_DIR}/resources/icons/app.svg)
add_executable(render_icons ${CMAKE_SOURCE_DIR}/tools/icons/render_icons.cpp)
target_link_libraries(render_icons PRIVATE Qt6::Gui Qt6::Svg)
set(icon_pngs "")
foreach(size ${PELMORA_ICON_SIZES})
  list(APPEND icon_pngs ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps/${PELMORA_APP_ID}.png)
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps/${PELMORA_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_command(OUTPUT ${icon_pngs}
  COMMAND render_icons ${icon_svg} ${CMAKE_BINARY_DIR}/icons ${PELMORA_APP_ID} ${PELMORA_ICON_SIZES}
  DEPENDS render_icons ${icon_svg}
  COMMENT "Rendering the program icon")
add_custom_target(pelmora_icons ALL DEPENDS ${icon_pngs})
install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${PELMORA_APP_ID}.svg)

# Manual pages: pelmora(1) written by hand, pelmora-cli(1) made from the tool's --help.
set(man_dir ${CMAKE_BINARY_DIR}/man)
add_custom_command(OUTPUT ${man_dir}/pelmora.1.gz
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/packaging/pelmora.1.in -DOUT=${man_dir}/pelmora.1.gz
          -DVERSION=${PROJECT_VERSION} -DDATE=${PELMORA_RELEASE_DATE} -P ${CMAKE_SOURCE_DIR}/cmake/ManPages.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/pelmora.1.in ${CMAKE_SOURCE_DIR}/cmake/ManPages.cmake
  COMMENT "Writing the manual page of pelmora")
add_custom_command(OUTPUT ${man_dir}/pelmora-cli.1.gz
  COMMAND ${CMAKE_COMMAND} -DCLI=$<TARGET_FILE:pelmora-cli> -DOUT=${man_dir}/pelmora-cli.1.gz
          -DVERSION=${PROJECT_VERSION} -DDATE=${PELMORA_RELEASE_DATE} -P ${CMAKE_SOURCE_DIR}/cmake/ManPages.cmake
  DEPENDS pelmora-cli ${CMAKE_SOURCE_DIR}/cmake/ManPages.cmake
  COMMENT "Writing the manual page of pelmora-cli from its --help")
add_custom_target(pelmora_man ALL DEPENDS ${man_dir}/pelmora.1.gz ${man_dir}/pelmora-cli.1.gz)
install(FILES ${man_dir}/pelmora.1.gz ${man_dir}/pelmora-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pelmora)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelmora)
set(CPACK_PACKAGE_VENDOR Tessary)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${PELMORA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mean-variance analysis of long-only portfolios")
# The long description as Debian shows it, in lines of less than 80 characters.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Pelmora loads daily prices from Excel workbooks, OpenDocument spreadsheets\n"
  "or text tables, shows prices, returns and correlations, and runs a\n"
  "simulation that paints every long-only portfolio it evaluates into a\n"
  "risk/return density chart while it tracks the portfolios with the highest\n"
  "Sharpe ratio and the lowest risk. It draws the capital allocation line and\n"
  "the efficient frontier and lists each asset's weight in both optima.\n"
  "pelmora-cli does the same from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window system's plugin is loaded at run time, so the libraries linked do not name it, and
# Qt's own packages only recommend it: without it an installation made without recommended
# packages could not open a window.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PELMORA_HOMEPAGE_URL}")
include(CPack)

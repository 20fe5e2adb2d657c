# What `cmake --install build --prefix P` puts under P, and the Debian package CPack makes of
# it (`cpack --config build/CPackConfig.cmake`, or scripts/package.sh).
include(GNUInstallDirs)

set(CLUSTROVA_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS clustrova clustrova-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CLUSTROVA_PACKAGING_DIR}/clustrova.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The window's own 32-pixel icon, and the same design drawn at 256 pixels (tools/skins).
install(FILES ${PROJECT_SOURCE_DIR}/resources/icon/app.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME clustrova.png)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icon/app-256.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME clustrova.png)
install(FILES ${CLUSTROVA_PACKAGING_DIR}/clustrova.1 ${CLUSTROVA_PACKAGING_DIR}/clustrova-cli.1
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CLUSTROVA_PACKAGING_DIR}/clustrova-cli.bash-completion
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME clustrova-cli)

# The Debian package: clustrova_<version>_amd64.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME clustrova)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Clustrova")
set(CLUSTROVA_MAINTAINER "Clustrova maintainers <maintainers@clustrova.invalid>" CACHE STRING
    "The Debian package's maintainer, \"Name <address>\"")
set(CPACK_PACKAGE_CONTACT "${CLUSTROVA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "segment a colour picture by fuzzy or hard c-means clustering")
set(CPACK_PACKAGE_DESCRIPTION
    "Clustrova clusters the pixel colours of a BMP, JPG, GIF, PNG, TIFF or WebP
picture with fuzzy c-means or hard c-means and paints every pixel with the colour of its cluster's
centre. Its window reports the time taken and a clustering validity value and
writes one layer picture per cluster; clustrova-cli runs the same engine from
the command line, for batch work.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Qt libraries come from the programs' own links (dpkg-shlibdeps); what they load or show at
# run time is named here: Qt's image plug-ins beyond JPEG and GIF, a font with the window's
# Chinese captions, and Qt's own strings in Chinese.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-image-formats-plugins, fonts-wqy-microhei, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
# Debian's places for the copyright and changelog, and gzipped manual pages. The changelog's
# version is the project's.
configure_file(${CLUSTROVA_PACKAGING_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog
    @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_finish.cmake)
set(CPACK_CLUSTROVA_PACKAGING_DIR ${CLUSTROVA_PACKAGING_DIR})
set(CPACK_CLUSTROVA_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog)
include(CPack)

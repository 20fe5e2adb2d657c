# What `cmake --install build --prefix P` puts under P.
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

# The Debian package: what `cpack` (scripts/package) makes of an install into /usr. Shared
# libraries are found by dpkg-shlibdeps; the pieces Qt loads at run time are named here.
include(GNUInstallDirs)
install(TARGETS moravel-record RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/resources/org.moravel.Moravel.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages, compressed as Debian keeps them.
foreach(page moravel.1 moravel-record.1)
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/resources/man/${page} > ${compressed}
    DEPENDS ${CMAKE_SOURCE_DIR}/resources/man/${page} VERBATIM)
  list(APPEND MORAVEL_MAN_PAGES ${compressed})
endforeach()
add_custom_target(moravel_man_pages ALL DEPENDS ${MORAVEL_MAN_PAGES})
install(FILES ${MORAVEL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(MORAVEL_MAINTAINER "Moravel developers <${MORAVEL_MAIL_ADDRESS}>" CACHE STRING "The package's maintainer")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME moravel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${MORAVEL_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn still pictures and a WAV soundtrack into an AVI video")
set(CPACK_PACKAGE_DESCRIPTION "Moravel is a wizard that makes an AVI video out of an ordered list of pictures
(JPEG, BMP, ICO, EMF, WMF) and an optional WAV soundtrack, with the frame size, time per
picture, pixel depth, compressor and quality of your choice. moravel-record makes the same
videos from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${MORAVEL_HOME_PAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by Qt at run time, so no library dependency names them: the window system plugins
# and the picture readers for icons and bitmaps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-image-formats-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, fonts-urw-base35, fonts-dejavu-core, xdg-utils")
include(CPack)

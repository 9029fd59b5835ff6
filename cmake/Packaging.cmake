# What an installation holds beside the programs and data.sdd, and the Debian
# package CPack makes of it (scripts/package builds it):
#   share/xscreensaver/config/nimbrel.xml   the display mode's settings for XScreenSaver
#   libexec/xscreensaver/nimbrel            a relative link to bin/nimbrel
#   share/applications, share/metainfo      "Nimbrel Settings" and its AppStream data
#   share/icons/hicolor/<size>/apps         the icon, painted by data/gen/gen_ui
#   share/man/man6/nimbrel.6.gz             the manual page (also for the two tools)
#   share/doc/nimbrel                       copyright and changelog, as Debian wants them
# Included from the top-level CMakeLists.txt after the data folder.

set(NIMBREL_APP_ID org.example.corvane.Nimbrel)
set(pkg_src ${CMAKE_SOURCE_DIR}/data)
set(pkg_out ${CMAKE_BINARY_DIR}/package-files)
file(MAKE_DIRECTORY ${pkg_out})

# XScreenSaver runs its display modes from its own folder: a link there, relative
# so that it holds wherever the tree is unpacked.
install(FILES ${pkg_src}/xscreensaver/nimbrel.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
file(RELATIVE_PATH saver_link_target ${CMAKE_INSTALL_FULL_LIBEXECDIR}/xscreensaver
     ${CMAKE_INSTALL_FULL_BINDIR}/nimbrel)
file(CREATE_LINK ${saver_link_target} ${pkg_out}/nimbrel SYMBOLIC)
install(FILES ${pkg_out}/nimbrel DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)

install(FILES ${pkg_src}/desktop/${NIMBREL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${pkg_src}/desktop/${NIMBREL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icons are made with the other interface pictures (data/CMakeLists.txt);
# without the data generators there are none.
if(DEFINED NIMBREL_DESKTOP_ICON_SIZES)
  foreach(size ${NIMBREL_DESKTOP_ICON_SIZES})
    install(FILES ${NIMBREL_UI_PICTURE_DIR}/icon-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME nimbrel.png)
  endforeach()
endif()

# Debian wants manual pages and the changelog compressed with gzip -9n (no name
# or time stamp in the header, so every build gives the same bytes).
set(man_page ${pkg_out}/nimbrel.6.gz)
set(changelog ${pkg_out}/changelog.gz)
find_program(GZIP_PROGRAM gzip REQUIRED)
foreach(pair "man/nimbrel.6|${man_page}" "debian/changelog|${changelog}")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  add_custom_command(
    OUTPUT ${to}
    COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" ${GZIP_PROGRAM} ${pkg_src}/${from} ${to}
    DEPENDS ${pkg_src}/${from}
    COMMENT "Compressing ${from}"
    VERBATIM)
endforeach()
add_custom_target(nimbrel_package_files ALL DEPENDS ${man_page} ${changelog})

install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# The tools are described in the same page.
foreach(tool nimbrel-archive nimbrel-render)
  file(CREATE_LINK ../man6/nimbrel.6.gz ${pkg_out}/${tool}.1.gz SYMBOLIC)
  install(FILES ${pkg_out}/${tool}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${pkg_src}/debian/copyright ${changelog}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/nimbrel)

# The changelog's newest entry names the version being packaged.
file(STRINGS ${pkg_src}/debian/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^nimbrel \\(${PROJECT_VERSION}\\) ")
  message(WARNING "data/debian/changelog does not start with version ${PROJECT_VERSION}: "
                  "add an entry for it")
endif()

# ---- The Debian package ---------------------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nimbrel)
set(CPACK_PACKAGE_VENDOR Corvane)
set(CPACK_PACKAGE_CONTACT "Corvane <nimbrel@corvane.example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D space screensaver")
set(CPACK_PACKAGE_DESCRIPTION
    "Nimbrel draws a star system in 3D with OpenGL: planets and moons with rings
and atmospheres, a sky sphere, glowing sprites, lens flares, a space station,
flame rings and particle jets, seen from a camera that flies an endless path
around the scene. Music plays in a loop; a clock and a frame counter can be
shown over the picture.

It runs as an XScreenSaver display mode or full screen on its own, and comes
with its settings dialog and two tools: nimbrel-archive for its data archive
and nimbrel-render, which draws stills of the scene without a display.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://corvane.example.org/nimbrel/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL loads the OpenGL libraries at run time (GLX for windows, EGL offscreen),
# so dpkg-shlibdeps cannot see them; its list is added to these.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xscreensaver)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

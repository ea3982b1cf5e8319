# What `cmake --install` puts where, and the Debian package that CPack makes of it
# (`cpack -G DEB` in the build folder).
#
# The program reads and rewrites Tonalvia.dat in the folder it runs in, so the installation only
# delivers the file (share/tonalvia); the desktop entry starts the launcher, which runs the
# program in the user's own data folder with a copy of it.
include(GNUInstallDirs)

set(TONALVIA_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(TONALVIA_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/tonalvia)

set(TONALVIA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tonalvia)

install(TARGETS tonalvia-replay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The user guide lies beside the delivered settings file, from where the launcher copies both,
# and is linked from the documentation.
install(FILES ${PROJECT_SOURCE_DIR}/data/Tonalvia.dat ${PROJECT_SOURCE_DIR}/data/Tonalvia.txt
        DESTINATION ${TONALVIA_SHARE_DIR})
file(RELATIVE_PATH TONALVIA_SHARE_FROM_DOC ${CMAKE_INSTALL_PREFIX}/${TONALVIA_DOC_DIR}
     ${CMAKE_INSTALL_PREFIX}/${TONALVIA_SHARE_DIR})
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/doc)
file(CREATE_LINK ${TONALVIA_SHARE_FROM_DOC}/Tonalvia.txt ${PROJECT_BINARY_DIR}/doc/Tonalvia.txt
     SYMBOLIC)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/NOTICE
              ${PROJECT_BINARY_DIR}/doc/Tonalvia.txt
        DESTINATION ${TONALVIA_DOC_DIR})
# Debian reads a package's licence from its copyright file, in the machine-readable form that
# refers to the GPL in common-licenses rather than carrying its text.
install(FILES ${TONALVIA_PACKAGING_DIR}/copyright DESTINATION ${TONALVIA_DOC_DIR})

# Manual pages and the changelog go in compressed, as the Debian policy has them; -n keeps the
# name and time of the source out, so the same page gives the same bytes.
find_program(TONALVIA_GZIP gzip REQUIRED)
function(tonalvia_gzip source out)
  get_filename_component(copy ${out} NAME_WLE)
  get_filename_component(dir ${out} DIRECTORY)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${dir}/${copy}
    COMMAND ${TONALVIA_GZIP} -9 -n -f ${dir}/${copy}
    DEPENDS ${source}
    VERBATIM)
endfunction()

set(man_pages tonalvia-replay.1)
if(TARGET tonalvia)
  list(APPEND man_pages tonalvia.1 tonalvia-launch.1)
endif()
set(man_outputs)
foreach(page ${man_pages})
  tonalvia_gzip(${PROJECT_SOURCE_DIR}/man/${page} ${PROJECT_BINARY_DIR}/man/${page}.gz)
  list(APPEND man_outputs ${PROJECT_BINARY_DIR}/man/${page}.gz)
endforeach()
tonalvia_gzip(${TONALVIA_PACKAGING_DIR}/changelog ${PROJECT_BINARY_DIR}/doc/changelog.gz)
add_custom_target(tonalvia_man_pages ALL DEPENDS ${man_outputs} ${PROJECT_BINARY_DIR}/doc/changelog.gz)
install(FILES ${man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/doc/changelog.gz DESTINATION ${TONALVIA_DOC_DIR})

if(TARGET tonalvia)
  install(TARGETS tonalvia RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # The launcher finds the delivered file relative to its own place, so that an installation
  # moved to another prefix (`cmake --install --prefix`, an unpacked package) still works.
  file(RELATIVE_PATH TONALVIA_DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
       ${CMAKE_INSTALL_PREFIX}/${TONALVIA_SHARE_DIR})
  configure_file(${TONALVIA_PACKAGING_DIR}/tonalvia-launch.in
                 ${PROJECT_BINARY_DIR}/packaging/tonalvia-launch @ONLY)
  install(PROGRAMS ${PROJECT_BINARY_DIR}/packaging/tonalvia-launch
          DESTINATION ${CMAKE_INSTALL_BINDIR})

  install(FILES ${TONALVIA_PACKAGING_DIR}/tonalvia.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # What software centres show (checked by `appstreamcli validate`).
  install(FILES ${TONALVIA_PACKAGING_DIR}/de.talwiesen.tonalvia.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${TONALVIA_PACKAGING_DIR}/tonalvia.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${TONALVIA_PACKAGING_DIR}/tonalvia-48.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps RENAME tonalvia.png)
endif()

# The Debian package. Its run-time dependencies are computed by dpkg-shlibdeps (dpkg-dev) from
# the libraries the programs link, so they follow the build machine's library versions.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tonalvia)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(TONALVIA_MAINTAINER "Jürgen Albrecht <tonalvia@talwiesen.de>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${TONALVIA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TONALVIA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hearing test for high tones, with a tone generator")
# The long description; CPack puts the summary above it and indents it as the control file needs
# (lines of at most 80 characters with that indent).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tonalvia plays five falling tone sweeps from 20000 Hz and reports the
highest frequency you still hear, for each ear on its own or for both. It
explains age-related hearing loss with a diagram, offers a tone generator
steered with the arrow keys, and keeps its settings in a small text file.
The program speaks German and shows a 640x480, 16-colour screen in a
window; its tones are band-limited, so what you hear is only the intended
tone.
.
tonalvia-replay runs the same program on a virtual PC driven by a script,
writing pictures of the screen and recordings of the sound.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build keeps debugging information; the package need not carry it.
set(CPACK_STRIP_FILES ON)
include(CPack)

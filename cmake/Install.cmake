# What `cmake --install` puts where, and the Debian package that CPack makes of it
# (`cpack -G DEB` in the build folder).
#
# The program reads and rewrites Tonalvia.dat in the folder it runs in, so the installation only
# delivers the file (share/tonalvia); the desktop entry starts the launcher, which runs the
# program in the user's own data folder with a copy of it.
include(GNUInstallDirs)

set(TONALVIA_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(TONALVIA_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/tonalvia)

install(TARGETS tonalvia-replay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/Tonalvia.dat DESTINATION ${TONALVIA_SHARE_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/NOTICE
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tonalvia)
# Debian looks for the licence of a package in its copyright file.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tonalvia
        RENAME copyright)

# Manual pages go in compressed, as the Debian policy has them; -n keeps the name and time of the
# source out, so the same page gives the same bytes.
find_program(TONALVIA_GZIP gzip REQUIRED)
set(man_pages tonalvia-replay.1)
if(TARGET tonalvia)
  list(APPEND man_pages tonalvia.1)
endif()
set(man_outputs)
foreach(page ${man_pages})
  set(copy ${PROJECT_BINARY_DIR}/man/${page})
  set(out ${copy}.gz)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/man/${page} ${copy}
    COMMAND ${TONALVIA_GZIP} -9 -n -f ${copy}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}
    VERBATIM)
  list(APPEND man_outputs ${out})
endforeach()
add_custom_target(tonalvia_man_pages ALL DEPENDS ${man_outputs})
if(TARGET tonalvia)
  # The launcher is described on the program's page.
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/man)
  file(CREATE_LINK tonalvia.1.gz ${PROJECT_BINARY_DIR}/man/tonalvia-launch.1.gz SYMBOLIC)
  list(APPEND man_outputs ${PROJECT_BINARY_DIR}/man/tonalvia-launch.1.gz)
endif()
install(FILES ${man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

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
set(CPACK_PACKAGE_CONTACT "Tonalvia maintainers <maintainers@tonalvia.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hearing test for high tones, with a tone generator")
# The long description; CPack puts the summary above it and indents it as the control file needs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tonalvia plays five falling tone sweeps from 20000 Hz and reports the highest
frequency you still hear. It explains age-related hearing loss with a diagram,
offers a tone generator steered with the arrow keys, and keeps its settings in a
small text file. The program speaks German and shows a 640x480, 16-colour
screen in a window; its tones are band-limited, so what you hear is only the
intended tone.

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

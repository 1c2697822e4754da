# What `cmake --install` puts where. Every destination is relative to CMAKE_INSTALL_PREFIX (through
# GNUInstallDirs) and every file goes below DESTDIR when that is set.
include(GNUInstallDirs)

# The date of this version, shown by the man pages, the AppStream release and the package changelog.
set(DIZARUVAD_RELEASE_DATE "2026-12-12")
set(DIZARUVAD_APP_ID "com.example.zizuveva.dizaruvad")
set(DIZARUVAD_HOMEPAGE "http://zizuveva.example.com/nolvo/")
set(DIZARUVAD_MAINTAINER "Zizuveva <zizuveva@example.com>")
# /usr/share/doc/<package>: lower case as the package is named, whatever PROJECT_NAME says.
set(DIZARUVAD_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/dizaruvad")

set(dizaruvad_data_dir "${PROJECT_BINARY_DIR}/data")

# The programs.
install(TARGETS dizaruvad dizaruvad-cli RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# Menu entry, MIME type, icons, AppStream metadata.
configure_file("${PROJECT_SOURCE_DIR}/resources/dizaruvad.desktop.in" "${dizaruvad_data_dir}/dizaruvad.desktop" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/resources/dizaruvad.metainfo.xml.in"
               "${dizaruvad_data_dir}/${DIZARUVAD_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${dizaruvad_data_dir}/dizaruvad.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${dizaruvad_data_dir}/${DIZARUVAD_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
# The MIME type of .sim files, which the menu entry opens.
install(FILES "${PROJECT_SOURCE_DIR}/resources/dizaruvad-mime.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages"
        RENAME dizaruvad.xml)
install(FILES "${PROJECT_SOURCE_DIR}/resources/dizaruvad.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${PROJECT_SOURCE_DIR}/resources/dizaruvad.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps")

# Man pages, configured with the version and compressed as Debian installs them. The bash completion
# is generated from the man page of dizaruvad-cli, so both name the same commands and options.
set(dizaruvad_man_pages)
foreach(page dizaruvad dizaruvad-cli)
  configure_file("${PROJECT_SOURCE_DIR}/man/${page}.1.in" "${dizaruvad_data_dir}/${page}.1" @ONLY)
  add_custom_command(OUTPUT "${dizaruvad_data_dir}/${page}.1.gz"
    COMMAND gzip -9 -n -k -f "${page}.1"
    DEPENDS "${dizaruvad_data_dir}/${page}.1"
    WORKING_DIRECTORY "${dizaruvad_data_dir}"
    COMMENT "Compressing man page ${page}.1"
    VERBATIM)
  list(APPEND dizaruvad_man_pages "${dizaruvad_data_dir}/${page}.1.gz")
endforeach()
add_custom_command(OUTPUT "${dizaruvad_data_dir}/dizaruvad-cli.bash"
  COMMAND bash "${PROJECT_SOURCE_DIR}/completion/generate-bash-completion.sh"
          "${PROJECT_SOURCE_DIR}/man/dizaruvad-cli.1.in" "${dizaruvad_data_dir}/dizaruvad-cli.bash"
  DEPENDS "${PROJECT_SOURCE_DIR}/man/dizaruvad-cli.1.in" "${PROJECT_SOURCE_DIR}/completion/generate-bash-completion.sh"
  COMMENT "Generating the bash completion of dizaruvad-cli"
  VERBATIM)
install(FILES ${dizaruvad_man_pages} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${dizaruvad_data_dir}/dizaruvad-cli.bash"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME dizaruvad-cli)

# The licence, in the machine-readable form Debian reads (it holds the whole LICENSE text), and the
# package changelog.
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" dizaruvad_licence)
string(STRIP "${dizaruvad_licence}" dizaruvad_licence)
string(REGEX REPLACE "\n\n" "\n.\n" dizaruvad_licence "${dizaruvad_licence}")
string(REGEX REPLACE "\n" "\n " DIZARUVAD_LICENCE_TEXT " ${dizaruvad_licence}")
configure_file("${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in" "${dizaruvad_data_dir}/copyright" @ONLY)
# The changelog's date in the form Debian wants (RFC 5322), from DIZARUVAD_RELEASE_DATE at noon UTC.
execute_process(COMMAND date -u -R -d "${DIZARUVAD_RELEASE_DATE} 12:00:00 UTC"
                OUTPUT_VARIABLE DIZARUVAD_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file("${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in" "${dizaruvad_data_dir}/changelog" @ONLY)
add_custom_command(OUTPUT "${dizaruvad_data_dir}/changelog.gz"
  COMMAND gzip -9 -n -k -f changelog
  DEPENDS "${dizaruvad_data_dir}/changelog"
  WORKING_DIRECTORY "${dizaruvad_data_dir}"
  VERBATIM)
install(FILES "${dizaruvad_data_dir}/copyright" "${dizaruvad_data_dir}/changelog.gz" DESTINATION "${DIZARUVAD_DOC_DIR}")

add_custom_target(dizaruvad_install_data ALL
  DEPENDS ${dizaruvad_man_pages} "${dizaruvad_data_dir}/dizaruvad-cli.bash" "${dizaruvad_data_dir}/changelog.gz")

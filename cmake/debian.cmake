# What a Debian package carries beside the program, as Debian's policy asks
# and lintian checks at its default level:
#   share/man/man1/kez.1.gz        the manual page, compressed (gzip -9n: no
#                                  name or time in its header, so two builds
#                                  give the same bytes)
#   share/doc/kez/copyright        LICENSE in Debian's machine-readable form
#   share/doc/kez/changelog.gz     doc/changelog, a native package's changelog
# A plain cmake --install puts the same files in the same places.
find_program(KEZ_GZIP gzip)
if(NOT KEZ_GZIP)
  message(FATAL_ERROR "kez: gzip compresses the manual page and the changelog, and this machine has none")
endif()
foreach(kez_gz kez.1 changelog)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${kez_gz}.gz
    COMMAND ${KEZ_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/doc/${kez_gz} > ${PROJECT_BINARY_DIR}/${kez_gz}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/${kez_gz}
    COMMENT "${kez_gz}.gz")
endforeach()
add_custom_target(kezgz ALL DEPENDS ${PROJECT_BINARY_DIR}/kez.1.gz ${PROJECT_BINARY_DIR}/changelog.gz)

# The licence's text as a copyright file's License paragraph: each line
# indented by one space, an empty line as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE kez_license)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" kez_license "${kez_license}")
string(REGEX REPLACE "\n+$" "" kez_license "${kez_license}")
string(REPLACE "\n\n" "\n.\n" kez_license "${kez_license}")
string(REPLACE "\n" "\n " kez_license " ${kez_license}")
file(WRITE ${PROJECT_BINARY_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: kez
Upstream-Contact: ${KEZ_MAINTAINER}

Files: *
Copyright: 2026 the kez developers
License: Expat
Comment: The MIT licence, which Debian calls Expat.

License: Expat
${kez_license}
")

include(GNUInstallDirs)
install(FILES ${PROJECT_BINARY_DIR}/kez.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kez)

# What a Debian package carries beside the program, as Debian's policy asks
# and lintian checks at its default level:
#   share/man/man1/kez.1.gz        the manual page, compressed (gzip -9n: no
#                                  name or time in its header, so two builds
#                                  give the same bytes), naming the program
#                                  where it is installed (/usr/bin/kez in the
#                                  package, the prefix's bin/kez otherwise)
#   share/doc/kez/copyright        LICENSE in Debian's machine-readable form
#   share/doc/kez/changelog.gz     doc/changelog, a native package's changelog
#   share/doc/kez/README.md        the README, with the pages it links to
#   share/doc/kez/doc/*.md         beside it, so that every link leads to one
# A plain cmake --install puts the same files in the same places.
find_program(KEZ_GZIP gzip)
if(NOT KEZ_GZIP)
  message(FATAL_ERROR "kez: gzip compresses the manual page and the changelog, and this machine has none")
endif()
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
  COMMAND ${KEZ_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/doc/changelog > ${PROJECT_BINARY_DIR}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/changelog
  COMMENT "changelog.gz")
add_custom_target(kezgz ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)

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
# The page names the program as the default prefix installs it,
# /usr/local/bin/kez; the prefix is known only when it is installed
# (cmake --install --prefix, or cpack's /usr), so the page is made then.
install(CODE "
  file(READ \"${PROJECT_SOURCE_DIR}/doc/kez.1\" kez_page)
  string(REPLACE \"/usr/local/bin/kez\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kez\" kez_page \"\${kez_page}\")
  file(WRITE \"${PROJECT_BINARY_DIR}/kez.1.installed\" \"\${kez_page}\")
  execute_process(COMMAND ${KEZ_GZIP} -9 -n -f \"${PROJECT_BINARY_DIR}/kez.1.installed\" RESULT_VARIABLE kez_gzipped)
  if(NOT kez_gzipped EQUAL 0)
    message(FATAL_ERROR \"gzip of the manual page failed\")
  endif()
  file(INSTALL \"${PROJECT_BINARY_DIR}/kez.1.installed.gz\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\"
       RENAME kez.1.gz)
")
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kez)
file(GLOB kez_pages ${PROJECT_SOURCE_DIR}/doc/*.md)
install(FILES ${kez_pages} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kez/doc)
install(FILES ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kez)

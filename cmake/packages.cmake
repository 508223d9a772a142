# What a sysop downloads, made by CPack in each build tree:
#   the DOS tree:     cpack -G ZIP    KEZ100.ZIP: KEZ.EXE, KEZ.DOC, FILE_ID.DIZ,
#                                     KEZEVENT.BAT, LICENSE.TXT, 8.3 names at its
#                                     top level, as a board's file area carries them
#   the Windows tree: cpack -G ZIP    kez-1.00-win64.zip: kez.exe, README.TXT,
#                                     LICENSE.TXT
#   the Linux tree:   cpack -G DEB    the Debian package: bin/kez, its manual page,
#                                     copyright and changelog (cmake/debian.cmake)
#   any tree:         cpack --config CPackSourceConfig.cmake -G TGZ
#                                     kez-1.00.tar.gz: the sources, no build trees
# The version in the archives' names, and the Debian package's, is the one
# the banner shows, read from the program's sources so that the two cannot
# disagree.
file(STRINGS ${PROJECT_SOURCE_DIR}/src/run.cc kez_version_line REGEX "version = \"[0-9]+\\.[0-9]+\";")
string(REGEX REPLACE ".*\"([0-9]+\\.[0-9]+)\".*" "\\1" KEZ_VERSION "${kez_version_line}")
if(NOT KEZ_VERSION MATCHES "^[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "kez: no version text found in src/run.cc")
endif()
string(REPLACE "." "" kez_version_digits ${KEZ_VERSION})

# kez_crlf(IN OUT): IN as it is, with CR LF line ends, as DOS and Windows
# text files have them; made again when IN changes.
function(kez_crlf in out)
  file(READ ${PROJECT_SOURCE_DIR}/${in} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${PROJECT_BINARY_DIR}/${out} "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${in})
endfunction()

set(KEZ_MAINTAINER "kez developers <maintainers@kez.invalid>"
    CACHE STRING "Maintainer named in the Debian package: set your own when you publish one")
set(CPACK_PACKAGE_NAME kez)
set(CPACK_PACKAGE_VERSION ${KEZ_VERSION})
set(CPACK_PACKAGE_VENDOR "kez developers")
set(CPACK_PACKAGE_CONTACT "${KEZ_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "repairs the continuation lines of PCBoard file listings")
set(CPACK_PACKAGE_DESCRIPTION "kez follows a PCBoard bulletin board's main configuration file to the
conference-names file and a conference's directory list, and in every
listing that list names puts back the bar of each continuation line that
lost it, in place. DOS paths from the configuration files are mapped to
directories of this system by the variables KEZ_DRIVE_A to KEZ_DRIVE_Z.")
# The regular expressions below reach CPack as written.
set(CPACK_VERBATIM_VARIABLES ON)

# The sources as they are in this tree, less what git and the builds keep
# there: any build tree inside it (build*/ by custom, and this one whatever
# its name).
string(REGEX REPLACE "([][+.*?()^$|\\\\])" "\\\\\\1" kez_src_re "${PROJECT_SOURCE_DIR}")
string(REGEX REPLACE "([][+.*?()^$|\\\\])" "\\\\\\1" kez_bin_re "${PROJECT_BINARY_DIR}")
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME kez-${KEZ_VERSION})
set(CPACK_SOURCE_IGNORE_FILES "^${kez_src_re}/\\.git(/|$)" "^${kez_src_re}/build[^/]*/" "^${kez_bin_re}/")

if(KEZ_DOS)
  # A DOS name has at most 8 characters before its dot: KEZ and the version's digits.
  set(kez_zip KEZ${kez_version_digits})
  string(LENGTH ${kez_zip} kez_zip_length)
  if(kez_zip_length GREATER 8)
    message(FATAL_ERROR "kez: ${kez_zip}.ZIP is no DOS name (more than 8 characters before the dot)")
  endif()
  # KEZ.DOC is rendered from the manual page at the build. groff is only
  # needed for the archive: kez.exe builds without it.
  find_program(KEZ_GROFF groff)
  find_program(KEZ_ICONV iconv)
  set(kez_doc ${PROJECT_BINARY_DIR}/KEZ.DOC)
  if(KEZ_GROFF AND KEZ_ICONV)
    add_custom_command(OUTPUT ${kez_doc}
      COMMAND ${CMAKE_COMMAND} -DGROFF=${KEZ_GROFF} -DICONV=${KEZ_ICONV}
        -DPAGE=${PROJECT_SOURCE_DIR}/doc/kez.1 -DOUT=${kez_doc} -P ${PROJECT_SOURCE_DIR}/cmake/kezdoc.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/doc/kez.1 ${PROJECT_SOURCE_DIR}/doc/kezdos.tmac ${PROJECT_SOURCE_DIR}/cmake/kezdoc.cmake
      COMMENT "KEZ.DOC from doc/kez.1" VERBATIM)
    add_custom_target(kezdoc ALL DEPENDS ${kez_doc})
  else()
    message(STATUS "kez: no groff or iconv here, so cpack cannot make ${kez_zip}.ZIP (KEZ.DOC is rendered from doc/kez.1); kez.exe builds")
    install(CODE "message(FATAL_ERROR \"KEZ.DOC is rendered from doc/kez.1 by groff (package groff-base) and iconv, which this machine lacks\")")
  endif()
  # FILE_ID.DIZ gives the memory figure kez.exe's own message gives, read
  # from the program after each link.
  set(kez_diz ${PROJECT_BINARY_DIR}/FILE_ID.DIZ)
  add_custom_command(OUTPUT ${kez_diz}
    COMMAND ${CMAKE_COMMAND} -DEXE=${PROJECT_BINARY_DIR}/kez.exe -DVERSION=${KEZ_VERSION}
      -DTEMPLATE=${PROJECT_SOURCE_DIR}/doc/FILE_ID.DIZ.in -DOUT=${kez_diz} -P ${PROJECT_SOURCE_DIR}/cmake/kezdiz.cmake
    DEPENDS kez ${PROJECT_SOURCE_DIR}/doc/FILE_ID.DIZ.in ${PROJECT_SOURCE_DIR}/cmake/kezdiz.cmake
    COMMENT "FILE_ID.DIZ with kez.exe's memory figure" VERBATIM)
  add_custom_target(kezdiz ALL DEPENDS ${kez_diz})
  kez_crlf(examples/KEZEVENT.BAT KEZEVENT.BAT)
  kez_crlf(LICENSE LICENSE.TXT)
  install(FILES ${PROJECT_BINARY_DIR}/kez.exe DESTINATION . RENAME KEZ.EXE)
  install(FILES ${kez_doc} ${kez_diz} ${PROJECT_BINARY_DIR}/KEZEVENT.BAT ${PROJECT_BINARY_DIR}/LICENSE.TXT DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${kez_zip})
  set(CPACK_ARCHIVE_FILE_EXTENSION .ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
elseif(WIN32)
  # kez.exe's version resource (src/kez.rc.in), compiled by the toolchain's
  # windres: "1.00" is 1.0.0.0 in numbers.
  enable_language(RC)
  string(REGEX REPLACE "^([0-9]+)\\.([0-9]+)$" "\\1;\\2" kez_rc_parts ${KEZ_VERSION})
  list(GET kez_rc_parts 0 kez_rc_major)
  list(GET kez_rc_parts 1 kez_rc_minor)
  math(EXPR kez_rc_minor "${kez_rc_minor}")
  configure_file(src/kez.rc.in kez.rc @ONLY)
  target_sources(kez PRIVATE ${PROJECT_BINARY_DIR}/kez.rc)
  # README.TXT is written for a Windows user (doc/README.TXT), not the
  # developers' README.
  kez_crlf(doc/README.TXT README.TXT)
  kez_crlf(LICENSE LICENSE.TXT)
  install(FILES ${PROJECT_BINARY_DIR}/README.TXT ${PROJECT_BINARY_DIR}/LICENSE.TXT DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME kez-${KEZ_VERSION}-win64)
  else()
    set(CPACK_PACKAGE_FILE_NAME kez-${KEZ_VERSION}-win32)
  endif()
  # Without its symbols kez.exe is a fifth of its size.
  set(CPACK_STRIP_FILES ON)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  # cpack -G DEB: the program, its manual page, copyright and changelog,
  # depending on exactly the shared libraries the program links (found by
  # dpkg-shlibdeps).
  include(${PROJECT_SOURCE_DIR}/cmake/debian.cmake)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KEZ_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)

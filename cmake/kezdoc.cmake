# KEZ.DOC, the manual a DOS user reads with TYPE or an editor: the manual
# page rendered by groff as plain text (no overstrikes, no escapes, no
# hyphenation, so a message is never split), in code page 437 with CR LF
# line ends. It is made from doc/kez.1 at every build, so the two cannot
# disagree.
#
#   cmake -DGROFF=groff -DICONV=iconv -DPAGE=doc/kez.1 -DOUT=KEZ.DOC -P cmake/kezdoc.cmake
#
# Lines are filled to 78 columns; the indents are 4 columns rather than
# the manual page's 7, so that an example indented twice (4 + 4) keeps 72
# columns of its own within the 80 of a DOS text screen.
foreach(v GROFF ICONV PAGE OUT)
  if(NOT ${v})
    message(FATAL_ERROR "kezdoc.cmake: set -D${v}=")
  endif()
endforeach()
# -Kutf-8 reads the page as UTF-8, whatever the locale; latin1 output keeps
# the letters code page 437 has (Ü stays Ü), and iconv spells the rest in
# ASCII (× becomes x).
execute_process(
  COMMAND ${GROFF} -Kutf-8 -man -Tlatin1 -P-c -P-b -P-u -P-o -rLL=78n -rIN=4n -rHY=0 ${PAGE}
  COMMAND ${ICONV} -f LATIN1 -t CP437//TRANSLIT
  OUTPUT_VARIABLE text
  ERROR_VARIABLE errors
  RESULTS_VARIABLE codes)
if(NOT codes MATCHES "^0;0$" OR errors)
  message(FATAL_ERROR "kezdoc.cmake: groff or iconv failed (${codes}) on ${PAGE}: ${errors}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")

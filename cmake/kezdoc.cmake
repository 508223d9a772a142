# KEZ.DOC, the manual a DOS user reads with TYPE or an editor: the manual
# page rendered by groff for DOS (the register kezdos set, so that the
# page's text for other hosts is left out and its DOS text put in; see the
# top of doc/kez.1) as plain text: no overstrikes, no escapes, no
# hyphenation, so a message is never split, and placeholders in <>
# (doc/kezdos.tmac). In code page 437 with CR LF line ends. It is made from
# doc/kez.1 at every build, so the two cannot disagree.
#
#   cmake -DGROFF=groff -DICONV=iconv -DPAGE=doc/kez.1 -DOUT=KEZ.DOC -P cmake/kezdoc.cmake
#
# The sections come in the order a DOS sysop looks things up: the command,
# its switches, the ErrorLevels, the batch files, what KEZ.EXE needs, then
# how it reads paths; any other section follows in the page's own order.
#
# Lines are filled to 78 columns, one under the 80 of a DOS text screen, so
# that no line fills a row and DOS adds no empty one after it; the indents
# are 4 columns rather than the manual page's 7, so that an example indented
# twice (4 + 4) keeps 70 columns of its own.
foreach(v GROFF ICONV PAGE OUT)
  if(NOT ${v})
    message(FATAL_ERROR "kezdoc.cmake: set -D${v}=")
  endif()
endforeach()
get_filename_component(kez_docdir ${PAGE} DIRECTORY)
set(kez_tmac ${kez_docdir}/kezdos.tmac)
set(kez_order NAME SYNOPSIS DESCRIPTION OPTIONS "\"EXIT STATUS\"" EXAMPLES "\"KEZ.EXE FOR DOS\""
  "\"DOS PATHS\"" OUTPUT ENVIRONMENT)
# Sections left out: none. How kez differs from a DOS run of the program it
# follows is a DOS user's matter too, and comes last, in the page's order.
set(kez_drop)

# The page cut into what comes before its first section and the sections,
# each from its .SH line to the next one.
file(READ ${PAGE} page)
string(FIND "${page}" "\n.SH " first)
if(first LESS 0)
  message(FATAL_ERROR "kezdoc.cmake: ${PAGE} has no .SH")
endif()
math(EXPR first "${first} + 1")
string(SUBSTRING "${page}" 0 ${first} head)
string(SUBSTRING "${page}" ${first} -1 body)
set(body "\n${body}")
# kez_take(H): section H, from its .SH line to the next one, taken out of
# body into section.
function(kez_take h)
  string(FIND "${body}" "\n.SH ${h}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "kezdoc.cmake: ${PAGE} has no section ${h}: name its sections here as the page does")
  endif()
  math(EXPR at "${at} + 1")
  string(SUBSTRING "${body}" ${at} -1 rest)
  string(FIND "${rest}" "\n.SH " end)
  if(end LESS 0)
    set(section "${rest}")
  else()
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${rest}" 0 ${end} section)
  endif()
  string(LENGTH "${section}" length)
  math(EXPR after "${at} + ${length}")
  string(SUBSTRING "${body}" 0 ${at} before)
  string(SUBSTRING "${body}" ${after} -1 behind)
  set(body "${before}${behind}" PARENT_SCOPE)
  if(NOT section MATCHES "\n$")
    set(section "${section}\n")
  endif()
  set(section "${section}" PARENT_SCOPE)
endfunction()
set(ordered "")
foreach(h IN LISTS kez_order)
  kez_take(${h})
  string(APPEND ordered "${section}")
endforeach()
foreach(h IN LISTS kez_drop)
  kez_take(${h})
endforeach()
string(REGEX REPLACE "^\n+" "" body "${body}")
file(WRITE ${OUT}.roff "${head}${ordered}${body}")

# -Kutf-8 reads the page as UTF-8, whatever the locale; latin1 output keeps
# the letters code page 437 has (Ü stays Ü), and iconv spells the rest in
# ASCII (× becomes x).
execute_process(
  COMMAND ${GROFF} -Kutf-8 -Tlatin1 -P-c -P-b -P-u -P-o -rkezdos=1 -rLL=78n -rIN=4n -rHY=0 ${kez_tmac} ${OUT}.roff
  COMMAND ${ICONV} -f LATIN1 -t CP437//TRANSLIT
  OUTPUT_VARIABLE text
  ERROR_VARIABLE errors
  RESULTS_VARIABLE codes)
file(REMOVE ${OUT}.roff)
if(NOT codes MATCHES "^0;0$" OR errors)
  message(FATAL_ERROR "kezdoc.cmake: groff or iconv failed (${codes}) on ${PAGE}: ${errors}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")

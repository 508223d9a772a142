# FILE_ID.DIZ from doc/FILE_ID.DIZ.in, with the memory figure kez.exe itself
# gives in its message (the figure the link computes) and the banner's
# version, CR LF line ends:
#
#   cmake -DEXE=kez.exe -DVERSION=1.00 -DTEMPLATE=doc/FILE_ID.DIZ.in -DOUT=FILE_ID.DIZ -P cmake/kezdiz.cmake
foreach(v EXE VERSION TEMPLATE OUT)
  if(NOT ${v})
    message(FATAL_ERROR "kezdiz.cmake: set -D${v}=")
  endif()
endforeach()
file(STRINGS ${EXE} kez_message REGEX "Not enough memory for KEZ\\.EXE: it needs [0-9]+ KiB\\.")
if(NOT kez_message MATCHES "it needs ([0-9]+) KiB")
  message(FATAL_ERROR "kezdiz.cmake: ${EXE} gives no memory figure")
endif()
set(KEZ_MEMKIB ${CMAKE_MATCH_1})
set(KEZ_VERSION ${VERSION})
configure_file(${TEMPLATE} ${OUT} @ONLY NEWLINE_STYLE CRLF)

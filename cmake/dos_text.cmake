# Writes a text file with CR LF line ends, as Windows users open it; run at
# build time for the zip:
#   cmake -DFROM=file -DTO=file [-DGROFF=groff] -P dos_text.cmake
# With GROFF, FROM is a manual page, written as the plain text that groff
# lays out for a terminal as it reads on Windows (the register windows set to
# 1), without hyphenation, so that every word can be searched for. grotty is
# asked for its old output (-c), in which a bold character is struck over
# itself (X BS X) and an italic one over an underscore (_ BS X), whatever
# GROFF_SGR or the groff version say; each character struck over is then
# dropped here, which keeps the last one, the character itself. Bold and
# italic words stay in the text, only their look goes.
if(GROFF)
  execute_process(COMMAND ${GROFF} -man -T ascii -rHY=0 -rwindows=1 -P -c
                          ${FROM}
                  OUTPUT_VARIABLE text RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${GROFF} could not render ${FROM}")
  endif()
  string(ASCII 8 backspace)
  string(ASCII 27 escape)
  string(REGEX REPLACE ".${backspace}" "" text "${text}")
  if(text MATCHES "[${backspace}${escape}]")
    message(FATAL_ERROR "${GROFF} left backspaces or escapes in ${FROM}")
  endif()
else()
  file(READ ${FROM} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TO} "${text}")

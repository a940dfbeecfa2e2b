# Writes a text file with CR LF line ends, as Windows users open it; run at
# build time for the zip:
#   cmake -DFROM=file -DTO=file [-DGROFF=groff] -P dos_text.cmake
# With GROFF, FROM is a manual page, written as the plain text that groff
# lays out for a terminal (no bold, underline or overstrike).
if(GROFF)
  execute_process(COMMAND ${GROFF} -man -T ascii -P -cbou ${FROM}
                  OUTPUT_VARIABLE text RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${GROFF} could not render ${FROM}")
  endif()
else()
  file(READ ${FROM} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TO} "${text}")

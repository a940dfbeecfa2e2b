# Install rules. On Unix-like systems: the program in bin/, its manual page
# in share/man/man1/, a README.md for its user, the example, the licence (as
# the Debian copyright file) and the changelog in the documentation folder,
# the page and the changelog gzip-compressed, as Debian wants them; and the
# package's lintian overrides. On Windows, the layout of the zip:
# quorle_cut.exe, README.txt (written for the zip, from doc/README.txt.in),
# LICENSE, the manual page as plain text (quorle_cut.txt) and examples/ side
# by side, every text file with CR LF line ends; the page rendered with
# -rwindows=1, as it reads on Windows.

# Named after the Debian package, which cannot hold '_' in its name.
set(CMAKE_INSTALL_DOCDIR "share/doc/quorle-cut" CACHE PATH
    "Documentation folder (share/doc/quorle-cut)")
include(GNUInstallDirs)

# Files read while configuring: a change to them configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/doc/changelog)

set(QUORLE_CUT_EXAMPLES
  ${PROJECT_SOURCE_DIR}/examples/quorle_cut.ini
  ${PROJECT_SOURCE_DIR}/examples/novel.txt)

# The changelog is a record of releases, so it names each version itself;
# its newest entry must be the one of project(). Its date is the release's
# date: the manual page's, and every time stamp in the packages
# (QUORLE_CUT_EPOCH, seconds since 1970), so that the same sources give the
# same bytes.
file(STRINGS ${PROJECT_SOURCE_DIR}/doc/changelog quorle_cut_newest
     LIMIT_COUNT 1)
string(REPLACE "." "\\." quorle_cut_version_re "${PROJECT_VERSION}")
if(NOT quorle_cut_newest MATCHES
   "^quorle-cut \\(${quorle_cut_version_re}\\) ")
  message(FATAL_ERROR "doc/changelog does not begin with an entry for "
          "version ${PROJECT_VERSION}: add one")
endif()
file(STRINGS ${PROJECT_SOURCE_DIR}/doc/changelog quorle_cut_signed
     REGEX "^ -- .*  [A-Z][a-z][a-z], [0-9][0-9] [A-Z][a-z][a-z] [0-9]+ ")
list(GET quorle_cut_signed 0 quorle_cut_signed)
set(quorle_cut_time "([0-9][0-9]):([0-9][0-9]):([0-9][0-9])")
string(REGEX MATCH
       ", ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9]+) ${quorle_cut_time} \\+0000$"
       _ "${quorle_cut_signed}")
if(NOT CMAKE_MATCH_COUNT EQUAL 6)
  message(FATAL_ERROR "the newest entry of doc/changelog has no date in UTC "
          "(\"Sat, 02 Jan 2027 12:00:00 +0000\")")
endif()
set(quorle_cut_day ${CMAKE_MATCH_1})
set(quorle_cut_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND quorle_cut_months "${CMAKE_MATCH_2}" quorle_cut_month)
math(EXPR quorle_cut_month "${quorle_cut_month} + 1")
set(quorle_cut_year ${CMAKE_MATCH_3})
math(EXPR quorle_cut_seconds
     "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
# Days since 1970-01-01 of a date in the Gregorian calendar, counting years
# from March so that a leap day comes last.
if(quorle_cut_month GREATER 2)
  math(EXPR quorle_cut_y "${quorle_cut_year}")
  math(EXPR quorle_cut_m "${quorle_cut_month} - 3")
else()
  math(EXPR quorle_cut_y "${quorle_cut_year} - 1")
  math(EXPR quorle_cut_m "${quorle_cut_month} + 9")
endif()
math(EXPR quorle_cut_days "365 * ${quorle_cut_y} + ${quorle_cut_y} / 4 \
  - ${quorle_cut_y} / 100 + ${quorle_cut_y} / 400 \
  + (153 * ${quorle_cut_m} + 2) / 5 + ${quorle_cut_day} - 1 - 719468")
math(EXPR QUORLE_CUT_EPOCH "${quorle_cut_days} * 86400 + ${quorle_cut_seconds}")
if(quorle_cut_month LESS 10)
  set(quorle_cut_month "0${quorle_cut_month}")
endif()
set(QUORLE_CUT_DATE "${quorle_cut_year}-${quorle_cut_month}-${quorle_cut_day}")

# The page takes its version from project() and its date from the
# changelog, so each is written in one place.
configure_file(${PROJECT_SOURCE_DIR}/doc/quorle_cut.1.in
               ${PROJECT_BINARY_DIR}/quorle_cut.1 @ONLY)

if(WIN32)
  # Windows has no man: the page goes along as text. The README of the
  # repository speaks of cmake, man and the sources; the zip has a README of
  # its own, README.txt, that takes its version from project(). The examples
  # are CR LF in the tree already, and go as they are.
  configure_file(${PROJECT_SOURCE_DIR}/doc/README.txt.in
                 ${PROJECT_BINARY_DIR}/README.txt @ONLY)
  find_program(QUORLE_CUT_GROFF groff REQUIRED)
  set(quorle_cut_dos ${PROJECT_BINARY_DIR}/dos)
  set(quorle_cut_dos_script ${PROJECT_SOURCE_DIR}/cmake/dos_text.cmake)
  function(quorle_cut_dos_text from to)
    add_custom_command(OUTPUT ${quorle_cut_dos}/${to}
      COMMAND ${CMAKE_COMMAND} -DFROM=${from} -DTO=${quorle_cut_dos}/${to}
              ${ARGN} -P ${quorle_cut_dos_script}
      DEPENDS ${from} ${quorle_cut_dos_script} VERBATIM)
  endfunction()
  quorle_cut_dos_text(${PROJECT_BINARY_DIR}/README.txt README.txt)
  quorle_cut_dos_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE)
  quorle_cut_dos_text(${PROJECT_BINARY_DIR}/quorle_cut.1 quorle_cut.txt
                      -DGROFF=${QUORLE_CUT_GROFF})
  add_custom_target(quorle_cut_docs ALL DEPENDS ${quorle_cut_dos}/README.txt
    ${quorle_cut_dos}/LICENSE ${quorle_cut_dos}/quorle_cut.txt)

  # No link time in the .exe's header: the same sources give the same bytes.
  target_link_options(quorle_cut PRIVATE LINKER:--no-insert-timestamp)

  install(TARGETS quorle_cut RUNTIME DESTINATION .)
  install(FILES ${quorle_cut_dos}/README.txt ${quorle_cut_dos}/LICENSE
                ${quorle_cut_dos}/quorle_cut.txt
          DESTINATION .)
  install(FILES ${QUORLE_CUT_EXAMPLES} DESTINATION examples)
else()
  # The README of the package is for its user (what it holds, how to
  # start); the repository's README is for its developers.
  configure_file(${PROJECT_SOURCE_DIR}/doc/README.package.md.in
                 ${PROJECT_BINARY_DIR}/README.md @ONLY)

  # The Debian copyright file, in its machine-readable format, with the
  # holder and the text taken from LICENSE.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE quorle_cut_license)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${quorle_cut_license}")
  set(QUORLE_CUT_COPYRIGHT "${CMAKE_MATCH_1}")
  string(FIND "${quorle_cut_license}" "Permission" quorle_cut_at)
  string(SUBSTRING "${quorle_cut_license}" ${quorle_cut_at} -1
         QUORLE_CUT_LICENSE_TEXT)
  string(STRIP "${QUORLE_CUT_LICENSE_TEXT}" QUORLE_CUT_LICENSE_TEXT)
  string(REGEX REPLACE "\n\n" "\n.\n" QUORLE_CUT_LICENSE_TEXT
         "${QUORLE_CUT_LICENSE_TEXT}")
  string(REPLACE "\n" "\n " QUORLE_CUT_LICENSE_TEXT
         " ${QUORLE_CUT_LICENSE_TEXT}")
  configure_file(${PROJECT_SOURCE_DIR}/doc/copyright.in
                 ${PROJECT_BINARY_DIR}/copyright @ONLY)

  # gzip -9n: the best compression, and no name or time stamp in the file,
  # so that the same sources give the same bytes.
  find_program(QUORLE_CUT_GZIP gzip REQUIRED)
  function(quorle_cut_gzip from to)
    add_custom_command(OUTPUT ${to}
      COMMAND ${QUORLE_CUT_GZIP} -9n -c ${from} > ${to}
      DEPENDS ${from} VERBATIM)
  endfunction()
  quorle_cut_gzip(${PROJECT_BINARY_DIR}/quorle_cut.1
                  ${PROJECT_BINARY_DIR}/quorle_cut.1.gz)
  quorle_cut_gzip(${PROJECT_SOURCE_DIR}/doc/changelog
                  ${PROJECT_BINARY_DIR}/changelog.gz)
  add_custom_target(quorle_cut_docs ALL DEPENDS
    ${PROJECT_BINARY_DIR}/quorle_cut.1.gz ${PROJECT_BINARY_DIR}/changelog.gz)

  install(TARGETS quorle_cut RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_BINARY_DIR}/quorle_cut.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_BINARY_DIR}/README.md
                ${PROJECT_BINARY_DIR}/copyright
                ${PROJECT_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${QUORLE_CUT_EXAMPLES}
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()

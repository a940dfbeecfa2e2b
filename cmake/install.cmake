# Install rules. On Unix-like systems: the program in bin/, its manual page in
# share/man/man1/, README.md and the example in the documentation folder. On
# Windows: quorle_cut.exe, README.md and examples/ side by side at the top,
# which is the layout of the zip.

# Named after the Debian package, which cannot hold '_' in its name.
set(CMAKE_INSTALL_DOCDIR "share/doc/quorle-cut" CACHE PATH
    "Documentation folder (share/doc/quorle-cut)")
include(GNUInstallDirs)

set(QUORLE_CUT_EXAMPLES
  ${PROJECT_SOURCE_DIR}/examples/quorle_cut.ini
  ${PROJECT_SOURCE_DIR}/examples/novel.txt)

if(WIN32)
  install(TARGETS quorle_cut RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
  install(FILES ${QUORLE_CUT_EXAMPLES} DESTINATION examples)
else()
  # The page takes its version from project(), so it is written only there.
  configure_file(${PROJECT_SOURCE_DIR}/doc/quorle_cut.1.in
                 ${PROJECT_BINARY_DIR}/quorle_cut.1 @ONLY)
  install(TARGETS quorle_cut RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_BINARY_DIR}/quorle_cut.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${QUORLE_CUT_EXAMPLES}
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()

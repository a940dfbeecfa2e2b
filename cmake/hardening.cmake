# The hardened build that goes into the Debian package (the release preset
# sets QUORLE_CUT_HARDENED): every target built with the hardening flags of
# Debian's packages, that is fortified calls, a stack protector, a
# position-independent executable, and relocations resolved at start and then
# made read-only; and the program without its .comment section (the
# compiler's version), as Debian strips it.
option(QUORLE_CUT_HARDENED "Build with Debian's hardening flags (Linux)" OFF)

if(QUORLE_CUT_HARDENED)
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR MSVC)
    message(FATAL_ERROR "QUORLE_CUT_HARDENED is for Linux builds with gcc or clang")
  endif()
  # A compiler may define _FORTIFY_SOURCE itself; this build says which.
  # The libraries are linked into executables only, so they are PIE too.
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2
                      -fstack-protector-strong -fPIE)
  add_link_options(-pie LINKER:-z,relro LINKER:-z,now)
endif()

# Removes the .comment section from `target` once it is linked, in a
# hardened build.
function(quorle_cut_strip_comment target)
  if(QUORLE_CUT_HARDENED)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
              $<TARGET_FILE:${target}>
      VERBATIM)
  endif()
endfunction()

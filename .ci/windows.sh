#!/usr/bin/env bash
# CI: the Windows build. Installs MinGW-w64, GoogleTest's sources and Wine
# when missing, builds quorle_cut.exe, and runs under Wine the unit tests
# cross-built for Windows, then the end-to-end suite and the console test
# against the .exe. In CI (CI=true) nothing is skipped: missing tools are an
# error. Elsewhere, without the tools and the right to install them, the
# Windows suite says so and is skipped.
set -euo pipefail
cd "$(dirname "$0")/.."

source .ci/need.sh
need_build_tools
need_command x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64
need_file /usr/src/googletest/CMakeLists.txt googletest
need_command wine wine wine64
need_command groff groff-base
need_command python3 python3
need_file /usr/share/i18n/locales/ja_JP locales
if [ ${#needed[@]} -gt 0 ] && ! can_be_root; then
  if [ "${CI:-}" = true ]; then
    echo "windows.sh: cannot install ${needed[*]}; the Windows suite must run in CI" >&2
    exit 1
  fi
  cat >&2 <<BANNER
########################################################################
# SKIPPED: the Windows build and its tests under Wine.
# Missing: ${needed[*]} (Debian packages; install them as root to run it).
########################################################################
BANNER
  exit 0
fi
install_needed

# The end-to-end suite runs the program in code page 932 too, which Wine
# takes from a Japanese locale.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf-\?8'; then
  as_root localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi

rm -rf build/windows build/windows-test build/windows-e2e
cmake --workflow --preset windows

# One Wine session for all the tests, so that none of them waits for it to
# start; it ends with this script, so that nothing of this step outlives it.
cmake/wine-run.sh --start
trap 'cmake/wine-run.sh --stop' EXIT
cmake --workflow --preset windows-test
cmake --workflow --preset windows-e2e

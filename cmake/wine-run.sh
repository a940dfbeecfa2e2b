#!/bin/sh
# Runs a Windows program under Wine: wine-run.sh prog.exe [args...].
# Wine keeps quiet (WINEDEBUG=-all), so that standard error holds only what
# the program writes, and uses a prefix of its own under build/, set up once
# on first use (or by wine-run.sh --init, which only sets it up). The exit
# status is the program's.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
WINEPREFIX=${QUORLE_CUT_WINEPREFIX:-$here/../build/wine-prefix}
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG

if ! command -v wine >/dev/null 2>&1; then
  echo "wine-run.sh: wine is not installed (Debian: apt-get install wine wine64)" >&2
  exit 127
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Several tests may start at once: one sets the prefix up, the others wait.
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot --init </dev/null >/dev/null 2>&1
      wineserver --wait
    fi
  ) 9>"$WINEPREFIX.lock"
fi

if [ "${1:-}" = --init ]; then
  exit 0
fi
exec wine "$@"

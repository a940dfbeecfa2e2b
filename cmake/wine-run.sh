#!/bin/sh
# The one place that sets up and runs Wine, for every build and script:
#
#   wine-run.sh prog.exe [args...]  runs a Windows program; the exit status
#                                   is the program's
#   wine-run.sh --init              only sets the prefix up
#   wine-run.sh --start             sets it up and starts a Wine session that
#                                   lasts until --stop, so that no program
#                                   run meanwhile waits for Wine to start
#   wine-run.sh --stop              ends that session
#
# Wine keeps quiet (WINEDEBUG=-all), so that standard error holds only what
# the program writes, and uses a prefix of its own, build/wine-prefix (or
# $QUORLE_CUT_WINEPREFIX), set up once on first use, in which the names of
# the serial and parallel ports lead to /dev/null: no program is run while
# one leads to a port of the host.
#
# A program runs under a wineserver that this script started: the session
# of --start, or else one that outlives its last program by $linger seconds.
# The wineserver that Wine starts by itself is started by Debian's wineserver
# script with -p0, and begins to shut down, its services with it, the moment
# its last program ends; a program started the moment after, as a test suite
# starts them one after another, meets a wineserver that goes away under it,
# and wine ends with status 1, printing nothing or "wine client error:0:
# recvmsg: Connection reset by peer".
#
# Wine runs with the addresses of its memory not randomized (setarch -R),
# where setarch can do that. Debian's Wine has no preloader to keep the
# addresses that Windows reserves free, so that now and then, about once in
# a few thousand runs, the randomized heap of the loader lies on the page of
# Windows' shared user data (0x7ffe0000); wine then ends with status 1
# before the program starts, saying only, where WINEDEBUG lets it, "failed
# to map the shared user data: c0000018".
set -eu
here=$(cd "$(dirname "$0")" && pwd)
WINEPREFIX=${QUORLE_CUT_WINEPREFIX:-$here/../build/wine-prefix}
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG

if ! command -v wine >/dev/null 2>&1; then
  echo "wine-run.sh: wine is not installed (Debian: apt-get install wine wine64)" >&2
  exit 127
fi

linger=15

# The command that runs wine: setarch -R where it is allowed here.
wine=wine
if setarch "$(uname -m)" -R true 2>/dev/null; then
  wine="setarch $(uname -m) -R wine"
fi

# Ends the wineserver of the prefix, if any, and waits until it is gone.
stop_server() {
  wineserver --kill 2>/dev/null || true
  wineserver --wait 2>/dev/null || true
}

if [ "${1:-}" = --stop ]; then
  stop_server
  exit 0
fi

# The names of the serial and parallel ports (COM1 to COM9 and AUX, LPT1 to
# LPT9 and PRN) lead to /dev/null in the prefix: Wine links a port name to
# each port the host has, and no program run here may send a byte to one. A
# port that Wine finds then takes a number from 10 on, which only a name
# beginning \\.\ reaches.
ports_set() {
  [ -f "$WINEPREFIX/system.reg" ] &&
    grep -q '^"LPT9"="/dev/null"' "$WINEPREFIX/system.reg"
}
ports_reg() {
  printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\n'
  for n in 1 2 3 4 5 6 7 8 9; do
    printf '"COM%s"="/dev/null"\n"LPT%s"="/dev/null"\n' "$n" "$n"
  done
}

# Stops before a program runs where a port's name leads elsewhere.
check_ports() {
  astray=$(find "$WINEPREFIX/dosdevices" -maxdepth 1 \
    \( -name 'com[1-9]' -o -name 'lpt[1-9]' \) ! -lname /dev/null)
  if [ -n "$astray" ]; then
    echo "wine-run.sh: not run, as these lead to the host's ports:" $astray >&2
    exit 125
  fi
}

if ! ports_set; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Several tests may start at once: one sets the prefix up, the others wait.
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      $wine wineboot --init </dev/null >/dev/null 2>&1
      wineserver --wait
    fi
    if ! ports_set; then
      ports_reg >"$WINEPREFIX/drive_c/ports.reg"
      $wine regedit /S 'C:\ports.reg' </dev/null >/dev/null 2>&1
      rm -f "$WINEPREFIX/drive_c/ports.reg"
      # Wine links the names anew when it next starts.
      wineserver --wait
    fi
  ) 9>"$WINEPREFIX.lock"
fi

case "${1:-}" in
  --init)
    exit 0
    ;;
  --start)
    # Wine's services are started here, with their output elsewhere: started
    # by a test, they would hold that test's output pipe open. A wineserver
    # left from earlier runs, which would not last, makes way for one that
    # does.
    stop_server
    wineserver --persistent
    $wine cmd.exe /c exit </dev/null >/dev/null 2>&1
    check_ports
    exit 0
    ;;
esac
# Starts the wineserver unless one is running (then it ends with status 2),
# and Wine's services with it, as --start does.
if wineserver --persistent="$linger" </dev/null >/dev/null 2>&1; then
  $wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
fi
check_ports
exec $wine "$@"

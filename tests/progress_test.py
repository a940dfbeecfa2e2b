#!/usr/bin/env python3
"""The progress line of a long run, on a pseudo-terminal: the input is a
FIFO fed a line at a time, slowly, so that the run goes on for more than a
second. Where standard error is the terminal, the line appears, each time
it is drawn the next thing written over it is the line again or blanks that
erase it, and the screen at the end shows what it shows without the line: a
failure told meanwhile comes on a line of its own. Where standard error is a
file, or a dry run lists its pieces on the terminal, nothing of the line is
written anywhere. What is seen is checked, never how long it took.

    progress_test.py PROGRAM

console_test.py runs it too, against the Linux build.
"""

import errno
import fcntl
import os
import pty
import re
import select
import shutil
import sys
import tempfile
import termios
import time

INI = b"fifo\r\np\r\nKEY\r\ntxt\r\n"
LINE = b"line\r\n"
# How the line is drawn, and how it is erased, on the bytes of the screen.
DRAW = re.compile(rb"\rquorle_cut: [0-9.]+ (?:bytes?|KiB) read, "
                  rb"[0-9]+ pieces? *")
ERASE = re.compile(rb"\r +\r")
# How long the feeder goes on where no line is to be seen: long enough that
# the run has gone on for more than a second when the last line is read.
QUIET_FEED = 2.0
FAILED = b"quorle_cut: cannot create 'p0001.txt': "

# label, arguments, standard output, standard error ("terminal" or "file"),
# whether the line is drawn, and p0001.txt a folder (its piece fails).
CASES = [
    ("a run at the terminal", [], "terminal", "terminal", True, False),
    ("a piece that fails while the line is shown", [], "terminal",
     "terminal", True, True),
    ("a dry run listed to a file", ["--dry-run"], "file", "terminal", True,
     False),
    ("standard error a file", [], "terminal", "file", False, False),
    ("a dry run listed on the terminal", ["--dry-run"], "terminal",
     "terminal", False, False),
]


def show_bytes_as_they_are():
    """In the child of pty.fork: the program's bytes reach the screen as
    they are (no LF made CR LF by the terminal)."""
    attrs = termios.tcgetattr(1)
    attrs[1] &= ~termios.OPOST
    termios.tcsetattr(1, termios.TCSANOW, attrs)


def write_into(path, stream):
    """Makes the descriptor `stream` write into the file `path`, emptied."""
    os.dup2(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o666),
            stream)


def read_screen(fd, screen, wait):
    """Adds what the terminal shows within `wait` seconds to `screen`; false
    when nothing came (or the terminal is gone). console_test.py uses it and
    the two helpers above too."""
    ready, _, _ = select.select([fd], [], [], max(0.0, wait))
    if not ready:
        return False
    try:
        data = os.read(fd, 4096)
    except OSError:  # the terminal is gone: the program has ended
        data = b""
    screen += data
    return bool(data)


def open_fifo(path, fd, screen, deadline):
    """Opens the FIFO for writing once the program has opened it to read."""
    while time.monotonic() < deadline:
        try:
            w = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
        except OSError as e:
            if e.errno != errno.ENXIO:
                raise
            read_screen(fd, screen, 0.01)
            continue
        fcntl.fcntl(w, fcntl.F_SETFL, 0)
        return w
    return None


def feed(w, fd, screen, until, deadline):
    """Writes a line every 50 ms, reading the screen meanwhile, until
    `until()` is true; returns how many lines it wrote, or None when the
    deadline came first."""
    lines = 0
    while not until():
        if time.monotonic() >= deadline:
            return None
        os.write(w, LINE)
        lines += 1
        read_screen(fd, screen, 0.05)
    return lines


def drawn_over(screen):
    """Where something other than the line again or its erasure is written
    right after the line; None when nothing is."""
    for drawn in DRAW.finditer(screen):
        after = drawn.end()
        if after < len(screen) and not (DRAW.match(screen, after) or
                                        ERASE.match(screen, after)):
            return screen[after:after + 40]
    return None


def without_the_line(screen):
    """The screen's bytes with every drawing and erasure of the line cut."""
    return ERASE.sub(b"", DRAW.sub(b"", screen))


def shown(screen):
    """The lines the screen shows at the end, as a terminal draws the bytes
    (CR to the line's start, LF to a new line), trailing blanks dropped."""
    lines, column = [[]], 0
    for byte in screen:
        if byte == 0x0D:
            column = 0
        elif byte == 0x0A:
            lines.append([])
            column = 0
        else:
            line = lines[-1]
            line[column:column + 1] = [byte]
            column += 1
    return [bytes(line).rstrip(b" ") for line in lines]


def run_case(command, case, timeout):
    """Runs one case in a new folder; returns a list of problems."""
    label, args, stdout, stderr, drawn, fails = case
    scratch = tempfile.mkdtemp(prefix="quorle_cut_progress.")
    folder = os.path.join(scratch, "run")
    os.mkdir(folder)
    paths = {name: os.path.join(scratch, name) for name in ("out", "err")}
    problems = []
    try:
        with open(os.path.join(folder, "quorle_cut.ini"), "wb") as f:
            f.write(INI)
        os.mkfifo(os.path.join(folder, "fifo"))
        if fails:
            os.mkdir(os.path.join(folder, "p0001.txt"))
        pid, fd = pty.fork()
        if pid == 0:
            try:
                os.chdir(folder)
                show_bytes_as_they_are()
                for stream, side in ((1, stdout), (2, stderr)):
                    if side == "file":
                        write_into(paths["out" if stream == 1 else "err"],
                                   stream)
                os.execvp(command[0], command + args)
            finally:
                os._exit(127)
        screen = bytearray()
        deadline = time.monotonic() + timeout
        w = open_fifo(os.path.join(folder, "fifo"), fd, screen, deadline)
        lines = None
        if w is None:
            problems.append("the program never opened the FIFO")
        else:
            if drawn:
                lines = feed(w, fd, screen, lambda: DRAW.search(screen),
                             deadline)
            else:
                quiet = time.monotonic() + QUIET_FEED
                lines = feed(w, fd, screen,
                             lambda: time.monotonic() >= quiet, deadline)
            if lines is None:
                problems.append("the progress line was never drawn")
            else:
                # A second piece; where it fails, a third one ends it, its
                # failure is told, and the line is drawn again after it.
                os.write(w, b"KEY x\r\nKEY y\r\n" if fails else b"KEY x\r\n")
                if fails and feed(w, fd, screen, lambda: FAILED in screen and
                                  DRAW.search(screen, screen.index(FAILED)),
                                  deadline) is None:
                    problems.append("no line drawn after the failure")
            os.close(w)
        while read_screen(fd, screen, deadline - time.monotonic()):
            pass
        if time.monotonic() >= deadline:
            problems.append("the program did not end")
            os.kill(pid, 9)
        _, status = os.waitpid(pid, 0)
        os.close(fd)
        screen = bytes(screen)
        want_status = 1 if fails else 0
        if os.waitstatus_to_exitcode(status) != want_status:
            problems.append("exit status %d" %
                            os.waitstatus_to_exitcode(status))
        if drawn and not DRAW.search(screen):
            problems.append("no progress line")
        if not drawn and b"read," in screen:
            problems.append("a progress line on the terminal")
        over = drawn_over(screen)
        if over is not None:
            problems.append("%r written over the progress line" % over)
        plain = without_the_line(screen)
        if shown(screen) != shown(plain):
            problems.append("the screen at the end is not as without the "
                            "line: %r" % shown(screen))
        if stderr == "file":
            with open(paths["err"], "rb") as f:
                err = f.read()
            if err != b"":
                problems.append("standard error %r" % err)
        if stdout == "terminal" and not args and not fails:
            want = b"initializing.\r\nstart\r\n2 files has made."
            if plain != want:
                problems.append("the screen without the line %r" % plain)
        if fails and FAILED + b"Is a directory\n" not in plain:
            problems.append("the failure is not on a line of its own")
        if not args and lines is not None:
            with open(os.path.join(folder, "p0000.txt"), "rb") as f:
                if f.read() != LINE.rstrip() * lines:
                    problems.append("p0000.txt does not hold every line")
        if problems:
            problems.append("screen: %r" % screen[:600])
        return problems
    finally:
        shutil.rmtree(scratch)


def check_progress(command, timeout):
    """Runs every case; returns how many failed."""
    failures = 0
    for case in CASES:
        problems = run_case(command, case, timeout)
        if problems:
            failures += 1
            print("FAIL the progress line, %s: %s" %
                  (case[0], "; ".join(problems)))
        else:
            print("ok   the progress line, %s" % case[0])
    return failures


def main():
    program = os.path.abspath(sys.argv[1])
    return 1 if check_progress([program], 60) else 0


if __name__ == "__main__":
    sys.exit(main())

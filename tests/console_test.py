#!/usr/bin/env python3
"""Answers the prompts on a console: runs the program on a pseudo-terminal
in a temporary folder without a settings file, and types each answer only
once its label is on the screen, so a label held back until exit fails the
test. One answer is the end-of-input key, alone on its line or after a word:
the prompt after it must read the console again. Then compares every file in
the folder and the exit status exactly.

    console_test.py [--runner RUNNER] [--end-key ctrl-d|ctrl-z]
                    [--raw-terminal] PROGRAM

Ctrl-D is the end-of-input key on a POSIX terminal, Ctrl-Z on a Windows
console. The Windows build runs under Wine (RUNNER wine-run.sh), whose
console takes the terminal into raw mode to read it, a moment after the
first label is shown: with --raw-terminal nothing is typed before that.
"""

import argparse
import os
import pty
import re
import select
import shutil
import sys
import tempfile
import termios
import time

NOVEL = b"Title\r\n\r\nChapter 1 One\r\ntext a\r\nChapter 2 Two\r\ntext b\r\n"
PIECES = [b"Title", b"Chapter 1 Onetext a", b"Chapter 2 Twotext b"]
LABELS = [b"input file:", b"output file:", b"cut-keyword:", b"output-file"]

# The answer to "output file:" in each case, and the leading name it gives.
CASES = [
    ("end of input alone on its line", b"{end}\r", ""),
    ("end of input after a word", b"abc{end}\r", "abc"),
]


def run_on_terminal(command, folder, answers, timeout, raw_terminal):
    """Runs `command` in `folder` on a new terminal; answers[i] is typed once
    LABELS[i] has been seen. Returns (error or None, screen, exit status)."""
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.chdir(folder)
            # Ctrl-Z would stop the process on a POSIX terminal, before a
            # Windows program under Wine could read it as a character.
            attrs = termios.tcgetattr(0)
            attrs[6][termios.VSUSP] = b"\0"
            termios.tcsetattr(0, termios.TCSANOW, attrs)
            os.execvp(command[0], command)
        finally:
            os._exit(127)
    screen = b""
    error = None
    deadline = time.monotonic() + timeout

    def read_some(wait):
        nonlocal screen
        ready, _, _ = select.select([fd], [], [], max(0.0, wait))
        if not ready:
            return False
        try:
            data = os.read(fd, 4096)
        except OSError:  # the terminal is gone: the program has ended
            data = b""
        screen += data
        return bool(data)

    seen = 0
    for label, answer in zip(LABELS, answers):
        while label not in screen[seen:]:
            if not read_some(deadline - time.monotonic()):
                error = "the label %r was not on the screen" % label
                break
        if error:
            break
        seen = screen.index(label, seen) + len(label)
        while raw_terminal and termios.tcgetattr(fd)[3] & termios.ICANON:
            if time.monotonic() >= deadline:
                error = "the terminal was never put in raw mode"
                break
            read_some(0.01)
        if error:
            break
        os.write(fd, answer)
    while error is None and read_some(deadline - time.monotonic()):
        pass
    if error is None and time.monotonic() >= deadline:
        error = "the program did not end"
    if error:
        os.kill(pid, 9)
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return error, screen, os.waitstatus_to_exitcode(status)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runner")
    parser.add_argument("--end-key", choices=["ctrl-d", "ctrl-z"],
                        default="ctrl-d")
    parser.add_argument("--raw-terminal", action="store_true")
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("program")
    args = parser.parse_args()
    end = b"\x04" if args.end_key == "ctrl-d" else b"\x1a"
    program = os.path.abspath(args.program)
    runner = args.runner
    if runner and os.sep in runner:
        runner = os.path.abspath(runner)
    command = [runner, program] if runner else [program]

    failures = 0
    for label, output_answer, leading in CASES:
        folder = tempfile.mkdtemp(prefix="quorle_cut_console.")
        try:
            with open(os.path.join(folder, "novel.txt"), "wb") as f:
                f.write(NOVEL)
            answers = [b"novel.txt\r", output_answer.replace(b"{end}", end),
                       b"Chapter\r", b"txt\r"]
            error, screen, status = run_on_terminal(command, folder, answers,
                                                    args.timeout,
                                                    args.raw_terminal)
            files = {}
            for name in os.listdir(folder):
                with open(os.path.join(folder, name), "rb") as f:
                    files[name] = f.read()
            want = {"novel.txt": NOVEL}
            for number, piece in enumerate(PIECES):
                want["%s%04d.txt" % (leading, number)] = piece
            problems = []
            if error:
                problems.append(error)
            if status != 0:
                problems.append("exit status %d" % status)
            # Wine's console draws with escape sequences; the text is what counts.
            text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", screen)
            if not text.endswith(b"3 files has made."):
                problems.append("the screen does not end with the report")
            if files != want:
                problems.append("files %r, want %r" % (files, want))
            if problems:
                failures += 1
                print("FAIL %s: %s\n  screen: %r" % (label, "; ".join(problems),
                                                     screen))
            else:
                print("ok   %s" % label)
        finally:
            shutil.rmtree(folder)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

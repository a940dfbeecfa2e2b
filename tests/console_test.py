#!/usr/bin/env python3
"""Answers the prompts on a console: runs the program on a pseudo-terminal
in a temporary folder without a settings file, and types each answer only
once its label is on the screen, so a label held back until exit fails the
test. One answer is the end-of-input key, alone on its line or after a word:
the prompt after it must read the console again. Then compares every file in
the folder and the exit status exactly.

Standard input and standard output may be on different sides, and the
labels follow standard output alone: with standard input the terminal and
standard output a file, the labels reach the file at exit, after the
report; with standard output the terminal and standard input a file or a
pipe, each label is on the screen at once, before "start".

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
# The four labels whole: the last one ends in the Shift-JIS bytes of the
# word for extension, which a Windows console shows in its own code page.
ALL_LABELS = (b"input file:output file:cut-keyword:"
              b"output-file\x8a\x67\x92\xa3\x8e\x71:")
REPORT = b"start\r\n3 files has made."
ANSWERS = b"novel.txt chapter Chapter txt"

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
    screen = bytearray()
    error = None
    deadline = time.monotonic() + timeout

    seen = 0
    for label, answer in zip(LABELS, answers):
        while label not in screen[seen:]:
            if not read_screen(fd, screen, deadline - time.monotonic()):
                error = "the label %r was not on the screen" % label
                break
        if error:
            break
        seen = screen.index(label, seen) + len(label)
        if raw_terminal:
            error = wait_for_raw_mode(fd, screen, deadline)
        if error:
            break
        os.write(fd, answer)
    error, status = wait_for_end(pid, fd, screen, error, deadline)
    return error, bytes(screen), status


def read_screen(fd, screen, wait):
    """Adds what the terminal shows within `wait` seconds to `screen`; false
    when nothing came (or the terminal is gone)."""
    ready, _, _ = select.select([fd], [], [], max(0.0, wait))
    if not ready:
        return False
    try:
        data = os.read(fd, 4096)
    except OSError:  # the terminal is gone: the program has ended
        data = b""
    screen += data
    return bool(data)


def wait_for_raw_mode(fd, screen, deadline):
    """Waits for the program to take the terminal into raw mode, as Wine's
    console does, reading the screen meanwhile; an error, or None."""
    while termios.tcgetattr(fd)[3] & termios.ICANON:
        if time.monotonic() >= deadline:
            return "the terminal was never put in raw mode"
        read_screen(fd, screen, 0.01)
    return None


def wait_for_end(pid, fd, screen, error, deadline):
    """Reads the screen until the program ends, or kills it when `error` is
    set or the deadline passes; returns the error and the exit status."""
    while error is None and read_screen(fd, screen,
                                        deadline - time.monotonic()):
        pass
    if error is None and time.monotonic() >= deadline:
        error = "the program did not end"
    if error:
        os.kill(pid, 9)
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return error, os.waitstatus_to_exitcode(status)


def run_on_sides(command, folder, stdin, stdout, timeout, raw_terminal):
    """Runs `command` in `folder` with a new terminal on one side: `stdin`
    is "terminal", "file" or "pipe", `stdout` "terminal" or "file"; ANSWERS
    go in on standard input (typed at once, on a terminal). Returns (error
    or None, screen, what standard output's file got, exit status)."""
    out_path = os.path.join(os.path.dirname(folder), "stdout")
    in_path = os.path.join(os.path.dirname(folder), "stdin")
    with open(in_path, "wb") as f:
        f.write(ANSWERS)
    pipe_out, pipe_in = os.pipe() if stdin == "pipe" else (-1, -1)
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.chdir(folder)
            # The program's bytes reach the screen as they are (no LF made
            # CR LF by the terminal).
            attrs = termios.tcgetattr(1)
            attrs[1] &= ~termios.OPOST
            termios.tcsetattr(1, termios.TCSANOW, attrs)
            if stdin == "pipe":
                os.close(pipe_in)
                os.dup2(pipe_out, 0)
            elif stdin == "file":
                os.dup2(os.open(in_path, os.O_RDONLY), 0)
            if stdout == "file":
                os.dup2(os.open(out_path, os.O_WRONLY | os.O_CREAT |
                                os.O_TRUNC, 0o666), 1)
            os.execvp(command[0], command)
        finally:
            os._exit(127)
    if stdin == "pipe":
        os.close(pipe_out)
        os.write(pipe_in, ANSWERS)
        os.close(pipe_in)
    screen = bytearray()
    error = None
    deadline = time.monotonic() + timeout
    if stdin == "terminal":
        if raw_terminal:
            error = wait_for_raw_mode(fd, screen, deadline)
        if error is None:
            os.write(fd, ANSWERS + b"\r")
    error, status = wait_for_end(pid, fd, screen, error, deadline)
    out = b""
    if stdout == "file":
        with open(out_path, "rb") as f:
            out = f.read()
    return error, bytes(screen), out, status


def check_sides(command, args):
    """The cases with standard input and standard output on different
    sides; returns how many failed."""
    # On a Windows console the last label's Shift-JIS bytes are shown in the
    # console's code page: there only the other bytes are compared.
    labels_shown = re.escape(ALL_LABELS)
    if args.runner:
        labels_shown = re.escape(ALL_LABELS[:-7]) + rb"[^:]+:"
    cases = [
        ("standard input the terminal, standard output a file",
         "terminal", "file"),
        ("standard output the terminal, standard input a file",
         "file", "terminal"),
        ("standard output the terminal, standard input a pipe",
         "pipe", "terminal"),
    ]
    failures = 0
    for label, stdin, stdout in cases:
        scratch = tempfile.mkdtemp(prefix="quorle_cut_console.")
        folder = os.path.join(scratch, "run")
        try:
            os.mkdir(folder)
            with open(os.path.join(folder, "novel.txt"), "wb") as f:
                f.write(NOVEL)
            error, screen, out, status = run_on_sides(
                command, folder, stdin, stdout, args.timeout,
                args.raw_terminal)
            text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", screen)
            problems = [error] if error else []
            if status != 0:
                problems.append("exit status %d" % status)
            if stdout == "file":
                # At exit, the report first, then the labels.
                if out != REPORT + ALL_LABELS:
                    problems.append("standard output %r" % out)
                if any(label_text in text for label_text in LABELS):
                    problems.append("a label on the terminal")
            elif not re.fullmatch(labels_shown + re.escape(REPORT), text):
                problems.append("the labels are not on the screen at once, "
                                "before the report")
            want = {"novel.txt": NOVEL}
            for number, piece in enumerate(PIECES):
                want["chapter%04d.txt" % number] = piece
            files = {}
            for name in os.listdir(folder):
                with open(os.path.join(folder, name), "rb") as f:
                    files[name] = f.read()
            if files != want:
                problems.append("files %r, want %r" % (files, want))
            if problems:
                failures += 1
                print("FAIL %s: %s\n  screen: %r" %
                      (label, "; ".join(problems), screen))
            else:
                print("ok   %s" % label)
        finally:
            shutil.rmtree(scratch)
    return failures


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
    failures += check_sides(command, args)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

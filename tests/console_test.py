#!/usr/bin/env python3
"""Answers the prompts on a console: runs the program on a pseudo-terminal
in a temporary folder without a settings file, and types each answer only
once its label is on the screen, so a label held back until exit fails the
test. One answer is the end-of-input key, alone on its line or after a word:
the prompt after it must read the console again. Then the key alone at each
question in turn: the answer missing is named by its question, and without
a keyword nothing is cut. Then compares every file in
the folder and the exit status exactly.

Standard input and standard output may be on different sides: with
standard input the terminal and standard output a file or a pipe, the
labels reach standard output at exit, after the report, and each is on the
terminal as it is asked, before its answer is typed; with standard output
the terminal and standard input a file or a pipe, each label is on the
screen at once, before "start".

Against the Windows build (RUNNER given), the console reads characters:
names and a keyword typed under code page 1252 or 932 (set by LANG), a
keyword the code page cannot hold (even where it holds a look-alike), lines
that carry names shown on the terminal as characters, and piped answers,
which stay bytes.

Against the Linux build, progress_test.py's cases run too: the progress
line of a long run.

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
import shutil
import sys
import tempfile
import termios
import time

import progress_test
from progress_test import read_screen, show_bytes_as_they_are, write_into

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
    error = type_answers(fd, screen, answers, deadline, raw_terminal)
    error, status = wait_for_end(pid, fd, screen, error, deadline)
    return error, bytes(screen), status


def type_answers(fd, screen, answers, deadline, raw_terminal):
    """Types answers[i] once LABELS[i] is on the screen, reading the screen
    into `screen`; an error, or None."""
    seen = 0
    for label, answer in zip(LABELS, answers):
        while label not in screen[seen:]:
            if not read_screen(fd, screen, deadline - time.monotonic()):
                return "the label %r was not on the screen" % label
        seen = screen.index(label, seen) + len(label)
        if raw_terminal:
            error = wait_for_raw_mode(fd, screen, deadline)
            if error:
                return error
        os.write(fd, answer)
    return None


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


def run_on_sides(command, folder, stdin, stdout, timeout, raw_terminal,
                 answers=ANSWERS):
    """Runs `command` in `folder` with a new terminal on one side: `stdin`
    is "terminal", "file" or "pipe", `stdout` "terminal", "file" or "pipe";
    `answers` go in on standard input (on a terminal each word is typed once
    its label is on the screen). Returns (error or None, screen, what
    standard output's file or pipe got, exit status)."""
    out_path = os.path.join(os.path.dirname(folder), "stdout")
    in_path = os.path.join(os.path.dirname(folder), "stdin")
    with open(in_path, "wb") as f:
        f.write(answers)
    pipe_out, pipe_in = os.pipe() if stdin == "pipe" else (-1, -1)
    read_out, write_out = os.pipe() if stdout == "pipe" else (-1, -1)
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.chdir(folder)
            show_bytes_as_they_are()
            if stdin == "pipe":
                os.close(pipe_in)
                os.dup2(pipe_out, 0)
            elif stdin == "file":
                os.dup2(os.open(in_path, os.O_RDONLY), 0)
            if stdout == "file":
                write_into(out_path, 1)
            elif stdout == "pipe":
                os.close(read_out)
                os.dup2(write_out, 1)
            os.execvp(command[0], command)
        finally:
            os._exit(127)
    if stdin == "pipe":
        os.close(pipe_out)
        os.write(pipe_in, answers)
        os.close(pipe_in)
    if stdout == "pipe":
        os.close(write_out)
    screen = bytearray()
    error = None
    deadline = time.monotonic() + timeout
    if stdin == "terminal":
        error = type_answers(fd, screen,
                             [a + b"\r" for a in answers.split(b" ")],
                             deadline, raw_terminal)
    error, status = wait_for_end(pid, fd, screen, error, deadline)
    out = b""
    if stdout == "file":
        with open(out_path, "rb") as f:
            out = f.read()
    elif stdout == "pipe":
        with os.fdopen(read_out, "rb") as f:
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
        ("standard input the terminal, standard output a pipe",
         "terminal", "pipe"),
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
            if stdout != "terminal":
                # At exit, the report first, then the labels; the screen
                # showed each label as it was asked, and nothing else of
                # standard output.
                if out != REPORT + ALL_LABELS:
                    problems.append("standard output %r" % out)
                if b"start" in text or b"made" in text:
                    problems.append("the report on the terminal")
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


def check_end_at_each_question(command, args, end):
    """The end-of-input key typed alone at each question in turn, the other
    three answered: an answer that is missing is named by its question; with
    no keyword nothing is cut. Returns how many cases failed."""
    novel = {"novel.txt": NOVEL}
    # Windows drops the full stop that ends a name without an extension.
    dot = "" if args.runner else "."
    gave = "quorle_cut: %sstandard input gave 3 answers of 4, none for the %s"
    cases = [
        ("input file", 1,
         [gave % ("cannot cut: ", "input file"), "0 files has made."], {}),
        ("piece prefix", 0,
         [gave % ("warning: ", "piece prefix"), "3 files has made."],
         {"%04d.txt" % n: p for n, p in enumerate(PIECES)}),
        ("keyword", 1, [gave % ("cannot cut: ", "keyword"),
                        "0 files has made."], {}),
        ("extension", 0,
         [gave % ("warning: ", "extension"), "3 files has made."],
         {"chapter%04d%s" % (n, dot): p for n, p in enumerate(PIECES)}),
    ]
    failures = 0
    for question, (label, want_status, shown, want) in enumerate(cases):
        answers = [b"novel.txt\r", b"chapter\r", b"Chapter\r", b"txt\r"]
        answers[question] = end + b"\r"
        scratch = tempfile.mkdtemp(prefix="quorle_cut_console.")
        try:
            with open(os.path.join(scratch, "novel.txt"), "wb") as f:
                f.write(NOVEL)
            error, screen, status = run_on_terminal(
                command, scratch, answers, args.timeout, args.raw_terminal)
            made = {}
            for name in os.listdir(scratch):
                if name not in novel:
                    with open(os.path.join(scratch, name), "rb") as f:
                        made[name] = f.read()
        finally:
            shutil.rmtree(scratch)
        text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|[ \r\n]", b"", screen)
        problems = [error] if error else []
        if status != want_status:
            problems.append("exit status %d" % status)
        for line in shown:
            if line.replace(" ", "").encode() not in text:
                problems.append("%r is not on the screen" % line)
        if made != want:
            problems.append("files %r, want %r" % (sorted(made), sorted(want)))
        if problems:
            failures += 1
            print("FAIL the end of input at the %s question: %s\n  screen: %r"
                  % (label, "; ".join(problems), screen))
        else:
            print("ok   the end of input at the %s question" % label)
    return failures


U = "\u00fc"  # ü
SHO = "\u7ae0"  # 章, in Shift-JIS 8F CD
LODZ = "\u0141\u00f3d\u017a"  # Łódź: code page 1252 has the ó alone
SJIS_NOVEL = NOVEL.replace(b"Chapter", b"\x8f\xcd")
SJIS_PIECES = [p.replace(b"Chapter", b"\x8f\xcd") for p in PIECES]
CP1252, CP932 = "C.UTF-8", "ja_JP.UTF-8"  # LANG, for Wine's code page
MARK = b"\xef\xbb\xbf"


def run_in_folder(command, files, answers, lang, args):
    """Runs `command` on a terminal in a new folder holding `files` (name:
    bytes; bytes None for a folder) under LANG=`lang`, typing `answers`, or
    piping them when they are bytes. Returns (error, the screen's text
    without escapes or blanks, the files made by name, exit status)."""
    scratch = tempfile.mkdtemp(prefix="quorle_cut_console.")
    os.environ["LANG"], os.environ["LC_ALL"] = lang, ""
    try:
        for name, data in files.items():
            if data is None:
                os.mkdir(os.path.join(scratch, name))
                continue
            with open(os.path.join(scratch, name), "wb") as f:
                f.write(data)
        if isinstance(answers, bytes):
            error, screen, _, status = run_on_sides(
                command, scratch, "pipe", "terminal", args.timeout, False,
                answers)
        else:
            error, screen, status = run_on_terminal(
                command, scratch, [a.encode() + b"\r" for a in answers],
                args.timeout, args.raw_terminal)
        made = {}
        for name in os.listdir(scratch):
            if name not in files:
                with open(os.path.join(scratch, name), "rb") as f:
                    made[name] = f.read()
        # Wine's console may draw a blank as a move of the cursor.
        text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|[ \r\n]", b"", screen)
        return error, text.decode("utf-8", "replace"), made, status
    finally:
        shutil.rmtree(scratch)
        del os.environ["LANG"], os.environ["LC_ALL"]


def check_characters(command, args):
    """On a Windows console, the answers are read as the characters typed and
    lines that carry names are shown as characters; returns how many cases
    failed."""
    novel = {"novel.txt": NOVEL}
    prefix = "Kapitel_%s_%s_" % (U, SHO)
    ini = MARK + ("novel.txt\n%s\nChapter\ntxt\n" % prefix).encode()
    named = {"%s%04d.txt" % (prefix, n): p for n, p in enumerate(PIECES)}
    sjis = {"p%04d.txt" % n: p for n, p in enumerate(SJIS_PIECES)}
    refused = "quorle_cut: the keyword holds a character that code page " \
        "1252 cannot hold"
    folder_piece = "K%s0001.txt" % U
    ini_u = {"a UTF-8 file": MARK + ("novel.txt\nK%s\nChapter\ntxt\n" % U)
             .encode(), "a code page 1252 file":
             b"novel.txt\nK\xfc\nChapter\ntxt\n"}
    message = "quorle_cut: cannot create '%s': " % folder_piece
    listed = "'K%s0000.txt': 5 bytes, new" % U
    cases = []
    for lang in (CP1252, CP932):
        cases.append(("a prefix typed, %s" % lang, novel,
                      ["novel.txt", prefix, "Chapter", "txt"], lang, 0,
                      None, named))
    cases += [
        ("the same prefix from a UTF-8 settings file",
         dict(novel, **{"quorle_cut.ini": ini}), [], CP1252, 0, None, named),
        ("a Shift-JIS keyword typed, code page 932",
         {"novel.txt": SJIS_NOVEL}, ["novel.txt", "p", SHO, "txt"], CP932, 0,
         None, sjis),
        ("piped answers, code page 1252 bytes", novel,
         b"novel.txt K\xfc Chapter txt", CP1252, 0, None,
         {"K%s%04d.txt" % (U, n): p for n, p in enumerate(PIECES)}),
        ("piped answers, a Shift-JIS keyword", {"novel.txt": SJIS_NOVEL},
         b"novel.txt p \x8f\xcd txt", CP932, 0, None, sjis),
        ("a keyword that code page 1252 cannot hold",
         {"novel.txt": SJIS_NOVEL}, ["novel.txt", "p", SHO, "txt"], CP1252,
         1, refused + "0 files has made.", {}),
        # Best fit would make it L\xf3dz, which the input holds.
        ("a keyword whose look-alike code page 1252 holds",
         {"novel.txt": NOVEL.replace(b"Chapter", b"L\xf3dz")},
         ["novel.txt", "p", LODZ, "txt"], CP1252, 1,
         refused + "0 files has made.", {}),
    ]
    for label, lang in [("a UTF-8 file", CP1252), ("a UTF-8 file", CP932),
                        ("a code page 1252 file", CP1252)]:
        files = dict(novel, **{"quorle_cut.ini": ini_u[label],
                               folder_piece: None})
        cases.append(("a message on a piece, %s, %s" % (label, lang), files,
                      [], lang, 1, message, None))
        cases.append(("a dry run's lines, %s, %s" % (label, lang), files,
                      ["--dry-run"], lang, 1, listed, None))
    failures = 0
    for label, files, answers, lang, want_status, shown, want in cases:
        run = command
        if answers == ["--dry-run"]:
            run, answers = command + answers, []
        error, text, made, status = run_in_folder(run, files, answers, lang,
                                                  args)
        problems = [error] if error else []
        if status != want_status:
            problems.append("exit status %d" % status)
        if shown and shown.replace(" ", "") not in text:
            problems.append("%r is not on the screen" % shown)
        if want is not None and made != want:
            problems.append("files %r, want %r" % (sorted(made), sorted(want)))
        if problems:
            failures += 1
            print("FAIL %s: %s\n  screen: %r" % (label, "; ".join(problems),
                                                 text))
        else:
            print("ok   %s" % label)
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
    failures += check_end_at_each_question(command, args, end)
    if args.runner:
        failures += check_characters(command, args)
    else:
        failures += progress_test.check_progress(command, args.timeout)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The arithmetic, the checks and the tables of bench/run.sh.

  report.py size BYTES SCALE              prints BYTES * SCALE, rounded down
  report.py check CORPUS OUT [KEYWORD]    prints how many pieces folder OUT
      holds; fails unless they hold CORPUS without its line ends, and, with
      a file holding the keyword, unless they are one more than the lines of
      CORPUS that hold it
  report.py tools FOLDER SMOKE CORPUS...  the table of quorle_cut, dd and
      csplit on each corpus, the table of the dry run against the run where
      it was timed, and the targets
  report.py keywords FOLDER SMOKE INPUTS UNLUCKY  the table of each unlucky
      keyword (words of UNLUCKY) against the plain one on its input (words
      of INPUTS), and the targets
  report.py against FOLDER BINARY CORPUS...  the table of this tree's run
      and dry run against those of the other binary BINARY, timed in the
      same rounds

FOLDER holds hyperfine's JSON results and the peak memory that /usr/bin/time
wrote, as run.sh leaves them; SMOKE is 1 for a run at smoke size, whose
targets are not judged.
"""
import glob
import hashlib
import json
import os
import re
import statistics
import sys


def print_table(title, head, rows):
    """Prints a Markdown table, each column as wide as its widest cell."""
    width = [max(len(r[i]) for r in rows + [head]) for i in range(len(head))]
    line = lambda r: "| " + " | ".join(v.ljust(w) for v, w in zip(r, width)) + " |"
    print("\n%s\n" % title)
    print(line(head))
    print("|" + "|".join("-" * (w + 2) for w in width) + "|")
    for r in rows:
        print(line(r))


def print_targets(smoke, targets, width):
    print("\nTargets%s:" % (" (not judged at smoke size)" if smoke else ""))
    for text, met in targets:
        print("  %-*s %s" % (width, text, "-" if smoke else ("met" if met else "MISSED")))


def times_of(paths):
    """The wall times of each command in hyperfine's JSON files."""
    times = {}
    for path in paths:
        with open(path) as f:
            for result in json.load(f)["results"]:
                times.setdefault(result["command"], []).extend(result["times"])
    return times


def rounds_of(paths):
    """The wall times of each command in each of hyperfine's JSON files, one
    dictionary a file (a round)."""
    rounds = []
    for path in sorted(paths):
        with open(path) as f:
            rounds.append({r["command"]: statistics.median(r["times"])
                           for r in json.load(f)["results"]})
    return rounds


def rss_mib(path):
    """The peak memory that /usr/bin/time -f %M wrote, in MiB."""
    with open(path) as f:
        return int(f.read().split()[-1]) / 1024


def size(args):
    bytes_, scale = args
    print(int(int(bytes_) * float(scale)))


def check(args):
    corpus, out = args[0], args[1]
    # The corpora hold no lone CR, so dropping every CR and LF drops the line
    # ends and nothing else.
    want, got = hashlib.sha256(), hashlib.sha256()
    with open(corpus, "rb") as f:
        for block in iter(lambda: f.read(1 << 24), b""):
            want.update(block.translate(None, b"\r\n"))
    names = sorted(os.listdir(out), key=lambda n: int(re.sub(r"\D", "", n)))
    for n in names:
        with open(os.path.join(out, n), "rb") as f:
            got.update(f.read())
    if got.digest() != want.digest():
        sys.exit("quorle_cut: the pieces of %s do not join up to the corpus" % corpus)
    if len(args) > 2:
        with open(args[2], "rb") as f:
            keyword = f.read()
        with open(corpus, "rb") as f:
            cuts = sum(1 for line in f if keyword in line)
        if len(names) != cuts + 1:
            sys.exit("quorle_cut made %d pieces of %s, not %d"
                     % (len(names), corpus, cuts + 1))
    print(len(names))


def tools(args):
    folder, smoke, corpora = args[0], args[1] == "1", args[2:]
    names = ["dd", "csplit", "quorle_cut"]
    rows, dry_rows, median, rss = [], [], {}, {}
    for c in corpora:
        times = times_of(glob.glob(os.path.join(folder, c + ".*.json")))
        for n in times:
            median[c, n] = statistics.median(times[n])
            rss[c, n] = rss_mib(os.path.join(folder, "%s.%s.rss" % (c, n)))
        runs = len(times["dd"])
        for n in names:
            rows.append((c, n, "%.3f s" % median[c, n],
                         "%.2f" % (median[c, n] / median[c, "dd"]),
                         "%.2f" % (median[c, n] / median[c, "csplit"]),
                         "%.1f MiB" % rss[c, n]))
        if "dry_run" in times:
            for n in ("quorle_cut", "dry_run"):
                dry_rows.append((c, "dry run" if n == "dry_run" else "run",
                                 "%.3f s" % median[c, n],
                                 "%.2f" % (median[c, n] / median[c, "quorle_cut"]),
                                 "%.2f" % (median[c, n] / median[c, "dd"]),
                                 "%.1f MiB" % rss[c, n]))
    print_table("Median of %d runs each; ratios are quorle_cut's (or the tool's) time over dd's or csplit's." % runs,
                ("corpus", "command", "median wall", "/ dd", "/ csplit", "peak RSS"), rows)
    if dry_rows:
        print_table("The dry run (--dry-run) against the run on the same input, in the same rounds.",
                    ("corpus", "command", "median wall", "/ run", "/ dd", "peak RSS"), dry_rows)

    q = lambda c: median[c, "quorle_cut"]
    targets = [
        ("novel: wall <= 1.5x dd (aim 1.2x)", q("novel") <= 1.5 * median["novel", "dd"]),
        ("novel: >= 10x faster than csplit", q("novel") * 10 <= median["novel", "csplit"]),
        ("many: no slower than csplit", q("many") <= median["many", "csplit"]),
        ("longline: wall <= 1.5x dd", q("longline") <= 1.5 * median["longline", "dd"]),
        ("peak RSS <= 16 MiB on every corpus", all(rss[c, "quorle_cut"] <= 16 for c in corpora)),
    ]
    if ("many", "dry_run") in median:
        targets.append(("many: dry run <= 0.2x the run", median["many", "dry_run"] <= 0.2 * q("many")))
    if ("novel", "dry_run") in median:
        targets.append(("novel: dry run <= 1.5x dd", median["novel", "dry_run"] <= 1.5 * median["novel", "dd"]))
    print_targets(smoke, targets, 40)


def keywords(args):
    folder, smoke = args[0], args[1] == "1"
    inputs, unlucky = (a.split() for a in args[2:4])
    what = {"bees": "lines of b", "novel": "prose lines", "longline": "one line"}

    def size_of(name):
        with open(os.path.join(folder, name + ".size")) as f:
            return int(f.read())

    def amount(n):
        return "%.0f MiB" % (n / 1048576) if n >= 1048576 else "%.0f KiB" % (n / 1024)

    rows, targets = [], []
    for k, (kind, key) in enumerate(zip(inputs, unlucky)):
        times = times_of(glob.glob(os.path.join(folder, "%d.*.json" % k)))
        median = {n: statistics.median(t) for n, t in times.items()}
        rss = {n: rss_mib(os.path.join(folder, "%d.%s.rss" % (k, n))) for n in times}
        size = size_of("%d.%s" % (k, key)) / 1048576
        labels = {"plain": "Chapter", "near": "31 bytes, b...ba",
                  "long": amount(size_of("%d.%s" % (k, key))) + " of prose"}
        for n in ("plain", key):
            rows.append(("%s, %s" % (what[kind], amount(size_of("%d.input" % k))), labels[n],
                         "%.3f s" % median[n], "%.2f" % (median[n] / median["plain"]),
                         "%.1f MiB" % rss[n]))
        if kind != "longline":
            targets.append(("%s: wall <= 2x plain" % what[kind],
                            median[key] <= 2 * median["plain"]))
        targets.append(("%s: peak RSS <= 16 MiB + 4x keyword" % what[kind],
                        rss[key] <= 16 + 4 * size))
        runs = len(times["plain"])
    print_table("Unlucky keywords: median of %d runs each; the ratio is the time over the plain keyword's on the same input." % runs,
                ("input", "keyword", "median wall", "/ plain", "peak RSS"), rows)
    print_targets(smoke, targets, 44)
    print("  (one line: no time target; what it costs beyond the plain keyword grows\n"
          "   with the keyword, not the input: the settings line to load, the\n"
          "   characters held back between reads)")


def against(args):
    folder, other, corpora = args[0], args[1], args[2:]
    rows, runs = [], 0
    for c in corpora:
        rounds = rounds_of(glob.glob(os.path.join(folder, c + ".*.json")))
        times = times_of(glob.glob(os.path.join(folder, c + ".*.json")))
        median = {n: statistics.median(t) for n, t in times.items()}
        rss = lambda n: rss_mib(os.path.join(folder, "%s.%s.rss" % (c, n)))
        runs = len(times["dd"])
        for mine, theirs, label in (("quorle_cut", "against", "run"),
                                    ("dry_run", "against_dry_run", "dry run")):
            if theirs not in median:
                continue
            # The ratio of the two in each round, where both met the same
            # spell of the machine.
            paired = sorted(r[mine] / r[theirs] for r in rounds)
            for n, who in ((mine, "this tree"), (theirs, "other")):
                rows.append((c, label, who, "%.3f s" % median[n],
                             "%.2f" % (median[n] / median[theirs]),
                             "%.2f" % (median[n] / median["dd"]),
                             ("%.2f (%.2f-%.2f)" % (statistics.median(paired), paired[0], paired[-1])
                              if n == mine else ""),
                             "%.1f MiB" % rss(n)))
    print_table("This tree's binary against %s, in the same rounds: median of %d runs each; "
                "/ other is the time over the other binary's, by round its median, least and most."
                % (other, runs),
                ("corpus", "command", "binary", "median wall", "/ other", "/ dd",
                 "/ other by round", "peak RSS"), rows)


if __name__ == "__main__":
    commands = {"size": size, "check": check, "tools": tools, "keywords": keywords,
                "against": against}
    if len(sys.argv) < 2 or sys.argv[1] not in commands:
        sys.exit(__doc__)
    commands[sys.argv[1]](sys.argv[2:])

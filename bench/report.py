#!/usr/bin/env python3
"""The arithmetic, the checks and the tables of bench/run.sh.

  report.py size BYTES SCALE              prints BYTES * SCALE, rounded down
  report.py check CORPUS OUT [KEYWORD]    prints how many pieces folder OUT
      holds; fails unless they hold CORPUS without its line ends, and, with
      a file holding the keyword, unless they are one more than the lines of
      CORPUS that hold it
  report.py load FOLDER                   how busy the machine was while the
      rounds ran
  report.py tools FOLDER SMOKE CORPUS...  the table of quorle_cut, dd and
      csplit on each corpus, the table of the dry run against the run where
      it was timed, and the targets
  report.py leftovers FOLDER SMOKE        the table of the run and the dry run
      beside files left from an earlier run against the same without them,
      and the targets
  report.py pieces FOLDER SMOKE           the peak memory of the run and the
      dry run of a million pieces (FOLDER/pieces), beside the run of novel's
      1,024, and the targets
  report.py against FOLDER CORPUS...      for each other binary, the table of
      this tree's run and dry run against the other's, timed in the same
      rounds
  report.py keywords FOLDER SMOKE INPUTS UNLUCKY  the table of each unlucky
      keyword (words of UNLUCKY) against the plain one on its input (words
      of INPUTS), and the targets

FOLDER holds hyperfine's JSON results (one file a round) and the peak memory
that /usr/bin/time wrote, as run.sh leaves them; SMOKE is 1 for a run at
smoke size, whose targets are not judged.

A ratio is taken between two commands of the same round, which met the same
spell of the machine; a table gives the median of a ratio over the rounds
and, in brackets, its quartiles: half of the rounds fall between them.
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


def rounds_of(paths, processor=False):
    """The wall time of each command in each of hyperfine's JSON files, one
    dictionary a file (a round), in the order of the rounds; with processor,
    its processor time (user and system) instead."""
    key = lambda p: [int(n) if n.isdigit() else n for n in re.split(r"(\d+)", p)]
    time = lambda r: r["user"] + r["system"] if processor else statistics.median(r["times"])
    rounds = []
    for path in sorted(paths, key=key):
        with open(path) as f:
            rounds.append({r["command"]: time(r) for r in json.load(f)["results"]})
    return rounds


def quartiles(values):
    """The first quartile, the median and the third quartile of values."""
    if len(values) < 2:
        return values[0], values[0], values[0]
    return tuple(statistics.quantiles(values, n=4, method="inclusive"))


def spread(values, form="%.2f"):
    """The median of values and, in brackets, their quartiles."""
    q1, m, q3 = quartiles(values)
    return (form + " [" + form + ", " + form + "]") % (m, q1, q3)


def by_round(rounds, mine, theirs):
    """The ratio of command mine's time over command theirs's, round by
    round."""
    return [r[mine] / r[theirs] for r in rounds]


def median_of(rounds, name):
    return statistics.median(r[name] for r in rounds)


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


def load(args):
    """How busy the machine was: its 1-minute load average before each round
    and, between one part's first round and the next part's, the processors'
    time spent on anything (from /proc/stat) over the time that passed."""
    folder = args[0]
    with open(os.path.join(folder, "cores")) as f:
        cores = int(f.read())
    samples = []
    with open(os.path.join(folder, "load")) as f:
        for line in f:
            w = line.split()
            ticks = [int(v) for v in w[7:]]
            # user nice system idle iowait irq softirq steal (guests are in user)
            busy = sum(ticks[:8]) - ticks[3] - ticks[4]
            samples.append((w[0], float(w[1]), float(w[2]), busy, sum(ticks[:8])))
    part = lambda label: label.split(".")[0]
    parts = []
    for s in samples:
        if not parts or parts[-1][0] != part(s[0]):
            parts.append((part(s[0]), []))
        parts[-1][1].append(s)
    rows = []
    for i, (name, ss) in enumerate(parts):
        if name in ("start", "end"):
            continue
        after = parts[i + 1][1][0]
        first = ss[0]
        share = (after[3] - first[3]) / max(1, after[4] - first[4])
        loads = [s[2] for s in ss]
        rows.append((name, "%.0f s" % (after[1] - first[1]),
                     "%.1f (%.1f to %.1f)" % (statistics.median(loads), min(loads), max(loads)),
                     "%.1f of %d" % (share * cores, cores)))
    start, end = samples[0], samples[-1]
    share = (end[3] - start[3]) / max(1, end[4] - start[4])
    rows.append(("all", "%.0f s" % (end[1] - start[1]),
                 "%.1f at the start, %.1f at the end" % (start[2], end[2]),
                 "%.1f of %d" % (share * cores, cores)))
    print_table("The load of the machine while the rounds ran: its 1-minute load average "
                "before each round (median, least and most), and the processors kept busy "
                "on average (from /proc/stat; this benchmark keeps about one busy).",
                ("part", "time", "load average", "busy processors"), rows)


def tools(args):
    folder, smoke, corpora = args[0], args[1] == "1", args[2:]
    names = ["dd", "csplit", "quorle_cut"]
    rows, dry_rows, ratio, rss = [], [], {}, {}
    runs = 0
    for c in corpora:
        rounds = rounds_of(glob.glob(os.path.join(folder, c + ".*.json")))
        runs = len(rounds)
        for n in rounds[0]:
            rss[c, n] = rss_mib(os.path.join(folder, "%s.%s.rss" % (c, n)))
        for n in names:
            for base in ("dd", "csplit"):
                ratio[c, n, base] = by_round(rounds, n, base)
            rows.append((c, n, "%.3f s" % median_of(rounds, n),
                         spread(ratio[c, n, "dd"]), spread(ratio[c, n, "csplit"]),
                         "%.1f MiB" % rss[c, n]))
        if "dry_run" in rounds[0]:
            ratio[c, "dry_run", "run"] = by_round(rounds, "dry_run", "quorle_cut")
            ratio[c, "dry_run", "dd"] = by_round(rounds, "dry_run", "dd")
            for n in ("quorle_cut", "dry_run"):
                dry_rows.append((c, "dry run" if n == "dry_run" else "run",
                                 "%.3f s" % median_of(rounds, n),
                                 spread(by_round(rounds, n, "quorle_cut")),
                                 spread(ratio[c, n, "dd"]),
                                 "%.1f MiB" % rss[c, n]))
    print_table("%d rounds; the ratios are the time of quorle_cut (or the tool) over dd's or "
                "csplit's in the same round: their median and quartiles over the rounds." % runs,
                ("corpus", "command", "median wall", "/ dd", "/ csplit", "peak RSS"), rows)
    if dry_rows:
        print_table("The dry run (--dry-run) against the run on the same input, in the same rounds.",
                    ("corpus", "command", "median wall", "/ run", "/ dd", "peak RSS"), dry_rows)

    m = lambda c, n, base: statistics.median(ratio[c, n, base])
    targets = [
        ("novel: wall <= 1.5x dd (aim 1.2x)", m("novel", "quorle_cut", "dd") <= 1.5),
        ("novel: >= 10x faster than csplit", m("novel", "quorle_cut", "csplit") <= 0.1),
        ("many: no slower than csplit", m("many", "quorle_cut", "csplit") <= 1),
        ("longline: wall <= 1.5x dd", m("longline", "quorle_cut", "dd") <= 1.5),
        ("peak RSS <= 16 MiB on every corpus", all(rss[c, "quorle_cut"] <= 16 for c in corpora)),
    ]
    if ("many", "dry_run", "run") in ratio:
        targets.append(("many: dry run <= 0.2x the run", m("many", "dry_run", "run") <= 0.2))
    if ("novel", "dry_run", "dd") in ratio:
        targets.append(("novel: dry run <= 1.5x dd", m("novel", "dry_run", "dd") <= 1.5))
    print("\nThe targets are judged on the median ratios.")
    print_targets(smoke, targets, 40)


def leftovers(args):
    folder, smoke = args[0], args[1] == "1"
    with open(os.path.join(folder, "count")) as f:
        count = int(f.read())
    with open(os.path.join(folder, "input.size")) as f:
        input_mib = int(f.read()) / 1048576
    rounds = rounds_of(glob.glob(os.path.join(folder, "*.json")))
    rss = {n: rss_mib(os.path.join(folder, n + ".rss")) for n in rounds[0]}
    rows, targets = [], []
    for n, label in (("quorle_cut", "run"), ("dry_run", "dry run")):
        beside = n + "_left"
        more = [r[beside] - r[n] for r in rounds]
        rows.append((label, "none", "%.3f s" % median_of(rounds, n), "", "%.1f MiB" % rss[n], ""))
        rows.append((label, "{:,}".format(count), "%.3f s" % median_of(rounds, beside),
                     spread(more, "%+.3f"), "%.1f MiB" % rss[beside],
                     "%+.1f MiB" % (rss[beside] - rss[n])))
        targets.append(("%s beside %s files left over: peak RSS within 1 MiB of one without"
                        % (label, "{:,}".format(count)), rss[beside] - rss[n] <= 1))
    print_table("Files left from an earlier run: quorle_cut on novel at %.0f MiB in a folder with "
                "the files of a longer run after its pieces, against the same without them, in "
                "the same %d rounds; + is the time beyond the same command's without them, "
                "round by round (seconds)." % (input_mib, len(rounds)),
                ("command", "files left over", "median wall", "+ by round", "peak RSS",
                 "+ peak RSS"), rows)
    print_targets(smoke, targets, 68)


def pieces(args):
    folder, smoke = args[0], args[1] == "1"
    many = os.path.join(folder, "pieces")
    with open(os.path.join(many, "count")) as f:
        count = int(f.read())
    base = rss_mib(os.path.join(folder, "novel.quorle_cut.rss"))
    names = sorted((os.path.basename(p)[:-4] for p in glob.glob(os.path.join(many, "*.rss"))),
                   key=lambda n: (n.startswith("against"), n.split("_")[1:2], n.endswith("dry_run")))
    against = {}
    path = os.path.join(folder, "against")
    if os.path.exists(path):
        with open(path) as f:
            against = {"against_%d" % k: line.split("\t")[0] for k, line in enumerate(f)}
    rows, targets = [], []
    for n in names:
        rss = rss_mib(os.path.join(many, n + ".rss"))
        dry = n.endswith("dry_run")
        who = against.get(n[:-len("_dry_run")] if dry else n, "this tree")
        label = "%s, %s" % (who, "dry run" if dry else "run")
        beyond = (rss - base) * 1048576 / count
        rows.append((label, "{:,}".format(count), "%.1f MiB" % rss, "%.1f" % beyond))
        if who == "this tree":
            targets.append(("%s: at most 16 bytes a piece beyond novel's peak" % label,
                            beyond <= 16))
            if dry:
                targets.append(("%s of %s pieces: peak RSS <= 22 MiB" % (label, "{:,}".format(count)),
                                rss <= 22))
    print_table("A million pieces: the peak memory of one run of each command on lines that "
                "each hold the keyword, and the bytes a piece beyond the peak of the run on "
                "novel (%.1f MiB, 1,024 pieces)." % base,
                ("command", "pieces", "peak RSS", "bytes a piece"), rows)
    print_targets(smoke, targets, 60)


def against(args):
    folder, corpora = args[0], args[1:]
    path = os.path.join(folder, "against")
    if not os.path.exists(path):
        return
    with open(path) as f:
        others = [line.rstrip("\n").split("\t", 1) for line in f]
    sets = [(c, rounds_of(glob.glob(os.path.join(folder, c + ".*.json"))),
             rounds_of(glob.glob(os.path.join(folder, c + ".*.json")), True),
             lambda n, c=c: rss_mib(os.path.join(folder, "%s.%s.rss" % (c, n))))
            for c in corpora]
    left = os.path.join(folder, "left")
    with open(os.path.join(left, "count")) as f:
        count = "{:,}".format(int(f.read()))
    with open(os.path.join(left, "input.size")) as f:
        left_mib = int(f.read()) / 1048576
    left_rounds = rounds_of(glob.glob(os.path.join(left, "*.json")))
    sets.append(("leftovers", left_rounds,
                 rounds_of(glob.glob(os.path.join(left, "*.json")), True),
                 lambda n: rss_mib(os.path.join(left, n + ".rss"))))
    for k, (name, binary) in enumerate(others):
        rows = []
        for c, rounds, processor, rss in sets:
            pairs = [("quorle_cut", "against_%d" % k, "run"),
                     ("dry_run", "against_%d_dry_run" % k, "dry run")]
            if c == "leftovers":
                pairs = [(m + s, t + s, label + what) for m, t, label in pairs
                         for s, what in (("", ", none left"), ("_left", ", %s left" % count))]
            for mine, theirs, label in pairs:
                if theirs not in rounds[0]:
                    continue
                rows.append((c, label, "%.3f s" % median_of(rounds, mine),
                             "%.3f s" % median_of(rounds, theirs),
                             spread(by_round(rounds, mine, theirs)),
                             spread(by_round(processor, mine, theirs)),
                             "%.1f MiB" % rss(mine), "%.1f MiB" % rss(theirs)))
        print_table("This tree's binary against %s (%s), in the same %d rounds: / %s is this "
                    "tree's time over %s's in the same round, its median and quartiles, in wall "
                    "time and in processor time (user and system); leftovers is the run beside "
                    "files left from an earlier run (novel at %.0f MiB)."
                    % (name, binary, len(sets[0][1]), name, name, left_mib),
                    ("input", "command", "this tree", name, "/ " + name,
                     "/ %s, processor" % name, "peak RSS", "peak RSS " + name), rows)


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
        rounds = rounds_of(glob.glob(os.path.join(folder, "%d.*.json" % k)))
        ratio = {n: by_round(rounds, n, "plain") for n in rounds[0]}
        rss = {n: rss_mib(os.path.join(folder, "%d.%s.rss" % (k, n))) for n in rounds[0]}
        size = size_of("%d.%s" % (k, key)) / 1048576
        labels = {"plain": "Chapter", "near": "31 bytes, b...ba",
                  "long": amount(size_of("%d.%s" % (k, key))) + " of prose"}
        for n in ("plain", key):
            rows.append(("%s, %s" % (what[kind], amount(size_of("%d.input" % k))), labels[n],
                         "%.3f s" % median_of(rounds, n), spread(ratio[n]),
                         "%.1f MiB" % rss[n]))
        if kind != "longline":
            targets.append(("%s: wall <= 2x plain" % what[kind],
                            statistics.median(ratio[key]) <= 2))
        targets.append(("%s: peak RSS <= 16 MiB + 4x keyword" % what[kind],
                        rss[key] <= 16 + 4 * size))
        runs = len(rounds)
    print_table("Unlucky keywords, %d rounds; the ratio is the time over the plain keyword's on "
                "the same input in the same round: its median and quartiles." % runs,
                ("input", "keyword", "median wall", "/ plain", "peak RSS"), rows)
    print_targets(smoke, targets, 44)
    print("  (one line: no time target; what it costs beyond the plain keyword grows\n"
          "   with the keyword, not the input: the settings line to load, the\n"
          "   characters held back between reads)")


if __name__ == "__main__":
    commands = {"size": size, "check": check, "load": load, "tools": tools,
                "leftovers": leftovers, "pieces": pieces, "against": against,
                "keywords": keywords}
    if len(sys.argv) < 2 or sys.argv[1] not in commands:
        sys.exit(__doc__)
    commands[sys.argv[1]](sys.argv[2:])

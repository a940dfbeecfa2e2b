#!/usr/bin/env bash
# Measures quorle_cut against the copy floor (dd bs=1M) and the nearest
# standard tool (csplit) on three generated corpora, side by side in the same
# rounds, and prints tables of median wall times, the median and quartiles of
# the ratios taken round by round, and peak memory; the dry run against the
# run; a run and a dry run beside 100,000 files left from an earlier run;
# the peak memory of a run and a dry run of 1,000,000 pieces;
# unlucky keywords against the plain one on the same input; and the load of
# the machine while it ran.
# With --against, other quorle_cut binaries (say, builds of the tree before
# a change) are timed in the same rounds, and a table for each gives this
# tree's binary's time over the other's, round by round, in wall time and in
# processor time (user and system).
#
#   bench/run.sh [--smoke] [--runs N] [--scale F] [--dir DIR] [--keep] [--micro]
#                [--against [NAME=]BINARY]... [--against-rev REV]...
#
#   --smoke    a tiny size (1/1000) and 2 rounds: checks that the kit works
#   --runs N   rounds counted (default 9), after one that warms up
#   --scale F  corpus size factor (default 1: novel 1 GiB, many 200 MiB,
#              longline 1 GiB; 100,000 files left from an earlier run)
#   --dir DIR  where the corpora and the pieces go (default $TMPDIR or /tmp);
#              about 5 GiB at scale 1, removed at the end
#   --keep     leave the corpora and the JSON results in place
#   --micro    run the Google Benchmark micro-benchmarks too
#   --against [NAME=]BINARY
#              time BINARY's run (on every corpus and beside the files left
#              from an earlier run) and dry run (on novel, many and beside
#              those files) too, in the same rounds as this tree's binary,
#              named NAME in the tables (default: other, other 2, ...); may
#              be given more than once
#   --against-rev REV
#              the same with a release build of commit REV of this
#              repository, built in the scratch folder (named REV)
#
# The commands take turns run by run (one hyperfine call per round, the
# order changed each round so that each follows each other about as often),
# so that a slow spell of the machine hits all of them alike, and each ratio
# is taken between two commands of the same round. Before each run the
# scratch folder is emptied and the file system synced, so that no run
# pays for the writing or deleting of another, and memory is primed: a file
# as large as what the run may take (the input and a tenth, a page for each
# piece, four times the keyword) is written and removed, then the file
# system synced again. A virtual machine may hand freed memory back to its
# host a few seconds after it is freed, and the first touch of it afterwards
# costs system time (1 to 2 s a GiB here): without the priming, a run right
# after one that wrote nothing (the dry run) or after a slow one (csplit)
# pays that where the others do not. With it, each run finds as much memory
# freed just before as it could write. Peak resident memory comes
# from one separate /usr/bin/time run of each. The load of the machine is
# sampled before every round. bench/report.py checks the pieces and prints
# the tables. The result is informative: the script fails only when it
# cannot measure, or when quorle_cut's pieces are not what the corpus
# should give.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
smoke=0
runs=9
scale=1
base_dir=${TMPDIR:-/tmp}
keep=0
micro=0
against=()      # the other binaries, in the order given
against_as=()   # their names in the tables
revs=()         # commits to build, with their place in against
built=()        # what each of those is, for the tables
usage() {
  echo "usage: $0 [--smoke] [--runs N] [--scale F] [--dir DIR] [--keep] [--micro]" \
    "[--against [NAME=]BINARY]... [--against-rev REV]..." >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) smoke=1; runs=2; scale=0.001 ;;
    --runs) runs=$2; shift ;;
    --scale) scale=$2; shift ;;
    --dir) base_dir=$2; shift ;;
    --keep) keep=1 ;;
    --micro) micro=1 ;;
    --against)
      [ $# -gt 1 ] || usage
      name=
      binary=$2
      case "$2" in *=*) name=${2%%=*}; binary=${2#*=} ;; esac
      if [ ! -f "$binary" ] || [ ! -x "$binary" ]; then
        echo "--against $binary: not an executable file" >&2
        exit 2
      fi
      against+=("$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")")
      against_as+=("$name")
      shift ;;
    --against-rev)
      [ $# -gt 1 ] || usage
      if ! git -C "$(dirname "$0")" rev-parse -q --verify "$2^{commit}" >/dev/null; then
        echo "--against-rev $2: not a commit of this repository" >&2
        exit 2
      fi
      revs+=("${#against[@]}" "$2")
      against+=("")
      against_as+=("$2")
      shift ;;
    *) usage ;;
  esac
  shift
done
[ "$runs" -ge 1 ] 2>/dev/null || usage
# Builds take 8 jobs at most: the machine is shared.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-8}

say() { printf '== %s\n' "$*" >&2; }

# ---- tools ----
source "$root/.ci/need.sh"
need_command hyperfine hyperfine
need_file /usr/bin/time time
need_command csplit coreutils
need_command python3 python3
install_needed
report() { python3 "$root/bench/report.py" "$@"; }

# ---- build ----
say "building the release binary"
(cd "$root" && cmake --workflow --preset release >/dev/null &&
  cmake --build build/release --target make_corpus >/dev/null)
bin="$root/build/release"

work=$(mktemp -d "$base_dir/quorle_cut-bench.XXXXXX")
if [ $keep -eq 0 ]; then trap 'rm -rf "$work"' EXIT; fi
mkdir -p "$work/run" "$work/json"

# The other commits, each exported from git and built as a release.
for ((i = 0; i < ${#revs[@]}; i += 2)); do
  rev=${revs[i + 1]}
  say "building the release binary of $rev"
  src="$work/rev-$((i / 2))"
  mkdir -p "$src"
  git -C "$root" archive "$rev" | tar -x -C "$src"
  (cd "$src" && cmake --workflow --preset release >/dev/null)
  against[revs[i]]="$src/build/release/quorle_cut"
  built[revs[i]]="a release build of $(git -C "$root" rev-parse --short "$rev")"
done
# The table names: NAME, or other, other 2, ...
unnamed=0
for i in "${!against[@]}"; do
  if [ -z "${against_as[i]}" ]; then
    unnamed=$((unnamed + 1))
    against_as[i]=other
    [ $unnamed -eq 1 ] || against_as[i]="other $unnamed"
  fi
  printf '%s\t%s\n' "${against_as[i]}" "${built[i]:-${against[i]}}" >>"$work/json/against"
done

# ---- the load of the machine ----
# The load average and the state of every processor, before each round:
# the report shows how busy the machine was while the figures were taken.
sample_load() {  # label
  { printf '%s %s ' "$1" "$(date +%s.%N)"
    cut -d' ' -f1-4 /proc/loadavg | tr '\n' ' '
    grep '^cpu ' /proc/stat; } >>"$work/json/load"
}
nproc >"$work/json/cores"
sample_load start

# ---- corpora ----
declare -A size=(
  [novel]=$(report size 1073741824 "$scale")
  [many]=$(report size 209715200 "$scale")
  [longline]=$(report size 1073741824 "$scale")
)
corpora=(novel many longline)
for c in "${corpora[@]}"; do
  say "making $c (${size[$c]} bytes)"
  "$bin/make_corpus" "$c" "${size[$c]}" "$work/$c.txt"
done
sync

# ---- commands, run in $work/run with the pieces in out/ ----
# Sets cmd to the words of command `name` on corpus `corpus`; against_N is
# the Nth other binary (from 0).
set_command() {  # name corpus
  case "$1" in
    dd) cmd=(dd "if=$work/$2.txt" of=out/copy bs=1M status=none) ;;
    csplit) cmd=(csplit -s -f out/part -n 4 "$work/$2.txt" /Chapter/ '{*}') ;;
    quorle_cut) cmd=("$bin/quorle_cut") ;;
    dry_run) cmd=("$bin/quorle_cut" --dry-run) ;;
    against_*_dry_run) cmd=("${against[${1//[^0-9]/}]}" --dry-run) ;;
    against_*) cmd=("${against[${1#against_}]}") ;;
  esac
}
# The same command as one line for a shell (hyperfine runs it through one),
# each word quoted.
command_line() {  # name corpus
  local line
  set_command "$1" "$2"
  line=$(printf '%q ' "${cmd[@]}")
  echo "${line% }"
}
# The commands on each corpus; the dry run (which creates no file) against
# the real run where a cut makes many pieces or few; and the same of each
# other binary.
commands_for() {  # corpus
  local i
  case "$1" in
    novel | many) names=(dd csplit quorle_cut dry_run) ;;
    *) names=(dd csplit quorle_cut) ;;
  esac
  for i in "${!against[@]}"; do
    names+=("against_$i")
    case "$1" in novel | many) names+=("against_${i}_dry_run") ;; esac
  done
  return 0
}
# The order of the commands in round `r`: each rotation in turn, forwards and
# then backwards, so that each command follows each other about as often
# (for three commands, all six orders).
order_of() {  # round count
  local n=$2 i shift=$(($1 % $2)) back=$((($1 / $2) % 2))
  for ((i = 0; i < n; i++)); do
    if [ $back -eq 0 ]; then echo $(((shift + i) % n)); else echo $(((shift + n - i) % n)); fi
  done
}
fresh_out() { rm -rf "$work/run/out" && mkdir "$work/run/out" && sync; }
# A command for a shell that writes a file to the scratch folder and removes
# it, so that as much memory has just been freed (none of it yet handed back
# to the host) as a run on the input may take: the input and a tenth (the
# pieces, in the page cache), a page for each piece (the end of its last
# page, its inode and its name), and four times the keyword (the most that
# quorle_cut holds of it).
prime_command() {  # input_bytes pieces [keyword_bytes]
  local bytes=$(($1 + $1 / 10 + 4096 * $2 + 4 * ${3:-0})) file
  file=$(printf %q "$work/prime")
  echo "dd if=/dev/zero of=$file bs=1M count=$(((bytes + 1048575) / 1048576))" \
    "status=none && rm $file"
}

cd "$work/run"
for c in "${corpora[@]}"; do
  printf '%s\nout/part\nChapter\ntxt\n' "$work/$c.txt" >quorle_cut.ini

  # The pieces must hold the corpus without its line ends, and there must be
  # as many as csplit makes; the other binaries' too.
  say "$c: checking the pieces"
  fresh_out
  set_command csplit "$c"
  "${cmd[@]}"
  made=$(ls out | wc -l)
  for tool in "$bin/quorle_cut" "${against[@]}"; do
    fresh_out
    "$tool" >/dev/null
    report check "$work/$c.txt" out >pieces
    if [ "$made" != "$(cat pieces)" ]; then
      echo "$tool made $(cat pieces) pieces of $c, csplit $made" >&2
      exit 1
    fi
  done

  commands_for "$c"
  say "$c: $runs rounds of ${names[*]}"
  for ((r = 0; r <= runs; r++)); do  # round 0 warms up and is not counted
    sample_load "$c.$r"
    args=()
    for i in $(order_of "$r" "${#names[@]}"); do
      args+=(-n "${names[$i]}" "$(command_line "${names[$i]}" "$c")")
    done
    hyperfine --runs 1 --style none \
      --prepare "rm -rf out && mkdir out && sync && $(prime_command "${size[$c]}" "$made") && sync" \
      --export-json "$work/json/$c.$r.json" "${args[@]}" >/dev/null
    [ $r -gt 0 ] || rm "$work/json/$c.$r.json"
  done

  for n in "${names[@]}"; do
    fresh_out
    set_command "$n" "$c"
    /usr/bin/time -f %M -o "$work/json/$c.$n.rss" "${cmd[@]}" >/dev/null
  done
  fresh_out
done
cd "$root"
if [ $keep -eq 0 ]; then rm "$work"/{novel,many,longline}.txt; fi

mib() { report size $(($1 * 1048576)) "$scale"; }

# ---- files left from an earlier run ----
# A run and a dry run of novel at 16 MiB (1,024 pieces; 1 MiB at least at a
# smaller scale) in a folder that
# also holds the 100,000 files an earlier, longer run left after them, and
# the same in a folder without them, taking turns: what the files left over
# cost in time, and whether the memory stays within bounds however many
# they are. The earlier run is quorle_cut's own, on an input of as many
# keyword lines as it takes, so the files are named as its pieces are. In
# both folders each run replaces the pieces of the run before.
left=$(report size 100000 "$scale")
[ "$left" -ge 1 ] || left=1
left_json="$work/json/left"
mkdir -p "$left_json"
left_bytes=$(mib 16)
[ "$left_bytes" -ge 1048576 ] || left_bytes=1048576
"$bin/make_corpus" novel "$left_bytes" "$work/left.txt"
echo "$left" >"$left_json/count"
wc -c <"$work/left.txt" >"$left_json/input.size"
mkdir -p "$work/left/none/out" "$work/left/some/out"
printf '%s\nout/part\nChapter\ntxt\n' "$work/left.txt" >"$work/left/none/quorle_cut.ini"
say "leftovers: checking the pieces, and $left files left over"
(cd "$work/left/none" && "$bin/quorle_cut" >/dev/null)
pieces=$(report check "$work/left.txt" "$work/left/none/out")
# The earlier run: lines that each hold the keyword make one piece more
# than they are.
awk -v n=$((pieces + left - 1)) 'BEGIN { for (i = 0; i < n; i++) printf "Chapter\r\n" }' \
  >"$work/earlier.txt"
(cd "$work/left/some" &&
  printf '%s\nout/part\nChapter\ntxt\n' "$work/earlier.txt" >quorle_cut.ini &&
  "$bin/quorle_cut" >/dev/null &&
  printf '%s\nout/part\nChapter\ntxt\n' "$work/left.txt" >quorle_cut.ini &&
  "$bin/quorle_cut" >/dev/null 2>&1)
rm "$work/earlier.txt"
listed=$(cd "$work/left/some" && { "$bin/quorle_cut" --dry-run 2>/dev/null || true; } |
  tr -d '\r' | grep -c ': left from an earlier run$') || true
kept=$(find "$work/left/some/out" -type f | wc -l)
if [ "$listed" != "$left" ] || [ "$kept" != $((pieces + left)) ]; then
  echo "leftovers: $kept files where $((pieces + left)) should be, of which the" \
    "dry run lists $listed as left over, not $left" >&2
  exit 1
fi
for tool in "${against[@]}"; do
  for d in none some; do
    (cd "$work/left/$d" && "$tool" >/dev/null 2>&1)
  done
  report check "$work/left.txt" "$work/left/none/out" >/dev/null
done
sync
# Sets cmd to the words of command `name`, to be run in its folder `dir`.
left_command() {  # name
  local what=${1%_left} binary="$bin/quorle_cut"
  dir="$work/left/none"
  [ "$what" = "$1" ] || dir="$work/left/some"
  case "$what" in against_*) binary=${against[${what//[^0-9]/}]} ;; esac
  cmd=("$binary")
  case "$what" in *dry_run) cmd+=(--dry-run) ;; esac
}
names=()
for n in quorle_cut dry_run; do names+=("$n" "${n}_left"); done
for i in "${!against[@]}"; do
  for n in "against_$i" "against_${i}_dry_run"; do names+=("$n" "${n}_left"); done
done
prepare="sync && $(prime_command "$(cat "$left_json/input.size")" "$pieces") && sync"
say "leftovers: $runs rounds of ${names[*]}"
for ((r = 0; r <= runs; r++)); do  # round 0 warms up and is not counted
  sample_load "leftovers.$r"
  args=()
  for i in $(order_of "$r" "${#names[@]}"); do
    left_command "${names[$i]}"
    args+=(-n "${names[$i]}" "cd $(printf %q "$dir") && $(printf '%q ' "${cmd[@]}")")
  done
  hyperfine --runs 1 --style none --prepare "$prepare" \
    --export-json "$left_json/$r.json" "${args[@]}" >/dev/null
  [ $r -gt 0 ] || rm "$left_json/$r.json"
done
for n in "${names[@]}"; do
  left_command "$n"
  (cd "$dir" && /usr/bin/time -f %M -o "$left_json/$n.rss" "${cmd[@]}" >/dev/null 2>&1)
done
rm -rf "$work/left" "$work/left.txt"

# ---- a million pieces ----
# The peak memory of a run and a dry run that make 1,000,000 pieces (at
# scale 1; 1,000 at least), where the guard remembers the file of every one:
# the input is as many lines, each but the first holding the keyword. One
# /usr/bin/time run of each command, the other binaries' too, each into a
# folder of its own emptied before; the run's pieces are checked.
million=$(report size 1000000 "$scale")
[ "$million" -ge 1000 ] || million=1000
pieces_json="$work/json/pieces"
mkdir -p "$pieces_json" "$work/pieces"
echo "$million" >"$pieces_json/count"
awk -v n="$million" 'BEGIN { printf "a\r\n"; for (i = 1; i < n; i++) printf "Chapter\r\n" }' \
  >"$work/million.txt"
printf '%s\nout/part\nChapter\ntxt\n' "$work/million.txt" >"$work/pieces/quorle_cut.ini"
names=(quorle_cut dry_run)
for i in "${!against[@]}"; do names+=("against_$i" "against_${i}_dry_run"); done
say "pieces: ${names[*]}, $million pieces each"
for n in "${names[@]}"; do
  rm -rf "$work/pieces/out" && mkdir "$work/pieces/out" && sync
  set_command "$n" million
  (cd "$work/pieces" && /usr/bin/time -f %M -o "$pieces_json/$n.rss" "${cmd[@]}" >/dev/null)
  case "$n" in
    *dry_run) ;;
    *) made=$(report check "$work/million.txt" "$work/pieces/out")
      if [ "$made" != "$million" ]; then
        echo "pieces: ${cmd[0]} made $made pieces, not $million" >&2
        exit 1
      fi ;;
  esac
done
rm -rf "$work/pieces" "$work/million.txt"

# ---- unlucky keywords ----
# Each unlucky keyword and the plain one (Chapter) cut the same input, taking
# turns run by run: lines of 'b's and a 31-byte keyword of 'b's that ends in
# 'a', which nearly matches at every byte; and a 64 MiB keyword of prose,
# over prose lines and over one line of prose, where a keyword far longer
# than a read must be held back between reads.
"$bin/make_corpus" keyword "$(mib 64)" "$work/long.key"
printf 'Chapter' >"$work/plain.key"
printf 'bbbbbbbbbbbbbbbbbbbbbbbbbbbbbba' >"$work/near.key"
unlucky=(near long long)
inputs=(bees novel longline)
input_mib=(256 512 512)  # at scale 1
kw_json="$work/json/keywords"
mkdir -p "$kw_json"
run_in() { printf 'cd %s && %q' "$1" "$bin/quorle_cut"; }  # quoted folder
for k in "${!unlucky[@]}"; do
  input="$work/${inputs[$k]}-kw.txt"
  say "making ${inputs[$k]} for the ${unlucky[$k]} keyword"
  "$bin/make_corpus" "${inputs[$k]}" "$(mib "${input_mib[$k]}")" "$input"
  sync
  dirs=()
  for key in plain "${unlucky[$k]}"; do
    dir="$work/kw/$k-$key"
    mkdir -p "$dir"
    { printf '%s\nout/part\n' "$input"; cat "$work/$key.key"; printf '\ntxt\n'; } \
      >"$dir/quorle_cut.ini"
    dirs+=("$dir")
  done
  q=()
  for dir in "${dirs[@]}"; do q+=("$(printf %q "$dir")"); done
  # What hyperfine runs before each run: the emptying (done here too), then,
  # once the pieces are checked below, the priming.
  prepare="rm -rf ${q[0]}/out ${q[1]}/out && mkdir ${q[0]}/out ${q[1]}/out && sync"
  fresh_outs() {
    rm -rf "${dirs[0]}/out" "${dirs[1]}/out" &&
      mkdir "${dirs[0]}/out" "${dirs[1]}/out" && sync
  }

  say "${inputs[$k]}: checking the pieces of both keywords"
  most=0
  for key in plain "${unlucky[$k]}"; do
    dir="$work/kw/$k-$key"
    fresh_outs
    (cd "$dir" && /usr/bin/time -f %M -o "$kw_json/$k.$key.rss" \
      "$bin/quorle_cut" >/dev/null)
    made=$(report check "$input" "$dir/out" "$work/$key.key")
    [ "$made" -le $most ] || most=$made
    wc -c <"$work/$key.key" >"$kw_json/$k.$key.size"
  done
  wc -c <"$input" >"$kw_json/$k.input.size"
  prepare+=" && $(prime_command "$(cat "$kw_json/$k.input.size")" $most \
    "$(cat "$kw_json/$k.${unlucky[$k]}.size")") && sync"

  say "${inputs[$k]}: $runs rounds of plain and ${unlucky[$k]}"
  for ((r = 0; r <= runs; r++)); do  # round 0 warms up and is not counted
    sample_load "keywords.$k.$r"
    args=(-n plain "$(run_in "${q[0]}")" -n "${unlucky[$k]}" "$(run_in "${q[1]}")")
    if [ $((r % 2)) -eq 1 ]; then args=("${args[@]:3:3}" "${args[@]:0:3}"); fi
    hyperfine --runs 1 --style none --shell bash --prepare "$prepare" \
      --export-json "$kw_json/$k.$r.json" "${args[@]}" >/dev/null
    [ $r -gt 0 ] || rm "$kw_json/$k.$r.json"
  done
  rm -rf "${dirs[0]}/out" "${dirs[1]}/out"
  if [ $keep -eq 0 ]; then rm "$input"; fi
done
sample_load end

# ---- tables ----
report load "$work/json"
report tools "$work/json" "$smoke" "${corpora[@]}"
report leftovers "$left_json" "$smoke"
report pieces "$work/json" "$smoke"
report against "$work/json" "${corpora[@]}"
report keywords "$kw_json" "$smoke" "${inputs[*]}" "${unlucky[*]}"

if [ $micro -eq 1 ] || [ $smoke -eq 1 ]; then
  if [ -x "$bin/micro_bench" ]; then
    say "micro-benchmarks"
    min_time=0.5
    [ $smoke -eq 0 ] || min_time=0.001
    "$bin/micro_bench" --benchmark_min_time=$min_time
  else
    say "no micro-benchmarks: Google Benchmark was not found"
  fi
fi

#!/usr/bin/env bash
# Measures quorle_cut against the copy floor (dd bs=1M) and the nearest
# standard tool (csplit) on three generated corpora, side by side in one run,
# and prints a table of median wall times, their ratios and peak memory.
# Then it times unlucky keywords against the plain one on the same input:
# a keyword that nearly matches everywhere, and one far longer than a read.
# With --against, another quorle_cut binary (say, a build of the tree before
# a change) is timed in the same rounds, and a table gives this tree's
# binary's time over the other's.
#
#   bench/run.sh [--smoke] [--runs N] [--scale F] [--dir DIR] [--keep] [--micro]
#                [--against BINARY]
#
#   --smoke    a tiny size (1/1000) and 2 runs: checks that the kit works
#   --runs N   timed runs of each command on each corpus (default 5)
#   --scale F  corpus size factor (default 1: novel 1 GiB, many 200 MiB,
#              longline 1 GiB)
#   --dir DIR  where the corpora and the pieces go (default $TMPDIR or /tmp);
#              about 5 GiB at scale 1, removed at the end
#   --keep     leave the corpora and the JSON results in place
#   --micro    run the Google Benchmark micro-benchmarks too
#   --against BINARY
#              time BINARY's run (on every corpus) and dry run (on novel and
#              many) too, in the same rounds as this tree's binary
#
# The commands take turns run by run (one hyperfine call per round, the
# order changed each round so that each follows each other as often), so
# that a slow spell of the machine hits all of them alike. Before each run
# the scratch folder is emptied and the file system synced, so that no run
# pays for the writing or deleting of another, and memory is primed: a file
# as large as what the run may take (the input and a tenth, a page for each
# piece, four times the keyword) is written and removed, then the file
# system synced again. A virtual machine may hand freed memory back to its
# host a few seconds after it is freed, and the first touch of it afterwards
# costs system time (1 to 2 s a GiB here): without the priming, a run right
# after one that wrote nothing (the dry run) or after a slow one (csplit)
# pays that where the others do not. With it, each run finds as much memory
# freed just before as it could write. Peak resident memory comes
# from one separate /usr/bin/time run of each. bench/report.py checks the
# pieces and prints the tables. The result is informative: the script fails
# only when it cannot measure, or when quorle_cut's pieces are not what the
# corpus should give.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
smoke=0
runs=5
scale=1
base_dir=${TMPDIR:-/tmp}
keep=0
micro=0
against=
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) smoke=1; runs=2; scale=0.001 ;;
    --runs) runs=$2; shift ;;
    --scale) scale=$2; shift ;;
    --dir) base_dir=$2; shift ;;
    --keep) keep=1 ;;
    --micro) micro=1 ;;
    --against) against=$2; shift ;;
    *) echo "usage: $0 [--smoke] [--runs N] [--scale F] [--dir DIR] [--keep] [--micro]" \
         "[--against BINARY]" >&2
       exit 2 ;;
  esac
  shift
done

say() { printf '== %s\n' "$*" >&2; }

if [ -n "$against" ]; then
  if [ ! -f "$against" ] || [ ! -x "$against" ]; then
    echo "--against $against: not an executable file" >&2
    exit 2
  fi
  against=$(cd "$(dirname "$against")" && pwd)/$(basename "$against")
fi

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
# Sets cmd to the words of command `name` on corpus `corpus`.
set_command() {  # name corpus
  case "$1" in
    dd) cmd=(dd "if=$work/$2.txt" of=out/copy bs=1M status=none) ;;
    csplit) cmd=(csplit -s -f out/part -n 4 "$work/$2.txt" /Chapter/ '{*}') ;;
    quorle_cut) cmd=("$bin/quorle_cut") ;;
    dry_run) cmd=("$bin/quorle_cut" --dry-run) ;;
    against) cmd=("$against") ;;
    against_dry_run) cmd=("$against" --dry-run) ;;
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
# the real run where a cut makes many pieces or few; and the same of the
# other binary, with --against.
commands_for() {  # corpus
  case "$1" in
    novel | many) names=(dd csplit quorle_cut dry_run) ;;
    *) names=(dd csplit quorle_cut) ;;
  esac
  if [ -n "$against" ]; then
    names+=(against)
    case "$1" in novel | many) names+=(against_dry_run) ;; esac
  fi
  return 0
}
# The order of the commands in round `r`: each rotation in turn, forwards and
# then backwards, so that each command follows each other as often (for
# three commands, all six orders).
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
  # as many as csplit makes; the other binary's too.
  say "$c: checking the pieces"
  fresh_out
  set_command csplit "$c"
  "${cmd[@]}"
  made=$(ls out | wc -l)
  tools=("$bin/quorle_cut")
  if [ -n "$against" ]; then tools+=("$against"); fi
  for tool in "${tools[@]}"; do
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

# ---- table ----
report tools "$work/json" "$smoke" "${corpora[@]}"
if [ -n "$against" ]; then report against "$work/json" "$against" "${corpora[@]}"; fi

# ---- unlucky keywords ----
# Each unlucky keyword and the plain one (Chapter) cut the same input, taking
# turns run by run: lines of 'b's and a 31-byte keyword of 'b's that ends in
# 'a', which nearly matches at every byte; and a 64 MiB keyword of prose,
# over prose lines and over one line of prose, where a keyword far longer
# than a read must be held back between reads.
mib() { report size $(($1 * 1048576)) "$scale"; }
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
    args=(-n plain "$(run_in "${q[0]}")" -n "${unlucky[$k]}" "$(run_in "${q[1]}")")
    if [ $((r % 2)) -eq 1 ]; then args=("${args[@]:3:3}" "${args[@]:0:3}"); fi
    hyperfine --runs 1 --style none --shell bash --prepare "$prepare" \
      --export-json "$kw_json/$k.$r.json" "${args[@]}" >/dev/null
    [ $r -gt 0 ] || rm "$kw_json/$k.$r.json"
  done
  rm -rf "${dirs[0]}/out" "${dirs[1]}/out"
  if [ $keep -eq 0 ]; then rm "$input"; fi
done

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

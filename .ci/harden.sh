#!/usr/bin/env bash
# Hardening: the whole test suite built with AddressSanitizer and UBSan
# (leaks included), then each libFuzzer target for a bounded time,
# $FUZZ_SECONDS seconds each (60 by default). Fails on any failing test,
# sanitizer report, crash, leak, hang or property failure of a fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"

source .ci/need.sh
need_build_tools
need_package libgtest-dev
need_command python3 python3
need_command clang++ clang
need_glob "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a" \
  libclang-rt-14-dev
install_needed

rm -rf build/sanitize build/fuzz
cmake --workflow --preset sanitize
cmake --workflow --preset fuzz

work="$(mktemp -d /tmp/quorle_cut_fuzz.XXXXXX)"
trap 'rm -rf "$work"' EXIT
for name in settings_file settings_prompts cut; do
  # New inputs go to a scratch folder; the committed seeds stay as they are.
  mkdir "$work/$name"
  log="build/fuzz/fuzz_$name.log"
  echo "fuzz_$name: ${seconds} s"
  if ! "build/fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=60 \
      -artifact_prefix="build/fuzz/fuzz_$name-" \
      "$work/$name" "fuzz/corpus/$name" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz_$name failed; the input that shows it is in build/fuzz/" >&2
    exit 1
  fi
  grep -E '^Done [0-9]+ runs' "$log" || true
done

#!/usr/bin/env bash
# Fails when a C++ file of the tree drifts from the committed .clang-format;
# `clang-format -i` on the files it names mends them.
set -euo pipefail
cd "$(dirname "$0")/.."

source .ci/need.sh
need_command clang-format clang-format
install_needed

git ls-files -z '*.cc' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "format: every C++ file is as .clang-format has it"

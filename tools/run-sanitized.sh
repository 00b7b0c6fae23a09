#!/usr/bin/env bash
# Builds the programs and the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-san and runs the whole suite there.
# The tests run the programs of build-san/bin. Every sanitizer report (of a
# test or of a program it runs) is written below a log directory and fails
# this script, even where the test itself would not notice it. Built with
# clang++, whose runtime writes every kind of report to the log directory.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${DG_SAN_BUILD_DIR:-build-san}
san="-fsanitize=address,undefined -fno-sanitize-recover=all"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER="${DG_SAN_CXX:-clang++}" \
  -DCMAKE_CXX_FLAGS="-O1 -g -fno-omit-frame-pointer $san" \
  -DCMAKE_EXE_LINKER_FLAGS="$san"
cmake --build "$dir" -j"$(nproc)"

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:exitcode=86:log_path=$logs/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=86:log_path=$logs/ubsan"
export LSAN_OPTIONS="exitcode=86:log_path=$logs/lsan"
status=0
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" || status=$?
if compgen -G "$logs/*" >/dev/null; then
  for f in "$logs"/*; do
    echo "=== sanitizer report $(basename "$f")"
    cat "$f"
  done
  echo "sanitizer reports found" >&2
  status=1
fi
exit "$status"

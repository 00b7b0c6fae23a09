#!/usr/bin/env bash
# Builds the fault figure (Release, in build-bench/) and runs it: every
# scenario of the fault driver with each kind of call failing (the nth call
# once, and every call from the nth on, for every n), and with the machine
# stopping at every call; after each run and after the command run once
# more, the promise is checked. Prints scenarios, runs, faults injected and
# drawings lost. A figure, not a test: it asserts nothing.
#   bench/faults.sh [NAME-PART]
set -euo pipefail; cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DDG_BUILD_BENCH=ON >/dev/null
cmake --build build-bench --target fault_figure dgpriv dgmkbox -j"$(nproc)" >/dev/null
build-bench/bench/fault_figure "$@"

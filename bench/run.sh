#!/usr/bin/env bash
# Builds the index benchmark (Release) and runs it: adding, finding and removing n drawings, n = 125..1000, with the fitted complexity.
set -euo pipefail; cd "$(dirname "$0")/.."; cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DDG_BUILD_BENCH=ON >/dev/null && cmake --build build-bench --target index_bench -j"$(nproc)" >/dev/null && build-bench/bin/index_bench "$@"

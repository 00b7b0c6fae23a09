#!/usr/bin/env bash
# Builds the fuzzers of fuzz/ with clang++ in build-fuzz and runs each for
# SECONDS (default 60) seconds, one after another. Each starts from its seed
# inputs (fuzz/corpus/<name>) and from what earlier runs kept in
# build-fuzz/corpus/<name>. An input that crashes a fuzzer, or trips a
# sanitizer or one of its checks, is written to build-fuzz/artifacts/ and
# fails the script. Prints the CPU time each fuzzer ran.
#   tools/fuzz.sh [SECONDS] [NAME...]     e.g. tools/fuzz.sh 300 index listing
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
shift || true
dir=${DG_FUZZ_BUILD_DIR:-build-fuzz}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="${DG_FUZZ_CXX:-clang++}" \
  -DDG_BUILD_FUZZERS=ON -DDG_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" >/dev/null

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cc; do
    n=$(basename "$f" .cc)
    names+=("${n%_fuzz}")
  done
fi

mkdir -p "$dir/artifacts"
failed=()
for n in "${names[@]}"; do
  work="$dir/corpus/$n"
  mkdir -p "$work"
  start=$(awk '{print $14 + $15 + $16 + $17}' /proc/$$/stat)
  log="$dir/artifacts/$n.log"
  if "$dir/fuzz/${n}_fuzz" -max_total_time="$secs" -max_len=8192 -timeout=10 \
       -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/artifacts/$n-" \
       "$work" "fuzz/corpus/$n" >"$log" 2>&1; then
    result=ok
  else
    result=FAILED
    failed+=("$n")
  fi
  ticks=$(( $(awk '{print $14 + $15 + $16 + $17}' /proc/$$/stat) - start ))
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  printf '%-10s %-6s cpu %6.1f s  runs %s  corpus %s\n' "$n" "$result" \
    "$(awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" 'BEGIN{print t / hz}')" "$runs" "$(ls "$work" | wc -l)"
  if [ "$result" = FAILED ]; then tail -40 "$log"; fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzers that found something: ${failed[*]} (inputs in $dir/artifacts/)" >&2
  exit 1
fi

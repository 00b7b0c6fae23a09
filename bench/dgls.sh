#!/usr/bin/env bash
# Times dgls over a store of GROUPS x USERS users of DRAWINGS drawings each
# (defaults 5 x 20 x 1000: 100,000 drawings): the listing, the listing as
# JSON Lines, the summary and a search by pattern, each the median of REPS
# runs with the output thrown away. The store is made once (dgmkbox, then
# dgload of one container into every user) in build-bench/dgls-store.
# A benchmark, not a test: it asserts nothing about time.
#
#   bench/dgls.sh [GROUPS [USERS [DRAWINGS [REPS]]]]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
groups=${1:-5}; users=${2:-20}; drawings=${3:-1000}; reps=${4:-5}

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target dgload dgpriv dgmkbox dgls >/dev/null
bin=$root/build/bin

store=$root/build-bench/dgls-store-$groups-$users-$drawings
if [ ! -d "$store/ZORVEN" ]; then
  rm -rf "$store" && mkdir -p "$store/ZORVEN"
  {
    for ((i = 1; i <= drawings; i++)); do echo "PART-$i,A"; done
  } > "$store/drawings.txt"
  "$bin/dgmkbox" "$store/one.box" -f "$store/drawings.txt"
  {
    echo "class 1"
    for ((g = 1; g <= groups; g++)); do
      line="group G$g:"
      for ((u = 1; u <= users; u++)); do line="$line U$u"; done
      echo "$line"
    done
  } > "$store/priv.txt"
  "$bin/dgpriv" write "$store/priv.txt" "$store/ZORVEN/PRPRPRPR.PRP"
  for ((g = 1; g <= groups; g++)); do
    for ((u = 1; u <= users; u++)); do
      (cd "$store" && DG_DRIVE_C=$store "$bin/dgload" "TO=C:G$g,U$u" "DOS=$store/one.box" >/dev/null)
    done
  done
fi

# The median of reps runs of the command, in seconds.
median() {
  local t=()
  for ((r = 0; r < reps; r++)); do
    local s e
    s=$(date +%s.%N)
    "$@" >/dev/null
    e=$(date +%s.%N)
    t+=("$(echo "$e - $s" | bc)")
  done
  printf '%s\n' "${t[@]}" | sort -n | sed -n "$(((reps + 1) / 2))p"
}

export DG_DRIVE_C=$store
echo "store: $groups groups, $((groups * users)) users, $((groups * users * drawings)) drawings"
"$bin/dgls" --summary | tail -1
printf '%-28s %8s s\n' "dgls" "$(median "$bin/dgls")"
printf '%-28s %8s s\n' "dgls --json" "$(median "$bin/dgls" --json)"
printf '%-28s %8s s\n' "dgls --summary" "$(median "$bin/dgls" --summary)"
printf '%-28s %8s s\n' "dgls DWG=PART-99*,*" "$(median "$bin/dgls" 'DWG=PART-99*,*')"

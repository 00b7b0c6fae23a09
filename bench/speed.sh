#!/usr/bin/env bash
# Times each command against the plain tool that does the same work on the
# same files, side by side in one run:
#   dgxfer BY=U of N drawings into a new group   against  cp -a of the group directory
#   dgload of an N-drawing container (new user)  against  tar -x of the same N files
#   dgpurge BY=U of N drawings                   against  rm -r of the group directory
# Each pair runs alternately REPS times, each run from the same starting state
# (a fresh copy of one master store); the figure is the median ratio. Before a
# run counts, the script checks that ours did the whole work: every drawing
# copied or restored with its body byte for byte, or every drawing deleted.
# Last, the peak memory (maximum resident set) of a copy of one 100 MiB drawing.
#
#   bench/speed.sh [N [KIB [REPS]]]     defaults 1000 64 5
#   bench/speed.sh --scale [KIB]         per-drawing times at N = 100, 300, 1023
#   bench/speed.sh --strace [N [KIB]]    system calls per drawing of each command
#                                        (and, last, all of its plain tool's)
#   bench/speed.sh --floor [N [KIB [REPS]]]  the copy against what the kernel must
#                                        do for it (bench/reference/copy_floor.cc:
#                                        cp -a's work plus the rename; then
#                                        every call of the copy, no check)
# A benchmark, not a test: it asserts nothing about time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

mode=ratio
case "${1:-}" in
  --scale) mode=scale; shift ;;
  --strace) mode=strace; shift ;;
  --floor) mode=floor; shift ;;
esac
if [ "$mode" = scale ]; then
  kib=${1:-64}
else
  n=${1:-1000}; kib=${2:-64}; reps=${3:-5}
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target dgpurge dgxfer dgload dgpriv dgmkbox >/dev/null
bin=$root/build/bin

for v in $(env | sed -n 's/^\(DG_[A-Z_]*\)=.*/\1/p'); do unset "$v"; done
export LANG=C.UTF-8

work=$(mktemp -d "${TMPDIR:-/tmp}/dgspeed.XXXXXX")
trap 'rm -rf "$work"' EXIT
run=$work/run here=$work/run cp_more=()
settle() { sync; }
# shellcheck source=bench/stores.sh
. bench/stores.sh
floor_bare()   { "$work/copy_floor" "$work/run/ZORVEN/AB" "$work/run/ZORVEN/CD" bare; }
floor_calls()  { "$work/copy_floor" "$work/run/ZORVEN/AB" "$work/run/ZORVEN/CD" calls >/dev/null; }

# Peak resident memory (KiB) of a copy of one drawing of 100 MiB.
peak_memory() {
  local m=$work/big
  rm -rf "$m"; mkdir -p "$m/ZORVEN"
  cp "$work/master/ZORVEN/PRPRPRPR.PRP" "$m/ZORVEN/"
  "$bin/dgmkbox" "$work/one.dat" "BIG,A a=2 b=0" >/dev/null
  (cd "$m" && DG_DRIVE_C="$m" "$bin/dgload" TO=C:AB,SRC DOS="$work/one.dat" $ident >/dev/null)
  local f
  f=$(find "$m/ZORVEN/AB" -name 'QX01*.XXX')
  head -c 256 "$f" > "$f.new"
  head -c $((100 * 1024 * 1024)) /dev/zero | tr '\0' 'D' >> "$f.new"
  mv "$f.new" "$f"
  # GNU time's own footprint is small; a fork of a larger program (a shell,
  # Python) would count its size before the exec as the command's peak.
  (cd "$m" && DG_DRIVE_C="$m" /usr/bin/time -f %M -o "$work/rss" "$bin/dgxfer" FROM=C:AB,SRC TO=C:CD,SRC BY=U $ident >/dev/null)
  cat "$work/rss"
  local size
  size=$(find "$m/ZORVEN/CD" -name 'QX01*.XXX' -printf '%s')
  [ "$size" -eq $((100 * 1024 * 1024 + 256)) ] || { echo "big copy incomplete: $size bytes" >&2; exit 1; }
}

case $mode in
  ratio)
    make_master "$n" "$kib"
    echo "store: $n drawings of $kib KiB; $reps alternating runs per pair; medians"
    printf '%-40s %10s %10s %8s\n' work ours plain ratio
    for w in copy load purge; do
      read -r o p r < <(pair "$w" "$reps")
      label=label_$w
      printf '%-40s %9.3fs %9.3fs %7.2fx\n' "${!label}" "$o" "$p" "$r"
    done
    if [ -x /usr/bin/time ]; then kb=$(peak_memory)
    else echo "peak memory: needs GNU time (/usr/bin/time)"; exit 0; fi
    printf '%-40s %9.1f MiB\n' "peak memory, copy of a 100 MiB drawing" "$(awk -v k="$kb" 'BEGIN {print k / 1024}')"
    ;;
  scale)
    printf '%-6s %14s %14s %14s   (ms per drawing, median of 3)\n' N dgxfer dgload dgpurge
    for n in 100 300 1023; do
      make_master "$n" "$kib"
      line=$(printf '%-6s' "$n")
      for w in copy load purge; do
        : > "$work/o"
        for i in 1 2 3; do time_one "ours_$w" "check_$w" >> "$work/o"; done
        line+=$(printf ' %14.3f' "$(median < "$work/o" | awk -v n="$n" '{print $1 * 1000 / n}')")
      done
      echo "$line"
    done
    ;;
  floor)
    c++ -O2 -std=c++20 -o "$work/copy_floor" bench/reference/copy_floor.cc
    make_master "$n" "$kib"
    echo "store: $n drawings of $kib KiB; $reps runs of each in turn; medians against cp -a"
    : > "$work/c"; : > "$work/b"; : > "$work/f"; : > "$work/o"
    for ((i = 0; i < reps; i++)); do
      time_one plain_copy >> "$work/c"
      time_one floor_bare >> "$work/b"
      time_one floor_calls >> "$work/f"
      time_one ours_copy check_copy >> "$work/o"
    done
    c=$(median < "$work/c")
    for w in b f o; do
      case $w in
        b) label="cp -a's work and the rename" ;;
        f) label="every call of the copy, no check" ;;
        o) label="dgxfer BY=U" ;;
      esac
      printf '%-40s %9.3fs %7.2fx\n' "$label" "$(median < "$work/$w")" "$(awk -v a="$(median < "$work/$w")" -v c="$c" 'BEGIN {print a / c}')"
    done
    printf '%-40s %9.3fs\n' "cp -a" "$c"
    ;;
  strace)
    command -v strace >/dev/null || { echo "strace is not installed" >&2; exit 1; }
    make_master "$n" "$kib"
    for w in copy load purge; do
      fresh
      "ours_$w" strace -f -c -o "$work/st"
      label=label_$w
      echo "--- ${!label%% *}: system calls per drawing (N = $n)"
      strace_per_drawing "$n" "$work/st" | sort -k2 -gr | awk '{printf "  %-20s %8.2f\n", $1, $2}'
      fresh
      "plain_$w" strace -f -c -o "$work/st"
      printf '  %-20s %8s\n' "${!label#* vs }, all" "$(strace_per_drawing "$n" "$work/st" | sed -n 's/^all //p')"
    done
    ;;
esac

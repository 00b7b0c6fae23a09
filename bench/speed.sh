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
ident=ID=OP,BENCH

now() { date +%s%N; }
# median of the numbers on standard input
median() { sort -g | awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }

# The master store: drive C at $work/master, group AB, user SRC with n
# drawings of kib KiB each (header included), a container of the same
# drawings, and a tar of their data files.
make_master() {
  local n=$1 kib=$2 m=$work/master
  rm -rf "$m" "$work/box.dat" "$work/files.tar"
  mkdir -p "$m/ZORVEN"
  printf 'class 2\nid OP,BENCH\n  group AB: SRC NEW\n  group CD: SRC\n' > "$work/priv.txt"
  "$bin/dgpriv" write "$work/priv.txt" "$m/ZORVEN/PRPRPRPR.PRP" >/dev/null
  local a=$((kib * 256 - 64))
  awk -v n="$n" -v a="$a" 'BEGIN {for (i = 1; i <= n; i++) printf "P%06d,A a=%d b=0\n", i, a}' > "$work/box.txt"
  "$bin/dgmkbox" "$work/box.dat" -f "$work/box.txt" >/dev/null
  (cd "$m" && DG_DRIVE_C="$m" "$bin/dgload" TO=C:AB,SRC DOS="$work/box.dat" $ident >/dev/null)
  local got
  got=$(find "$m/ZORVEN/AB" -name 'QX01*.XXX' | wc -l)
  [ "$got" -eq "$n" ] || { echo "master store: $got of $n drawings loaded" >&2; exit 1; }
  (cd "$m/ZORVEN/AB" && tar -cf "$work/files.tar" QX01*.XXX)
}

# A fresh copy of the master store at $work/run.
fresh() { rm -rf "$work/run"; cp -a "$work/master" "$work/run"; }

# Every data file of user 1 in group $1 of the run store has the body of
# the master's drawing (the header's owner and DOS name may differ).
same_bodies() {
  local group=$1 usno=$2 f base cnt=0
  for f in "$work/master/ZORVEN/AB"/QX01*.XXX; do
    base=${f##*/QX01}
    cmp -s -i 256 "$f" "$work/run/ZORVEN/$group/QX$usno$base" || { echo "body differs: $group QX$usno$base" >&2; return 1; }
    cnt=$((cnt + 1))
  done
  [ "$cnt" -eq "$(find "$work/run/ZORVEN/$group" -name "QX$usno*.XXX" | wc -l)" ]
}

ours_copy()    { (cd "$work/run" && DG_DRIVE_C="$work/run" "$bin/dgxfer" FROM=C:AB,SRC TO=C:CD,SRC BY=U $ident >/dev/null); }
plain_copy()   { cp -a "$work/run/ZORVEN/AB" "$work/run/ZORVEN/CD"; }
check_copy()   { same_bodies CD 01; }
ours_load()    { (cd "$work/run" && DG_DRIVE_C="$work/run" "$bin/dgload" TO=C:AB,NEW DOS="$work/box.dat" $ident >/dev/null); }
plain_load()   { mkdir "$work/run/untar" && tar -xf "$work/files.tar" -C "$work/run/untar"; }
check_load()   { same_bodies AB 02; }
ours_purge()   { (cd "$work/run" && DG_DRIVE_C="$work/run" "$bin/dgpurge" FROM=C:AB,SRC BY=U $ident >/dev/null); }
plain_purge()  { rm -r "$work/run/ZORVEN/AB"; }
floor_bare()   { "$work/copy_floor" "$work/run/ZORVEN/AB" "$work/run/ZORVEN/CD" bare; }
floor_calls()  { "$work/copy_floor" "$work/run/ZORVEN/AB" "$work/run/ZORVEN/CD" calls >/dev/null; }
check_purge()  { [ ! -e "$work/run/ZORVEN/AB" ] || { echo "group AB still there" >&2; return 1; }; }

# Runs one side once from a fresh store; prints its time in seconds.
time_one() {
  local fn=$1 check=${2:-} t0 t1
  fresh; sync
  t0=$(now); "$fn"; t1=$(now)
  if [ -n "$check" ]; then "$check" || { echo "$fn did not do the whole work" >&2; exit 1; }; fi
  awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.6f\n", (b - a) / 1e9}'
}

# Runs ours and the plain tool alternately reps times; prints
# "median-ours median-plain median-ratio".
pair() {
  local what=$1 reps=$2 i o p
  : > "$work/o"; : > "$work/p"; : > "$work/r"
  for ((i = 0; i < reps; i++)); do
    if ((i % 2)); then p=$(time_one "plain_$what"); o=$(time_one "ours_$what" "check_$what")
    else o=$(time_one "ours_$what" "check_$what"); p=$(time_one "plain_$what"); fi
    echo "$o" >> "$work/o"; echo "$p" >> "$work/p"
    awk -v o="$o" -v p="$p" 'BEGIN {printf "%.4f\n", o / p}' >> "$work/r"
  done
  echo "$(median < "$work/o") $(median < "$work/p") $(median < "$work/r")"
}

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
      case $w in
        copy) label="dgxfer BY=U vs cp -a" ;;
        load) label="dgload (new user) vs tar -x" ;;
        purge) label="dgpurge BY=U vs rm -r" ;;
      esac
      printf '%-40s %9.3fs %9.3fs %7.2fx\n' "$label" "$o" "$p" "$r"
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
      case $w in
        copy) cmd=("$bin/dgxfer" FROM=C:AB,SRC TO=C:CD,SRC BY=U $ident) ;;
        load) cmd=("$bin/dgload" TO=C:AB,NEW DOS="$work/box.dat" $ident) ;;
        purge) cmd=("$bin/dgpurge" FROM=C:AB,SRC BY=U $ident) ;;
      esac
      (cd "$work/run" && DG_DRIVE_C="$work/run" strace -f -c -o "$work/st" "${cmd[@]}" >/dev/null)
      echo "--- ${cmd[0]##*/}: system calls per drawing (N = $n)"
      awk -v n="$n" '$NF ~ /^[a-z_0-9]+$/ && $4 ~ /^[0-9]+$/ && $NF != "total" {c[$NF] = $4} $NF == "total" {t = $4}
        END {for (k in c) if (c[k] / n >= 0.05) printf "  %-20s %8.2f\n", k, c[k] / n; printf "  %-20s %8.2f\n", "all", t / n}' "$work/st" | sort -k2 -gr
    done
    ;;
esac

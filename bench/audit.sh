#!/usr/bin/env bash
# What the audit trail costs per drawing: each command of N drawings of KIB
# KiB, run alternately REPS times with the trail (its records to the file
# that drives.conf names, and to the system log) and without it (the same
# commands built with the trail left out, build/localconf-notrail), each
# run from a fresh copy of one master store. Prints the median time of
# each side, the median ratio and the cost per drawing, then the least
# time of each side and their ratio (the figure a loaded machine disturbs
# least), in processor time
# (user and system, which a loaded machine moves less than the time on the
# clock); the trail's file is checked to hold one line per drawing and two
# per run.
#
#   bench/audit.sh [N [KIB [REPS]]]      defaults 1000 64 7
#   bench/audit.sh --calls [N [KIB]]     system calls per drawing of each side
#                                        (needs strace), which a loaded machine
#                                        does not move
#
# Both sides read the drives.conf of the directory they run in (the
# programs of build/localconf). The system log is whatever the machine has
# at /dev/log; where nothing listens there, each record costs syslog(3)'s
# failed attempt to reach it. A benchmark, not a test: it asserts nothing
# about time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
calls=0
if [ "${1:-}" = --calls ]; then calls=1; shift; fi
n=${1:-1000}; kib=${2:-64}; reps=${3:-7}

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target dgpriv dgmkbox localconf-dgxfer localconf-dgload localconf-dgpurge \
  notrail-dgxfer notrail-dgload notrail-dgpurge >/dev/null
bin=$root/build/bin
with=$root/build/localconf
without=$root/build/localconf-notrail
if [ "$(id -u)" -ne 0 ]; then echo "drives.conf must be owned by root: run as root" >&2; exit 1; fi

for v in $(env | sed -n 's/^\(DG_[A-Z_]*\)=.*/\1/p'); do unset "$v"; done
export LANG=C.UTF-8
work=$(mktemp -d "${TMPDIR:-/tmp}/dgaudit.XXXXXX")
trap 'rm -rf "$work"' EXIT
ident=ID=OP,BENCH

median() { sort -g | awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }

# The master: drive C at $work/master/c, group AB, user SRC with n drawings,
# a container of the same drawings, and drives.conf naming the trail's file.
m=$work/master
mkdir -p "$m/c/ZORVEN" "$m/etc/dgtools" "$m/log"
printf 'class 2\nid OP,BENCH\n  group AB: SRC NEW\n  group CD: SRC\n' > "$work/priv.txt"
"$bin/dgpriv" write "$work/priv.txt" "$m/c/ZORVEN/PRPRPRPR.PRP" >/dev/null
awk -v n="$n" -v a="$((kib * 256 - 64))" 'BEGIN {for (i = 1; i <= n; i++) printf "P%06d,A a=%d b=0\n", i, a}' \
  > "$work/box.txt"
"$bin/dgmkbox" "$work/box.dat" -f "$work/box.txt" >/dev/null
conf() { printf 'C=%s/c\naudit=%s/log/audit.jsonl\n' "$1" "$1" > "$1/etc/dgtools/drives.conf"; }
conf "$m"
(cd "$m" && "$without/dgload" TO=C:AB,SRC DOS="$work/box.dat" $ident >/dev/null)
got=$(find "$m/c/ZORVEN/AB" -name 'QX01*.XXX' | wc -l)
[ "$got" -eq "$n" ] || { echo "master store: $got of $n drawings loaded" >&2; exit 1; }

fresh() { rm -rf "$work/run"; cp -a "$m" "$work/run"; conf "$work/run"; }
c++ -O2 -o "$work/cputime" bench/reference/cputime.cc
timed() { (cd "$work/run" && "$work/cputime" "$work/cpu" "$@" >/dev/null); }
copy()  { timed "$1/dgxfer" FROM=C:AB,SRC TO=C:CD,SRC BY=U $ident; }
load()  { timed "$1/dgload" TO=C:AB,NEW DOS="$work/box.dat" $ident; }
purge() { timed "$1/dgpurge" FROM=C:AB,SRC BY=U $ident; }

# One run of what with the programs of dir; prints its processor time in
# seconds.
# With the trail, its file must hold a line per drawing and two for the run.
time_one() {
  local what=$1 dir=$2 lines
  fresh; sync
  "$what" "$dir"
  lines=$(cat "$work/run/log/audit.jsonl" 2>/dev/null | wc -l)
  if [ "$dir" = "$with" ] && [ "$lines" -lt $((n + 2)) ]; then
    echo "$what: the trail holds $lines lines for $n drawings" >&2; exit 1
  fi
  if [ "$dir" = "$without" ] && [ "$lines" -ne 0 ]; then echo "$what: a record without the trail" >&2; exit 1; fi
  cat "$work/cpu"
}

if [ "$calls" = 1 ]; then
  command -v strace >/dev/null || { echo "--calls needs strace" >&2; exit 1; }
  # The calls of one run: strace's count of every call of the process.
  count() {
    fresh
    (cd "$work/run" && strace -f -c -o "$work/sc" "$@" >/dev/null)
    awk '$NF == "total" {print $(NF-2) + 0; exit}' "$work/sc"
  }
  printf '%-8s %12s %12s %12s\n' work with without "per drawing"
  for what in copy load purge; do
    case $what in
      copy) args=(dgxfer FROM=C:AB,SRC TO=C:CD,SRC BY=U $ident) ;;
      load) args=(dgload TO=C:AB,NEW DOS="$work/box.dat" $ident) ;;
      purge) args=(dgpurge FROM=C:AB,SRC BY=U $ident) ;;
    esac
    cw=$(count "$with/${args[0]}" "${args[@]:1}")
    co=$(count "$without/${args[0]}" "${args[@]:1}")
    awk -v what="$what" -v w="$cw" -v o="$co" -v n="$n" \
      'BEGIN {printf "%-8s %12d %12d %+11.2f (%.1f%% more)\n", what, w, o, (w - o) / n, (w - o) * 100 / o}'
  done
  exit 0
fi

printf '%-8s %10s %10s %8s %14s %10s %10s %8s\n' work with without ratio "per drawing" "min with" without ratio
for what in copy load purge; do
  : > "$work/w"; : > "$work/o"; : > "$work/r"
  for ((i = 0; i < reps; i++)); do
    if ((i % 2)); then o=$(time_one "$what" "$without"); w=$(time_one "$what" "$with")
    else w=$(time_one "$what" "$with"); o=$(time_one "$what" "$without"); fi
    echo "$w" >> "$work/w"; echo "$o" >> "$work/o"
    awk -v w="$w" -v o="$o" 'BEGIN {printf "%.4f\n", w / o}' >> "$work/r"
  done
  mw=$(median < "$work/w"); mo=$(median < "$work/o"); mr=$(median < "$work/r")
  lw=$(sort -g "$work/w" | head -1); lo=$(sort -g "$work/o" | head -1)
  awk -v what="$what" -v w="$mw" -v o="$mo" -v r="$mr" -v n="$n" -v lw="$lw" -v lo="$lo" \
    'BEGIN {printf "%-8s %9.3fs %9.3fs %7.3fx %11.1f us %9.3fs %9.3fs %7.3fx\n", what, w, o, r, (w - o) / n * 1e6, lw, lo, lw / lo}'
done

# The stores and the work that bench/speed.sh and bench/share.sh measure,
# sourced by both. The caller sets:
#   bin    the built programs          work   a scratch directory (master store, container, tar)
#   run    the run store's directory as the commands and plain tools reach it
#   here   the same directory on this machine's own disk (for the fresh copy
#          and the checks, which should cost the measured file system nothing)
#   cp_more further options of the plain copy (may be empty)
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

# A fresh copy of the master store as the run store.
fresh() { rm -rf "$here"; cp -a "$work/master" "$here"; }

# Every data file of user usno in group $1 of the run store has the body of
# the master's drawing (the header's owner and DOS name may differ).
same_bodies() {
  local group=$1 usno=$2 f base cnt=0
  for f in "$work/master/ZORVEN/AB"/QX01*.XXX; do
    base=${f##*/QX01}
    cmp -s -i 256 "$f" "$here/ZORVEN/$group/QX$usno$base" || { echo "body differs: $group QX$usno$base" >&2; return 1; }
    cnt=$((cnt + 1))
  done
  [ "$cnt" -eq "$(find "$here/ZORVEN/$group" -name "QX$usno*.XXX" | wc -l)" ]
}

# ours_WORK [WRAPPER...]: runs our command of WORK in the run store with
# drive C there, under the wrapper when one is given (strace ...);
# plain_WORK [WRAPPER...] the plain tool that does the same work.
in_run()       { (cd "$run" && DG_DRIVE_C="$run" "$@" >/dev/null); }
ours_copy()    { in_run "$@" "$bin/dgxfer" FROM=C:AB,SRC TO=C:CD,SRC BY=U $ident; }
ours_load()    { in_run "$@" "$bin/dgload" TO=C:AB,NEW DOS="$work/box.dat" $ident; }
ours_purge()   { in_run "$@" "$bin/dgpurge" FROM=C:AB,SRC BY=U $ident; }
plain_copy()   { "$@" cp -a "${cp_more[@]}" "$run/ZORVEN/AB" "$run/ZORVEN/CD"; }
check_copy()   { same_bodies CD 01; }
plain_load()   { mkdir "$run/untar" && "$@" tar -xf "$work/files.tar" -C "$run/untar"; }
check_load()   { same_bodies AB 02; }
plain_purge()  { "$@" rm -r "$run/ZORVEN/AB"; }
check_purge()  { [ ! -e "$here/ZORVEN/AB" ] || { echo "group AB still there" >&2; return 1; }; }
label_copy="dgxfer BY=U vs cp -a"
label_load="dgload (new user) vs tar -x"
label_purge="dgpurge BY=U vs rm -r"

# Runs one side once from a fresh store (settle, the caller's, lets the
# file system take it in); prints its time in seconds.
time_one() {
  local fn=$1 check=${2:-} t0 t1
  fresh; settle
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

# strace_per_drawing N FILE: the calls of a `strace -f -c -o FILE` summary
# per drawing, one "name count" line each (those of 0.05 or more), "all" last.
strace_per_drawing() {
  awk -v n="$1" '$NF ~ /^[a-z_0-9]+$/ && $4 ~ /^[0-9]+$/ && $NF != "total" {c[$NF] = $4} $NF == "total" {t = $4}
    END {for (k in c) if (c[k] / n >= 0.05) printf "%s %.2f\n", k, c[k] / n; printf "all %.2f\n", t / n}' "$2"
}

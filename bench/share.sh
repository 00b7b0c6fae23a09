#!/usr/bin/env bash
# Each command against its plain tool on a store that lies on an SMB share:
# smbd serves a scratch directory on 127.0.0.1 (a free port, its profiling
# counters on; bench/smbshare.sh), smbnetfs mounts it, and the stores of
# bench/speed.sh are built on the share. On a share every request is one
# round trip, so the count of requests is the speed. For each pair it prints
# the SMB2 requests per drawing that smbd served (ours, the plain tool's, the
# ratio), the system calls per drawing of each side (strace, where
# installed), the requests of each kind, and the median time ratio of
# alternating runs:
#   dgxfer BY=U of N drawings into a new group   against  cp -a of the group directory
#   dgload of an N-drawing container (new user)  against  tar -x of the same N files
#   dgpurge BY=U of N drawings                   against  rm -r of the group directory
# The container and the tar lie on the local disk, as an operator's would.
# Each run starts from a fresh copy of one master store, made on the server's
# side of the share (so it costs no request), and ours is checked to have
# done the whole work.
#
#   bench/share.sh [N [KIB [REPS [WORK...]]]]   defaults 200 64 3 copy load purge
#                                        (REPS 0: the counts alone, no timing)
# Needs root, FUSE and the Debian packages samba and smbnetfs.
# A benchmark, not a test: it asserts nothing about time or counts.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
n=${1:-200}; kib=${2:-64}; reps=${3:-3}
works=("${@:4}"); [ ${#works[@]} -gt 0 ] || works=(copy load purge)

bench/smbshare.sh usable || { echo "needs root, /dev/fuse, smbd and smbnetfs (packages samba, smbnetfs)" >&2; exit 1; }
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target dgpurge dgxfer dgload dgpriv dgmkbox >/dev/null
bin=$root/build/bin

for v in $(env | sed -n 's/^\(DG_[A-Z_]*\)=.*/\1/p'); do unset "$v"; done
export LANG=C.UTF-8

work=$(mktemp -d "${TMPDIR:-/tmp}/dgshare.XXXXXX")
trap 'bench/smbshare.sh stop "$work/share"; rm -rf "$work"' EXIT
at=$(bench/smbshare.sh start "$work/share")
run=$at/run here=$work/share/srv/run
# smbnetfs answers a listing of extended attributes with EIO and drops its
# connection for some seconds; cp -a would fail on every file after it.
cp_more=(--no-preserve=xattr)
# The mount's own caches of what the server's side changed time out first.
settle() { sync; sleep 1.1; }
# shellcheck source=bench/stores.sh
. bench/stores.sh

counts() { bench/smbshare.sh count "$work/share"; }
# requests SIDE WORK: runs one side from a fresh store under strace (where
# installed) and leaves "kind count" per drawing in $work/req.SIDE and the
# system calls per drawing in $work/sys.SIDE.
requests() {
  local side=$1 w=$2 wrap=()
  fresh; settle
  counts > "$work/before"
  command -v strace >/dev/null && wrap=(strace -f -c -o "$work/st")
  : > "$work/st"
  "${side}_$w" "${wrap[@]}"
  counts > "$work/after"
  [ "$side" = plain ] || "check_$w" || { echo "ours_$w did not do the whole work" >&2; exit 1; }
  join "$work/before" "$work/after" | awk -v n="$n" '{printf "%s %.2f\n", $1, ($3 - $2) / n}' > "$work/req.$side"
  if [ -s "$work/st" ]; then strace_per_drawing "$n" "$work/st" | sed -n 's/^all //p' > "$work/sys.$side"
  else echo - > "$work/sys.$side"; fi
}
total() { awk '{t += $2} END {printf "%.1f", t}' "$1"; }
kinds() { awk '$2 >= 0.05 {printf " %s %.1f", $1, $2}' "$1"; }

make_master "$n" "$kib"
rows=() details=()
for w in "${works[@]}"; do
  label=label_$w
  requests ours "$w"; requests plain "$w"
  ro=$(total "$work/req.ours"); rp=$(total "$work/req.plain")
  o=0 p=0 r=0
  [ "$reps" -eq 0 ] || read -r o p r < <(pair "$w" "$reps")
  rows+=("$(printf '%-30s %7.1f %7.1f %5.2fx  %7s %7s  %6.2fs %6.2fs %5.2fx' "${!label}" "$ro" "$rp" \
    "$(awk -v a="$ro" -v b="$rp" 'BEGIN {print a / b}')" "$(cat "$work/sys.ours")" "$(cat "$work/sys.plain")" "$o" "$p" "$r")")
  details+=("${!label%% vs *}:$(kinds "$work/req.ours")" "${!label#* vs }:$(kinds "$work/req.plain")")
done
echo "store on an SMB share through smbnetfs: $n drawings of $kib KiB; $reps alternating runs per pair"
printf '%-30s %22s %15s %22s\n' "" "SMB2 requests/drawing" "calls/drawing" "time (median)"
printf '%-30s %7s %7s %6s  %7s %7s  %7s %7s %6s\n' work ours plain ratio ours plain ours plain ratio
printf '%s\n' "${rows[@]}"
echo "requests per drawing by kind:"
printf '  %s\n' "${details[@]}"

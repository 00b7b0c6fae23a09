#!/usr/bin/env bash
# Which system call of a command costs which requests on an SMB share:
# serves a scratch store through bench/smbshare.sh with smbd's request log
# on (hires timestamps), runs one command of bench/stores.sh under
# strace -tt, and prints the calls in time order with the SMB2 requests
# that smbd logged after each (one line per call: requests, kinds, call).
# A request that a call started but that reached the server after the
# next call began (FUSE sends a close's release late) is shown there.
#
#   bench/share-trace.sh WORK [N [KIB]]    WORK: copy load purge, or the
#                                          plain tools' plain_copy,
#                                          plain_load, plain_purge
#                                          (defaults N 6, KIB 64)
# Prints the whole trace, then the requests per drawing of the whole run.
# Needs root, FUSE, strace, python3 and the Debian packages samba and
# smbnetfs. A tool for finding where requests go; it asserts nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
what=${1:?usage: bench/share-trace.sh WORK [N [KIB]]}
n=${2:-6}; kib=${3:-64}
case $what in plain_*) fn=$what ;; *) fn=ours_$what ;; esac
bench/smbshare.sh usable || { echo "needs root, /dev/fuse, smbd and smbnetfs" >&2; exit 1; }
command -v strace >/dev/null && command -v python3 >/dev/null || { echo "needs strace and python3" >&2; exit 1; }
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target dgpurge dgxfer dgload dgpriv dgmkbox >/dev/null
bin=$root/build/bin
for v in $(env | sed -n 's/^\(DG_[A-Z_]*\)=.*/\1/p'); do unset "$v"; done
export LANG=C.UTF-8

work=$(mktemp -d "${TMPDIR:-/tmp}/dgtrace.XXXXXX")
trap 'bench/smbshare.sh stop "$work/share"; rm -rf "$work"' EXIT
at=$(DG_SMB_LOG_LEVEL="0 smb2:10" bench/smbshare.sh start "$work/share")
sed -i 's/^\[global\]$/[global]\n  debug hires timestamp = yes/' "$work/share/smb.conf"
kill -HUP "$(cat "$work/share/run/smbd.pid")"; sleep 0.5
run=$at/run here=$work/share/srv/run
cp_more=(--no-preserve=xattr)
# shellcheck source=bench/stores.sh
. bench/stores.sh
make_master "$n" "$kib"
fresh; sync; sleep 1.1
log=$work/share/run/log.
ls "$run/ZORVEN" >/dev/null; sleep 0.3; : > "$log"
"$fn" strace -f -tt -o "$work/st" 2>/dev/null
sleep 1.5   # smbd's log and the late releases

python3 - "$log" "$work/st" "$n" <<'PY'
import re, sys
log, st, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
def secs(h, m, s): return int(h) * 3600 + int(m) * 60 + float(s)
ev, ts = [], None
for line in open(log, errors='replace'):
    m = re.match(r'\[\d+/\d+/\d+ (\d+):(\d+):(\d+\.\d+),', line)
    if m: ts = secs(*m.groups()); continue
    m = re.search(r'opcode\[SMB2_OP_(\w+)\]', line)
    if m and m.group(1) != 'KEEPALIVE': ev.append((ts, 1, m.group(1))); continue
    m = re.search(r'smbd_smb2_create_send: name \[(.*)\]', line)
    if m and ev and ev[-1][2] == 'CREATE': ev[-1] = (ev[-1][0], 1, 'CREATE ' + m.group(1))
for line in open(st, errors='replace'):
    m = re.match(r'(?:\d+\s+)?(\d+):(\d+):(\d+\.\d+) (.*)', line)
    if m: ev.append((secs(*m.groups()[:3]), 0, m.group(4)))
ev.sort(key=lambda e: e[0])
call, reqs, total = None, [], 0
def show():
    if call is not None: print('%3d %-40s %s' % (len(reqs), ' '.join(r.split(' ')[0][:6] for r in reqs)[:40], call[:150]))
for t, isreq, s in ev:
    if isreq:
        reqs.append(s); total += 1
    else:
        show(); call, reqs = s, []
show()
print('requests per drawing: %.1f' % (total / n))
PY

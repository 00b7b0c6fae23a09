#!/usr/bin/env bash
# A Samba share of one directory on 127.0.0.1, mounted through the FUSE
# client smbnetfs, for measuring and testing the commands on a file share.
#
#   bench/smbshare.sh start DIR [SERVED]
#                                 serves SERVED (default DIR/srv) as share
#                                 "store" on a free port with smbd's
#                                 profiling counters on, mounts it at
#                                 DIR/mnt and prints the path through the
#                                 mount that reaches SERVED
#   bench/smbshare.sh stop DIR    unmounts and stops that smbd
#   bench/smbshare.sh count DIR   prints "kind count" for each SMB2 request
#                                 kind smbd has served so far (once the
#                                 counters have settled)
#   bench/smbshare.sh usable      status 0 when smbd, smbnetfs and FUSE are
#                                 there and the caller is root (the share is
#                                 served as root)
#
# Everything smbd and smbnetfs keep lies below DIR; nothing else on the
# machine is touched. Needs the Debian packages samba and smbnetfs.
set -euo pipefail

smbd_bin=$(command -v smbd || echo /usr/sbin/smbd)
conf() { echo "$1/smb.conf"; }

usable() {
  [ -x "$smbd_bin" ] && command -v smbnetfs >/dev/null && command -v fusermount >/dev/null &&
    command -v smbstatus >/dev/null && [ -c /dev/fuse ] && [ "$(id -u)" -eq 0 ]
}

# A TCP port on 127.0.0.1 that nothing listens on.
free_port() {
  local p tries
  for ((tries = 0; tries < 200; tries++)); do
    p=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return; fi
  done
  echo "no free port" >&2; exit 1
}

start() {
  local d=$1 served=${2:-} port i
  [ -n "$served" ] || served=$d/srv
  mkdir -p "$served" "$d/mnt" "$d/run/ncalrpc" "$d/home/.smb"
  port=$(free_port)
  cat > "$(conf "$d")" <<EOF
[global]
  smb ports = $port
  interfaces = 127.0.0.1
  bind interfaces only = yes
  pid directory = $d/run
  lock directory = $d/run
  state directory = $d/run
  cache directory = $d/run
  private dir = $d/run
  ncalrpc dir = $d/run/ncalrpc
  log file = $d/run/log.%m
  map to guest = Bad User
  guest account = root
  server role = standalone server
  load printers = no
  disable spoolss = yes
  smbd profiling level = on
  log level = ${DG_SMB_LOG_LEVEL:-0}
[store]
  path = $served
  read only = no
  guest ok = yes
  force user = root
EOF
  "$smbd_bin" -D -s "$(conf "$d")"
  for ((i = 0; i < 100; i++)); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
  # smbnetfs refuses a configuration that others may read.
  printf '%s\n' 'show_$_shares true' 'smb_query_browsers false' 'auth "guest" ""' \
    'host 127.0.0.1 visible=true' > "$d/home/.smb/smbnetfs.conf"
  chmod 600 "$d/home/.smb/smbnetfs.conf"
  HOME=$d/home smbnetfs "$d/mnt" >/dev/null 2>&1
  # The port in the path picks the server smbnetfs reaches.
  local at=$d/mnt/127.0.0.1:$port/store
  for ((i = 0; i < 100; i++)); do
    ls "$at" >/dev/null 2>&1 && { echo "$at"; return; }
    sleep 0.1
  done
  echo "the share did not come up at $at" >&2
  stop "$d"; exit 1
}

stop() {
  local d=$1
  fusermount -u "$d/mnt" 2>/dev/null || fusermount -uz "$d/mnt" 2>/dev/null || true
  [ -f "$d/run/smbd.pid" ] && kill "$(cat "$d/run/smbd.pid")" 2>/dev/null || true
}

# smbd writes its counters out about once a second: read them until two
# readings a second and a half apart agree (keep-alive pings left out).
count() {
  local d=$1 a b
  read_counts() {
    smbstatus -s "$(conf "$d")" --profile 2>/dev/null |
      sed -n 's/^smb2_\([a-z]*\)_count: *\([0-9]*\)$/\1 \2/p' | grep -v '^keepalive '
  }
  a=$(read_counts)
  while sleep 1.5; b=$(read_counts); [ "$a" != "$b" ]; do a=$b; done
  echo "$b"
}

case "${1:-}" in
  start) start "$2" "${3:-}" ;;
  stop) stop "$2" ;;
  count) count "$2" ;;
  usable) usable ;;
  *) echo "usage: $0 start DIR | stop DIR | count DIR | usable" >&2; exit 2 ;;
esac

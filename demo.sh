#!/usr/bin/env bash
# Builds the programs of the session (quietly: only a failing build shows what it
# printed), then runs the README's example session as it stands there, in
# the new directory build/demo: with no DG_DRIVE_<L> set, drive C is the
# current directory, so the store is build/demo/ZORVEN.
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p build
log=build/demo-build.log
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=Release &&
       cmake --build build -j"$(nproc)" --target dgpurge dgxfer dgload dgpriv dgmkbox dgls; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "demo.sh: the build failed (its output above, also in $log)" >&2
  exit 1
fi

for v in $(env | sed -n 's/^\(DG_[A-Z_]*\)=.*/\1/p'); do unset "$v"; done
export LANG=C.UTF-8 PATH="$PWD/build/bin:$PATH"
rm -rf build/demo && mkdir -p build/demo && cd build/demo
bash ../../tools/readme-session.sh ../../README.md

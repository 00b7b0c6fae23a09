#!/usr/bin/env bash
# Builds every program - the three commands and each tool of tools/ - into
# build/bin (quietly: only a failing build shows what it printed), then
# runs the README's example session as it stands there, in the new
# directory build/demo: with no DG_DRIVE_<L> set, drive C is the
# current directory, so the store is build/demo/ZORVEN.
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p build
log=build/demo-build.log
programs="dgpurge dgxfer dgload"
for src in tools/*.cc; do programs+=" $(basename "$src" .cc)"; done
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=Release &&
       cmake --build build -j"$(nproc)" --target $programs; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "demo.sh: the build failed (its output above, also in $log)" >&2
  exit 1
fi

for v in $(env | sed -n 's/^\(DG_[A-Z_]*\)=.*/\1/p'); do unset "$v"; done
export LANG=C.UTF-8 PATH="$PWD/build/bin:$PATH"
rm -rf build/demo && mkdir -p build/demo && cd build/demo
bash ../../tools/readme-session.sh ../../README.md

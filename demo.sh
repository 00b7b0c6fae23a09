#!/usr/bin/env bash
# Builds the programs, then runs a short session of all three commands on
# the embedded default drive: with no DG_DRIVE_<L> set, drive C is the
# current directory, here build/demo, so the store is build/demo/ZORVEN.
set -euo pipefail
cd "$(dirname "$0")"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
bin=$PWD/build/bin

for v in $(env | sed -n 's/^\(DG_[A-Z_]*\)=.*/\1/p'); do unset "$v"; done
export LANG=C.UTF-8
rm -rf build/demo && mkdir -p build/demo/ZORVEN && cd build/demo

run() { echo; echo "\$ $*"; "$@" || echo "(exit status $?)"; }

cat > privileges.txt <<'TXT'
class 2
id JOE,SECRET
  group AB: JOE
  group CD: JOE
TXT
run "$bin/dgpriv" write privileges.txt ZORVEN/PRPRPRPR.PRP
run "$bin/dgpriv" show ZORVEN/PRPRPRPR.PRP

run "$bin/dgmkbox" sample.box "BRACKET-100,A" "BRACKET-200,A flag=N3" "SHAFT-10,B a=40 b=8"
run "$bin/dgload" TO=C:AB,JOE DOS=sample.box ID=JOE,SECRET MSG=LOAD.TXT
run "$bin/dgxfer" FROM=C:AB,JOE TO=C:CD,JOE BY=U ID=JOE,SECRET MSG=COPY.TXT
run "$bin/dgpurge" FROM=C:CD,JOE "DWG=BRACKET*,*" ID=JOE,SECRET MSG=PURGE.TXT

for f in LOAD.TXT COPY.TXT PURGE.TXT; do
  echo; echo "--- message file $f"; tr -d '\r' < "$f"
done
echo; echo "--- the store now"
find ZORVEN | sort

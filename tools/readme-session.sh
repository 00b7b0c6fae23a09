#!/usr/bin/env bash
# Runs the example session of a README (the fenced block between the lines
# "<!-- session -->" and "<!-- /session -->") in the current directory, as a
# reader would type it: each line "$ command" is shown and run (a here
# document on the lines below it included), its output and errors following
# it, carriage returns dropped and trailing blanks cut, so that the result
# reads exactly like the block. The programs come from PATH. The README's
# test compares the two; ./demo.sh shows the result.
set -uo pipefail
readme=${1:?usage: readme-session.sh README.md}

block=$(awk '/^<!-- session -->$/ { on = 1; next }
             /^<!-- \/session -->$/ { on = 0 }
             on && /^```/ { fence = !fence; next }
             on && fence' "$readme")

run() {
  printf '$ %s\n' "$1"
  bash -c "$1" </dev/null 2>&1 | tr -d '\r' | sed 's/[[:space:]]*$//'
}

cmd="" end=""
while IFS= read -r line; do
  if [ -n "$end" ]; then
    cmd+=$'\n'"$line"
    if [ "$line" = "$end" ]; then run "$cmd"; end=""; fi
    continue
  fi
  case "$line" in
    '$ '*)
      cmd=${line#'$ '}
      if [[ $cmd =~ \<\<\'?([A-Za-z_]+)\'? ]]; then end=${BASH_REMATCH[1]}; else run "$cmd"; fi
      ;;
  esac
done <<<"$block"

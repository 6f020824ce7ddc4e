#!/usr/bin/env bash
# The source guard on a throw-away tree: CP936 text passes; the euro sign (CP936 writes 0x80, the
# compiler's GB18030 A2 E3) and a character outside CP936 are refused, in a source as in a form.
set -eu
guard=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src" "$tree/tests" "$tree/perf"
failed=0
expect() { # expect <exit code> <file> <text>
  rm -f "$tree"/src/*
  printf '%s\n' "$3" >"$tree/src/$2"
  local out rc=0
  out=$(bash "$guard" "$tree") || rc=$?
  if [ "$rc" != "$1" ]; then
    echo "FAIL: $2 holding '$3' gave $rc, expected $1: $out"
    failed=1
  fi
}
expect 0 text.cpp 'const char* text = "物理设备 %d";'
expect 1 text.cpp 'const char* text = "10 €";'
expect 1 text.h '// 10 µs'
expect 1 form.ui '<string>€</string>'
[ $failed = 0 ] && echo "the guard refuses what the compiler would not write as CP936"
exit $failed

#!/usr/bin/env bash
# The include check on a throw-away tree: a tree that keeps the layers passes; each breach (a folder
# including a sibling or one above it, Qt below views, the tests' support from src, a path out of the
# folder form, a folder the table does not know) fails and is named with its file and line.
set -eu
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failed=0

# A tree whose includes keep the layers.
clean_tree() {
  rm -rf "$tree/src"
  mkdir -p "$tree"/src/{platform,results,drive,bench,stored,net,report,views,app/main}
  printf '#include <cstdint>\n#include <queue>\n' >"$tree/src/platform/clock.h"
  printf '#include "platform/clock.h"\n#include "results/collection.h"\n' >"$tree/src/results/collection.cpp"
  printf '#include "drive/runlog.h"\n  #  include "results/collection.h"\n' >"$tree/src/drive/runlog.cpp"
  printf '#include "report/csvexport.h"\n#include <QWidget>\n#include "ui_veskchart.h"\n' >"$tree/src/views/veskchart.h"
  printf '#include "views/veskchart.h"\n#include <QApplication>\n#include "vesk_config.h"\n' >"$tree/src/app/main/main.cpp"
}

expect() { # expect <exit code> <new file> <its include line> <text the output must hold>
  clean_tree
  if [ -n "$2" ]; then
    mkdir -p "$(dirname "$tree/src/$2")"
    printf '// a new file\n%s\n' "$3" >"$tree/src/$2"
  fi
  local out rc=0
  out=$(bash "$check" "$tree") || rc=$?
  if [ "$rc" != "$1" ] || ! grep -qF -- "$4" <<<"$out"; then
    echo "FAIL: '$3' in '$2' gave $rc, expected $1 and '$4': $out"
    failed=1
  fi
}
expect 0 "" "" "includes follow the layers"
expect 1 net/transferworker.cpp '#include "bench/threadframe.h"' \
  "src/net/transferworker.cpp:2: net may not include bench/threadframe.h"
expect 1 stored/storeddisk.h '#include "net/httpget.h"' "src/stored/storeddisk.h:2: stored may not include net/httpget.h"
expect 1 results/resultimage.cpp '#include "drive/runlog.h"' "results may not include drive/runlog.h"
expect 1 report/chartdata.h '#include <QPointF>' "src/report/chartdata.h:2: report is below views and may not include Qt (QPointF)"
expect 1 platform/codec.h '#include <qglobal.h>' "platform is below views and may not include Qt (qglobal.h)"
expect 1 app/main/screenshot.cpp '#include "support/resultfixture.h"' \
  "src/app/main/screenshot.cpp:2: app may not include support/resultfixture.h"
expect 1 views/veskchart.cpp '#include "../../tests/support/fakedialogs.h"' "not by its folder"
expect 1 extra/tool.cpp '#include "platform/clock.h"' "the folder extra has no row in the table of layers"
[ $failed = 0 ] && echo "the include check names each breach of the layers"
exit $failed

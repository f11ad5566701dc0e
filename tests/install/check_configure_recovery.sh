#!/usr/bin/env bash
# A configure that failed leaves a cache behind holding what made it fail; the scripts'
# configure_build (scripts/lib/configure.sh) throws such a cache away, so that the next run
# configures afresh and succeeds once the cause is gone. Here the cause is a setting the first
# run was given and the second is not (as a package found missing is, once installed).
set -euo pipefail
source_dir=${1:?usage: check_configure_recovery.sh SOURCE_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$source_dir/scripts/lib/configure.sh"
light=(-DVELVETRON_TESTS=OFF -DVELVETRON_BENCH=OFF -DVELVETRON_TOOLS=OFF)

if configure_build "$source_dir" "$work/build" "${light[@]}" -DVELVETRON_SANITIZE=nonsense \
     >"$work/first.log" 2>&1; then
  echo "FAIL: a configure with VELVETRON_SANITIZE=nonsense went through"
  exit 1
fi
[ -f "$work/build/CMakeCache.txt" ] || { echo "FAIL: the failed configure left no cache to test with"; exit 1; }
if ! configure_build "$source_dir" "$work/build" "${light[@]}" >"$work/second.log" 2>&1; then
  cat "$work/second.log"
  echo "FAIL: the configure after a failed one failed too"
  exit 1
fi
[ -f "$work/build/.configured" ] || { echo "FAIL: no mark of a configure that went through"; exit 1; }
echo "ok: a failed configure's cache does not outlive it"

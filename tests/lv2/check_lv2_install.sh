#!/usr/bin/env bash
# `cmake --install` puts the LV2 bundle where LV2 hosts look: lib/lv2/Velvetron.lv2 of the prefix,
# with the built library and every description, in the lv2 component.
set -euo pipefail
build=${1:?usage: check_lv2_install.sh BUILD_DIR [CMAKE]}
cmake_command=${2:-cmake}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cmake_command" --install "$build" --prefix "$work/usr" --component lv2 >/dev/null
installed=$(cd "$work/usr" && find . -type f | sort)
expected=$(cd "$build/lv2" && find Velvetron.lv2 -type f | sed 's|^|./lib/lv2/|' | sort)
if [ "$installed" != "$expected" ] || [ -z "$installed" ]; then
  echo "FAIL: the lv2 component installed:"
  echo "$installed"
  echo "expected:"
  echo "$expected"
  exit 1
fi
if ! diff -r "$build/lv2/Velvetron.lv2" "$work/usr/lib/lv2/Velvetron.lv2" >/dev/null; then
  echo "FAIL: the installed bundle differs from the built one"
  exit 1
fi
[ -f "$work/usr/lib/lv2/Velvetron.lv2/manifest.ttl" ] || { echo "FAIL: no manifest.ttl"; exit 1; }
echo "ok: cmake --install puts the bundle in lib/lv2/Velvetron.lv2"

#!/usr/bin/env bash
# `cmake --install` puts the VST 3 bundle where VST 3 hosts look: lib/vst3/Velvetron.vst3 of the
# prefix, with this build's library in its processor's folder and the module description, in the
# vst3 component.
set -euo pipefail
build=${1:?usage: check_vst3_install.sh BUILD_DIR [CMAKE]}
cmake_command=${2:-cmake}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cmake_command" --install "$build" --prefix "$work/usr" --component vst3 >/dev/null
installed=$(cd "$work/usr" && find . -type f | sort)
expected=$(cd "$build/vst3" && find Velvetron.vst3 -type f | sed 's|^|./lib/vst3/|' | sort)
if [ "$installed" != "$expected" ] || [ -z "$installed" ]; then
  echo "FAIL: the vst3 component installed:"
  echo "$installed"
  echo "expected:"
  echo "$expected"
  exit 1
fi
if ! diff -r "$build/vst3/Velvetron.vst3" "$work/usr/lib/vst3/Velvetron.vst3" >/dev/null; then
  echo "FAIL: the installed bundle differs from the built one"
  exit 1
fi
for file in Contents/Resources/moduleinfo.json; do
  [ -f "$work/usr/lib/vst3/Velvetron.vst3/$file" ] || { echo "FAIL: no $file"; exit 1; }
done
libraries=$(cd "$work/usr/lib/vst3/Velvetron.vst3/Contents" && ls -d ./*-linux/Velvetron.so)
case "$libraries" in
  ./x86_64-linux/Velvetron.so | ./aarch64-linux/Velvetron.so | ./armv7l-linux/Velvetron.so) ;;
  *) echo "FAIL: the bundle's library folders are: $libraries"; exit 1 ;;
esac
echo "ok: cmake --install puts the bundle in lib/vst3/Velvetron.vst3 (${libraries#./})"

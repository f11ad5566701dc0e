#!/usr/bin/env bash
# `cmake --install` puts the plug-in where hosts scan: lib/vst of the prefix, whatever the
# platform's usual library folder is, and the plug-in component holds nothing else; likewise the
# CLAP library in lib/clap, alone in the clap component but for the editor's library beside it.
set -euo pipefail
build=${1:?usage: check_install_layout.sh BUILD_DIR}
cmake_command=${2:-cmake}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cmake_command" --install "$build" --prefix "$work/usr" --component plugin >/dev/null
installed=$(cd "$work" && find . -type f -o -type l | sort)
if [ "$installed" != "./usr/lib/vst/Velvetron.so" ]; then
  echo "FAIL: the plug-in component installed:"
  echo "$installed"
  exit 1
fi
if ! cmp -s "$work/usr/lib/vst/Velvetron.so" "$build/Velvetron.so"; then
  echo "FAIL: the installed library differs from the built one"
  exit 1
fi

# The CLAP component: the one library in lib/clap.
"$cmake_command" --install "$build" --prefix "$work/clap" --component clap >/dev/null
installed=$(cd "$work/clap" && find . -type f -o -type l | sort)
expected="./lib/clap/Velvetron.clap"
# Beside it the editor's library, in builds that have one.
if [ -f "$build/clap/Velvetron-ui.so" ]; then
  expected=$(printf '%s\n%s' "./lib/clap/Velvetron-ui.so" "$expected")
fi
if [ "$installed" != "$expected" ]; then
  echo "FAIL: the clap component installed:"
  echo "$installed"
  exit 1
fi
if ! cmp -s "$work/clap/lib/clap/Velvetron.clap" "$build/clap/Velvetron.clap"; then
  echo "FAIL: the installed CLAP library differs from the built one"
  exit 1
fi
echo "ok: cmake --install puts Velvetron.so in lib/vst and Velvetron.clap in lib/clap"

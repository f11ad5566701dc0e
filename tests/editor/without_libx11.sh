#!/usr/bin/env bash
# The real editor library beside the VST 3 and CLAP libraries on a system whose libX11 is gone:
# libX11 is hidden behind an empty file in a mount namespace of the test's own, and the plug-in
# libraries must still load, process and report no editor (the test's
# EditorGlueWithoutLibX11 case). Exit 77 (skipped) where no such namespace can be had.
#   without_libx11.sh EDITOR_GLUE_TESTS EDITOR_LIBRARY
set -euo pipefail
tests=${1:?usage: without_libx11.sh EDITOR_GLUE_TESTS EDITOR_LIBRARY}
editor_library=${2:?usage: without_libx11.sh EDITOR_GLUE_TESTS EDITOR_LIBRARY}
x11=$(ldd "$editor_library" | awk '/libX11\.so\.6/ { print $3 }')
[ -n "$x11" ] || { echo "FAIL: $editor_library does not need libX11"; exit 1; }
x11=$(readlink -f "$x11")
if ! unshare -rm true 2>/dev/null; then
  echo "skipped: no private mount namespace here"
  exit 77
fi
# The file itself (not its link) gives way, so no name of it still loads.
exec unshare -rm sh -c 'mount --bind /dev/null "$1" && shift && exec "$@"' sh "$x11" \
  env VELVETRON_LIBX11_HIDDEN=1 "$tests" --gtest_filter='EditorGlueWithoutLibX11.*'

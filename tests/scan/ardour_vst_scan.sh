#!/usr/bin/env bash
# A real host finds the plug-in: Ardour's VST2 scanner loads the built library the way Ardour does
# and writes what it learnt into its plug-in cache. The cache must show the name, vendor, unique
# id, pin counts and category a host lists the plug-in under. Exits 77 (skipped) only when the
# scanner is not installed.
set -euo pipefail
library=${1:?usage: ardour_vst_scan.sh PATH/Velvetron.so}

scanner=$({ dpkg -L ardour 2>/dev/null || true; } | grep -E '/ardour-vst-scanner$' | head -n 1)
if [ -z "$scanner" ]; then
  scanner=$(ls /usr/lib/ardour*/ardour-vst-scanner 2>/dev/null | head -n 1 || true)
fi
if [ -z "$scanner" ] || [ ! -x "$scanner" ]; then
  echo "SKIP: ardour-vst-scanner is not installed (apt-get install ardour)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/plugins" "$work/home"
cp "$library" "$work/plugins/Velvetron.so"

# The scanner keeps its cache under the user's cache folder: point that (and everything else it
# might touch in the home folder) into the scratch folder. It needs Ardour's own libraries.
if ! env HOME="$work/home" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" \
     LD_LIBRARY_PATH="$(dirname "$scanner")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
     "$scanner" --force --verbose "$work/plugins/Velvetron.so" >"$work/scan.log" 2>&1; then
  cat "$work/scan.log"
  echo "FAIL: $scanner could not scan the plug-in"
  exit 1
fi

cache=$(find "$work/cache" -name '*.v2i' -print -quit)
if [ -z "$cache" ]; then
  cat "$work/scan.log"
  echo "FAIL: the scanner wrote no cache file"
  exit 1
fi
infos=$(grep -c '<VST2Info ' "$cache" || true)
if [ "$infos" != 1 ]; then
  cat "$cache"
  echo "FAIL: expected one plug-in in the cache, found $infos"
  exit 1
fi
info=$(grep '<VST2Info ' "$cache")

# 'Qz4w' read as a big-endian 32-bit number.
expected_id=$(( (0x51 << 24) | (0x7a << 16) | (0x34 << 8) | 0x77 ))
failures=0
expect() {
  if [[ "$info" != *" $1=\"$2\""* ]]; then
    echo "FAIL: $1 should be \"$2\""
    failures=$((failures + 1))
  fi
}
expect name Velvetron
expect creator Orvanti
expect id "$expected_id"
expect category Effect
expect n_inputs 2
expect n_outputs 2
expect is_instrument 0
expect can_process_replace 1
expect has_editor 0
expect n_midi_inputs 0
expect n_midi_outputs 0
if [ "$failures" != 0 ]; then
  echo "scanned: $info"
  exit 1
fi
echo "ok: Ardour's scanner lists it: $info"

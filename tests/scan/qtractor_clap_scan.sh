#!/usr/bin/env bash
# A real host finds the CLAP plug-ins: Qtractor's plug-in scanner loads the built library the way
# Qtractor does and prints one line per plug-in (CLAP|name|audio ins:outs|midi ins:outs|
# params ins:outs|flags|file|index|id). Both plug-ins must be listed with their channels and
# parameters: eight a host can set (Mix and Auto Output among them), two it reads. Exits 77 (skipped) only when the scanner is not
# installed.
set -euo pipefail
library=${1:?usage: qtractor_clap_scan.sh PATH/Velvetron.clap}

scanner=$({ dpkg -L qtractor 2>/dev/null || true; } | grep -E '/qtractor_plugin_scan$' | head -n 1)
if [ -z "$scanner" ] || [ ! -x "$scanner" ]; then
  echo "SKIP: qtractor_plugin_scan is not installed (apt-get install qtractor)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The scanner runs without a display; its settings go to the scratch folder.
if ! echo "CLAP:$library" | env HOME="$work" XDG_CONFIG_HOME="$work/config" \
     XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen timeout 120 "$scanner" \
     >"$work/scan.txt" 2>"$work/scan.log"; then
  cat "$work/scan.log"
  echo "FAIL: $scanner could not scan the library"
  exit 1
fi

failures=0
expect() {
  local line
  line=$(grep -E "^CLAP\|$1\|" "$work/scan.txt" || true)
  if [ -z "$line" ]; then
    echo "FAIL: the scanner does not list $1"
    failures=$((failures + 1))
    return
  fi
  IFS='|' read -r _ _ audio midi params _ file index _ <<<"$line"
  [ "$audio" = "$2" ] || { echo "FAIL: $1 has audio $audio, not $2"; failures=$((failures + 1)); }
  [ "$midi" = "0:0" ] || { echo "FAIL: $1 has MIDI $midi"; failures=$((failures + 1)); }
  [ "$params" = "8:2" ] || { echo "FAIL: $1 has parameters $params, not 8:2"; failures=$((failures + 1)); }
  [ "$index" = "$3" ] || { echo "FAIL: $1 is plug-in $index, not $3"; failures=$((failures + 1)); }
  [ "$file" = "$library" ] || { echo "FAIL: $1 comes from $file"; failures=$((failures + 1)); }
}
expect Velvetron 2:2 0
expect "Velvetron Mono" 1:1 1
if [ "$failures" != 0 ] || [ "$(wc -l <"$work/scan.txt")" != 2 ]; then
  cat "$work/scan.txt" "$work/scan.log"
  exit 1
fi
echo "ok: Qtractor's scanner lists both:"
cat "$work/scan.txt"

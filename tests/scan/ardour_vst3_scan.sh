#!/usr/bin/env bash
# A real host finds and loads the VST 3 bundle: Ardour's VST 3 scanner indexes it into its cache
# (name, vendor, category, channels), and Ardour's headless Lua session (ardour-lua) lists it from
# that cache and loads it on a track with a factory preset, reading its latency and its parameter
# names (Power as the host's Bypass). Exits 77 (skipped) only when Ardour is not installed.
set -euo pipefail
bundle=${1:?usage: ardour_vst3_scan.sh PATH/Velvetron.vst3}

scanner=$({ dpkg -L ardour 2>/dev/null || true; } | grep -E '/ardour-vst3-scanner$' | head -n 1)
if [ -z "$scanner" ]; then
  scanner=$(ls /usr/lib/ardour*/ardour-vst3-scanner 2>/dev/null | head -n 1 || true)
fi
lua=$({ dpkg -L ardour 2>/dev/null || true; } | grep -E '/bin/ardour[0-9]*-lua$' | head -n 1)
if [ -z "$scanner" ] || [ ! -x "$scanner" ] || [ -z "$lua" ] || [ ! -x "$lua" ]; then
  echo "SKIP: ardour-vst3-scanner or ardour-lua is not installed (apt-get install ardour)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Ardour looks in ~/.vst3 among its VST 3 folders; the home folder is a scratch one.
mkdir -p "$work/home/.vst3"
cp -r "$bundle" "$work/home/.vst3/Velvetron.vst3"
# The scanner stamps its cache with the bundle's time in whole seconds, and Ardour takes a bundle
# that is a fraction of a second newer than that as changed since: the copy gets whole seconds.
find "$work/home/.vst3/Velvetron.vst3" -exec touch -d "@$(( $(date +%s) - 10 ))" {} +
run() {
  env HOME="$work/home" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" "$@"
}

# The scanner needs Ardour's own libraries. (Ardour takes a cache written with --force as not
# yet up to date, so the scan runs as Ardour itself would start it.)
if ! run LD_LIBRARY_PATH="$(dirname "$scanner")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
     "$scanner" "$work/home/.vst3/Velvetron.vst3" >"$work/scan.log" 2>&1; then
  cat "$work/scan.log"
  echo "FAIL: $scanner could not scan the plug-in"
  exit 1
fi
cache=$(find "$work/cache" -name '*.v3i' -print -quit)
if [ -z "$cache" ] || [ "$(grep -c '<VST3Info ' "$cache")" != 1 ]; then
  cat "$work/scan.log"
  echo "FAIL: expected one plug-in in the scanner's cache"
  exit 1
fi
info=$(grep '<VST3Info ' "$cache")

cat >"$work/load.lua" <<LUA
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy audio backend")
assert(create_session("$work/session", "scan", 48000), "cannot create a session")
for p in ARDOUR.LuaAPI.list_plugins():iter() do
  if p.type == ARDOUR.PluginType.VST3 then
    print(string.format("VST3|%s|%s|%s|%d|%d", p.name, p.creator, p.category,
      p.n_inputs:n_audio(), p.n_outputs:n_audio()))
  end
end
local tracks = Session:new_audio_track(2, 2, nil, 1, "scan", ARDOUR.PresentationInfo.max_order,
  ARDOUR.TrackMode.Normal, true)
for track in tracks:iter() do
  local processor = ARDOUR.LuaAPI.new_plugin(Session, "Velvetron", ARDOUR.PluginType.VST3, "Hot Tube")
  assert(not processor:isnil(), "cannot instantiate the plug-in")
  assert(track:add_processor_by_index(processor, 0, nil, true) == 0, "cannot add it to a track")
  local plugin = processor:to_insert():plugin(0)
  print(string.format("LOADED|%s|%d|%s", plugin:name(), processor:signal_latency(),
    plugin:last_preset().label))
  local names = {}
  for i = 0, plugin:parameter_count() - 1 do names[#names + 1] = plugin:parameter_label(i) end
  print("PARAMETERS|" .. table.concat(names, ","))
end
close_session()
LUA
if ! run "$lua" "$work/load.lua" </dev/null >"$work/load.log" 2>&1; then
  cat "$work/load.log"
  echo "FAIL: Ardour could not list or load the plug-in"
  exit 1
fi

failures=0
expect_info() {
  if [[ "$info" != *" $1=\"$2\""* ]]; then
    echo "FAIL: the scanner's $1 should be \"$2\""
    failures=$((failures + 1))
  fi
}
expect_info name Velvetron
expect_info vendor Orvanti
expect_info category "Fx|Distortion"
expect_info version 2.1.0
expect_info n_inputs 2
expect_info n_outputs 2
expect_info n_midi_inputs 0
expect_line() {
  if ! grep -q -x -F "$1" "$work/load.log"; then
    echo "FAIL: Ardour should report: $1"
    failures=$((failures + 1))
  fi
}
expect_line "VST3|Velvetron|Orvanti|Fx|Distortion|2|2"
expect_line "LOADED|Velvetron|31|Hot Tube"
expect_line "PARAMETERS|Output,Drive,Flair,De-Ess,Tube Glow,VU,Engine,Mix,Auto Output,Bypass"
if [ "$failures" != 0 ]; then
  echo "scanned: $info"
  cat "$work/load.log"
  exit 1
fi
echo "ok: Ardour's scanner indexes it: $info"
grep -E '^(VST3|LOADED|PARAMETERS)\|' "$work/load.log"

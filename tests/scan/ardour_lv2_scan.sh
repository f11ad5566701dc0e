#!/usr/bin/env bash
# A real host finds and loads the LV2 bundle: Ardour's headless Lua session (ardour-lua) scans
# its LV2 plug-ins with the bundle on LV2_PATH, must list both plug-ins with their name, vendor,
# channel counts and seven presets (the six factory presets and "Default"), and loads the
# stereo one on a track of a new session with a factory preset, reading its latency. Exits 77 (skipped) only when Ardour is not installed.
set -euo pipefail
bundle=${1:?usage: ardour_lv2_scan.sh PATH/Velvetron.lv2}

lua=$({ dpkg -L ardour 2>/dev/null || true; } | grep -E '/bin/ardour[0-9]*-lua$' | head -n 1)
if [ -z "$lua" ]; then
  lua=$(ls /usr/bin/ardour*-lua 2>/dev/null | head -n 1 || true)
fi
if [ -z "$lua" ] || [ ! -x "$lua" ]; then
  echo "SKIP: ardour-lua is not installed (apt-get install ardour)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lv2" "$work/home"
ln -s "$(cd "$bundle" && pwd)" "$work/lv2/Velvetron.lv2"
stereo=https://orvanti.com/plugins/velvetron

cat >"$work/scan.lua" <<LUA
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy audio backend")
assert(create_session("$work/session", "scan", 48000), "cannot create a session")
for p in ARDOUR.LuaAPI.list_plugins():iter() do
  if p.type == ARDOUR.PluginType.LV2 then
    local presets = {}
    for preset in p:get_presets():iter() do presets[#presets + 1] = preset.label end
    table.sort(presets)
    print(string.format("LV2|%s|%s|%s|%d|%d|%s", p.unique_id, p.name, p.creator,
      p.n_inputs:n_audio(), p.n_outputs:n_audio(), table.concat(presets, ",")))
  end
end
local tracks = Session:new_audio_track(2, 2, nil, 1, "scan", ARDOUR.PresentationInfo.max_order,
  ARDOUR.TrackMode.Normal, true)
for track in tracks:iter() do
  local processor = ARDOUR.LuaAPI.new_plugin(Session, "$stereo", ARDOUR.PluginType.LV2, "Hot Tube")
  assert(not processor:isnil(), "cannot instantiate the plug-in")
  assert(track:add_processor_by_index(processor, 0, nil, true) == 0, "cannot add it to a track")
  local plugin = processor:to_insert():plugin(0)
  print(string.format("LOADED|%s|%d|%s", plugin:name(), processor:signal_latency(),
    plugin:last_preset().label))
end
close_session()
LUA

if ! env HOME="$work/home" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" \
     LV2_PATH="$work/lv2" "$lua" "$work/scan.lua" </dev/null >"$work/scan.log" 2>&1; then
  cat "$work/scan.log"
  echo "FAIL: Ardour could not scan or load the plug-in"
  exit 1
fi

presets="Air & Presence,Clean Warmth,Default,Hot Tube,Meltdown,Tame & Glow,Vocal Gold"
failures=0
expect() {
  if ! grep -q -x -F "$1" "$work/scan.log"; then
    echo "FAIL: Ardour should report: $1"
    failures=$((failures + 1))
  fi
}
expect "LV2|$stereo|Velvetron|Orvanti|2|2|$presets"
expect "LV2|$stereo-mono|Velvetron Mono|Orvanti|1|1|$presets"
expect "LOADED|Velvetron|31|Hot Tube"
if [ "$failures" != 0 ]; then
  cat "$work/scan.log"
  exit 1
fi
echo "ok: Ardour lists both LV2 plug-ins and loads Velvetron with a preset and its latency"
grep -E '^(LV2|LOADED)\|' "$work/scan.log"

#!/usr/bin/env bash
# A real host renders through the VST 3 bundle exactly as through the VST 2.4 library. Ardour's
# headless Lua session (ardour-lua) builds one session per case: a track whose first processor is
# a Lua generator writing a fixed stereo test signal (computed from the transport position, silent
# while stopped), then Velvetron with a factory preset and settings changed on top of it. Each
# session is saved and closed, then loaded again and exported (32-bit float WAV of the master
# bus). The VST 3 render must equal the VST 2.4 render sample for sample, bit for bit; VST 2.4
# renders with another Drive or without the preset must differ from it, so what is compared is
# the settings and preset as they came back from the saved session. A preset chosen while no audio
# runs (the plug-in added inactive, the session saved at once, the plug-in switched on only after
# loading) must be in the saved session as well: that VST 3 render equals the VST 2.4 one made
# the same way (after a preset file of the same values was saved and loaded again). Ardour shows
# Output's default as 0 dB. Exits 77 (skipped) only when Ardour is not installed.
set -euo pipefail
bundle=${1:?usage: ardour_vst3_render.sh PATH/Velvetron.vst3 PATH/Velvetron.so}
library=${2:?usage: ardour_vst3_render.sh PATH/Velvetron.vst3 PATH/Velvetron.so}

find_tool() {
  local found
  found=$({ dpkg -L ardour 2>/dev/null || true; } | grep -E "$1" | head -n 1)
  if [ -z "$found" ]; then found=$(ls $2 2>/dev/null | head -n 1 || true); fi
  echo "$found"
}
vst3_scanner=$(find_tool '/ardour-vst3-scanner$' '/usr/lib/ardour*/ardour-vst3-scanner')
vst_scanner=$(find_tool '/ardour-vst-scanner$' '/usr/lib/ardour*/ardour-vst-scanner')
lua=$(find_tool '/bin/ardour[0-9]*-lua$' '/usr/bin/ardour*-lua')
for tool in "$vst3_scanner" "$vst_scanner" "$lua"; do
  if [ -z "$tool" ] || [ ! -x "$tool" ]; then
    echo "SKIP: Ardour's scanners or ardour-lua are not installed (apt-get install ardour)"
    exit 77
  fi
done
config_name=$(basename "$lua" -lua)   # ardour7-lua keeps its user files under .../ardour7

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/.vst3" "$work/home/.lxvst" "$work/config/$config_name/scripts" \
  "$work/config/$config_name/export" "$work/out"
cp -r "$bundle" "$work/home/.vst3/Velvetron.vst3"
cp "$library" "$work/home/.lxvst/Velvetron.so"
# The scanners stamp their caches with the plug-in's time in whole seconds, and Ardour takes a
# file that is a fraction of a second newer than that as changed since: the copies get whole
# seconds.
find "$work/home/.vst3" "$work/home/.lxvst" -exec touch -d "@$(( $(date +%s) - 10 ))" {} +
run() {
  env HOME="$work/home" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" \
    LXVST_PATH="$work/home/.lxvst" VST3_PATH="$work/home/.vst3" "$@"
}
for scan in "$vst3_scanner $work/home/.vst3/Velvetron.vst3" "$vst_scanner $work/home/.lxvst/Velvetron.so"; do
  set -- $scan
  if ! run LD_LIBRARY_PATH="$(dirname "$1")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$@" \
       >"$work/scan.log" 2>&1; then
    cat "$work/scan.log"
    echo "FAIL: $1 could not scan the plug-in"
    exit 1
  fi
done

# The test signal: two sines and a slow swell per channel, loud enough to drive the tube stage,
# from the transport position, so every render starts from the same sample whatever ran before.
cat >"$work/config/$config_name/scripts/velvetron_test_signal.lua" <<'LUA'
ardour { ["type"] = "dsp", name = "Velvetron Test Signal", category = "Utility",
  license = "MIT", author = "Velvetron tests", description = "A fixed stereo test signal" }
function dsp_ioconfig () return { { audio_in = 2, audio_out = 2 } } end
function dsp_run (ins, outs, n_samples)
  local rolling = Session:transport_rolling ()
  local start = Session:transport_sample ()
  for c = 1, 2 do
    local samples = {}
    for s = 1, n_samples do
      if rolling then
        local t = (start + s - 1) / 48000
        local swell = 0.5 + 0.45 * math.sin (2 * math.pi * 0.7 * t + c)
        samples[s] = swell * (0.6 * math.sin (2 * math.pi * (110 * c) * t)
                            + 0.3 * math.sin (2 * math.pi * (3150 + 920 * c) * t))
      else
        samples[s] = 0
      end
    end
    outs[c]:set_table (samples, n_samples)
  end
end
LUA

# 32-bit float WAV without a broadcast chunk (that one holds the time of the export). The root
# element's name is Ardour's, put together here from its two halves.
format_element=ExportFormatSpec
format_element+=ification
cat >"$work/config/$config_name/export/Velvetron Float.format" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<$format_element name="Velvetron Float" id="5e0c7d1a-3b52-4c5e-9a57-0c2f4e7b1d33" with-cue="false" with-toc="false" with-mp4chaps="false" command="" analyse="false" soundcloud-upload="false">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="1"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="SF_Float"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="no" dbfs="0" lufs="-23" dbtp="-1"/>
    <Silence>
      <Start><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></Start>
      <End><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></End>
    </Silence>
  </Processing>
</$format_element>
XML
cat >"$work/config/$config_name/export/Velvetron Float.preset" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="8d3f2b6e-71a4-4f0b-b1c9-2a6e5d4c3b21" name="Velvetron Float">
  <ExportFormat id="5e0c7d1a-3b52-4c5e-9a57-0c2f4e7b1d33"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
XML

# The sessions, each built, saved and closed, then loaded again and exported (two seconds of the
# master bus). A session: name, plug-in type, preset ("-" for the defaults), "running" or
# "at_once" (saved before any audio ran through the plug-in), then name=value settings from 0 to 1
# over each parameter's range, values that both formats carry exactly.
sessions=(
  "vst3 VST3 Hot_Tube running Drive=0.75 Flair=1 De-Ess=0.25 Engine=0"
  "vst LXVST Hot_Tube running Drive=0.75 Flair=1 De-Ess=0.25 Engine=0"
  "vst_other_drive LXVST Hot_Tube running Drive=0.5 Flair=1 De-Ess=0.25 Engine=0"
  "vst_no_preset LXVST - running Drive=0.75 Flair=1 De-Ess=0.25 Engine=0"
  "vst3_preset_at_once VST3 Hot_Tube at_once"
  "vst_preset_at_once LXVST Hot_Tube at_once"
)
# One run of ardour-lua per session and step: a second session in the same run does not close.
cat >"$work/session.lua" <<'LUA'
function build(folder, name, type, preset, at_once, settings)
  assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy audio backend")
  assert(create_session(folder, name, 48000), "cannot create a session")
  local tracks = Session:new_audio_track(2, 2, nil, 1, "render",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  assert(tracks:size() == 1, "cannot add a track")
  local track = tracks:front()
  local signal = ARDOUR.LuaAPI.new_luaproc(Session, "Velvetron Test Signal")
  assert(not signal:isnil(), "cannot instantiate the test signal")
  assert(track:add_processor_by_index(signal, 0, nil, true) == 0, "cannot add the test signal")
  local processor = ARDOUR.LuaAPI.new_plugin(Session, "Velvetron", type, preset)
  assert(not processor:isnil(), "cannot instantiate the plug-in")
  -- Added inactive, the plug-in processes nothing until the session is loaded again.
  assert(track:add_processor_by_index(processor, 1, nil, not at_once) == 0, "cannot add the plug-in")
  if not at_once then ARDOUR.LuaAPI.wait_for_process_callback(4, 2000) end
  local insert = processor:to_insert()
  local plugin = insert:plugin(0)
  assert(preset == "" or plugin:last_preset().label == preset, "the preset was not loaded")
  for i = 0, plugin:parameter_count() - 1 do
    if type == ARDOUR.PluginType.VST3 and plugin:parameter_label(i) == "Output" then
      -- The default as the table gives it, 0 dB, not the float image of its cell (3.58e-07 dB).
      local _, described = plugin:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
      assert(described[2].normal == 0, "Output's default shows as " .. tostring(described[2].normal))
    end
    local value = settings[plugin:parameter_label(i)]
    if value ~= nil and plugin:parameter_is_input(i) then
      -- Ardour shows VST 3 parameters in their own units, VST 2.4 ones from 0 to 1.
      if type == ARDOUR.PluginType.VST3 then
        local _, described = plugin:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
        value = described[2].lower + value * (described[2].upper - described[2].lower)
      end
      assert(ARDOUR.LuaAPI.set_plugin_insert_param(insert, i, value), "cannot set a parameter")
      settings[plugin:parameter_label(i)] = nil
    end
  end
  if not at_once then ARDOUR.LuaAPI.wait_for_process_callback(4, 2000) end
  if at_once then
    -- A preset file of the same values, saved and loaded again: Ardour holds the plug-in's
    -- process lock while it loads one.
    local saved = plugin:save_preset("Velvetron test")
    assert(plugin:load_preset(saved), "cannot load a saved preset")
  end
  assert(next(settings) == nil, "no parameter for the setting " .. tostring(next(settings)))
  assert(Session:save_state("", false, false, false, false, false) == 0, "cannot save the session")
  close_session()
end

function export(folder, name, at_once)
  assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy audio backend")
  assert(load_session(folder, name), "cannot load the session")
  if at_once then
    -- The second plug-in on the track, after the test signal.
    local processor = Session:route_by_name("render"):nth_plugin(1)
    assert(not processor:isnil(), "the plug-in is not in the loaded session")
    processor:activate()
    ARDOUR.LuaAPI.wait_for_process_callback(4, 2000)
  end
  local export = Session:simple_export()
  assert(export:set_preset("8d3f2b6e-71a4-4f0b-b1c9-2a6e5d4c3b21"), "no float export preset")
  export:set_folder(folder .. "/../out")
  export:set_name(name)
  export:set_range(0, 96000)
  assert(export:check_outputs(), "nothing to export")
  assert(export:run_export(), "the export failed")
  close_session()
end
LUA
# Ardour 7's headless session runner now and then corrupts its own heap while it exports or closes
# a session, also with no plug-in of ours in the session: the C library then aborts it (SIGABRT,
# status 134) in the destructors of Ardour's export channels and ports, or it crashes (SIGSEGV,
# status 139). With the address-sanitized plug-in and the sanitizer's allocator in the runner it
# neither aborts nor crashes, and no access of ours falls outside a buffer. Such a step is run
# again from the start, up to eight times; a crash of ours would come back every time. Any other
# failure, or eight crashes, fails.
ardour() {  # step, session name, Lua call
  { cat "$work/session.lua"; echo "$3"; } >"$work/$1_$2.lua"
  local attempt status
  for attempt in 1 2 3 4 5 6 7 8; do
    [ "$1" = build ] && rm -rf "${work:?}/$2"
    status=0
    run timeout 40 "$lua" "$work/$1_$2.lua" </dev/null >"$work/$1_$2.log" 2>&1 || status=$?
    [ $status -eq 134 ] || [ $status -eq 139 ] || break
    echo "note: Ardour's session runner crashed with status $status ($1 $2, attempt $attempt)"
  done
  if [ $status -ne 0 ]; then
    cat "$work/$1_$2.log"
    echo "FAIL: Ardour could not $1 the $2 session"
    exit 1
  fi
}
for session in "${sessions[@]}"; do
  set -- $session
  name=$1 type=$2 preset=${3//_/ } at_once=false
  [ "$preset" = - ] && preset=""
  [ "$4" = at_once ] && at_once=true
  shift 4
  settings=""
  for setting in "$@"; do settings+="[\"${setting%%=*}\"] = ${setting#*=}, "; done
  ardour build "$name" \
    "build(\"$work/$name\", \"$name\", ARDOUR.PluginType.$type, \"$preset\", $at_once, { $settings })"
  ardour export "$name" "export(\"$work/$name\", \"$name\", $at_once)"
done

# The samples of an exported file (its "data" chunk, written to NAME.raw; the file's other chunks
# hold the time of the export), and a line with its format, frame count and peak (in thousandths).
samples() {
  python3 - "$work/out/$1.wav" "$work/out/$1.raw" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
chunks, at = {}, 12
while at + 8 <= len(data):
    tag, size = struct.unpack_from("<4sI", data, at)
    chunks[tag] = data[at + 8:at + 8 + size]
    at += 8 + size + (size & 1)
fmt, samples = chunks.get(b"fmt ", b""), chunks.get(b"data", b"")
open(sys.argv[2], "wb").write(samples)
channels, bits = (struct.unpack_from("<H", fmt, 2)[0], struct.unpack_from("<H", fmt, 14)[0]) if len(fmt) >= 16 else (0, 0)
peak = max((abs(x) for x in struct.unpack("<%df" % (len(samples) // 4), samples)), default=0.0)
print(struct.unpack_from("<H", fmt)[0] if fmt else 0, channels, bits, len(samples) // 8,
      int(peak * 1000))
PY
}
failures=0
for name in "${sessions[@]%% *}"; do
  read -r format channels bits frames peak < <(samples "$name")
  # 96000 stereo frames of 32-bit float (format 3), well above silence
  if [ "$format $channels $bits $frames" != "3 2 32 96000" ] || [ "$peak" -lt 10 ]; then
    echo "FAIL: the $name session exported format $format, $channels channels of $bits bits," \
      "$frames frames, peak $peak/1000 instead of 96000 stereo float frames"
    failures=$((failures + 1))
  fi
done
if ! cmp "$work/out/vst3.raw" "$work/out/vst.raw"; then
  echo "FAIL: the VST 3 render differs from the VST 2.4 render"
  failures=$((failures + 1))
fi
if ! cmp "$work/out/vst3_preset_at_once.raw" "$work/out/vst_preset_at_once.raw"; then
  echo "FAIL: a VST 3 preset chosen before any audio ran was not in the saved session"
  failures=$((failures + 1))
fi
for other in vst_other_drive vst_no_preset; do
  if cmp -s "$work/out/vst.raw" "$work/out/$other.raw"; then
    echo "FAIL: the render with $other should differ (a setting or the preset was lost)"
    failures=$((failures + 1))
  fi
done
[ "$failures" = 0 ] || exit 1
echo "ok: saved, loaded and exported, Ardour renders 96000 equal stereo frames through either format"

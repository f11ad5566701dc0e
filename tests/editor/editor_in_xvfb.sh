#!/usr/bin/env bash
# The VST 3 and CLAP editors in our own embedding host (embed_host.cpp) under Xvfb, as a user
# meets them: the window comes at the size the editor asked for; a screenshot of it at rest is
# the painter's picture of the same state (velvetron-face-picture); a preset chosen on the face
# loads, a drag on Drive reaches the host as one gesture and changes the sound, a value typed
# under Output is taken. Then the hosts' hard cases: open and close 100 times while audio runs
# (under valgrind where installed: nothing definitely lost), two editors at once, the parent
# window destroyed before the editor is closed, the editor closed while the host automates.
# No X error anywhere. Exit 77 (skipped) without xvfb-run, xdotool or ImageMagick.
#   editor_in_xvfb.sh EMBED_HOST VST3_MODULE CLAP_FILE FACE_PICTURE OUT_DIR
set -euo pipefail
embed_host=${1:?usage: editor_in_xvfb.sh EMBED_HOST VST3_MODULE CLAP_FILE FACE_PICTURE OUT_DIR}
vst3_module=${2:?}
clap_file=${3:?}
face_picture=${4:?}
out=${5:?}
for tool in xvfb-run xdotool import compare; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
# Inside one X server for the whole run.
if [ -z "${VELVETRON_IN_XVFB:-}" ]; then
  VELVETRON_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
mkdir -p "$out"
rm -f "$out"/*.stop.* "$out"/*.png "$out"/*.out
fail() { echo "FAIL: $*"; exit 1; }

# The face's places at scale 1 (editor/face_layout.h): the knobs Drive, De-Ess and Output in
# thirds of the knob row, their value texts under them; the preset box at the top with its rows
# below it.
output_text=(520 338)
drive_knob=(120 268)
preset_box=(340 24)
preset_row() { echo 340 $((50 + 24 * $1)); }

"$face_picture" "$out/defaults.ppm" defaults
expected_size=$(head -c 20 "$out/defaults.ppm" | sed -n '2p')

wait_for() {  # FILE PATTERN: until the host printed PATTERN (10 s at most)
  for _ in $(seq 100); do
    grep -q "$2" "$1" && return 0
    sleep 0.1
  done
  cat "$1"
  fail "the host never printed '$2'"
}

show() {  # FORMAT LIBRARY
  local format=$1 library=$2 log="$out/$1-show.out" stop="$out/$1.stop"
  STOP_FILE=$stop "$embed_host" "$format" "$library" show 20 >"$log" 2>&1 &
  local pid=$!
  wait_for "$log" '^parent '
  local parent size
  parent=$(sed -n 's/^parent //p' "$log")
  size=$(sed -n 's/^size //p' "$log")
  [ "$size" = "$expected_size" ] || fail "$format: the editor's size is $size, the face's $expected_size"
  sleep 1
  local geometry
  geometry=$(xdotool getwindowgeometry "$parent" | sed -n 's/.*Geometry: //p')
  [ "$geometry" = "${size/ /x}" ] || fail "$format: the window is $geometry, the editor asked for $size"
  import -window "$parent" "$out/$format-rest.png"
  local differing
  differing=$(compare -metric AE "$out/$format-rest.png" "$out/defaults.ppm" null: 2>&1 || true)
  [ "$differing" = 0 ] || fail "$format: $differing pixels of the screenshot differ from the painter's"
  touch "$stop.rest"
  wait_for "$log" '^phase edits'

  # A preset from the menu, then a drag on Drive upwards, then -6 typed under Output.
  xdotool mousemove --window "$parent" "${preset_box[@]}" click 1
  sleep 0.3
  xdotool mousemove --window "$parent" $(preset_row 1) click 1
  sleep 0.5
  xdotool mousemove --window "$parent" "${drive_knob[@]}" mousedown 1
  for dy in 10 20 40 60 80 100; do
    sleep 0.05
    xdotool mousemove --window "$parent" "${drive_knob[0]}" $((drive_knob[1] - dy))
  done
  sleep 0.1
  xdotool mouseup 1
  sleep 0.3
  xdotool mousemove --window "$parent" "${output_text[@]}" click --repeat 2 --delay 80 1
  sleep 0.3
  xdotool type --delay 50 -- "-6"
  xdotool key Return
  sleep 0.5
  import -window "$parent" "$out/$format-edited.png"
  touch "$stop.edits"
  wait "$pid" || { cat "$log"; fail "$format: the host failed"; }
  grep -q '^x-errors 0$' "$log" || fail "$format: X errors: $(grep '^x-error' "$log")"

  # Drive is parameter 1 in both formats: one gesture with values between. (A CLAP host also
  # sees the values a preset brought, reported by the plug-in itself.)
  local drive
  drive=$(grep -E '^edit [bve] 1 ' "$log" | cut -d' ' -f2 | uniq | tr -d '\n')
  [[ "$drive" == *bve* ]] || fail "$format: Drive's edits as the host saw them: '$drive'"
  local edited untouched
  edited=$(sed -n 's/^peak-edited //p' "$log")
  untouched=$(sed -n 's/^peak-untouched //p' "$log")
  awk -v a="$edited" -v b="$untouched" 'BEGIN { exit !(a > 1.1 * b || a < 0.9 * b) }' ||
    fail "$format: the sound did not follow (peak $edited, untouched $untouched)"
  if [ "$format" = vst3 ]; then
    grep -q '^preset 0.200000$' "$log" || fail "vst3: preset 1 did not load: $(grep '^preset' "$log")"
    grep -q '^value 0 0.600000$' "$log" || fail "vst3: Output typed as -6 dB: $(grep '^value 0 ' "$log")"
  else
    grep -q '^presets-loaded 1$' "$log" || fail "clap: preset 1 did not load"
    awk '$1 == "value" && $2 == 0 { found = 1; exit !($3 > -6.0001 && $3 < -5.9999) }
         END { if (!found) exit 1 }' "$log" || fail "clap: Output typed as -6 dB: $(grep '^value 0 ' "$log")"
  fi
  echo "ok: $format editor at $size, its screenshot the painter's, a preset, a drag and a typed value taken"
}

hard_cases() {  # FORMAT LIBRARY
  local format=$1 library=$2 scenario log
  for scenario in "cycle 100" two destroy-parent automation; do
    log="$out/$format-${scenario%% *}.out"
    if [ "$scenario" = "cycle 100" ] && command -v valgrind >/dev/null; then
      valgrind --quiet --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
        --error-exitcode=9 "$embed_host" "$format" "$library" $scenario >"$log" 2>&1 ||
        { cat "$log"; fail "$format $scenario under valgrind"; }
    else
      "$embed_host" "$format" "$library" $scenario >"$log" 2>&1 || { cat "$log"; fail "$format $scenario"; }
    fi
    grep -q '^x-errors 0$' "$log" || fail "$format $scenario: X errors"
    echo "ok: $format $scenario"
  done
}

show vst3 "$vst3_module"
show clap "$clap_file"
hard_cases vst3 "$vst3_module"
hard_cases clap "$clap_file"

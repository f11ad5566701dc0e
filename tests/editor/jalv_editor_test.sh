#!/usr/bin/env bash
# The LV2 editor in a real host: jalv.gtk3 under a virtual X server, with a JACK server on its
# dummy back end and a metronome as the input. The editor's window appears at the size it asks
# for and shows exactly the painter's pixels; a drag on Drive, a typed value and a preset chosen
# on the face reach the plug-in, as the tube's glow reading that jalv prints shows.
#
#   jalv_editor_test.sh LV2_DIR FACE_PICTURE_TOOL [WORK_DIR]
# Exits 77 (skipped) when a tool is missing.
set -euo pipefail
lv2_dir=${1:?usage: jalv_editor_test.sh LV2_DIR FACE_PICTURE_TOOL [WORK_DIR]}
picture_tool=${2:?usage: jalv_editor_test.sh LV2_DIR FACE_PICTURE_TOOL [WORK_DIR]}
for tool in xvfb-run stdbuf jalv.gtk3 jackd jack_lsp jack_metro jack_connect xdotool xwininfo xprop import compare; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
if [ -z "${DISPLAY:-}" ]; then
  # -noreset: the server keeps its root window's resources when its last client goes.
  exec xvfb-run -a -s "-screen 0 1400x1024x24 -noreset" "$0" "$@"
fi
work=${3:-$(mktemp -d)}
mkdir -p "$work"
pids=()
# The clients first, the JACK server last, each waited for, so that the server leaves no entry
# behind in JACK's registry (which holds only a few).
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- jalv:"; grep -v -E '^(vu|glow) = ' "$work/jalv.log" | tail -20; exit 1; }

export LV2_PATH=$lv2_dir
export JACK_NO_AUDIO_RESERVATION=1
# One server name for every run (ctest runs one at a time: RESOURCE_LOCK jack).
export JACK_DEFAULT_SERVER=velvetron-editor-test
jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
# No client starts a server of its own; all wait for this one.
export JACK_NO_START_SERVER=1
for _ in $(seq 50); do
  jack_lsp >/dev/null 2>&1 && break
  sleep 0.2
done
jack_lsp >/dev/null 2>&1 || fail "the JACK server did not start"
# Line by line, so that the readings are in the file when they are read.
stdbuf -oL jalv.gtk3 --print-controls https://orvanti.com/plugins/velvetron >"$work/jalv.log" 2>&1 &
pids+=($!)

window=
for _ in $(seq 50); do
  window=$(xdotool search --name '^Velvetron editor$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || fail "the editor's window did not appear"
sleep 1

# At the size it asked for.
size=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$size" = 640x352 ] || fail "the window is $size, not 640x352"

# The same pixels as the painter's for the same state (defaults, meters at rest).
import -window "$window" "$work/editor.png"
"$picture_tool" "$work/painter.ppm" defaults 0
differing=$(compare -metric AE "$work/editor.png" "$work/painter.ppm" "$work/difference.png" 2>&1 || true)
[ "$differing" = 0 ] || fail "the window differs from the painter's buffer in $differing pixels (see $work)"
echo "ok: the window is 640x352 and shows the painter's pixels"

# Input: clicks every 100 ms. The glow reading follows the drive.
jack_metro -n metro -b 600 -f 440 -A 0.5 -D 40 >"$work/metro.log" 2>&1 &
pids+=($!)
sleep 1
jack_connect metro:600_bpm Velvetron:in_l
jack_connect metro:600_bpm Velvetron:in_r

# The highest glow reading during one second, once the last change has settled (1.5 s). jalv
# prints a reading when it changes, so the one before that second holds until the first in it.
glow_now() {
  local start
  sleep 1.5
  start=$(wc -l <"$work/jalv.log")
  sleep 1
  awk -v start="$start" '/^glow = / {if (NR <= start) last = $3; else if (!seen || $3 > m) {m = $3; seen = 1}}
    END {if (!seen || last > m && !seen) m = last; printf "%.3f\n", seen ? m : last}' "$work/jalv.log"
}
more() { awk -v a="$1" -v b="$2" 'BEGIN {exit !(a > b + 0.1)}'; }

# A typed value: Drive 0 dB, by a double-click on its value and the keys.
xdotool mousemove --window "$window" 120 338 click --repeat 2 --delay 80 1
sleep 0.3
xdotool type --window "$window" "0"
xdotool key --window "$window" Return
low=$(glow_now)
import -window "$window" "$work/editor-typed.png"
echo "glow with Drive typed as 0 dB: $low"

# A drag up over Drive: to +30 dB.
xdotool mousemove --window "$window" 120 268 mousedown 1
for y in 240 200 160 120 80 40; do xdotool mousemove --window "$window" 120 $y; sleep 0.05; done
xdotool mouseup 1
high=$(glow_now)
import -window "$window" "$work/editor-dragged.png"
echo "glow after the drag on Drive: $high"
more "$high" "$low" || fail "the drag on Drive did not reach the plug-in (glow $low, then $high)"

# A preset chosen on the face (Meltdown: Drive +30 dB) after Drive typed back to 0 dB.
xdotool mousemove --window "$window" 120 338 click --repeat 2 --delay 80 1
sleep 0.3
xdotool type --window "$window" "0"
xdotool key --window "$window" Return
again=$(glow_now)
more "$high" "$again" || fail "the typed value did not reach the plug-in (glow $high, then $again)"
xdotool mousemove --window "$window" 340 24 click 1
sleep 0.3
xdotool mousemove --window "$window" 340 170 click 1
preset=$(glow_now)
echo "glow with Drive 0 dB: $again; after choosing Meltdown on the face: $preset"
more "$preset" "$again" || fail "the preset chosen on the face did not load (glow $again, then $preset)"
import -window "$window" "$work/editor-meltdown.png"
echo "ok: a typed value, a drag on Drive and a preset chosen on the face reach the plug-in"

# The host's window made larger than the face: the editor's window follows it and the face sits
# centred, the rest in the case's colour, no strip left undrawn. The meters rest first.
kill "${pids[2]}" 2>/dev/null || true
wait "${pids[2]}" 2>/dev/null || true
sleep 4
top=$(xdotool search --name '^Velvetron$' | head -n 1)
xdotool windowsize "$top" 900 640
sleep 1.5
size=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$size" != 640x352 ] || fail "the editor's window kept 640x352 in a larger host window"
width=${size%x*}
height=${size#*x}
import -window "$window" "$work/editor-larger.png"
"$picture_tool" "$work/painter-meltdown.ppm" meltdown-at-rest 0
convert "$work/editor-larger.png" -crop "640x352+$(((width - 640) / 2))+$(((height - 352) / 2))" +repage \
  "$work/editor-larger-face.png"
differing=$(compare -metric AE "$work/editor-larger-face.png" "$work/painter-meltdown.ppm" null: 2>&1 || true)
[ "$differing" = 0 ] || fail "the face is not centred in the larger window as the painter draws it ($differing pixels)"
colours=$(convert "$work/editor-larger.png" -fill black -draw \
  "rectangle $(((width - 640) / 2)),$(((height - 352) / 2)) $(((width - 640) / 2 + 639)),$(((height - 352) / 2 + 351))" \
  -unique-colors txt:- | grep -c -v '^#' || true)
[ "$colours" -le 2 ] || fail "the margin around the face is not one colour"
echo "ok: in a larger host window ($size) the face is centred and the rest drawn"

# A host that gives no scale factor (jalv 1.6 gives none): the X server's Xft.dpi decides, here
# 192 dots per inch, scale 2.
kill "${pids[1]}" 2>/dev/null || true
wait "${pids[1]}" 2>/dev/null || true
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	192"
jalv.gtk3 https://orvanti.com/plugins/velvetron >"$work/jalv-scaled.log" 2>&1 &
pids[1]=$!
window=
for _ in $(seq 50); do
  window=$(xdotool search --name '^Velvetron editor$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || fail "the scaled editor's window did not appear"
sleep 1.5
size=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$size" = 1280x704 ] || fail "at scale 2 the window is $size, not 1280x704"
import -window "$window" "$work/editor-scale2.png"
"$picture_tool" "$work/painter-scale2.ppm" defaults 2
differing=$(compare -metric AE "$work/editor-scale2.png" "$work/painter-scale2.ppm" null: 2>&1 || true)
[ "$differing" = 0 ] || fail "at scale 2 the window differs from the painter's buffer in $differing pixels"
echo "ok: at Xft.dpi 192 the window is 1280x704 and shows the painter's pixels at scale 2"

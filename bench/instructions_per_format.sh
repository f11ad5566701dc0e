#!/usr/bin/env bash
# Instructions per frame of each format's built library (x86-64, counted by callgrind), asleep
# or playing noise at the defaults: bench/format_frames drives the library as a host of the
# format does, at two lengths, and the difference is charged to the extra blocks, so start-up,
# set-up and the settling blocks cancel out. Only what runs inside the format's audio entry is
# counted (callgrind's --toggle-collect), not the host's side of the call.
#
# Usage: bench/instructions_per_format.sh BUILD_DIR [--block N] [--noise] [FORMAT ...]
#   FORMAT  a binding's name as format_frames lists it; default every one
set -euo pipefail
shopt -s inherit_errexit
usage="usage: instructions_per_format.sh BUILD_DIR [--block N] [--noise] [FORMAT ...]"
build=${1:?$usage}
shift
driver=$build/bench/format_frames
[ -x "$driver" ] || { echo "no $driver: build the target format_frames" >&2; exit 1; }
frames_per_block=256
driver_args=()
formats=()
while [ $# -gt 0 ]; do
  case $1 in
    --block) frames_per_block=${2:?$usage}; driver_args+=(--block "$2"); shift ;;
    --noise) driver_args+=(--noise) ;;
    *) formats+=("$1") ;;
  esac
  shift
done
if [ ${#formats[@]} -eq 0 ]; then
  formats=("VST 2.4" "LV2 stereo" "LV2 mono" "VST 3 stereo" "VST 3 mono" "CLAP stereo" "CLAP mono")
fi
short_blocks=200
long_blocks=400
work=$(mktemp -d /tmp/velvetron-format.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The audio entry of each format's library.
entry() {
  case $1 in
    "VST 2.4") echo 'host::vstProcessReplacing(*' ;;
    LV2*) echo 'host::lv2::(anonymous namespace)::run(*' ;;
    "VST 3"*) echo 'non-virtual thunk to host::vst3binding::Component::process(*' ;;
    CLAP*) echo 'host::clapbinding::(anonymous namespace)::pluginProcess(*' ;;
    *) echo "no entry known for $1" >&2; exit 1 ;;
  esac
}

count() {
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind" --toggle-collect="$(entry "$1")" \
    "$driver" "$1" "$2" "${driver_args[@]}" >/dev/null 2>&1
  sed -n 's/^summary: *//p' "$work/callgrind"
}
for format in "${formats[@]}"; do
  short=$(count "$format" $short_blocks)
  long=$(count "$format" $long_blocks)
  awk -v n="$format" -v s="$short" -v l="$long" -v b=$((long_blocks - short_blocks)) \
    -v f="$frames_per_block" \
    'BEGIN { printf "%s: %.1f instructions per frame (x86-64, callgrind, %d-frame blocks)\n", n, (l - s) / (b * f), f }'
done

#!/usr/bin/env bash
# A real command-line LV2 host renders a file through the bundle: lv2apply (lilv-utils) must give
# the samples velvetron-render gives through the VST 2.4 library with the same control values,
# the plug-in's delay kept and lv2apply's block size, which is one frame (it runs the plug-in
# frame by frame on interleaved buffers). Exits 77 (skipped) when the renderer is not built.
set -euo pipefail
bundle=${1:?usage: lv2apply_render.sh BUNDLE RENDERER DEMO_MATERIAL}
renderer=${2:?}
demo=${3:?}
if [ ! -x "$renderer" ] || [ ! -x "$demo" ]; then
  echo "SKIP: velvetron-render is not built (it needs libsndfile)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/lv2"
ln -s "$(cd "$bundle" && pwd)" "$work/lv2/Velvetron.lv2"
"$demo" "$work/in.wav" >/dev/null  # 14 s of stereo 32-bit float at 48 kHz

# The audio data of a WAV file: everything from its data chunk on. Header chunks such as PEAK
# carry a time stamp, which differs between two renders of the same samples.
samples() {
  local offset
  offset=$(LC_ALL=C grep -obUa 'data' "$1" | head -n 1 | cut -d: -f1)
  tail -c +"$((offset + 1))" "$1"
}

failures=0
render() {  # name, URI, then controls as SYMBOL=VALUE, or SYMBOL=VALUE/TEXT when the VST 2.4
            # library takes a choice's name (engine=0/Beast)
  local name=$1 uri=$2 control symbol value
  shift 2
  local vst_args=() lv2_args=()
  for control in "$@"; do
    symbol=${control%%=*}
    value=${control#*=}
    lv2_args+=(-c "$symbol" "${value%%/*}")
    vst_args+=(--set "$symbol=${value#*/}")
  done
  "$renderer" --block-size 1 --no-latency-compensation "${vst_args[@]}" \
    "$work/in.wav" "$work/$name.vst.wav" >/dev/null
  LV2_PATH="$work/lv2" lv2apply "${lv2_args[@]}" -i "$work/in.wav" -o "$work/$name.lv2.wav" "$uri"
  if cmp -s <(samples "$work/$name.vst.wav") <(samples "$work/$name.lv2.wav"); then
    echo "ok: $name: lv2apply gives velvetron-render's samples"
  else
    echo "FAIL: $name: lv2apply and velvetron-render differ"
    failures=$((failures + 1))
  fi
}

uri=https://orvanti.com/plugins/velvetron
render defaults "$uri"
render beast-deess-flair "$uri" drive=14 engine=0/Beast deess=5 flair=1 output=-3
render power-off "$uri" power=0 drive=30
render out-of-range "$uri" drive=45 output=-40 deess=12
[ "$failures" = 0 ]

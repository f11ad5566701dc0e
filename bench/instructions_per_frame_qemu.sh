#!/usr/bin/env bash
# Instructions per stereo frame of one case of bench/chain_cases.h on any build, the ARM ones
# included: the build's frame driver (bench/velvetron_frames) runs under qemu-user with our
# counting plug-in (bench/qemu_instruction_counter.c, built here with the host's C compiler) at
# two lengths, and the difference is charged to the extra blocks, so start-up, set-up and the
# settling blocks cancel out.
#
# Usage: bench/instructions_per_frame_qemu.sh BUILD_DIR CASE [vector|baseline] [--mono] [--block N] [--callgrind]
#   vector|baseline  force the build's vector kernel set or the baseline one (default: the case's)
#   --mono           the chain as the mono LV2 plug-in drives it (one input on both sides, no right
#                    output); still reported per frame
#   --block N        host blocks of N frames (1 to 256; default 256)
#   --callgrind      count natively under callgrind instead (x86-64 build), to check the counter
# The x86-64 build runs under qemu-x86_64 with -cpu max, which has AVX2 and FMA.
set -euo pipefail
shopt -s inherit_errexit
usage="usage: instructions_per_frame_qemu.sh BUILD_DIR CASE [vector|baseline] [--mono] [--block N] [--callgrind]"
build=${1:?$usage}
case_name=${2:?$usage}
shift 2
driver_args=()
counter=qemu
frames_per_block=256  # bench::kBlockFrames
while [ $# -gt 0 ]; do
  case $1 in
    vector | baseline | --mono) driver_args+=("$1") ;;
    --block) frames_per_block=${2:?$usage}; driver_args+=(--block "$2"); shift ;;
    --callgrind) counter=callgrind ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  shift
done

here=$(cd "$(dirname "$0")" && pwd)
driver=$build/bench/velvetron_frames
[ -x "$driver" ] || { echo "no $driver: build the target velvetron_frames" >&2; exit 1; }
short_blocks=200
long_blocks=400
work=$(mktemp -d /tmp/velvetron-count.XXXXXX)
trap 'rm -rf "$work"' EXIT

machine=$(readelf -h "$driver" | sed -n 's/^ *Machine: *//p')
case $machine in
  AArch64) emulator=(qemu-aarch64 -L /usr/aarch64-linux-gnu); arch=aarch64 ;;
  ARM) emulator=(qemu-arm -L /usr/arm-linux-gnueabihf); arch=armhf ;;
  *X86-64) emulator=(qemu-x86_64 -cpu max); arch=x86-64 ;;
  *) echo "no emulator known for $machine" >&2; exit 1 ;;
esac

plugin=$build/bench/qemu_instruction_counter.so
if [ "$counter" = qemu ] && [ ! "$plugin" -nt "$here/qemu_instruction_counter.c" ]; then
  "${HOST_CC:-cc}" -O2 -shared -fPIC -fvisibility=hidden -Wall -Wextra \
    -o "$plugin" "$here/qemu_instruction_counter.c"
fi

# count BLOCKS: instructions of a whole run of the driver; its line (kernel set, arrangement) in
# $work/ran.
count() {
  if [ "$counter" = qemu ]; then
    "${emulator[@]}" -plugin "$plugin,out=$work/count" \
      "$driver" "$case_name" "$1" "${driver_args[@]}" >"$work/ran"
    cat "$work/count"
  else
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind" \
      "$driver" "$case_name" "$1" "${driver_args[@]}" >"$work/ran" 2>/dev/null
    sed -n 's/^summary: *//p' "$work/callgrind"
  fi
}
short=$(count $short_blocks)
long=$(count $long_blocks)
read -r kernel arrangement <"$work/ran"
[ "$counter" = callgrind ] && arch+=", callgrind"
awk -v n="$case_name" -v s="$short" -v l="$long" -v b=$((long_blocks - short_blocks)) \
  -v f=$frames_per_block -v k="$kernel" -v a="$arrangement" -v m="$arch" \
  'BEGIN {
     if (l <= s) { print "no count: " s ", " l > "/dev/stderr"; exit 1 }
     printf "%s: %.1f instructions per %s (%s, %s, %s, %d-frame blocks)\n", n, (l - s) / (b * f),
            a == "mono" ? "frame" : "stereo frame", m, k, a, f
   }'

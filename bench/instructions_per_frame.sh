#!/usr/bin/env bash
# Instructions per stereo frame of Velvetron::process under callgrind, for one case of
# velvetron_bench (collection only inside the audio entry's processBlock).
# Usage: bench/instructions_per_frame.sh BUILD/bench/velvetron_bench CASE [OUT.callgrind]
# Run callgrind_annotate on OUT for the cost per function.
set -euo pipefail
bench=${1:?usage: instructions_per_frame.sh VELVETRON_BENCH CASE [OUT]}
case_name=${2:?usage: instructions_per_frame.sh VELVETRON_BENCH CASE [OUT]}
out=${3:-$(mktemp /tmp/velvetron.callgrind.XXXXXX)}
frames_per_block=256  # the benchmark's block length
valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='zar::Plugin::processBlock(*' \
  "$bench" --benchmark_filter="^${case_name}\$" --benchmark_min_time=0.05 >/dev/null 2>&1
id=$(grep -m1 -oE '^c?fn=\([0-9]+\) Velvetron::process\(' "$out" | grep -oE '\([0-9]+\)')
read -r calls cost < <(grep -A2 -E "^cfn=\\${id}( |\$)" "$out" |
  awk '/^calls=/ {split($1, a, "="); c += a[2]; getline; i += $2} END {print c, i}')
awk -v n="$case_name" -v c="$calls" -v i="$cost" -v f="$frames_per_block" \
  'BEGIN {printf "%s: %.1f instructions per stereo frame (%d blocks)\n", n, i / (c * f), c}'

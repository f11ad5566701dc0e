#!/usr/bin/env bash
# tools/draw_pictures.py runs through the built renderer, benchmark and Auto Output measurer and
# writes every picture the README and docs/ show, as PNG files, into a scratch folder (never into
# docs/).
set -euo pipefail
source_dir=${1:?usage: check_pictures.sh SOURCE_DIR RENDERER DEMO_MATERIAL BENCH MEASURE_AUTO_OUTPUT}
renderer=${2:?} demo_material=${3:?} bench=${4:?} measure_auto_output=${5:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 "$source_dir/tools/draw_pictures.py" --quick --out "$work" --renderer "$renderer" \
  --demo-material "$demo_material" --bench "$bench" \
  --measure-auto-output "$measure_auto_output" --facts "$work/facts" >"$work/log" 2>&1 || {
  cat "$work/log"
  echo "FAIL: draw_pictures.py failed"
  exit 1
}
for picture in transfer-curves harmonics flair-response de-ess-reduction de-ess-sibilants cost \
    auto-output-loudness; do
  file="$work/$picture.png"
  if [ ! -s "$file" ] || [ "$(head -c 4 "$file" | tail -c 3)" != PNG ]; then
    echo "FAIL: $picture.png was not drawn"
    exit 1
  fi
done
# The README says how deep the de-esser cuts as the picture measures it.
read -r _ hiss < <(grep '^hiss ' "$work/facts")
read -r _ high < <(grep '^high ' "$work/facts")
for claim in "about $hiss dB on a whole 4-10 kHz hiss" "up to about $high dB above 8 kHz"; do
  if ! grep -q "$claim" "$source_dir/README.md"; then
    echo "FAIL: the de-esser picture measures a cut the README does not state: '$claim'"
    exit 1
  fi
done
echo "ok: every picture drawn, the de-esser's cuts as the README says"

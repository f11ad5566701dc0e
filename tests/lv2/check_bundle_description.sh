#!/usr/bin/env bash
# The generated bundle as LV2 tools read it: every description validates against the LV2
# schemas (lv2_validate, from lv2-dev), lv2info (lilv-utils) lists each plug-in's ports with
# their kinds, the enable switch, the latency port and the presets, and sordi (sord-utils) shows
# what the stores of the ARM effect boxes read.
set -euo pipefail
bundle=${1:?usage: check_bundle_description.sh PATH/Velvetron.lv2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/lv2"
ln -s "$(cd "$bundle" && pwd)" "$work/lv2/Velvetron.lv2"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if ! lv2_validate "$bundle"/*.ttl "$bundle"/presets/*.ttl \
    >"$work/validate.log" 2>&1 || grep -q -i -E '^(error|warning)' "$work/validate.log"; then
  cat "$work/validate.log"
  fail "lv2_validate does not accept the descriptions"
fi
[ "$(ls "$bundle"/presets/*.ttl | wc -l)" = 7 ] || fail "expected seven preset files"

# What the stores of the ARM effect boxes read: a licence, a description, a homepage, a brand of
# at most 11 characters, a label of at most 16, and a preset holding every control's default.
sordi -o ntriples "$bundle"/velvetron.ttl >"$work/plugins.nt"
literal() {  # subject, property: the literal, without its quotes
  { grep -F "<$1> <$2> \"" "$work/plugins.nt" || true; } | sed -E 's/^[^"]*"(.*)"( \.|\^\^.*)$/\1/' | head -n 1
}
doap="http://usefulinc.com/ns/doap#"
mod="http://moddevices.com/ns/mod#"
for uri in https://orvanti.com/plugins/velvetron https://orvanti.com/plugins/velvetron-mono; do
  grep -q -F "<$uri> <${doap}license> <" "$work/plugins.nt" || fail "$uri: no doap:license"
  grep -q -F "<$uri> <${doap}homepage> <" "$work/plugins.nt" || fail "$uri: no doap:homepage"
  [ -n "$(literal "$uri" "http://www.w3.org/2000/01/rdf-schema#comment")" ] || fail "$uri: no rdfs:comment"
  brand=$(literal "$uri" "${mod}brand")
  label=$(literal "$uri" "${mod}label")
  [ -n "$brand" ] && [ ${#brand} -le 11 ] || fail "$uri: mod:brand '$brand' missing or over 11 characters"
  [ -n "$label" ] && [ ${#label} -le 16 ] || fail "$uri: mod:label '$label' missing or over 16 characters"
done
# symbol=value for every control input port, and for a preset file.
port_defaults() {
  awk '$2 == "<http://lv2plug.in/ns/lv2core#symbol>" { symbol[$1] = $3 }
       $2 == "<http://lv2plug.in/ns/lv2core#default>" { value[$1] = $3 }
       $2 == "<http://www.w3.org/1999/02/22-rdf-syntax-ns#type>" && $3 ~ /#InputPort>/ { input[$1] = 1 }
       END { for (p in value) if (p in input) print symbol[p] "=" value[p] }' "$work/plugins.nt" |
    sed -E 's/"([^"]*)"(\^\^<[^>]*>)?/\1/g' | awk -F= '{ printf "%s=%g\n", $1, $2 }' | sort -u
}
preset_values() {
  sordi -o ntriples "$1" | awk '
       $2 == "<http://lv2plug.in/ns/lv2core#symbol>" { symbol[$1] = $3 }
       $2 == "<http://lv2plug.in/ns/ext/presets#value>" { value[$1] = $3 }
       END { for (p in value) print symbol[p] "=" value[p] }' |
    sed -E 's/"([^"]*)"(\^\^<[^>]*>)?/\1/g' | awk -F= '{ printf "%s=%g\n", $1, $2 }' | sort
}
# The mono plug-in's controls are the stereo one's, with the same defaults.
defaults=$(port_defaults)
[ -n "$defaults" ] || fail "no control input port defaults read"
found=""
for preset in "$bundle"/presets/*.ttl; do
  [ "$(preset_values "$preset")" = "$defaults" ] && found=$preset
done
[ -n "$found" ] || fail "no preset holds the controls' defaults ($(echo $defaults))"

# The block lv2info prints for the port with this symbol.
port_block() {
  awk -v symbol="$2" '
    /^\tPort [0-9]+:/ { if (block ~ "Symbol: +" symbol "\n") print block; block = "" }
    { block = block $0 "\n" }
    END { if (block ~ "Symbol: +" symbol "\n") print block }' "$1"
}

lv2="http://lv2plug.in/ns/lv2core#"
expect_port() {  # info file, symbol, then strings its block must contain
  local info=$1 symbol=$2 block
  shift 2
  block=$(port_block "$info" "$symbol")
  if [ -z "$block" ]; then
    fail "$(basename "$info"): no port $symbol"
    return
  fi
  for want in "$@"; do
    [[ "$block" == *"$want"* ]] || fail "$(basename "$info"): port $symbol lacks $want"
  done
}

check_plugin() {  # uri, name, audio port symbols (in..., out...)
  local uri=$1 name=$2 info="$work/$2.info"
  shift 2
  if ! LV2_PATH="$work/lv2:/usr/lib/lv2" lv2info "$uri" >"$info" 2>"$work/lv2info.err"; then
    cat "$work/lv2info.err"
    fail "lv2info does not find $uri"
    return
  fi
  grep -q -E "^[[:space:]]*Name: +$name\$" "$info" || fail "$name: wrong name"
  grep -q -E "^[[:space:]]*Author: +Orvanti\$" "$info" || fail "$name: wrong author"
  grep -q -E "Has latency: +yes" "$info" || fail "$name: no latency port"
  grep -q -E "Required Features" "$info" && fail "$name: requires features"
  local presets
  presets=$(sed -n '/Presets:/,/^$/p' "$info")
  for preset in "Clean Warmth" "Vocal Gold" "Air & Presence" "Hot Tube" "Tame & Glow" "Meltdown" \
                Default; do
    [[ "$presets" == *"$preset"* ]] || fail "$name: preset $preset not listed"
  done
  local half=$(($# / 2)) i=0 symbol
  for symbol in "$@"; do
    if [ $i -lt $half ]; then direction=InputPort; else direction=OutputPort; fi
    expect_port "$info" "$symbol" "${lv2}AudioPort" "$lv2$direction"
    i=$((i + 1))
  done
  expect_port "$info" output "${lv2}ControlPort" "${lv2}InputPort" "Minimum:     -24.0" "Maximum:     6.0"
  expect_port "$info" drive "${lv2}ControlPort" "${lv2}InputPort" "Default:     9.0"
  expect_port "$info" flair "${lv2}InputPort" "${lv2}toggled"
  expect_port "$info" deess "${lv2}InputPort" '0.0 = "Off"' "Maximum:     10.0"
  expect_port "$info" power "${lv2}InputPort" "${lv2}toggled" "Designation: ${lv2}enabled"
  expect_port "$info" glow "${lv2}ControlPort" "${lv2}OutputPort"
  expect_port "$info" vu "${lv2}ControlPort" "${lv2}OutputPort" "Minimum:     -20.0"
  expect_port "$info" engine "${lv2}InputPort" "${lv2}enumeration" "${lv2}integer" \
    '0.0 = "Beast"' '1.0 = "Beauty"'
  expect_port "$info" latency "${lv2}ControlPort" "${lv2}OutputPort" \
    "Designation: ${lv2}latency" "${lv2}reportsLatency"
}

check_plugin https://orvanti.com/plugins/velvetron Velvetron in_l in_r out_l out_r
check_plugin https://orvanti.com/plugins/velvetron-mono "Velvetron Mono" in out
[ "$failures" = 0 ] || exit 1
echo "ok: lv2_validate accepts the bundle; lv2info lists both plug-ins' ports, designations and presets;" \
  "the effect boxes' store finds its licence, description, homepage, brand, label and defaults preset"

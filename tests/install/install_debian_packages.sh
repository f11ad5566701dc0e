#!/usr/bin/env bash
# The amd64 packages as a user meets them: built by scripts/package from this build, installed
# into this machine with apt-get, a file rendered with the installed velvetron-render, then
# purged, leaving nothing behind. Needs root (CI runs as root); skipped otherwise.
set -euo pipefail
source_dir=${1:?usage: install_debian_packages.sh SOURCE_DIR BUILD_DIR}
build=${2:?usage: install_debian_packages.sh SOURCE_DIR BUILD_DIR}
skip=77

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing packages needs root (run the tests as root, as CI does)"
  exit $skip
fi
for name in velvetron velvetron-render; do
  if dpkg-query -W -f '${Status}' "$name" 2>/dev/null | grep -q 'installed\|config-files'; then
    echo "SKIP: $name is already installed on this machine; the test will not replace or remove it"
    exit $skip
  fi
done
if [ ! -x "$build/velvetron-render" ]; then
  echo "FAIL: $build has no velvetron-render to package"
  exit 1
fi

work=$(mktemp -d)
export DEBIAN_FRONTEND=noninteractive
purge() { apt-get purge -y -qq velvetron-render velvetron </dev/null >/dev/null 2>&1 || true; }
trap 'purge; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

arch=$(dpkg --print-architecture)
"$source_dir/scripts/package" --out "$work/debs" "$arch=$build"
version=$(dpkg-deb --field "$work/debs"/velvetron_*_"$arch".deb Version)
plugin_deb=velvetron_${version}_$arch.deb
render_deb=velvetron-render_${version}_$arch.deb
[ -f "$work/debs/$render_deb" ] || fail "no $render_deb"
[[ "$(dpkg-deb --field "$work/debs/$render_deb" Depends)" == *"velvetron (= $version)"* ]] ||
  fail "$render_deb does not depend on velvetron (= $version)"

vst_folder_existed=0
[ -d /usr/lib/vst ] && vst_folder_existed=1
clap_folder_existed=0
[ -d /usr/lib/clap ] && clap_folder_existed=1
(cd "$work/debs" && apt-get install -y -qq "./$plugin_deb" "./$render_deb" </dev/null) ||
  fail "apt-get install ./$plugin_deb ./$render_deb failed"
installed_files=$(dpkg -L velvetron velvetron-render | while read -r f; do [ -d "$f" ] || echo "$f"; done)
[[ "$installed_files" == *"/usr/lib/vst/Velvetron.so"* ]] || fail "no /usr/lib/vst/Velvetron.so installed"
[[ "$installed_files" == *"/usr/lib/clap/Velvetron.clap"* ]] || fail "no /usr/lib/clap/Velvetron.clap installed"

# The installed renderer finds the installed plug-in by itself, from any folder, and says so.
"$build/velvetron-demo-material" "$work/dry.wav"
mkdir -p "$work/home"
report=$(cd / && env -u LXVST_PATH -u VST_PATH HOME="$work/home" velvetron-render \
           --preset "Vocal Gold" "$work/dry.wav" "$work/rendered.flac") ||
  fail "the installed velvetron-render failed: $report"
echo "$report"
[[ "$report" == *"from /usr/lib/vst/Velvetron.so"* ]] ||
  fail "velvetron-render did not say it loaded /usr/lib/vst/Velvetron.so"
[ -s "$work/rendered.flac" ] || fail "no rendered file"

purge
for name in velvetron velvetron-render; do
  status=$(dpkg-query -W -f '${Status}' "$name" 2>/dev/null || true)
  [ -z "$status" ] || [[ "$status" == *not-installed* ]] || fail "$name is still known to dpkg: $status"
done
left=$(for f in $installed_files; do [ -e "$f" ] && echo "$f"; done || true)
[ -z "$left" ] || fail "left behind after purge: $left"
for folder in /usr/share/doc/velvetron /usr/share/doc/velvetron-render; do
  [ ! -e "$folder" ] || fail "left behind after purge: $folder"
done
[ $vst_folder_existed -eq 1 ] || [ ! -e /usr/lib/vst ] || fail "left behind after purge: /usr/lib/vst"
[ $clap_folder_existed -eq 1 ] || [ ! -e /usr/lib/clap ] || fail "left behind after purge: /usr/lib/clap"
echo "ok: $plugin_deb and $render_deb install, render from /usr/lib/vst and purge without a trace"

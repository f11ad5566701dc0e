#!/usr/bin/env bash
# The plug-in package of a build holds binaries for that build's architecture: every ELF file
# in it is for the right machine (and hard-float on armhf), and the package says so.
set -euo pipefail
source_dir=${1:?usage: check_debian_package_contents.sh SOURCE_DIR BUILD_DIR ARCH}
build=${2:?usage: check_debian_package_contents.sh SOURCE_DIR BUILD_DIR ARCH}
arch=${3:?usage: check_debian_package_contents.sh SOURCE_DIR BUILD_DIR ARCH}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
case "$arch" in
  amd64) machine="X86-64" vst3_folder=x86_64-linux ;;
  arm64) machine="AArch64" vst3_folder=aarch64-linux ;;
  armhf) machine="ARM" vst3_folder=armv7l-linux ;;
  *) fail "unknown architecture $arch" ;;
esac

"$source_dir/scripts/package" --out "$work" "$arch=$build"
deb=$(find "$work" -name "velvetron_*_$arch.deb")
[ -n "$deb" ] || fail "no velvetron package for $arch"
contents=$(dpkg-deb --contents "$deb")
echo "$contents"
for path in ./usr/lib/vst/Velvetron.so ./usr/lib/lv2/Velvetron.lv2/manifest.ttl \
            ./usr/lib/vst3/Velvetron.vst3/Contents/$vst3_folder/Velvetron.so \
            ./usr/lib/vst3/Velvetron.vst3/Contents/Resources/moduleinfo.json \
            ./usr/lib/clap/Velvetron.clap \
            ./usr/share/doc/velvetron/copyright \
            ./usr/share/doc/velvetron/changelog.gz; do
  [[ "$contents" == *" $path"* ]] || fail "$(basename "$deb") lacks $path"
done
# The editor's library beside the VST 3 and CLAP libraries, in builds that have one; the
# plug-ins load and run without it, so libX11 is recommended, not required.
if [ -f "$build/clap/Velvetron-ui.so" ]; then
  for path in ./usr/lib/vst3/Velvetron.vst3/Contents/$vst3_folder/Velvetron-ui.so \
              ./usr/lib/clap/Velvetron-ui.so; do
    [[ "$contents" == *" $path"* ]] || fail "$(basename "$deb") lacks $path"
  done
  [[ "$(dpkg-deb --field "$deb" Recommends)" == *libx11-6* ]] || fail "libx11-6 is not recommended"
fi
[ "$(dpkg-deb --field "$deb" Architecture)" = "$arch" ] || fail "Architecture is not $arch"
# The line package lists show names every format the package holds.
# (no pipe into head: under pipefail, dpkg-deb dying of the closed pipe would end the script)
summary=$(dpkg-deb --field "$deb" Description)
summary=${summary%%$'\n'*}
for format in "VST 2.4" "VST 3" LV2 CLAP; do
  [[ "$summary" == *"$format"* ]] || fail "the package's one-line description '$summary' omits $format"
done

dpkg-deb --extract "$deb" "$work/root"
elves=0
while IFS= read -r -d '' file; do
  [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  elves=$((elves + 1))
  header=$(readelf -h "$file")
  [[ "$header" == *"Machine:"*"$machine"* ]] || fail "${file#"$work/root"} is not for $machine"
  [ "$arch" != armhf ] || [[ "$header" == *hard-float* ]] || fail "${file#"$work/root"} is not hard-float"
  [ -z "$(readelf -S "$file" | grep -E '\.symtab|\.debug_')" ] || fail "${file#"$work/root"} is not stripped"
done < <(find "$work/root" -type f -print0)
[ $elves -gt 0 ] || fail "no binaries in $(basename "$deb")"

# The C library dependency is the newest symbol version the binaries need (readelf's view).
newest=$(find "$work/root" -type f -exec sh -c 'readelf -V "$1" 2>/dev/null' _ {} \; |
         grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' | sort -u -V | tail -n 1)
depends=$(dpkg-deb --field "$deb" Depends)
[ "$depends" = "libc6 (>= $newest)" ] || fail "Depends is '$depends', the binaries need libc6 (>= $newest)"
echo "ok: $(basename "$deb") holds $elves stripped $machine binaries"

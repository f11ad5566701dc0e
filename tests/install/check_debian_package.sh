#!/usr/bin/env bash
# scripts/package turns a build into a Debian package that installs the plug-in as
# /usr/lib/vst/Velvetron.so for the machine's architecture.
set -euo pipefail
source_dir=${1:?usage: check_debian_package.sh SOURCE_DIR BUILD_DIR}
build=${2:?usage: check_debian_package.sh SOURCE_DIR BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
arch=$(dpkg --print-architecture)

"$source_dir/scripts/package" --out "$work" "$arch=$build"
deb=$(find "$work" -name "velvetron_*_$arch.deb")
if [ -z "$deb" ]; then
  echo "FAIL: no package for $arch in $work"
  exit 1
fi
dpkg-deb --extract "$deb" "$work/root"
if ! cmp -s "$work/root/usr/lib/vst/Velvetron.so" "$build/Velvetron.so"; then
  echo "FAIL: the package does not install the built library as /usr/lib/vst/Velvetron.so"
  exit 1
fi
for field in Package:velvetron "Architecture:$arch"; do
  if [ "$(dpkg-deb --field "$deb" "${field%%:*}")" != "${field#*:}" ]; then
    echo "FAIL: ${field%%:*} should be ${field#*:}"
    exit 1
  fi
done
echo "ok: $(basename "$deb") installs /usr/lib/vst/Velvetron.so"

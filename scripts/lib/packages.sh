# The Debian packages each command of the README needs, kept in one place: scripts/render,
# scripts/pictures and scripts/test source this file, and the package_lists test checks the
# lists against what each build's CMake configuration looks for. A package a build needs belongs
# in the list of every command that runs that build.
# shellcheck shell=bash

# scripts/render: the plug-in, its LV2 bundle (with the editor, whose window needs libX11) and
# velvetron-render (loudness through libebur128), configured with render_cmake_args (no tests,
# no benchmark).
render_packages=(g++ cmake make libsndfile1-dev libebur128-dev lv2-dev libx11-dev)
render_cmake_args=(-DCMAKE_BUILD_TYPE=Release -DVELVETRON_TESTS=OFF -DVELVETRON_BENCH=OFF)

# The README's build line (cmake -S . -B build/native): the above with the tests (GoogleTest,
# lilv through pkg-config), the benchmark (Google Benchmark) and the editor's glyph table
# generator (FreeType and the DejaVu fonts).
build_packages=("${render_packages[@]}" googletest libbenchmark-dev liblilv-dev pkg-config
  libfreetype-dev fonts-dejavu-core)

# scripts/pictures: the renderer and the benchmark, drawn with Debian's matplotlib.
pictures_packages=("${render_packages[@]}" libbenchmark-dev python3-matplotlib python3-numpy
  libfreetype-dev fonts-dejavu-core)

# scripts/package: the render build for each architecture (cross compilers are added per
# architecture), the Debian tools, and qemu-user to run the LV2 description writer of ARM builds.
package_packages=("${render_packages[@]}" binutils dpkg-dev lintian qemu-user)

# scripts/test: every build and test.
test_packages=(
  "${build_packages[@]}" binutils
  # the clang build, the sanitizer and fuzzer builds (llvm-19 names the lines in their reports),
  # and the leak check of the load-unload test
  clang-19 libclang-rt-19-dev llvm-19 valgrind
  # the host-scan tests (Ardour's scanners, Qtractor's CLAP scanner), and the players that read
  # the renderer's files back
  ardour qtractor sox ecasound
  # Debian packages and their checks, the pictures of what the plug-in does
  dpkg-dev lintian python3-matplotlib python3-numpy
  # the LV2 tools the bundle is tested with
  lilv-utils sordi
  # the editor in a real host under a virtual X server, driven and photographed
  xvfb xauth x11-utils xdotool imagemagick jalv jackd2
  # cross builds and running them (also the baseline x86-64 run of the unit tests)
  g++-aarch64-linux-gnu binutils-aarch64-linux-gnu
  g++-arm-linux-gnueabihf binutils-arm-linux-gnueabihf
  qemu-user
)

# install_missing PACKAGE...: installs those not installed yet with apt-get, non-interactively.
# Prints what it installs unless quiet=1, and apt's output when it fails.
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  [ "${quiet:-0}" = 1 ] || echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # apt's chatter is shown only when it fails.
  local log status=0
  log=$(mktemp)
  { apt-get update -qq &&
      apt-get install -y -qq --no-install-recommends "${missing[@]}"; } </dev/null >"$log" 2>&1 ||
    status=$?
  [ $status -eq 0 ] || cat "$log" >&2
  rm -f "$log"
  return $status
}

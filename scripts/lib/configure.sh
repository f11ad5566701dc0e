# configure_build SOURCE BUILD ARGS...: configures BUILD with cmake. A cache without the mark of
# a configure that went through (one that failed or was interrupted) is thrown away first, so
# that nothing it found, or failed to find, outlives the fault; the mark is written only once
# the configure succeeded.
# shellcheck shell=bash
configure_build() {
  local source=$1 build=$2
  shift 2
  local mark=$build/.configured
  if [ ! -f "$mark" ]; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
  fi
  rm -f "$mark"
  mkdir -p "$build"
  cmake -S "$source" -B "$build" "$@" || return 1
  : >"$mark"
}

// Why a saved state cannot be restored, told before the plug-in is handed it: not a Velvetron
// state at all, damaged, or written by a newer Velvetron whose layout this one may misread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Empty when `state` looks restorable; else the reason, for "cannot use state FILE: REASON".
// `current` is a state the loaded plug-in wrote itself: its format version and parameter ids.
std::string stateProblem(const std::vector<uint8_t>& state, const std::vector<uint8_t>& current);

/*
 * Compares a saved state with one the loaded plug-in wrote and returns the first problem found:
 * the mark, the format version, then the entries and their ids.
 */
#include "tools/state_check.h"

#include <algorithm>
#include <cstring>

#include "tools/parameter_catalog.h"

namespace {

constexpr size_t kHeaderBytes = 12;

uint32_t formatVersion(const std::vector<uint8_t>& chunk) {
    // Lowest byte first: 1, 2, 0, 0 gives 513. Call hasStateMark before this, as it proves that
    // the bytes exist.
    return uint32_t(chunk[4]) | uint32_t(chunk[5]) << 8 | uint32_t(chunk[6]) << 16 |
           uint32_t(chunk[7]) << 24;
}

bool hasStateMark(const std::vector<uint8_t>& chunk) {
    return chunk.size() >= kHeaderBytes && std::memcmp(chunk.data(), "MPCP", 4) == 0;
}

}  // namespace

std::string stateProblem(const std::vector<uint8_t>& state, const std::vector<uint8_t>& current) {
    if (!hasStateMark(state)) return "it is not a Velvetron state";
    if (hasStateMark(current) && formatVersion(state) > formatVersion(current))
        return "it comes from a newer Velvetron (state format " +
               std::to_string(formatVersion(state)) + "; this one reads up to " +
               std::to_string(formatVersion(current)) + ")";
    const auto entries = stateChunkEntries(state);
    if (!entries) return "it is damaged (it ends in the middle of its settings)";
    // One shared id is enough to pass. A state without entries passes too, and so does any
    // readable one when the ids of current cannot be had.
    const auto known = stateChunkIds(current);
    if (!entries->empty() && known &&
        std::none_of(entries->begin(), entries->end(), [&](const StateChunkEntry& entry) {
            return std::find(known->begin(), known->end(), entry.id) != known->end();
        }))
        return "it is not a Velvetron state (none of its settings is one of Velvetron's)";
    return {};
}

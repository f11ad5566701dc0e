// Which parameter index answers to which machine id. VST 2.4 gives a host only display names;
// the ids come from the plug-in's own state chunk, whose entries carry them in index order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class PluginInstance;

// The parameter ids of a state chunk ("MPCP", version, count, entries of id length, id, plain
// value and, from version 2 on, the normalised value), in entry order; nothing when the chunk is
// not in that format.
std::optional<std::vector<std::string>> stateChunkIds(const std::vector<uint8_t>& chunk);

struct StateChunkEntry {
    std::string id;
    float plain;
};
// The same entries with their plain values.
std::optional<std::vector<StateChunkEntry>> stateChunkEntries(const std::vector<uint8_t>& chunk);

struct ParameterEntry {
    std::string id;    // empty when the plug-in's chunk does not tell
    std::string name;  // display name
    bool readout = false;  // measured by the plug-in, not settable
};

class ParameterCatalog {
public:
    explicit ParameterCatalog(PluginInstance& plugin);

    // Index of the parameter with this id; a display name is accepted too, ignoring case, blanks
    // and punctuation ("De-Ess" finds "deess"). Nothing when no parameter answers to it.
    std::optional<int32_t> find(std::string_view key) const;
    const std::vector<ParameterEntry>& entries() const { return table; }
    // The ids (or names) of the settable parameters, for a message that lists what exists.
    std::string keys() const;

private:
    std::vector<ParameterEntry> table;
};

/*
 * Parses the plug-in's saved state into ids and plain values, and joins the ids with display names
 * into a table in parameter index order. stateChunkEntries does the parsing and stateChunkIds
 * keeps the ids from its result; the constructor takes these and marks readouts through
 * isReadoutId. After that, find and keys work from the table and no longer ask the plug-in.
 */
#include "tools/parameter_catalog.h"

#include <cctype>
#include <cstring>

#include "tools/parameter_roles.h"
#include "tools/plugin_instance.h"

namespace {

uint32_t readLittleEndian32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The casts to unsigned char matter: passing a negative char to isalnum or tolower is undefined.
std::string folded(std::string_view text) {
    std::string out;
    for (char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::optional<std::vector<StateChunkEntry>> stateChunkEntries(const std::vector<uint8_t>& chunk) {
    if (chunk.size() < 12 || std::memcmp(chunk.data(), "MPCP", 4) != 0) return std::nullopt;
    const uint32_t version = readLittleEndian32(chunk.data() + 4);
    const uint32_t count = readLittleEndian32(chunk.data() + 8);
    // From version 2 on, the last four of the eight bytes are stepped over unread.
    const size_t valueBytes = version >= 2 ? 8 : 4;
    std::vector<StateChunkEntry> entries;
    size_t p = 12;
    for (uint32_t i = 0; i < count; ++i) {
        if (p >= chunk.size()) return std::nullopt;
        const size_t length = chunk[p];
        // The length byte, the id and the value must all fit: in version 2 an id of 5 characters
        // needs 1 + 5 + 8 = 14 bytes. A chunk cut short gives nothing rather than a partial list.
        if (p + 1 + length + valueBytes > chunk.size()) return std::nullopt;
        const uint32_t bits = readLittleEndian32(chunk.data() + p + 1 + length);
        float plain = 0.0f;
        std::memcpy(&plain, &bits, sizeof plain);
        entries.push_back({std::string(reinterpret_cast<const char*>(chunk.data() + p + 1), length), plain});
        p += 1 + length + valueBytes;
    }
    return entries;
}

std::optional<std::vector<std::string>> stateChunkIds(const std::vector<uint8_t>& chunk) {
    const auto entries = stateChunkEntries(chunk);
    if (!entries) return std::nullopt;
    std::vector<std::string> ids;
    for (const auto& entry : *entries) ids.push_back(entry.id);
    return ids;
}

ParameterCatalog::ParameterCatalog(PluginInstance& plugin) {
    const int32_t count = plugin.numParameters();
    auto ids = stateChunkIds(plugin.saveState());
    // Ids only make sense when the chunk has exactly one entry per parameter, in index order.
    if (ids && ids->size() != static_cast<size_t>(count)) ids.reset();
    for (int32_t i = 0; i < count; ++i) {
        // The properties' label holds the whole name; effGetParamName may be cut to 8 characters.
        vst::VstParameterProperties properties{};
        std::string name;
        if (plugin.parameterProperties(i, properties))
            name.assign(properties.label, strnlen(properties.label, sizeof properties.label));
        if (name.empty()) name = plugin.parameterName(i);
        const std::string id = ids ? (*ids)[i] : std::string{};
        table.push_back({id, name, !id.empty() && isReadoutId(id)});
    }
}

std::optional<int32_t> ParameterCatalog::find(std::string_view key) const {
    // Exact ids are tried over the whole table first, so that an earlier entry whose folded name
    // happens to match cannot win over them.
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i].id.empty() && table[i].id == key) return static_cast<int32_t>(i);
    const std::string wanted = folded(key);
    // A key of blanks and punctuation folds to nothing and would otherwise match the first entry
    // without an id.
    if (wanted.empty()) return std::nullopt;
    for (size_t i = 0; i < table.size(); ++i)
        if (folded(table[i].id) == wanted || folded(table[i].name) == wanted)
            return static_cast<int32_t>(i);
    return std::nullopt;
}

std::string ParameterCatalog::keys() const {
    std::string out;
    for (const auto& entry : table) {
        if (entry.readout) continue;
        if (!out.empty()) out += ", ";
        out += entry.id.empty() ? entry.name : entry.id;
    }
    return out;
}

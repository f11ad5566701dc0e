/*
 * Builds the listing text by asking the plug-in for its identity, parameters and presets. Rows are
 * collected first, split into controls and readouts, while the column widths grow to fit them; the
 * tables are laid out after that. Reading a parameter's values moves it in the live plug-in, so
 * the plug-in's state is touched, and put back, while the text is made.
 */
#include "tools/parameter_listing.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tools/parameter_catalog.h"
#include "tools/parameter_values.h"
#include "tools/plugin_instance.h"
#include "tools/preset_slug.h"

namespace {

// Takes the highest byte first, so 0x41626364 gives "Abcd"; bytes outside printable ASCII become
// '?'.
std::string fourCharacters(int32_t id) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((id >> shift) & 0xff);
        out += (c >= 32 && c < 127) ? c : '?';
    }
    return out;
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The display text of normalised value v, with the unit label added when the text lacks it.
std::string displayAt(PluginInstance& plugin, int32_t index, float v) {
    // The parameter stays at v afterwards; the listing passes the current value, so its setting is
    // kept.
    plugin.setParameter(index, v);
    std::string text = plugin.parameterDisplay(index);
    const std::string unit = plugin.parameterLabel(index);
    if (!unit.empty() && !endsWith(text, unit)) text += " " + unit;
    return text;
}

// Text that fills or exceeds the width still gets one space, so columns never run together.
std::string padded(const std::string& text, size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

// The VST version number as people read it: thousands, hundreds and tens, so 2100 is 2.1.0.
std::string versionText(int32_t vendorVersion) {
    // The units digit is dropped: 2105 also reads 2.1.0.
    return std::to_string(vendorVersion / 1000) + "." + std::to_string(vendorVersion / 100 % 10) +
           "." + std::to_string(vendorVersion / 10 % 10);
}

}  // namespace

std::string describePlugin(PluginInstance& plugin) {
    return plugin.effectName() + " " + versionText(plugin.vendorVersion()) + " by " +
           plugin.vendorName() + " ('" + fourCharacters(plugin.uniqueId()) + "', latency " +
           std::to_string(plugin.latency()) + " samples) from " + plugin.path();
}

std::string listParametersAndPresets(PluginInstance& plugin, const ParameterCatalog& catalog,
                                     const std::vector<std::vector<std::string>>& moreControls) {
    struct Row {
        std::string id, name, values, now;
    };
    std::vector<Row> controls, readouts;
    // The starting widths are the lengths of the headings ID, NAME and VALUES.
    size_t idWidth = 2, nameWidth = 4, valuesWidth = 6;
    for (int32_t i = 0; i < plugin.numParameters(); ++i) {
        // The catalog must come from the same plug-in, since its entries are looked up by
        // parameter index.
        const auto& entry = catalog.entries()[static_cast<size_t>(i)];
        // Braced initialisers run left to right: readParameterValues has put the parameter back
        // before its current value is read for the last column.
        Row row{entry.id.empty() ? "-" : entry.id, entry.name,
                readParameterValues(plugin, i).listing, displayAt(plugin, i, plugin.parameter(i))};
        idWidth = std::max(idWidth, row.id.size());
        nameWidth = std::max(nameWidth, row.name.size());
        valuesWidth = std::max(valuesWidth, row.values.size());
        (entry.readout ? readouts : controls).push_back(row);
    }
    for (const auto& more : moreControls) {
        // A row with fewer than four texts makes at() throw std::out_of_range.
        const Row row{more.at(0), more.at(1), more.at(2), more.at(3)};
        idWidth = std::max(idWidth, row.id.size());
        nameWidth = std::max(nameWidth, row.name.size());
        valuesWidth = std::max(valuesWidth, row.values.size());
        controls.push_back(row);
    }
    // The widths are captured by reference, so this must be called after all rows have been
    // measured. Without the NOW column the values come last and need no padding.
    auto table = [&](const std::vector<Row>& rows, bool withNow) {
        std::string out = "  " + padded("ID", idWidth + 2) + padded("NAME", nameWidth + 2) +
                          (withNow ? padded("VALUES", valuesWidth + 2) + "NOW" : "RANGE") + "\n";
        for (const auto& row : rows)
            out += "  " + padded(row.id, idWidth + 2) + padded(row.name, nameWidth + 2) +
                   (withNow ? padded(row.values, valuesWidth + 2) + row.now : row.values) + "\n";
        return out;
    };
    std::string out = describePlugin(plugin) + "\n\nParameters (--set ID=VALUE):\n";
    out += table(controls, true);
    if (!readouts.empty()) {
        out += "\nReadouts (measured by the plug-in while it plays; they cannot be set):\n";
        out += table(readouts, false);
    }
    out += "\nPresets (--preset NUMBER, NAME or LV2 NAME):\n";
    size_t presetWidth = 0;
    for (int32_t i = 0; i < plugin.numPresets(); ++i)
        presetWidth = std::max(presetWidth, plugin.presetName(i).size());
    // Presets are numbered from 1 here, while the plug-in counts them from 0.
    for (int32_t i = 0; i < plugin.numPresets(); ++i) {
        const std::string name = plugin.presetName(i);
        out += "  " + std::to_string(i + 1) + "  " + padded(name, presetWidth + 2) +
               presetSlug(name) + "\n";
    }
    return out;
}

/*
 * Translates between a parameter's displayed values and what the plug-in takes.
 * readParameterValues probes the live plug-in at chosen positions, collecting words for a switch
 * or choice, or the two ends of a continuous range in displayed and plain units. interpretValue
 * needs no plug-in: it matches text against those words, or maps a number along the straight line
 * between the ends.
 */
#include "tools/parameter_values.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/parameter_catalog.h"
#include "tools/plugin_instance.h"

namespace {

// Switches and choices with more positions than this are treated as numbers.
constexpr int kMostWords = 16;

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// %g keeps six significant digits and drops trailing zeros, so -24.0 reads "-24".
std::string numberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A displayed value split into its number and the unit after it; nothing when it has no number.
struct DisplayedNumber {
    double value;
    std::string unit;
};

// "-3dB" gives -3 and "dB"; "Off" gives nothing. Infinities count as no number either, so a
// display such as "-inf" is later treated as a word. The end pointer points into t, which must
// live until the unit is copied.
std::optional<DisplayedNumber> splitNumber(const std::string& text) {
    const std::string t = trimmed(text);
    char* end = nullptr;
    const double value = std::strtod(t.c_str(), &end);
    if (end == t.c_str() || !std::isfinite(value)) return std::nullopt;
    return DisplayedNumber{value, trimmed(end)};
}

// One point of the parameter's range as the plug-in shows and stores it.
struct Probe {
    float normalised;
    std::string display;
    std::optional<DisplayedNumber> number;
    double plain;
};

// Leaves the parameter at the probed position; readParameterValues restores it. Without a readable
// state entry for this index, the normalised value stands in for the plain one.
Probe probe(PluginInstance& plugin, int32_t index, float normalised) {
    plugin.setParameter(index, normalised);
    Probe p{normalised, plugin.parameterDisplay(index), std::nullopt, normalised};
    p.number = splitNumber(p.display);
    const std::string label = plugin.parameterLabel(index);
    if (p.number && p.number->unit.empty()) p.number->unit = label;
    if (!p.number && !label.empty()) p.display += " " + label;
    const auto entries = stateChunkEntries(plugin.saveState());
    if (entries && index < static_cast<int32_t>(entries->size())) p.plain = (*entries)[index].plain;
    return p;
}

// The number of positions, or 0 for a continuous parameter. An integer range of 0 to 3 gives 4; 0
// to 15 gives 16, the most allowed, and 0 to 16 counts as continuous. A nonzero result is at least
// 2, so the caller can divide by count - 1.
int wordCount(PluginInstance& plugin, int32_t index) {
    vst::VstParameterProperties properties{};
    if (!plugin.parameterProperties(index, properties)) return 0;
    if ((properties.flags & vst::kVstParameterIsSwitch) != 0) return 2;
    if ((properties.flags & vst::kVstParameterUsesIntegerMinMax) != 0 &&
        properties.maxInteger > properties.minInteger &&
        properties.maxInteger - properties.minInteger < kMostWords)
        return properties.maxInteger - properties.minInteger + 1;
    return 0;
}

std::string joined(const std::vector<std::string>& items, const char* between) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i > 0 ? between : "") + items[i];
    return out;
}

std::string indices(size_t count) {
    std::vector<std::string> numbers;
    for (size_t i = 0; i < count; ++i) numbers.push_back(std::to_string(i));
    return joined(numbers, ", ");
}

}  // namespace

std::string ParameterValues::accepted() const {
    if (discrete()) return joined(words, ", ") + " (or " + indices(words.size()) + ")";
    std::string out = "a number from " + numberText(lowest) + " to " + numberText(highest);
    if (!unit.empty()) out += " " + unit;
    for (const auto& [word, atHighest] : endWords) out += " or " + word;
    return out;
}

ParameterValues readParameterValues(PluginInstance& plugin, int32_t index) {
    const float saved = plugin.parameter(index);
    ParameterValues values;
    if (const int count = wordCount(plugin, index); count > 0) {
        for (int i = 0; i < count; ++i)
            values.words.push_back(
                probe(plugin, index, static_cast<float>(i) / static_cast<float>(count - 1)).display);
        values.listing = joined(values.words, ", ") + " (or " + indices(values.words.size()) + ")";
    } else {
        const Probe ends[2] = {probe(plugin, index, 0.0f), probe(plugin, index, 1.0f)};
        const Probe middle = probe(plugin, index, 0.5f);
        // Display units follow plain units on a straight line; two numbered points fix it.
        std::vector<const Probe*> numbered;
        // Kept in range order, so front and back are the numbered points furthest apart. When one
        // end shows a word, the middle takes its place.
        for (const Probe* p : {&ends[0], &middle, &ends[1]})
            if (p->number) numbered.push_back(p);
        double scale = 1.0, offset = 0.0;  // plain = scale * displayed + offset
        if (numbered.size() >= 2 &&
            numbered.front()->number->value != numbered.back()->number->value) {
            const Probe& a = *numbered.front();
            const Probe& b = *numbered.back();
            // With "Off" at plain 0, 50 % at 0.5 and 100 % at 1, scale is 0.5 / 50 = 0.01 and
            // offset 0.5 - 0.01 * 50 = 0. The "Off" end then gets the displayed number (0 - 0) /
            // 0.01 = 0.
            scale = (b.plain - a.plain) / (b.number->value - a.number->value);
            offset = a.plain - scale * a.number->value;
            values.unit = b.number->unit;
        }
        values.plainLowest = ends[0].plain;
        values.plainHighest = ends[1].plain;
        values.lowest = ends[0].number ? ends[0].number->value : (ends[0].plain - offset) / scale;
        values.highest = ends[1].number ? ends[1].number->value : (ends[1].plain - offset) / scale;
        for (int end = 0; end < 2; ++end)
            if (!ends[end].number) values.endWords.emplace_back(ends[end].display, end == 1);
        values.listing = ends[0].display + " to " + ends[1].display;
    }
    plugin.setParameter(index, saved);
    return values;
}

std::optional<ParameterSetting> interpretValue(const ParameterValues& values,
                                               const std::string& text) {
    const std::string wanted = lowered(trimmed(text));
    if (values.discrete()) {
        const auto last = static_cast<float>(values.words.size() - 1);
        // A word or its index will do; with three words, "1" gives 1 / 2 = 0.5.
        for (size_t i = 0; i < values.words.size(); ++i)
            if (lowered(values.words[i]) == wanted || std::to_string(i) == wanted)
                return ParameterSetting{static_cast<float>(i) / last, {}};
        return std::nullopt;
    }
    auto plainText = [](double plain) {
        char out[32];
        // Nine significant digits are enough to read the same float back.
        std::snprintf(out, sizeof out, "%.9g", static_cast<double>(static_cast<float>(plain)));
        return ParameterSetting{std::nullopt, out};
    };
    // End words come before numbers, because splitNumber would turn down a word like "off".
    for (const auto& [word, atHighest] : values.endWords)
        if (lowered(word) == wanted) return plainText(atHighest ? values.plainHighest : values.plainLowest);
    // The text is already in lower case, so the unit is lowered too before comparing. A number
    // without a unit is accepted.
    const auto number = splitNumber(wanted);
    if (!number || (!number->unit.empty() && number->unit != lowered(values.unit)))
        return std::nullopt;
    const double low = std::min(values.lowest, values.highest);
    const double high = std::max(values.lowest, values.highest);
    // Lets a number at the very end of the range through despite rounding.
    const double slack = (high - low) * 1e-9;
    if (number->value < low - slack || number->value > high + slack) return std::nullopt;
    // The span keeps its sign, so a display that falls as the plain value rises maps correctly.
    const double span = values.highest - values.lowest;
    if (span == 0.0) return plainText(values.plainLowest);
    // For 0 to 100 % over plain 0 to 1, scale is 0.01 and offset 0, so "50 %" becomes 0.5.
    const double scale = (values.plainHighest - values.plainLowest) / span;
    const double offset = values.plainLowest - scale * values.lowest;
    return plainText(scale * number->value + offset);
}

// A parameter's values as a person reads them in --list, and text in those terms turned into a
// setting: numbers in the parameter's own displayed units ("50" or "50 %" for a percentage,
// "-3dB"), and words ("Beauty", "off") in any case, or a choice's index as listed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class PluginInstance;

struct ParameterValues {
    // A switch or a choice: its words, index 0 first.
    std::vector<std::string> words;
    // A continuous parameter: the displayed numbers at both ends of its range, its unit as
    // displayed ("dB", "%", empty), and the plain value (the plug-in's own units, as its state
    // and effString2Parameter take them) at each end.
    double lowest = 0.0, highest = 0.0;
    double plainLowest = 0.0, plainHighest = 0.0;
    std::string unit;
    // Words a continuous parameter shows at an end instead of a number ("Off"), with that end.
    std::vector<std::pair<std::string, bool>> endWords;  // word, true for the highest end

    // "Beast, Beauty (or 0, 1)", "-24.0 dB to +6.0 dB": for --list.
    std::string listing;

    bool discrete() const { return !words.empty(); }
    // "Beast, Beauty (or 0, 1)", "a number from -24 to 6 dB or Off": for a refusal.
    std::string accepted() const;
};

// Reads the values from the plug-in by moving the parameter over its range and asking for its
// display text and state; the parameter's value is put back afterwards.
ParameterValues readParameterValues(PluginInstance& plugin, int32_t index);

// What to hand the plug-in for a person's text.
struct ParameterSetting {
    std::optional<float> normalised;  // a switch or choice position
    std::string plainText;            // else text in the plug-in's own units
};

// Nothing when the text is not one of the parameter's values.
std::optional<ParameterSetting> interpretValue(const ParameterValues& values,
                                               const std::string& text);

/*
 * Turns typed settings and saved state into Mix and Auto Output values, and those values back into
 * display text. Typed input outside a control's range is refused with an exception, while a number
 * from a state chunk is bent into range, so by either way Mix stays within 0 to 100. A control the
 * input does not mention keeps its value, so later calls can be layered over earlier ones.
 */
#include "tools/blend_controls.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/parameter_catalog.h"
#include "tools/render_error.h"

namespace {

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// Rounds for display only: 33.333 shows as "33.3 %" while mix keeps its full precision.
std::string BlendControls::mixText() const {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", mix);
    return text;
}

std::string BlendControls::autoText() const { return autoOutput ? "On" : "Off"; }

std::optional<std::string> applyBlendSetting(BlendControls& controls, const std::string& key, const std::string& value) {
    const std::string id = lowered(key);
    const std::string text = lowered(trimmed(value));
    if (id == "mix") {
        std::string number = text;
        // Trimmed again because a space may stand before the sign: "50 %" becomes "50 ", then
        // "50".
        if (!number.empty() && number.back() == '%') number = trimmed(number.substr(0, number.size() - 1));
        char* end = nullptr;
        const double mix = number.empty() ? NAN : std::strtod(number.c_str(), &end);
        // The end check refuses trailing text such as "50x". An empty number became NAN, so the
        // finite test refuses it before end, still null, is compared.
        if (!std::isfinite(mix) || end != number.c_str() + number.size() || mix < 0.0 || mix > 100.0)
            throw RenderError("refused " + key + "=" + value + ": Mix takes a number from 0 to 100 %");
        controls.mix = mix;
        return controls.mixText();
    }
    if (id == "auto") {
        if (text == "off" || text == "0") controls.autoOutput = false;
        else if (text == "on" || text == "1") controls.autoOutput = true;
        else throw RenderError("refused " + key + "=" + value + ": Auto Output takes Off, On (or 0, 1)");
        return controls.autoText();
    }
    return std::nullopt;
}

void readBlendEntries(BlendControls& controls, const std::vector<uint8_t>& chunk) {
    const auto entries = stateChunkEntries(chunk);
    if (!entries) return;
    for (const auto& entry : *entries) {
        // A non-finite Mix is skipped, since clamping would let NaN through; 120 becomes 100. If
        // an id repeats, its last usable entry wins.
        if (entry.id == "mix" && std::isfinite(entry.plain))
            controls.mix = std::clamp(static_cast<double>(entry.plain), 0.0, 100.0);
        if (entry.id == "auto") controls.autoOutput = entry.plain >= 0.5f;
    }
}

std::vector<std::vector<std::string>> blendListing(const BlendControls& controls) {
    return {{"mix", "Mix", "0.0 % to 100.0 %", controls.mixText()},
            {"auto", "Auto Output", "Off, On (or 0, 1)", controls.autoText()}};
}

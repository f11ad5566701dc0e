// Writes the LV2 bundle's descriptions from the effect's own tables: manifest.ttl, the plug-ins'
// ports (velvetron.ttl) and one file per factory preset (presets/*.ttl), with one more preset
// holding the controls' defaults, which the plug-in stores of the ARM effect boxes require.
// mod-properties.ttl declares the two properties of those stores the description uses, which
// no LV2 package declares, so that lv2_validate checks every file of the bundle against them
// (the manifest does not name it: hosts have no use for it). Run at build time, for the target
// processor (under its emulator when cross-compiling), so that the ports, ranges, defaults,
// names and presets a host reads can never disagree with the code. With the editor's
// library (built where the target has X11) each plug-in names it as its X11 editor.
//
//   velvetron-lv2-description BUNDLE_DIR BINARY_NAME [EDITOR_BINARY_NAME]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "effect/velvetron.h"
#include "host/lv2/plugin_uris.h"
#include "host/lv2/port_layout.h"
#include "host/lv2/ui_uris.h"
#include "tools/preset_slug.h"

namespace {

using host::lv2::Variant;

// Null becomes the empty string, because quoted and std::string would both read through the
// pointer.
const char* text(const char* s) { return s != nullptr ? s : ""; }

// A Turtle string literal. Quotes and backslashes get a backslash in front; all other bytes, UTF-8
// included, go through unchanged. s must not be null, so callers wrap doubtful pointers in text().
std::string quoted(const char* s) {
    std::string out = "\"";
    for (; *s != '\0'; ++s) {
        if (*s == '"' || *s == '\\') out += '\\';
        out += *s;
    }
    return out + "\"";
}

// Shortest text that reads back as the same float, always a Turtle decimal or double.
std::string number(float x) {
    // Nine significant digits are enough to tell any two floats apart; 0.1f comes out as
    // 0.100000001.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(x));
    std::string s = buffer;
    // A bare "1" would be an integer in Turtle, so it becomes "1.0"; "1e+10" already reads as a
    // double and stays.
    if (s.find_first_of(".eE") == std::string::npos) s += ".0";
    return s;
}

std::string slug(const char* name) { return presetSlug(name); }

// An IRI reference in Turtle: <uri>.
std::string iri(const std::string& uri) {
    std::string out(1, '<');
    out.append(uri);
    out.push_back('>');
    return out;
}

// The manifest and the preset's own file must name the preset by the same URI, so both build it
// here. Two names with the same slug would share one URI and one file.
std::string presetUri(const char* name) {
    return std::string(host::lv2::kPresetUriBase) + slug(name);
}

const char* pluginUri(Variant variant) {
    return variant == Variant::Stereo ? host::lv2::kStereoUri : host::lv2::kMonoUri;
}

const char* editorUri(Variant variant) {
    return variant == Variant::Stereo ? host::lv2::kStereoUiUri : host::lv2::kMonoUiUri;
}

// Tells a displayed value from a word: "-60.0" counts as a number and "Off" does not. A sign alone
// decides, so "-inf" counts as a number too, and an empty text does not.
bool startsLikeNumber(const std::string& s) {
    return !s.empty() && (s[0] == '+' || s[0] == '-' || s[0] == '.' || (s[0] >= '0' && s[0] <= '9'));
}

// What the stores of the ARM effect boxes show beside the ports: a licence, a description, a
// homepage, and a brand and label short enough for the box's screen.
constexpr const char* kLicenseUri = "https://orvanti.com/plugins/velvetron/license";
constexpr const char* kComment =
    "A vacuum-tube colouring stage for voices and instruments: two tube engines (Beast, a "
    "strong drive, and Beauty, a gentle one), a de-esser, a presence lift (Flair) and a Power "
    "switch with a latency-matched dry path.";
// Appended directly to kComment, hence the leading space.
constexpr const char* kMonoComment =
    " The mono plug-in is the stereo one's left output with the mono signal on both inputs.";
// Both limits are compared with lengths in bytes. The numbers also stand written out in the
// messages of tooLong and in kStoreProperties, so a change here has to be made there as well.
constexpr size_t kLongestBrand = 11;
constexpr size_t kLongestLabel = 16;
// The name is also turned into a URI and a file name, so no factory preset may have the same slug.
constexpr const char* kDefaultsPresetName = "Default";

// The full contents of mod-properties.ttl, written as they stand; this text declares its own
// prefixes and does not use kPrefixes.
constexpr const char* kStoreProperties =
    "@prefix mod:  <http://moddevices.com/ns/mod#> .\n"
    "@prefix owl:  <http://www.w3.org/2002/07/owl#> .\n"
    "@prefix rdf:  <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix xsd:  <http://www.w3.org/2001/XMLSchema#> .\n\n"
    "mod:brand\n"
    "    a rdf:Property , owl:DatatypeProperty ;\n"
    "    rdfs:label \"brand\" ;\n"
    "    rdfs:range xsd:string ;\n"
    "    rdfs:comment \"The maker's name as an effect box shows it, at most 11 characters.\" .\n\n"
    "mod:label\n"
    "    a rdf:Property , owl:DatatypeProperty ;\n"
    "    rdfs:label \"label\" ;\n"
    "    rdfs:range xsd:string ;\n"
    "    rdfs:comment \"The plug-in's name as an effect box shows it, at most 16 characters.\" .\n";

// Starts the manifest, the plug-in description and each preset file. A prefix used by any of the
// builders below has to be declared here, or the file using it does not parse.
constexpr const char* kPrefixes =
    "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix idpy:  <http://harrisonconsoles.com/lv2/inlinedisplay#> .\n"
    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix mod:   <http://moddevices.com/ns/mod#> .\n"
    "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

// Builds the text of the bundle's files from the effect's tables and leaves the writing to main.
// The manifest, the plug-in file and the preset files refer to one another by URI, file name and
// port symbol, so those are derived by the same helpers in each.
class Describer {
public:
    // editorBinary: the editor's library, or null when the build has none.
    Describer(Velvetron& effect, const char* editorBinary)
        : effect(effect), editorBinary(editorBinary) {
        for (int32_t p = 0; p < effect.numPresets(); ++p) presets.push_back(effect.preset(p));
        zar::Preset defaults;
        defaults.name = kDefaultsPresetName;
        // One value for each parameter, readouts included, so that a value's index is its
        // parameter's index as in the factory presets; preset() leaves the readouts out later.
        defaults.numValues = effect.numParameters();
        for (int32_t i = 0; i < effect.numParameters(); ++i)
            defaults.values[static_cast<size_t>(i)] = effect.parameterSpec(i).defaultValue;
        presets.push_back(defaults);
    }

    // The factory presets, then the controls' defaults.
    const std::vector<zar::Preset>& allPresets() const { return presets; }

    // Empty when the brand and labels fit the boxes' screens, else what does not.
    std::string tooLong() const {
        // Gathers all that is too long rather than stopping at the first, so one build run shows
        // everything to shorten.
        std::string problems;
        if (std::strlen(text(effect.vendorName)) > kLongestBrand)
            problems += std::string("brand ") + text(effect.vendorName) +
                        " is longer than 11 characters; ";
        // The mono name is five characters longer, so it sets the real limit: an effect name of 12
        // characters fits as the stereo label but gives 17 with " Mono".
        for (const Variant variant : {Variant::Stereo, Variant::Mono})
            if (nameOf(variant).size() > kLongestLabel)
                problems += "label " + nameOf(variant) + " is longer than 16 characters; ";
        return problems;
    }

    // Holds just enough for a host to find things: each plug-in, editor and preset with its type
    // and the file that says the rest. Each block ends with " .", which closes its subject before
    // the next one starts.
    std::string manifest(const char* binary) const {
        std::string out = kPrefixes;
        for (const Variant variant : {Variant::Stereo, Variant::Mono}) {
            out += iri(pluginUri(variant)) + "\n    a lv2:Plugin ;\n";
            out += "    lv2:binary <" + std::string(binary) + "> ;\n";
            out += "    rdfs:seeAlso <velvetron.ttl> .\n\n";
        }
        // The editors are listed only when there is a library for them; plugin() and plugins()
        // test the same pointer, so no file mentions an editor the others lack.
        if (editorBinary != nullptr) {
            for (const Variant variant : {Variant::Stereo, Variant::Mono}) {
                out += iri(editorUri(variant)) + "\n    a ui:X11UI ;\n";
                out += "    ui:binary <" + std::string(editorBinary) + "> ;\n";
                out += "    rdfs:seeAlso <velvetron.ttl> .\n\n";
            }
        }
        // The file named here must be the one main writes for this preset; both take the name from
        // slug().
        for (const zar::Preset& preset : presets) {
            out += iri(presetUri(text(preset.name))) + "\n    a pset:Preset ;\n";
            out += "    lv2:appliesTo " + appliesTo() + " ;\n";
            out += "    rdfs:seeAlso <presets/" + slug(text(preset.name)) + ".ttl> .\n\n";
        }
        return out;
    }

    // Not const, because describing a control can briefly change the effect's parameters (see
    // lowestValueName).
    std::string plugins() {
        std::string out = kPrefixes;
        // The inline display's feature and interface are described nowhere else a validator reads.
        out += "idpy:interface\n    a lv2:ExtensionData .\n\nidpy:queue_draw\n    a lv2:Feature .\n\n";
        for (const Variant variant : {Variant::Stereo, Variant::Mono}) out += plugin(variant);
        if (editorBinary != nullptr)
            for (const Variant variant : {Variant::Stereo, Variant::Mono}) out += editor(variant);
        return out;
    }

    // The contents of one preset file: the values are tied to the ports by symbol, not by index,
    // which is why one file serves the stereo and the mono plug-in although their port numbers
    // differ.
    std::string preset(const zar::Preset& preset) const {
        std::string out = kPrefixes;
        out += iri(presetUri(text(preset.name))) + "\n    a pset:Preset ;\n";
        out += "    lv2:appliesTo " + appliesTo() + " ;\n";
        out += "    rdfs:label " + quoted(text(preset.name)) + " ;\n    lv2:port ";
        // The separator cannot depend on i: if parameter 0 is a readout, the first port written is
        // that of a later one.
        bool first = true;
        // A preset may hold fewer values than the effect has parameters; those past its end are
        // not mentioned.
        const int32_t count = std::min(preset.numValues, effect.numParameters());
        for (int32_t i = 0; i < count; ++i) {
            const zar::ParameterSpec& spec = effect.parameterSpec(i);
            // Readouts are output ports, which the plug-in writes itself, so a preset has nothing
            // to set there.
            if (spec.role == zar::ParameterRole::Readout) continue;
            out += first ? "[\n" : " , [\n";
            out += "        lv2:symbol " + quoted(text(spec.id)) + " ;\n";
            out += "        pset:value " + number(preset.values[i]) + "\n    ]";
            first = false;
        }
        return out + " .\n";
    }

private:
    // Turtle's comma repeats the predicate, so each preset applies to both plug-ins.
    static std::string appliesTo() {
        return iri(host::lv2::kStereoUri) + " , " + iri(host::lv2::kMonoUri);
    }

    // Used for doap:name, for mod:label and for the length check, so what tooLong measured is what
    // gets written.
    std::string nameOf(Variant variant) const {
        return std::string(text(effect.effectName)) + (variant == Variant::Mono ? " Mono" : "");
    }

    // One plug-in's full description. The statements up to lv2:port each end with " ;" to keep the
    // subject open; the ports then follow as one comma-separated list, and the final " ." closes
    // it.
    std::string plugin(Variant variant) {
        const uint32_t channels = host::lv2::channelCount(variant);
        const std::string name = nameOf(variant);
        std::string out = iri(pluginUri(variant)) + "\n";
        out += "    a lv2:Plugin , lv2:DistortionPlugin , doap:Project ;\n";
        out += "    doap:name " + quoted(name.c_str()) + " ;\n";
        out += "    doap:license " + iri(kLicenseUri) + " ;\n";
        // A homepage names one project only: each plug-in's is its own URI, a page of the maker.
        out += "    doap:homepage " + iri(pluginUri(variant)) + " ;\n";
        const std::string comment =
            std::string(kComment) + (variant == Variant::Mono ? kMonoComment : "");
        out += "    rdfs:comment " + quoted(comment.c_str()) + " ;\n";
        out += "    mod:brand " + quoted(text(effect.vendorName)) + " ;\n";
        out += "    mod:label " + quoted(name.c_str()) + " ;\n";
        out += "    doap:maintainer [\n        foaf:name " + quoted(text(effect.vendorName)) +
               " ;\n        foaf:homepage <" + host::lv2::kVendorHomepage + ">\n    ] ;\n";
        // LV2 has no major version (a new major version is a new plug-in): the minor version is
        // the VST 2.4 version number, even for every release, so hosts treat it as stable.
        out += "    lv2:minorVersion " + std::to_string(effect.version) + " ;\n";
        out += "    lv2:microVersion 0 ;\n";
        if (editorBinary != nullptr) out += "    ui:ui " + iri(editorUri(variant)) + " ;\n";
        // Optional features: a host that offers none of them can still load the plug-in.
        out += "    lv2:optionalFeature lv2:hardRTCapable , opts:options , urid:map , idpy:queue_draw ;\n";
        // The readouts drawn in a host's mixer strip.
        out += "    lv2:extensionData idpy:interface ;\n";
        out += "    opts:supportedOption bufsz:maxBlockLength ;\n";
        out += "    lv2:port ";
        // The audio ports come first, inputs and then outputs: one of each for a mono plug-in and
        // two for a stereo one. The indices come from the port layout header and must match what
        // the plug-in binary connects.
        for (uint32_t c = 0; c < channels; ++c)
            out += audioPort(host::lv2::firstInputPort(variant) + c, "lv2:InputPort",
                             host::lv2::audioInput(variant, c)) + " , ";
        for (uint32_t c = 0; c < channels; ++c)
            out += audioPort(host::lv2::firstOutputPort(variant) + c, "lv2:OutputPort",
                             host::lv2::audioOutput(variant, c)) + " , ";
        // The controls are split around the latency port, whose index is worked out from the
        // variant and firstSet alone. Parameters added after the first set therefore get later
        // indices and do not move it, which matters because hosts may store port numbers.
        const int32_t firstSet = effect.firstSetSize();
        for (int32_t i = 0; i < firstSet; ++i)
            out += controlPort(host::lv2::controlPort(variant, i, firstSet), i) + " , ";
        out += latencyPort(host::lv2::latencyPort(variant, firstSet));
        // The latency port was written without a comma after it, so from here on each port brings
        // its own in front. With no parameters past the first set the list simply ends there.
        for (int32_t i = firstSet; i < effect.numParameters(); ++i)
            out += " , " + controlPort(host::lv2::controlPort(variant, i, firstSet), i);
        return out + " .\n\n";
    }

    // The X11 editor: a child of the host's window (ui:parent), driven by the host's idle calls,
    // scaled by the host's ui:scaleFactor, told of the readouts as they change.
    std::string editor(Variant variant) const {
        // The type and the binary repeat what manifest() says about the same URI; the two have to
        // agree.
        std::string out = iri(editorUri(variant)) + "\n    a ui:X11UI ;\n";
        out += "    ui:binary <" + std::string(editorBinary) + "> ;\n";
        // Required, unlike the next line: a host without these two is not supposed to open the
        // editor.
        out += "    lv2:requiredFeature ui:idleInterface , ui:parent ;\n";
        out += "    lv2:optionalFeature ui:resize , ui:touch , opts:options , urid:map ;\n";
        out += "    lv2:extensionData ui:idleInterface , ui:resize ;\n";
        out += "    opts:supportedOption ui:scaleFactor , ui:updateRate";
        // Asks the host to report each readout to the editor. The list of options above was left
        // without an ending, so each notification starts with " ;", and with no readouts the
        // closing " ." still fits.
        for (int32_t i = 0; i < effect.numParameters(); ++i) {
            const zar::ParameterSpec& spec = effect.parameterSpec(i);
            if (spec.role != zar::ParameterRole::Readout) continue;
            // The symbol must be the one controlPort gives the port, as that is how the host finds
            // it; both use spec.id.
            out += " ;\n    ui:portNotification [\n        ui:plugin " + iri(pluginUri(variant)) +
                   " ;\n        lv2:symbol " + quoted(text(spec.id)) +
                   " ;\n        ui:protocol ui:floatProtocol\n    ]";
        }
        return out + " .\n\n";
    }

    // Returns the bracketed port without a separator, as latencyPort and controlPort do; plugin()
    // puts the commas between them.
    static std::string audioPort(uint32_t index, const char* direction,
                                 const host::lv2::AudioPortName& port) {
        std::string out = "[\n        a lv2:AudioPort , " + std::string(direction) + " ;\n";
        out += "        lv2:index " + std::to_string(index) + " ;\n";
        out += "        lv2:symbol " + quoted(port.symbol) + " ;\n";
        out += "        lv2:name " + quoted(port.name) + "\n    ]";
        return out;
    }

    // An output through which the plug-in tells its delay in frames. The designation lets a host
    // recognise it for delay compensation, and notOnGUI asks the host not to show it as a control.
    std::string latencyPort(uint32_t index) const {
        std::string out = "[\n        a lv2:ControlPort , lv2:OutputPort ;\n";
        out += "        lv2:index " + std::to_string(index) + " ;\n";
        out += "        lv2:symbol \"latency\" ;\n        lv2:name \"Latency\" ;\n";
        out += "        lv2:designation lv2:latency ;\n";
        out += "        lv2:portProperty lv2:reportsLatency , lv2:integer , pprop:notOnGUI ;\n";
        out += "        units:unit units:frame ;\n";
        // The largest delay announced is the initialDelay the effect has when this runs.
        out += "        lv2:minimum 0 ;\n        lv2:maximum " +
               std::to_string(effect.initialDelay) + "\n    ]";
        return out;
    }

    // A continuous control whose lowest value the effect names with a word ("Off") gets that
    // word as a scale point, so hosts show it too.
    std::string lowestValueName(int32_t index) {
        // The word is known only to the effect's own display code, so the parameter is set to its
        // minimum, its text read, and the old value put back. The effect ends as it was, which the
        // later ports rely on.
        const zar::ParameterSpec& spec = effect.parameterSpec(index);
        const float saved = effect.getParameter(index);
        // The minimum goes in through setParameterPlain, as the spec gives it in plain units; the
        // saved value goes back through setParameter, the counterpart of getParameter. The pairs
        // should not be mixed.
        effect.setParameterPlain(index, spec.minValue);
        // Copied into a string of its own before the parameter changes back.
        const std::string shown = effect.parameterDisplay(index).c_str();
        effect.setParameter(index, saved);
        // "Off" is returned as it is; "20.0" gives an empty string, which means no scale point.
        return startsLikeNumber(shown) ? std::string() : shown;
    }

    // Describes one parameter as a port. The required statements come first and stop without a
    // separator after the maximum; every optional part then starts with " ;", so any of them can
    // be absent and the closing bracket still fits.
    std::string controlPort(uint32_t portIndex, int32_t index) {
        const zar::ParameterSpec& spec = effect.parameterSpec(index);
        const zar::ParameterRole role = spec.role;
        std::string out = "[\n        a lv2:ControlPort , ";
        // The direction follows from the role: the plug-in writes readouts, the host writes
        // everything else.
        out += role == zar::ParameterRole::Readout ? "lv2:OutputPort ;\n" : "lv2:InputPort ;\n";
        out += "        lv2:index " + std::to_string(portIndex) + " ;\n";
        out += "        lv2:symbol " + quoted(text(spec.id)) + " ;\n";
        out += "        lv2:name " + quoted(text(spec.name)) + " ;\n";
        out += "        lv2:default " + number(spec.defaultValue) + " ;\n";
        out += "        lv2:minimum " + number(spec.minValue) + " ;\n";
        out += "        lv2:maximum " + number(spec.maxValue);

        // Collected first and written after the switch, since several properties share one
        // lv2:portProperty statement and each scale point needs its own.
        std::vector<std::string> properties;
        std::vector<std::pair<std::string, float>> scalePoints;
        switch (spec.kind) {
            case zar::ParameterKind::Toggle: properties.push_back("lv2:toggled"); break;
            case zar::ParameterKind::Integer: properties.push_back("lv2:integer"); break;
            case zar::ParameterKind::Choice:
                // A choice is sent as its index: three choices give scale points at 0.0, 1.0 and
                // 2.0, labelled with their names. The enumeration property tells the host that no
                // values other than these are meant.
                properties.push_back("lv2:integer");
                properties.push_back("lv2:enumeration");
                for (int32_t c = 0; c < spec.numChoices; ++c)
                    scalePoints.emplace_back(text(spec.choices[c]), static_cast<float>(c));
                break;
            case zar::ParameterKind::Continuous:
                // A logarithmic scale cannot contain zero, so the property is given only when both
                // ends of the range are positive; otherwise the control is described as an
                // ordinary one.
                if (spec.logarithmic && spec.minValue > 0.0f && spec.maxValue > 0.0f)
                    properties.push_back("pprop:logarithmic");
                // lowestValueName sets the parameter to learn its text, which is done for inputs
                // only.
                if (role != zar::ParameterRole::Readout) {
                    const std::string word = lowestValueName(index);
                    if (!word.empty()) scalePoints.emplace_back(word, spec.minValue);
                }
                break;
        }
        // Marks the on/off control that a host may use as its own bypass switch; lv2:enabled means
        // processing when on, so it is the reverse of a bypass.
        if (role == zar::ParameterRole::Enable) out += " ;\n        lv2:designation lv2:enabled";
        // The first property brings the predicate and the others follow with commas: an
        // enumeration becomes "lv2:portProperty lv2:integer , lv2:enumeration".
        for (size_t p = 0; p < properties.size(); ++p)
            out += (p == 0 ? " ;\n        lv2:portProperty " : " , ") + properties[p];
        for (const auto& [label, value] : scalePoints)
            out += " ;\n        lv2:scalePoint [ rdfs:label " + quoted(label.c_str()) +
                   " ; rdf:value " + number(value) + " ]";
        // dB and percent have ready-made LV2 units. Any other unit is described in place, and an
        // empty one writes nothing.
        const std::string unit = text(spec.unit);
        if (unit == "dB") {
            out += " ;\n        units:unit units:db";
        } else if (unit == "%") {
            out += " ;\n        units:unit units:pc";
        } else if (!unit.empty()) {
            out += " ;\n        units:unit [\n            a units:Unit ;\n";
            out += "            rdfs:label " + quoted(unit.c_str()) + " ;\n";
            out += "            units:symbol " + quoted(unit.c_str()) + " ;\n";
            // A printf format for the host: one decimal and the unit "Hz" give "%.1f Hz".
            out += "            units:render " +
                   quoted(("%." + std::to_string(spec.decimals) + "f " + unit).c_str()) +
                   "\n        ]";
        }
        return out + "\n    ]";
    }

    // Held by reference, so the effect must outlive the Describer; main declares it first.
    Velvetron& effect;
    // The pointer is kept, not the text; main passes an argv entry, which lasts as long as the
    // program.
    const char* editorBinary;
    std::vector<zar::Preset> presets;
};

// Replaces the file at path with contents, byte for byte. fopen creates no folders, so the
// bundle's folder and its presets folder have to exist already.
bool write(const std::string& path, const std::string& contents) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "velvetron-lv2-description: cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    // fclose stands first so that the file is closed even after a short write. It also counts as
    // part of the result, because buffered data may reach the disk, and fail to, only here.
    return std::fclose(file) == 0 && ok;
}

}  // namespace

// Exit status 2 means wrong arguments, 1 a name that is too long or a file that could not be
// written, and 0 a complete bundle, so a build step can stop on anything but 0.
int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: velvetron-lv2-description BUNDLE_DIR BINARY_NAME [EDITOR_BINARY_NAME]\n");
        return 2;
    }
    const std::string bundle = argv[1];
    Velvetron effect;
    Describer describer(effect, argc == 4 ? argv[3] : nullptr);
    // Checked before the first file is written, so a name that does not fit leaves the bundle
    // folder untouched.
    const std::string problems = describer.tooLong();
    if (!problems.empty()) {
        std::fprintf(stderr, "velvetron-lv2-description: %s\n", problems.c_str());
        return 1;
    }
    // The && stops at the first file that fails, and the presets below are then skipped as well;
    // files already written stay where they are.
    bool ok = write(bundle + "/manifest.ttl", describer.manifest(argv[2])) &&
              write(bundle + "/velvetron.ttl", describer.plugins()) &&
              write(bundle + "/mod-properties.ttl", kStoreProperties);
    for (const zar::Preset& preset : describer.allPresets())
        ok = ok && write(bundle + "/presets/" + slug(text(preset.name)) + ".ttl",
                         describer.preset(preset));
    return ok ? 0 : 1;
}

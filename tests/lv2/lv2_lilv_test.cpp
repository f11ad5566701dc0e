// The bundle in a host built on lilv, as Ardour, Carla, jalv and most LV2 hosts are: lilv reads
// the generated descriptions, finds the ports by symbol, loads the presets as plug-in state and
// instantiates the library. What it reads must be the code's own tables, and what it runs must
// sound like the VST 2.4 library, bit for bit.
#include <lilv/lilv.h>

#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>

#include <cstring>
#include <map>
#include <memory>

#include "host/lv2/plugin_uris.h"
#include "lv2_comparison.h"

namespace {

using lv2test::Event;
using lv2test::Scenario;
using lv2test::Variant;

// Reads the bundle through lilv, checks its descriptions against the effect's tables, and compares
// the plug-in's output with the VST library's. One shared World holds the lilv world and the URID
// map, and the port, preset and plug-in lookups go through it. For a comparison, open looks up the
// ports, instantiates and fills an Lv2Side, while close finds the lilv instance again by its
// handle and frees it. Presets reach the controls as values by symbol, not through the instance.
struct World {
    LilvWorld* world = lilv_world_new();
    lv2test::UridMap map;
    World() {
        // Only this bundle is loaded, so plug-ins installed on the machine play no part in the
        // tests.
        LilvNode* bundle = lilv_new_file_uri(world, nullptr, VELVETRON_LV2_BUNDLE);
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
    }
    ~World() { lilv_world_free(world); }
    // The caller owns the node returned, and must free it or wrap it in a Node.
    LilvNode* uri(const char* text) const { return lilv_new_uri(world, text); }
    // Null when the bundle does not describe the variant. The plug-in found belongs to the world,
    // so freeing the lookup node leaves it valid.
    const LilvPlugin* plugin(Variant variant) const {
        LilvNode* node = uri(variant == Variant::Stereo ? host::lv2::kStereoUri : host::lv2::kMonoUri);
        const LilvPlugin* found = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
        lilv_node_free(node);
        return found;
    }
};

// Built at first use and then shared, so the bundle is loaded once for the whole test program.
World& world() {
    static World w;
    return w;
}

// Owns a LilvNode.
struct Node {
    LilvNode* node;
    explicit Node(LilvNode* n) : node(n) {}
    ~Node() { lilv_node_free(node); }
    // A copy would free the same node twice.
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    // Lets a Node go straight into lilv calls. The pointer is good only while the Node lives.
    operator const LilvNode*() const { return node; }
};

const LilvPort* portBySymbol(const LilvPlugin* plugin, const char* symbol) {
    const Node node(lilv_new_string(world().world, symbol));
    return lilv_plugin_get_port_by_symbol(plugin, node);
}

// Ports found by symbol, as hosts find them.
lv2test::PortMap lilvPorts(const LilvPlugin* plugin, Variant variant) {
    lv2test::PortMap map;
    map.channels = host::lv2::channelCount(variant);
    for (uint32_t c = 0; c < map.channels; ++c) {
        const LilvPort* in = portBySymbol(plugin, host::lv2::audioInput(variant, c).symbol);
        const LilvPort* out = portBySymbol(plugin, host::lv2::audioOutput(variant, c).symbol);
        EXPECT_TRUE(in != nullptr && out != nullptr);
        if (in == nullptr || out == nullptr) return map;
        map.in[c] = lilv_port_get_index(plugin, in);
        map.out[c] = lilv_port_get_index(plugin, out);
    }
    for (int32_t i = 0; i < lv2test::tables().numParameters(); ++i) {
        const zar::ParameterSpec& spec = lv2test::tables().parameterSpec(i);
        const LilvPort* port = portBySymbol(plugin, spec.id);
        EXPECT_NE(port, nullptr) << spec.id;
        // A missing port still takes a place, as index 0, so that control[i] goes on meaning
        // parameter i. The expectation above has already failed the test by then.
        map.control.push_back(port != nullptr ? lilv_port_get_index(plugin, port) : 0);
    }
    // Found by what the description marks as the latency port, not by a symbol.
    map.latency = lilv_plugin_get_latency_port_index(plugin);
    return map;
}

// The presets lilv finds for a plug-in, by name.
std::map<std::string, std::string> presetsOf(const LilvPlugin* plugin) {
    // Two presets with the same label would share one entry, so a duplicate name shows up as a
    // count that is too low.
    std::map<std::string, std::string> found;
    const Node presetClass(world().uri(LV2_PRESETS__Preset));
    const Node label(world().uri("http://www.w3.org/2000/01/rdf-schema#label"));
    LilvNodes* presets = lilv_plugin_get_related(plugin, presetClass);
    LILV_FOREACH (nodes, i, presets) {
        const LilvNode* preset = lilv_nodes_get(presets, i);
        // A preset's label may be in a file of its own that loading the bundle does not read, so
        // the preset is loaded before its label is looked up.
        lilv_world_load_resource(world().world, preset);
        LilvNodes* labels = lilv_world_find_nodes(world().world, preset, label, nullptr);
        // Presets with no label, or with several, are left out. The strings are copied into the
        // map, so it outlives the nodes freed below.
        if (labels != nullptr && lilv_nodes_size(labels) == 1)
            found[lilv_node_as_string(lilv_nodes_get_first(labels))] = lilv_node_as_uri(preset);
        lilv_nodes_free(labels);
    }
    lilv_nodes_free(presets);
    return found;
}

// Applies a preset as hosts do: restores it as plug-in state, which sets the control ports.
void applyPreset(int index, std::vector<float>& controls) {
    // The stereo plug-in's presets serve the mono runs too, as no variant is passed in. That works
    // because values are placed by symbol, through the parameter table.
    const std::string name = lv2test::tables().preset(index).name;
    const std::map<std::string, std::string> presets = presetsOf(world().plugin(Variant::Stereo));
    const auto found = presets.find(name);
    ASSERT_NE(found, presets.end()) << name;
    const Node uri(world().uri(found->second.c_str()));
    LilvState* state = lilv_state_new_from_world(world().world, world().map.feature(), uri);
    ASSERT_NE(state, nullptr);
    // The callback is a plain C function pointer and cannot capture, so what it needs travels
    // through the user data pointer. floatType must come from the same map that the state is
    // loaded with, or the type check would compare unrelated numbers.
    struct Target {
        std::vector<float>* controls;
        LV2_URID floatType;
    } target{&controls, world().map(LV2_ATOM__Float)};
    // With a null instance, lilv only hands over the port values through the callback, and the
    // running plug-in is not touched.
    lilv_state_restore(
        state, nullptr,
        [](const char* symbol, void* data, const void* value, uint32_t size, uint32_t type) {
            auto* t = static_cast<Target*>(data);
            ASSERT_EQ(type, t->floatType);
            ASSERT_EQ(size, sizeof(float));
            // The symbol picks the slot, so the order of values in the preset does not matter.
            // controls must already have a place for each parameter named.
            std::memcpy(&(*t->controls)[lv2test::parameterIndex(symbol)], value, sizeof(float));
        },
        &target, 0, nullptr);
    lilv_state_free(state);
}

// An Lv2Side carries only the plug-in's handle, while lilv frees by LilvInstance. This map leads
// from one to the other while the instance is open.
std::map<LV2_Handle, LilvInstance*>& instances() {
    static std::map<LV2_Handle, LilvInstance*> all;
    return all;
}

// If the plug-in is not found or does not instantiate, the side comes back without the handle
// being set and nothing is recorded in instances().
lv2test::Lv2Side open(const Scenario& s) {
    lv2test::Lv2Side side;
    const LilvPlugin* plugin = world().plugin(s.variant);
    if (plugin == nullptr) return side;
    side.ports = lilvPorts(plugin, s.variant);
    // Declared outside the if so that the options last through instantiation. They are gone once
    // open returns.
    std::unique_ptr<lv2test::OptionsFeature> options;
    if (s.announcedBlockLength > 0)
        options = std::make_unique<lv2test::OptionsFeature>(s.announcedBlockLength);
    LilvInstance* instance =
        lilv_plugin_instantiate(plugin, s.sampleRate, options ? options->features() : nullptr);
    if (instance == nullptr) return side;
    side.descriptor = lilv_instance_get_descriptor(instance);
    side.handle = lilv_instance_get_handle(instance);
    side.applyPreset = applyPreset;
    instances()[side.handle] = instance;
    return side;
}

// Takes a side that open has filled in. The entry is erased so that a later instance given the
// same address starts afresh.
void close(lv2test::Lv2Side& side) {
    lilv_instance_free(instances()[side.handle]);
    instances().erase(side.handle);
}

// Each TEST_P below runs once for the stereo plug-in and once for the mono one.
class LilvHost : public testing::TestWithParam<Variant> {};

// Name, vendor, version, ports, ranges, defaults and the enable and latency designations, as a
// host reads them, against the effect's tables and the VST 2.4 library's answers.
TEST_P(LilvHost, ReadsTheDescriptionOfTheCode) {
    const LilvPlugin* plugin = world().plugin(GetParam());
    ASSERT_NE(plugin, nullptr);
    const Velvetron& t = lv2test::tables();
    const Node name(lilv_plugin_get_name(plugin));
    EXPECT_STREQ(lilv_node_as_string(name),
                 GetParam() == Variant::Stereo ? "Velvetron" : "Velvetron Mono");
    const Node author(lilv_plugin_get_author_name(plugin));
    ASSERT_NE(author.node, nullptr);
    EXPECT_STREQ(lilv_node_as_string(author), t.vendorName);
    const Node minor(world().uri(LV2_CORE__minorVersion));
    LilvNodes* versions = lilv_plugin_get_value(plugin, minor);
    ASSERT_NE(versions, nullptr);
    EXPECT_EQ(lilv_node_as_int(lilv_nodes_get_first(versions)), t.version);
    lilv_nodes_free(versions);
    EXPECT_EQ(lilv_plugin_get_num_ports(plugin),
              host::lv2::portCount(GetParam(), t.numParameters()));

    const Node required(world().uri(LV2_CORE__requiredFeature));
    LilvNodes* features = lilv_plugin_get_value(plugin, required);
    // lilv gives null, not an empty set, for a property without values.
    EXPECT_EQ(features, nullptr) << "no feature may be required";
    lilv_nodes_free(features);

    const uint32_t count = lilv_plugin_get_num_ports(plugin);
    // These arrays are indexed by port, not by parameter, so ports.control[i] translates below.
    // lilv fills in NaN where a port states no value, and NaN equals nothing, so a missing range
    // or default fails.
    std::vector<float> minimum(count), maximum(count), defaults(count);
    lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), defaults.data());
    const lv2test::PortMap ports = lilvPorts(plugin, GetParam());
    const Node output(world().uri(LV2_CORE__OutputPort));
    for (int32_t i = 0; i < t.numParameters(); ++i) {
        const zar::ParameterSpec& spec = t.parameterSpec(i);
        SCOPED_TRACE(spec.id);
        const uint32_t port = ports.control[i];
        EXPECT_EQ(minimum[port], spec.minValue);
        EXPECT_EQ(maximum[port], spec.maxValue);
        EXPECT_EQ(defaults[port], spec.defaultValue);
        // Readouts must be output ports, and the other parameters must not be.
        EXPECT_EQ(lilv_port_is_a(plugin, lilv_plugin_get_port_by_index(plugin, port), output),
                  lv2test::isReadout(i));
    }

    const Node input(world().uri(LV2_CORE__InputPort));
    const Node enabled(world().uri(LV2_CORE__enabled));
    // Hosts find the enable switch by its designation, so the port carrying it has to be the power
    // control.
    const LilvPort* enable = lilv_plugin_get_port_by_designation(plugin, input, enabled);
    ASSERT_NE(enable, nullptr);
    EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, enable)), "power");
    ASSERT_TRUE(lilv_plugin_has_latency(plugin));
    // Compares the index lilv found in the description with the one the code's layout computes.
    EXPECT_EQ(ports.latency, host::lv2::latencyPort(GetParam(), t.firstSetSize()));
}

// The six factory presets, with the VST 2.4 library's program names, and "Default", for both
// plug-ins.
TEST_P(LilvHost, ListsTheFactoryPresets) {
    const LilvPlugin* plugin = world().plugin(GetParam());
    ASSERT_NE(plugin, nullptr);
    const std::map<std::string, std::string> presets = presetsOf(plugin);
    testhost::TestHost vst;
    ASSERT_NE(vst.open(), nullptr);
    const int32_t programs = vst.record()->numPrograms;
    // The extra one is "Default", which is not a VST program: six programs make seven presets.
    EXPECT_EQ(static_cast<int32_t>(presets.size()), programs + 1);
    EXPECT_EQ(presets.count("Default"), 1u);
    for (int32_t p = 0; p < programs; ++p) {
        char name[64] = {};
        vst.dispatch(vst::effGetProgramNameIndexed, p, 0, name);
        EXPECT_EQ(presets.count(name), 1u) << name;
    }
}

TEST_P(LilvHost, SameOutputAndMetersAsTheVstLibrary) {
    ASSERT_NE(world().plugin(GetParam()), nullptr);
    std::vector<Scenario> all = lv2test::scenarios(GetParam());
    // Each preset in turn, applied through lilv between runs and, for the first, before
    // switching on.
    Scenario presets =
        lv2test::scenario("presets through lilv state", GetParam(), 48000.0, {480, 97}, 40000);
    // The value carries the preset's index, here 3, as a float.
    presets.events.push_back({-1, Event::Preset, nullptr, 3.0f});
    // Preset p comes at 10 + 12 * p, so 0 is applied at 10, 1 at 22 and 2 at 34, which leaves each
    // one time to sound before the next.
    for (int p = 0; p < lv2test::tables().numPresets(); ++p)
        presets.events.push_back({10 + 12 * p, Event::Preset, nullptr, static_cast<float>(p)});
    all.push_back(presets);
    for (const Scenario& s : all) lv2test::compareWithVst(s, open, close);
}

INSTANTIATE_TEST_SUITE_P(Variants, LilvHost, testing::Values(Variant::Stereo, Variant::Mono),
                         [](const auto& info) {
                             // Becomes the end of the test's name, so the two must differ.
                             return info.param == Variant::Stereo ? "Stereo" : "Mono";
                         });

}  // namespace

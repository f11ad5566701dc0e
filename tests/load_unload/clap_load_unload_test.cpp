// The CLAP library through a host's rescans: load, init, both factories, both plug-ins with
// everything that makes them allocate (activation, a block with events, texts, a saved and a
// restored state, the preset provider), destroy, deinit and unload, again and again. The heap
// must come to rest and the library must leave the process.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "heap_rest.h"
#include "host/clap/clap_abi.h"

namespace {

// get_extension answers null for every ID and the requests do nothing, so the plug-ins have to
// manage without host extensions. Static storage keeps the host alive across all the cycles.
const clap::Host kHost = {clap::kVersion, nullptr, "load-unload", "", "", "1",
                          [](const clap::Host*, const char*) -> const void* { return nullptr; },
                          [](const clap::Host*) {}, [](const clap::Host*) {},
                          [](const clap::Host*) {}};

// Reports the whole size as written each time, so a save never sees a short write.
int64_t keepBytes(const clap::OutputStream* stream, const void* data, uint64_t size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(stream->ctx);
    bytes->insert(bytes->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return static_cast<int64_t>(size);
}

// Borrows the bytes, so the vector has to outlive it. position never passes the vector's size,
// which keeps the subtraction in giveBytes from wrapping around.
struct Reader {
    const std::vector<uint8_t>* bytes;
    size_t position;
};

int64_t giveBytes(const clap::InputStream* stream, void* data, uint64_t size) {
    auto* reader = static_cast<Reader*>(stream->ctx);
    // With 100 bytes stored and requests for 64, the calls give 64, 36 and then 0, and 0 is how
    // CLAP marks the end of a stream.
    const size_t n = std::min<size_t>(size, reader->bytes->size() - reader->position);
    std::copy_n(reader->bytes->data() + reader->position, n, static_cast<uint8_t*>(data));
    reader->position += n;
    return static_cast<int64_t>(n);
}

void usePlugin(const clap::PluginFactory* factory, const char* id) {
    const clap::Plugin* plugin = factory->create_plugin(factory, &kHost, id);
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->init(plugin));
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 256));
    ASSERT_TRUE(plugin->start_processing(plugin));
    std::vector<float> left(256, 0.25f), right(256, -0.25f);
    float* channels[2] = {left.data(), right.data()};
    clap::AudioBuffer audio{channels, nullptr, 2, 0, 0};
    clap::Process process{};
    process.frames_count = 256;
    // Input and output share one buffer, so the block is processed in place; its 256 frames are
    // the most that activate announced.
    process.audio_inputs = &audio;
    process.audio_outputs = &audio;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
    EXPECT_EQ(plugin->process(plugin, &process), clap::kProcessContinue);
    const auto* params = static_cast<const clap::PluginParams*>(plugin->get_extension(plugin, clap::kExtParams));
    char text[64];
    EXPECT_TRUE(params->value_to_text(plugin, 1, 12.0, text, sizeof text));
    const auto* state = static_cast<const clap::PluginState*>(plugin->get_extension(plugin, clap::kExtState));
    std::vector<uint8_t> bytes;
    const clap::OutputStream out{&bytes, keepBytes};
    EXPECT_TRUE(state->save(plugin, &out));
    Reader reader{&bytes, 0};
    const clap::InputStream in{&reader, giveBytes};
    EXPECT_TRUE(state->load(plugin, &in));
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
}

void loadUseAndUnload() {
    void* library = dlopen(VELVETRON_CLAP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto* entry = static_cast<const clap::PluginEntry*>(dlsym(library, "clap_entry"));
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->init(VELVETRON_CLAP_LIBRARY));
    const auto* factory = static_cast<const clap::PluginFactory*>(entry->get_factory(clap::kPluginFactoryId));
    ASSERT_NE(factory, nullptr);
    // A fatal failure in usePlugin returns only from usePlugin; the macro notices it and ends this
    // function as well.
    for (uint32_t i = 0; i < factory->get_plugin_count(factory); ++i)
        ASSERT_NO_FATAL_FAILURE(usePlugin(factory, factory->get_plugin_descriptor(factory, i)->id));
    const auto* presets = static_cast<const clap::PresetDiscoveryFactory*>(
        entry->get_factory(clap::kPresetDiscoveryFactoryId));
    ASSERT_NE(presets, nullptr);
    // The callbacks can be null because the provider is only created and destroyed here, without a
    // call to its init.
    const clap::PresetDiscoveryIndexer indexer{clap::kVersion, "load-unload", "", "", "", nullptr,
                                               nullptr, nullptr, nullptr, nullptr};
    const clap::PresetDiscoveryProvider* provider =
        presets->create(presets, &indexer, presets->get_descriptor(presets, 0)->id);
    ASSERT_NE(provider, nullptr);
    provider->destroy(provider);
    // Comes after the plug-ins and the provider are destroyed. The entry and the factories belong
    // to the library, so nothing may use them after dlclose.
    entry->deinit();

    ASSERT_EQ(dlclose(library), 0) << dlerror();
    // RTLD_NOLOAD loads nothing: it gives a handle only if the library is still resident. Such a
    // handle counts as a reference, so it is closed before the assertion, which may leave the
    // function.
    void* stillThere = dlopen(VELVETRON_CLAP_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (stillThere != nullptr) dlclose(stillThere);
    ASSERT_EQ(stillThere, nullptr) << "the library stayed in the process after its last dlclose";
}

TEST(ClapLoadUnload, RepeatedRescansGiveBackTheHeap) {
    // Ten settling cycles and then one to four windows of 25: the library is loaded between 35 and
    // 110 times when no cycle fails.
    heap_rest::expectHeapComesToRest(loadUseAndUnload);
}

}  // namespace

// The CLAP Velvetron, loaded with dlopen and driven as a CLAP host drives it, for the two
// controls the VST 2.4 plug-in does not have (Mix, Auto Output): the renderer sets everything
// else up in the VST 2.4 instance and hands its state chunk over, which the CLAP plug-in reads as
// its own state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/clap/clap_abi.h"
#include "tools/render_target.h"

class ClapInstance : public RenderTarget {
public:
    // Loads the library and creates the stereo plug-in; throws RenderError when that fails.
    explicit ClapInstance(const std::string& libraryPath);
    ~ClapInstance() override;
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;

    const std::string& path() const { return libraryPath; }
    bool loadState(const std::vector<uint8_t>& chunk);
    std::vector<uint8_t> saveState();
    // A plain value (dB, %, 0/1) by CLAP parameter ID, applied at once (params flush).
    void setParameter(uint32_t id, double plain);

    int32_t latency() const override;
    void start(double sampleRate, int32_t blockSize) override;
    void process(float* const* inputs, float* const* outputs, int32_t frames) override;
    void stop() override;

private:
    std::string libraryPath;
    void* library = nullptr;
    const clap::PluginEntry* entry = nullptr;
    const clap::Plugin* plugin = nullptr;
    const clap::PluginParams* params = nullptr;
    const clap::PluginState* state = nullptr;
    const clap::PluginLatency* latencyExtension = nullptr;
    clap::Host host{};
    bool running = false;
};

// Where the CLAP library is for the VST 2.4 library at `vstLibrary`: beside it in a build tree
// (clap/Velvetron.clap), in an installed prefix's lib/clap beside its lib/vst, then where CLAP
// hosts look ($CLAP_PATH, ~/.clap, /usr/local/lib/clap, /usr/lib/clap). Throws RenderError
// naming what it tried.
std::string findClapLibrary(const std::string& vstLibrary);

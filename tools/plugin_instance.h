// One VST 2.4 plug-in instance, loaded with dlopen and driven through its AEffect record the
// way a host drives it: the version answer, sample rate and block size, switching on, blocks
// through processReplacing, and effClose before the library is unloaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/vst/vst_abi.h"
#include "tools/render_target.h"

class PluginInstance : public RenderTarget {
public:
    // Loads the library and opens one instance; throws RenderError when that fails.
    explicit PluginInstance(const std::string& libraryPath);
    ~PluginInstance() override;
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    const std::string& path() const { return libraryPath; }
    std::string effectName();
    std::string vendorName();
    int32_t vendorVersion();
    int32_t uniqueId() const { return effect->uniqueID; }
    int32_t latency() const override { return effect->initialDelay; }
    int32_t numParameters() const { return effect->numParams; }
    int32_t numPresets() const { return effect->numPrograms; }

    std::string parameterName(int32_t index);
    std::string parameterLabel(int32_t index);
    std::string parameterDisplay(int32_t index);
    bool parameterProperties(int32_t index, vst::VstParameterProperties& out);
    float parameter(int32_t index);
    void setParameter(int32_t index, float normalised);
    // Text in the parameter's own units (effString2Parameter); false when the plug-in refuses it.
    bool setParameterText(int32_t index, const std::string& text);

    std::string presetName(int32_t index);
    int32_t currentPreset();
    void selectPreset(int32_t index);

    // The state chunk (effGetChunk), copied out of the plug-in's buffer.
    std::vector<uint8_t> saveState();
    // effSetChunk; false when the plug-in refuses the chunk.
    bool loadState(const std::vector<uint8_t>& chunk);

    // Sample rate, block size and effMainsChanged(on); blocks may then be processed.
    void start(double sampleRate, int32_t blockSize) override;
    // One block of at most the block size given to start(), into separate output buffers.
    void process(float* const* inputs, float* const* outputs, int32_t frames) override;
    void stop() override;

private:
    static intptr_t hostCallback(vst::AEffect* effect, int32_t opcode, int32_t index,
                                 intptr_t value, void* ptr, float opt);
    intptr_t answerHost(int32_t opcode, int32_t index, intptr_t value, void* ptr);
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);
    std::string text(int32_t opcode, int32_t index);

    std::string libraryPath;
    void* library = nullptr;
    vst::AEffect* effect = nullptr;
    bool running = false;
    double rate = 44100.0;
    int32_t maxFrames = 0;
    vst::VstTimeInfo timeInfo{};
};

// Velvetron: the effect. Controls, presets, texts and state marks live in velvetron_controls.cpp;
// the signal chain, preparation and reset in velvetron.cpp and the stage files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/plugin.h"

class Velvetron final : public zar::Plugin {
public:
    Velvetron();

    void prepare(double rate, int32_t maxBlock) override;
    void reset() override;
    void process(zar::ProcessContext& context) override;
    void saveExtraState(std::vector<uint8_t>& out) override;
    void loadExtraState(const uint8_t* data, size_t size) override;
    void extraStateLoaded(size_t extensionSize) override;
    bool formatParameter(int32_t index, std::string& out, float plain) override;

private:
    void declareParameters();
    void declarePresets();

    bool extraStateRecognised = false;

    // ---- signal state (velvetron.cpp and the stage headers) ----
};

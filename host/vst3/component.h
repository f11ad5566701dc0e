// The VST 3 plug-in object: one object serves as the component, its audio processor and its edit
// controller (with the preset list), over one effect. So there is one parameter model: what the
// host saves is always what plays, and the controller's view follows a restored state by itself.
//
// Parameters reach the sound through the processor's timed changes (host_block.h), sample
// accurately. The controller's setParamNormalized writes the value cell too, as a VST 2.4 host's
// setParameter does: hosts send the same value both ways, and the controller must read back at
// once what it was told.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "framework/plugin.h"
#include "host/channel_routing.h"
#include "host/parameter_reports.h"
#include "host/timed_changes.h"
#include "host/vst3/vst3_abi.h"

namespace host::vst3binding {

// What a listed parameter is.
struct ListedParameter {
    enum Kind : uint8_t { Effect, Bypass, Program };
    vst3::ParamID id;
    Kind kind;
    int32_t index;  // the framework's parameter (Effect only)
};

// IComponent and IEditController both name setState and getState: these two sides give each its
// own name, so that one object can answer both.
class ComponentSide : public vst3::IComponent {
public:
    vst3::tresult setState(vst3::IBStream* state) override { return componentSetState(state); }
    vst3::tresult getState(vst3::IBStream* state) override { return componentGetState(state); }
    virtual vst3::tresult componentSetState(vst3::IBStream* state) = 0;
    virtual vst3::tresult componentGetState(vst3::IBStream* state) = 0;
};

class ControllerSide : public vst3::IEditController {
public:
    vst3::tresult setState(vst3::IBStream* state) override { return controllerSetState(state); }
    vst3::tresult getState(vst3::IBStream* state) override { return controllerGetState(state); }
    virtual vst3::tresult controllerSetState(vst3::IBStream* state) = 0;
    virtual vst3::tresult controllerGetState(vst3::IBStream* state) = 0;
};

class Component final : public ComponentSide,
                        public vst3::IAudioProcessor,
                        public ControllerSide,
                        public vst3::IUnitInfo,
                        public vst3::IProcessContextRequirements {
public:
    // Null when memory cannot be had. The new object holds one reference.
    static Component* create();

    // FUnknown
    vst3::tresult queryInterface(const char* iid, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;

    // IPluginBase
    vst3::tresult initialize(vst3::FUnknown* context) override;
    vst3::tresult terminate() override;

    // IComponent
    vst3::tresult getControllerClassId(char* classId) override;
    vst3::tresult setIoMode(vst3::IoMode mode) override;
    int32_t getBusCount(vst3::MediaType type, vst3::BusDirection dir) override;
    vst3::tresult getBusInfo(vst3::MediaType type, vst3::BusDirection dir, int32_t index,
                             vst3::BusInfo& bus) override;
    vst3::tresult getRoutingInfo(vst3::RoutingInfo& inInfo, vst3::RoutingInfo& outInfo) override;
    vst3::tresult activateBus(vst3::MediaType type, vst3::BusDirection dir, int32_t index,
                              vst3::TBool state) override;
    vst3::tresult setActive(vst3::TBool state) override;
    // The state: exactly the VST 2.4 chunk's bytes (state_stream.h).
    vst3::tresult componentSetState(vst3::IBStream* state) override;
    vst3::tresult componentGetState(vst3::IBStream* state) override;

    // IAudioProcessor
    vst3::tresult setBusArrangements(vst3::SpeakerArrangement* inputs, int32_t numIns,
                                     vst3::SpeakerArrangement* outputs, int32_t numOuts) override;
    vst3::tresult getBusArrangement(vst3::BusDirection dir, int32_t index,
                                    vst3::SpeakerArrangement& arr) override;
    vst3::tresult canProcessSampleSize(int32_t symbolicSampleSize) override;
    uint32_t getLatencySamples() override;
    vst3::tresult setupProcessing(vst3::ProcessSetup& setup) override;
    vst3::tresult setProcessing(vst3::TBool state) override;
    vst3::tresult process(vst3::ProcessData& data) override;
    uint32_t getTailSamples() override;

    // IProcessContextRequirements
    uint32_t getProcessContextRequirements() override;

    // IEditController (controller.cpp)
    vst3::tresult setComponentState(vst3::IBStream* state) override;
    // The controller keeps nothing of its own: its state is empty.
    vst3::tresult controllerSetState(vst3::IBStream* state) override;
    vst3::tresult controllerGetState(vst3::IBStream* state) override;
    int32_t getParameterCount() override;
    vst3::tresult getParameterInfo(int32_t paramIndex, vst3::ParameterInfo& info) override;
    vst3::tresult getParamStringByValue(vst3::ParamID id, vst3::ParamValue valueNormalized,
                                        vst3::String128 string) override;
    vst3::tresult getParamValueByString(vst3::ParamID id, vst3::TChar* string,
                                        vst3::ParamValue& valueNormalized) override;
    vst3::ParamValue normalizedParamToPlain(vst3::ParamID id,
                                            vst3::ParamValue valueNormalized) override;
    vst3::ParamValue plainParamToNormalized(vst3::ParamID id, vst3::ParamValue plainValue) override;
    vst3::ParamValue getParamNormalized(vst3::ParamID id) override;
    vst3::tresult setParamNormalized(vst3::ParamID id, vst3::ParamValue value) override;
    vst3::tresult setComponentHandler(vst3::IComponentHandler* handler) override;
    vst3::IPlugView* createView(vst3::FIDString name) override;

    // IUnitInfo (units.cpp)
    int32_t getUnitCount() override;
    vst3::tresult getUnitInfo(int32_t unitIndex, vst3::UnitInfo& info) override;
    int32_t getProgramListCount() override;
    vst3::tresult getProgramListInfo(int32_t listIndex, vst3::ProgramListInfo& info) override;
    vst3::tresult getProgramName(vst3::ProgramListID listId, int32_t programIndex,
                                 vst3::String128 name) override;
    vst3::tresult getProgramInfo(vst3::ProgramListID listId, int32_t programIndex,
                                 const char* attributeId, vst3::String128 attributeValue) override;
    vst3::tresult hasProgramPitchNames(vst3::ProgramListID listId, int32_t programIndex) override;
    vst3::tresult getProgramPitchName(vst3::ProgramListID listId, int32_t programIndex,
                                      int16_t midiPitch, vst3::String128 name) override;
    vst3::UnitID getSelectedUnit() override;
    vst3::tresult selectUnit(vst3::UnitID unitId) override;
    vst3::tresult getUnitByBus(vst3::MediaType type, vst3::BusDirection dir, int32_t busIndex,
                               int32_t channel, vst3::UnitID& unitId) override;
    vst3::tresult setUnitProgramData(int32_t listOrUnitId, int32_t programIndex,
                                     vst3::IBStream* data) override;

    // For the editor's view (view.cpp): the effect it shows, and the user's edits, which reach
    // the host as the controller's own. Indexes are the framework's; values normalised.
    const zar::Plugin& shownEffect() const { return *effect; }
    void beginEditFromView(int32_t index);
    void performEditFromView(int32_t index, float normalised);
    void endEditFromView(int32_t index);
    void selectPresetFromView(int32_t preset);

    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

private:
    Component() = default;
    ~Component();

    void listParameters();
    const ListedParameter* findParameter(vst3::ParamID id) const;
    // The framework parameter behind an ID, or -1.
    int32_t effectIndexOf(vst3::ParamID id) const;
    vst3::ParamID idOfIndex(int32_t index) const;
    int32_t presetFromNormalised(vst3::ParamValue value) const;
    vst3::ParamValue normalisedOfPreset(int32_t preset) const;
    void collectChanges(vst3::IParameterChanges* changes, int32_t numFrames);
    void sendReports(vst3::IParameterChanges* changes);
    void flagSilentOutputs(vst3::ProcessData& data, bool silent) const;

    std::atomic<uint32_t> references{1};
    zar::Plugin* effect = nullptr;
    vst3::IComponentHandler* componentHandler = nullptr;

    std::array<ListedParameter, zar::kMaxParameters + 2> listed{};
    int32_t listedCount = 0;

    ChannelLayout layout = ChannelLayout::Stereo;
    // The values came from a preset or a restored state (not the table's defaults), so the
    // current program's value is no new choice. Control thread.
    bool valuesSettled = false;
    TimedChanges changes;
    ParameterReports reports;
};

}  // namespace host::vst3binding

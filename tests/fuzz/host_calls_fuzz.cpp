// Sequences of host calls on one instance: dispatcher opcodes, parameter calls and blocks of
// audio in any order, with the pointers a host passes (buffers of exactly the size the call
// promises, so AddressSanitizer sees any access past them). Input: a stream of operations, each
// an operation byte followed by its arguments.
//
// Invariants after every call: the cells stay normalised and the program number valid; texts end
// inside their buffers; the saved state is accepted back; audio is finite for finite input.
#include <fuzzer/FuzzedDataProvider.h>

#include <limits>
#include <string>

#include "fuzz_host.h"

using namespace fuzzhost;

namespace {

constexpr int kMaxOperations = 64;
// Short blocks and little audio per input keep each input quick; the long renders belong to the
// torture tests.
constexpr int32_t kMaxFrames = 256;
constexpr int32_t kFrameBudget = 1024;
constexpr int kMaxEvents = 12;

// A parameter index as hosts get it wrong: mostly nearby, sometimes anything.
int32_t consumeIndex(FuzzedDataProvider& input) {
    return input.ConsumeBool() ? input.ConsumeIntegralInRange<int32_t>(-2, 9)
                               : input.ConsumeIntegral<int32_t>();
}

// Sample rates hosts really send, and ones they should not.
float consumeSampleRate(FuzzedDataProvider& input) {
    const float rates[] = {44100.0f, 48000.0f, 8000.0f, 96000.0f, 192000.0f, 11025.0f, 0.0f,
                           -48000.0f, 1.0f, 1.0e9f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity()};
    if (input.ConsumeBool()) return input.PickValueInArray(rates);
    return input.ConsumeFloatingPoint<float>();
}

// One input sample: mostly an ordinary level, sometimes the extremes a broken source produces.
float consumeSample(FuzzedDataProvider& input, bool& finite) {
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::max(),
                              std::numeric_limits<float>::denorm_min(), 1.0e-30f, -1.0f, 1.0f};
    float sample = input.ConsumeIntegralInRange<uint8_t>(0, 15) == 0
                       ? input.PickValueInArray(specials)
                       : input.ConsumeFloatingPointInRange<float>(-2.0f, 2.0f);
    if (!std::isfinite(sample)) finite = false;
    return sample;
}

void processBlock(Instance& instance, FuzzedDataProvider& input, int32_t& budget) {
    const int32_t frames = input.ConsumeIntegralInRange<int32_t>(-1, std::min(kMaxFrames, budget));
    budget -= std::max(frames, 0);
    const bool inPlace = input.ConsumeBool();
    const size_t length = frames > 0 ? static_cast<size_t>(frames) : 1;
    std::vector<float> inL(length), inR(length), outL(length, 7.0f), outR(length, 7.0f);
    // A short pattern from the input, repeated over the block.
    bool finite = true;
    std::vector<float> pattern(input.ConsumeIntegralInRange<size_t>(1, 16));
    for (float& sample : pattern) sample = consumeSample(input, finite);
    for (size_t i = 0; i < length; ++i) {
        inL[i] = pattern[i % pattern.size()];
        inR[i] = pattern[(i + 3) % pattern.size()];
    }
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    instance.process(inputs, inPlace ? inputs : outputs, frames);
    if (frames < 1 || !finite) return;
    const std::vector<float>& left = inPlace ? inL : outL;
    const std::vector<float>& right = inPlace ? inR : outR;
    for (int32_t i = 0; i < frames; ++i)
        require(std::isfinite(left[i]) && std::isfinite(right[i]),
                "finite output for finite input");
}

// A VstEvents record as hosts lay it out: the header, then the list of pointers running on past
// the two entries the record declares.
void sendEvents(Instance& instance, FuzzedDataProvider& input) {
    const int count = input.ConsumeIntegralInRange<int>(0, kMaxEvents);
    std::vector<vst::VstMidiEvent> midi(count);
    for (vst::VstMidiEvent& event : midi) {
        event = {};
        event.type = input.ConsumeBool() ? 1 : input.ConsumeIntegralInRange<int32_t>(0, 6);
        event.byteSize = sizeof(vst::VstMidiEvent);
        event.deltaFrames = input.ConsumeBool() ? input.ConsumeIntegralInRange<int32_t>(-8, 600)
                                                : input.ConsumeIntegral<int32_t>();
        for (int b = 0; b < 3; ++b)
            event.midiData[b] = static_cast<char>(input.ConsumeIntegral<uint8_t>());
    }
    const size_t slots = 2 + static_cast<size_t>(count);  // at least the two declared entries
    std::vector<uint8_t> storage(offsetof(vst::VstEvents, events) + slots * sizeof(vst::VstEvent*));
    auto* events = reinterpret_cast<vst::VstEvents*>(storage.data());
    events->numEvents = count;
    vst::VstEvent** list = events->events;
    for (int i = 0; i < count; ++i)
        list[i] = input.ConsumeIntegralInRange<int>(0, 15) == 0
                      ? nullptr
                      : reinterpret_cast<vst::VstEvent*>(&midi[i]);
    require(instance.dispatch(vst::effProcessEvents, 0, 0, events) == 1,
            "effProcessEvents answers 1");
}

void saveAndRestore(Instance& instance, FuzzedDataProvider& input) {
    const int32_t kind = input.ConsumeBool() ? 1 : 0;
    const Cells before = instance.cells();
    const std::vector<uint8_t> saved = instance.saveState(kind);
    require(instance.restoreState(saved.data(), saved.size(), kind) == 1,
            "the plug-in takes back the state it saved");
    // Only the meters could have moved in between, and nothing processed since.
    require(sameBits(instance.cells(), before), "restoring the state just saved changes nothing");
}

void fuzzedChunk(Instance& instance, FuzzedDataProvider& input) {
    const std::vector<uint8_t> bytes =
        input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 200));
    const Cells before = instance.cells();
    const intptr_t answer =
        instance.restoreState(bytes.data(), bytes.size(), input.ConsumeBool() ? 1 : 0);
    require(answer == 0 || answer == 1, "effSetChunk answers 1 or 0");
    if (answer == 0) require(sameBits(instance.cells(), before), "a refused chunk changes no cell");
}

void enterText(Instance& instance, FuzzedDataProvider& input) {
    const int32_t index = consumeIndex(input);
    const std::string text = input.ConsumeRandomLengthString(24);
    std::vector<char> exact(text.c_str(), text.c_str() + std::strlen(text.c_str()) + 1);
    const intptr_t answer = instance.dispatch(vst::effString2Parameter, index, 0, exact.data());
    require(answer == 0 || answer == 1, "effString2Parameter answers 1 or 0");
}

void queryTexts(Instance& instance, FuzzedDataProvider& input) {
    const int32_t index = consumeIndex(input);
    requireTextsFit(instance, index);
    requireTextFits(instance, vst::effGetEffectName, 0, vst::kVstMaxEffectNameLen);
    requireTextFits(instance, vst::effGetVendorString, 0, vst::kVstMaxVendorStrLen);
    requireTextFits(instance, vst::effGetProductString, 0, vst::kVstMaxProductStrLen);
}

void queryProperties(Instance& instance, FuzzedDataProvider& input) {
    const int32_t index = consumeIndex(input);
    std::vector<vst::VstParameterProperties> parameter(1);
    instance.dispatch(vst::effGetParameterProperties, index, 0, parameter.data());
    std::vector<vst::VstPinProperties> pin(1);
    const int32_t pinOpcode =
        input.ConsumeBool() ? vst::effGetInputProperties : vst::effGetOutputProperties;
    instance.dispatch(pinOpcode, index, 0, pin.data());
    const std::string text = input.ConsumeRandomLengthString(24);
    std::vector<char> exact(text.c_str(), text.c_str() + std::strlen(text.c_str()) + 1);
    const intptr_t canDo = instance.dispatch(vst::effCanDo, 0, 0, exact.data());
    require(canDo >= -1 && canDo <= 1, "effCanDo answers 1, 0 or -1");
}

// Any opcode but effClose, with a zeroed block of memory behind the pointer and a value that
// does not promise more than that block holds.
void anyOpcode(Instance& instance, FuzzedDataProvider& input) {
    constexpr size_t kBlock = 512;
    int32_t opcode = input.ConsumeIntegralInRange<int32_t>(-1, 81);
    if (opcode == vst::effClose) opcode = vst::effOpen;
    const int32_t index = consumeIndex(input);
    const intptr_t value = input.ConsumeIntegralInRange<intptr_t>(-1, kBlock);
    std::vector<uint8_t> block(kBlock, 0);
    instance.dispatch(opcode, index, value, input.ConsumeBool() ? block.data() : nullptr,
                      input.ConsumeFloatingPoint<float>());
}

void runOperation(Instance& instance, FuzzedDataProvider& input, int32_t& budget) {
    switch (input.ConsumeIntegralInRange<int>(0, 14)) {
        case 0:
            instance.setParameter(consumeIndex(input), input.ConsumeFloatingPoint<float>());
            break;
        case 1: {
            const int32_t index = consumeIndex(input);
            const float value = instance.getParameter(index);
            require(index >= 0 && index < kParameters ? value >= 0.0f && value <= 1.0f
                                                      : value == 0.0f,
                    "getParameter: a normalised value, 0 for an invalid index");
            break;
        }
        case 2:
            instance.dispatch(vst::effSetProgram, 0,
                              input.ConsumeBool() ? input.ConsumeIntegralInRange<intptr_t>(-2, 8)
                                                  : input.ConsumeIntegral<intptr_t>());
            break;
        case 3:
            instance.dispatch(vst::effSetSampleRate, 0, 0, nullptr, consumeSampleRate(input));
            break;
        case 4:
            instance.dispatch(vst::effSetBlockSize, 0,
                              input.ConsumeBool()
                                  ? input.ConsumeIntegralInRange<intptr_t>(-1, kMaxFrames)
                                  : input.ConsumeIntegral<intptr_t>());
            break;
        case 5: instance.dispatch(vst::effMainsChanged, 0, input.ConsumeBool() ? 1 : 0); break;
        case 6: sendEvents(instance, input); break;
        case 7: saveAndRestore(instance, input); break;
        case 8: fuzzedChunk(instance, input); break;
        case 9: enterText(instance, input); break;
        case 10: queryTexts(instance, input); break;
        case 11: queryProperties(instance, input); break;
        case 12: anyOpcode(instance, input); break;
        default: processBlock(instance, input, budget); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    Instance instance;
    int32_t budget = kFrameBudget;
    for (int operation = 0; operation < kMaxOperations && input.remaining_bytes() > 0;
         ++operation) {
        runOperation(instance, input, budget);
        requireCellsNormalised(instance);
        const intptr_t program = instance.dispatch(vst::effGetProgram);
        require(program >= 0 && program < kPrograms, "effGetProgram names a program");
    }
    return 0;
}

// What a careless or broken host does, as one table of cases that every binding runs through its
// own entry points (binding.h): odd sample rates and openings, call orders, block lengths up to
// the largest count the format allows, buffers shared in every way, hostile values, many
// instances, several threads, and floating-point exceptions unmasked. Whatever the host does,
// nothing crashes or traps, the latency stays 31 and finite input gives finite output.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "binding.h"

namespace hostile {
namespace {

constexpr float kLatency = 31.0f;

// Two channels of audio with the pointer tables a host hands over.
struct Stereo {
    explicit Stereo(size_t frames, float fill = 0.0f) : left(frames, fill), right(frames, fill) {}
    std::vector<float> left, right;
    float* const* pointers() {
        table[0] = left.data();
        table[1] = right.data();
        return table;
    }
    float* table[2] = {};
};

// Voice-like noise at `level`, a different stream per seed.
Stereo noise(size_t frames, uint32_t seed, float level = 0.5f) {
    Stereo s(frames);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> sample(-level, level);
    for (size_t i = 0; i < frames; ++i) {
        s.left[i] = sample(random);
        s.right[i] = 0.5f * s.left[i] + sample(random) * 0.5f;
    }
    return s;
}

bool finite(const std::vector<float>& samples) {
    for (const float x : samples)
        if (!std::isfinite(x)) return false;
    return true;
}

// A block of noise through separate buffers; its output is finite and the latency 31.
void processNoise(Binding& binding, Instance& instance, uint32_t frames, uint32_t seed) {
    Stereo in = noise(frames, seed);
    Stereo out(frames, 7.0f);
    instance.process(in.pointers(), out.pointers(), frames);
    EXPECT_TRUE(finite(out.left)) << frames << " frames";
    if (binding.channels() == 2) {
        EXPECT_TRUE(finite(out.right)) << frames << " frames";
    }
    EXPECT_EQ(instance.latency(), kLatency);
}

// Silence through open (null) channels until the effect has long fallen asleep.
void sleepOnOpenPorts(Instance& instance) {
    float* const none[2] = {nullptr, nullptr};
    for (int i = 0; i < 4; ++i) instance.process(none, none, 1u << 16);
}

// Whatever the rate, the tail a host reads is finite (the top of 32 bits means a tail without end)
// and no longer than the latency and a quarter of a second at the highest rate the effect runs at.
void oddSampleRates(Binding& binding) {
    const double rates[] = {0.0, -48000.0, std::nan(""), INFINITY, -INFINITY, 4.9e-324, 1.0, 999.99, 4100.0,
                            22050.7, 44100.0, 384000.0, 1e6, 1.1e6, 1.7179868e10, 1e300};
    for (const double rate : rates) {
        SCOPED_TRACE(rate);
        std::unique_ptr<Instance> instance = binding.open(rate, 512);
        ASSERT_NE(instance, nullptr);
        instance->start();
        for (uint32_t b = 0; b < 3; ++b) processNoise(binding, *instance, 512, b);
        EXPECT_LE(instance->tail(), static_cast<uint32_t>(kLatency) + 250000u);
    }
}

void oddOpenings(Binding& binding) {
    int number = 0;
    for (const Opening& opening : binding.oddOpenings()) {
        SCOPED_TRACE("opening " + std::to_string(number++));
        for (const double rate : {44100.0, 0.0}) {
            std::unique_ptr<Instance> instance = opening(rate);
            if (instance == nullptr) continue;  // refusing is an answer
            instance->start();
            processNoise(binding, *instance, 700, 1);
            instance->stop();
        }
    }
}

// P process, S start, T stop, C a control change, H the control thread's chores.
void callOrders(Binding& binding) {
    const char* orders[] = {"P", "TTP", "SSPP", "STSTP", "PSTP", "CPCSP", "HSPHP", "STTSSP", "SPTHCSP", "H", "",
                            "TSHTP", "SPSPSP"};
    for (const char* order : orders) {
        SCOPED_TRACE(order);
        std::unique_ptr<Instance> instance = binding.open(48000.0, 256);
        ASSERT_NE(instance, nullptr);
        uint32_t seed = 0;
        for (const char* op = order; *op != '\0'; ++op) {
            switch (*op) {
                case 'P': processNoise(binding, *instance, 256, ++seed); break;
                case 'S': instance->start(); break;
                case 'T': instance->stop(); break;
                case 'C':
                    for (int32_t i = 0; i < binding.parameters(); ++i)
                        if (binding.isControl(i)) instance->setControl(i, 0.3f * static_cast<float>(seed % 4));
                    break;
                case 'H': instance->controlChores(); break;
            }
        }
    }
}

void blockLengths(Binding& binding) {
    const uint32_t lengths[] = {0, 1, 2, 3, 31, 127, 128, 129, 1000, 4095, 4096, 8191, 8192, 8193, 65536, 262144, 300000};
    std::unique_ptr<Instance> instance = binding.open(44100.0, 512);
    ASSERT_NE(instance, nullptr);
    instance->start();
    uint32_t seed = 0;
    for (const uint32_t frames : lengths) processNoise(binding, *instance, frames, ++seed);
    // A first block longer than announced.
    std::unique_ptr<Instance> fresh = binding.open(44100.0, 64);
    ASSERT_NE(fresh, nullptr);
    fresh->start();
    processNoise(binding, *fresh, 300000, 99);
}

// A broken host's count (an underflowed end - start) up to the largest the format can pass: the
// call returns. With the channels open and the effect asleep on their silence it costs next to
// nothing, whatever the count.
void largestFrameCounts(Binding& binding) {
    std::unique_ptr<Instance> instance = binding.open(44100.0, 0);
    ASSERT_NE(instance, nullptr);
    instance->start();
    sleepOnOpenPorts(*instance);
    const uint32_t largest = binding.largestFrameCount();
    float* const none[2] = {nullptr, nullptr};
    for (const uint32_t frames : {largest, largest - 1, largest - 127, largest / 2 + 1, 0x7FFFFFFFu, 0x80000000u}) {
        if (frames > largest) continue;
        SCOPED_TRACE(frames);
        instance->process(none, none, frames);
        EXPECT_EQ(instance->latency(), kLatency);
    }
}

// In place, crossed (each output the other channel's input) and one buffer on both inputs give
// what separate buffers give, bit for bit; both outputs on one buffer still give finite samples.
void aliasing(Binding& binding) {
    const uint32_t blocks[] = {1, 200, 4096, 77, 129, 3000};
    size_t total = 0;
    for (const uint32_t n : blocks) total += n;
    const Stereo source = noise(total, 5);
    Stereo mono = source;
    mono.right = mono.left;

    enum Layout { Separate, InPlace, Crossed, SharedInput, SharedOutput };
    const auto render = [&](Layout layout) {
        std::unique_ptr<Instance> instance = binding.open(48000.0, 4096);
        instance->start();
        Stereo in = layout == SharedInput ? mono : source;
        Stereo out(total);
        size_t start = 0;
        for (const uint32_t n : blocks) {
            float* a = in.left.data() + start;
            float* b = in.right.data() + start;
            float* inputs[2] = {a, layout == SharedInput ? a : b};
            float* outputs[2] = {out.left.data() + start, out.right.data() + start};
            if (layout == InPlace) {
                outputs[0] = a;
                outputs[1] = b;
            } else if (layout == Crossed) {
                outputs[0] = b;
                outputs[1] = a;
            } else if (layout == SharedOutput) {
                outputs[1] = outputs[0];
            }
            instance->process(inputs, outputs, n);
            start += n;
            instance->setControl(1, 0.1f * static_cast<float>(start % 10));
        }
        if (layout == InPlace) return in;
        if (layout == Crossed) {
            Stereo swapped(0);
            swapped.left = in.right;  // the left output went to b
            swapped.right = in.left;
            return swapped;
        }
        return out;
    };
    const Stereo reference = render(Separate);
    Stereo referenceMono(0);
    {
        // One buffer on both inputs against two buffers holding the same samples.
        std::unique_ptr<Instance> instance = binding.open(48000.0, 4096);
        instance->start();
        Stereo in = mono;
        Stereo out(total);
        size_t start = 0;
        for (const uint32_t n : blocks) {
            float* inputs[2] = {in.left.data() + start, in.right.data() + start};
            float* outputs[2] = {out.left.data() + start, out.right.data() + start};
            instance->process(inputs, outputs, n);
            start += n;
            instance->setControl(1, 0.1f * static_cast<float>(start % 10));
        }
        referenceMono = out;
    }
    const auto same = [&](const Stereo& got, const Stereo& expected, const char* what) {
        EXPECT_EQ(std::memcmp(got.left.data(), expected.left.data(), total * sizeof(float)), 0) << what;
        if (binding.channels() == 2) {
            EXPECT_EQ(std::memcmp(got.right.data(), expected.right.data(), total * sizeof(float)), 0) << what;
        }
    };
    same(render(InPlace), reference, "in place");
    same(render(Crossed), reference, "crossed");
    same(render(SharedInput), referenceMono, "one buffer on both inputs");
    EXPECT_TRUE(finite(render(SharedOutput).left)) << "one buffer on both outputs";
}

// Values no host should send: controls stay usable and finite input gives finite output again
// from the first block after a non-finite or absurd one.
void hostileValues(Binding& binding) {
    const float values[] = {std::nanf(""), INFINITY, -INFINITY, 1e30f, -1e30f, -0.0f, 1e-45f, 2.0f, -1.0f,
                            std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()};
    std::unique_ptr<Instance> instance = binding.open(44100.0, 256);
    ASSERT_NE(instance, nullptr);
    instance->start();
    uint32_t seed = 0;
    for (int32_t i = 0; i < binding.parameters(); ++i) {
        for (const float value : values) {
            SCOPED_TRACE("parameter " + std::to_string(i) + " at " + std::to_string(value));
            instance->setControlRaw(i, value);
            processNoise(binding, *instance, 256, ++seed);
        }
        if (binding.isControl(i)) instance->setControl(i, 0.5f);
    }
    for (const float value : values) {
        SCOPED_TRACE("input " + std::to_string(value));
        Stereo in = noise(256, ++seed);
        in.left[17] = value;
        in.right[200] = value;
        Stereo out(256);
        instance->process(in.pointers(), out.pointers(), 256);
        processNoise(binding, *instance, 256, ++seed);
    }
}

// Many instances alive at once, and many opened and closed in turn.
void instanceChurn(Binding& binding) {
    std::vector<std::unique_ptr<Instance>> alive;
    for (int i = 0; i < 100; ++i) {
        alive.push_back(binding.open(44100.0 + i, 64));
        ASSERT_NE(alive.back(), nullptr);
        alive.back()->start();
        processNoise(binding, *alive.back(), 64, static_cast<uint32_t>(i));
    }
    while (!alive.empty()) alive.pop_back();
    for (int i = 0; i < 1000; ++i) {
        std::unique_ptr<Instance> instance = binding.open(48000.0, 32);
        ASSERT_NE(instance, nullptr);
        instance->start();
        if (i % 50 == 0) processNoise(binding, *instance, 32, static_cast<uint32_t>(i));
    }
}

// Two audio threads on two instances while a third opens, runs and closes instances.
void threads(Binding& binding) {
    std::unique_ptr<Instance> first = binding.open(48000.0, 256);
    std::unique_ptr<Instance> second = binding.open(44100.0, 256);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    first->start();
    second->start();
    bool finiteA = true, finiteB = true;
    const auto audio = [&binding](Instance& instance, bool& allFinite, uint32_t seed) {
        for (uint32_t b = 0; b < 200; ++b) {
            Stereo in = noise(256, seed + b);
            Stereo out(256);
            instance.process(in.pointers(), out.pointers(), 256);
            allFinite = allFinite && finite(out.left) && (binding.channels() == 1 || finite(out.right));
            if (b % 10 == 0) instance.setControl(1, 0.05f * static_cast<float>(b % 20));
        }
    };
    std::thread a(audio, std::ref(*first), std::ref(finiteA), 1u);
    std::thread b(audio, std::ref(*second), std::ref(finiteB), 1000u);
    std::thread lifecycle([&binding] {
        for (int i = 0; i < 50; ++i) {
            std::unique_ptr<Instance> instance = binding.open(96000.0, 128);
            if (instance == nullptr) continue;
            instance->start();
            Stereo in = noise(128, static_cast<uint32_t>(i));
            Stereo out(128);
            instance->process(in.pointers(), out.pointers(), 128);
            instance->stop();
        }
    });
    a.join();
    b.join();
    lifecycle.join();
    EXPECT_TRUE(finiteA);
    EXPECT_TRUE(finiteB);
}

// Division by zero, invalid operations and overflow trap (a host may run with them unmasked):
// none may happen anywhere in a host's whole call sequence. Underflow and inexact results are
// part of normal arithmetic and stay masked.
class TrappingExceptions {
public:
    TrappingExceptions() : enabled(feenableexcept(kTraps) != -1) {}
    ~TrappingExceptions() {
        if (enabled) fedisableexcept(kTraps);
    }
    TrappingExceptions(const TrappingExceptions&) = delete;
    TrappingExceptions& operator=(const TrappingExceptions&) = delete;
    bool enabled;

private:
    static constexpr int kTraps = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;
};

void floatingPointExceptions(Binding& binding) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const TrappingExceptions traps;
    if (!traps.enabled) GTEST_SKIP() << "this processor does not trap floating-point exceptions";
    for (const double rate : {44100.0, 48000.0, 96000.0, 4100.0, 22050.7, 192000.0}) {
        SCOPED_TRACE(rate);
        std::unique_ptr<Instance> instance = binding.open(rate, 512);
        ASSERT_NE(instance, nullptr);
        instance->controlChores();
        instance->start();
        uint32_t seed = 0;
        for (int32_t b = 0; b < 24; ++b) {
            // Every control moves now and then: engine switches, Flair, de-esser, Power, levels.
            for (int32_t i = 0; i < binding.parameters(); ++i)
                if (binding.isControl(i) && (b + i) % 5 == 0)
                    instance->setControl(i, static_cast<float>((b * 7 + i * 3) % 11) / 10.0f);
            processNoise(binding, *instance, 512, ++seed);
        }
        sleepOnOpenPorts(*instance);  // asleep on silence, then woken
        processNoise(binding, *instance, 4096, ++seed);
        instance->stop();
        instance->controlChores();
        instance->start();
        processNoise(binding, *instance, 1000, ++seed);
    }
}

struct Case {
    const char* name;
    void (*run)(Binding&);
};

constexpr Case kCases[] = {
    {"OddSampleRates", oddSampleRates},
    {"OddOpenings", oddOpenings},
    {"CallOrders", callOrders},
    {"BlockLengths", blockLengths},
    {"LargestFrameCounts", largestFrameCounts},
    {"Aliasing", aliasing},
    {"HostileValues", hostileValues},
    {"InstanceChurn", instanceChurn},
    {"Threads", threads},
    {"FloatingPointExceptions", floatingPointExceptions},
};

struct Param {
    std::shared_ptr<Binding> binding;
    const Case* hostileCase;
};

std::vector<Param> everyBindingAndCase() {
    std::vector<Param> all;
    for (const std::shared_ptr<Binding>& binding : allBindings())
        for (const Case& c : kCases) all.push_back({binding, &c});
    return all;
}

class HostileHost : public testing::TestWithParam<Param> {};

TEST_P(HostileHost, Survives) { GetParam().hostileCase->run(*GetParam().binding); }

INSTANTIATE_TEST_SUITE_P(Bindings, HostileHost, testing::ValuesIn(everyBindingAndCase()),
                         [](const testing::TestParamInfo<Param>& info) {
                             std::string name = std::string(info.param.binding->name()) + "_" +
                                                info.param.hostileCase->name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
                             return name;
                         });

}  // namespace
}  // namespace hostile

/*
 * Turns the glow envelope and each block's power sum into two display readings and limits how
 * often they go out. The rate-dependent coefficients must be prepared before a block is
 * integrated. Power is integrated on every update, but a reading is compared with the last one
 * sent only when the countdown runs out. The cell values come from those last sent readings.
 */
#include "effect/meters.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "effect/smoothing.h"
#include "math/portable_math.h"

namespace {

constexpr float kGlowAttackSeconds = 25.0f * 0.001f;
constexpr float kGlowReleaseSeconds = 350.0f * 0.001f;
static_assert(std::bit_cast<uint32_t>(kGlowAttackSeconds) == 0x3CCCCCCDu);
static_assert(std::bit_cast<uint32_t>(kGlowReleaseSeconds) == 0x3EB33334u);
// Negative, so frames / (rate * this) is already the decaying exponent.
constexpr float kVuSeconds = -0.3f;
constexpr float kGlowThreshold = 0.01f;
constexpr float kVuThreshold = 0.1f;

}  // namespace

void Meters::prepare(float sampleRateF) {
    glowAttack = onePoleCoefficient(kGlowAttackSeconds, sampleRateF);
    glowRelease = onePoleCoefficient(kGlowReleaseSeconds, sampleRateF);
    meterInterval = static_cast<int32_t>(sampleRateF / 30.0f);
    // Both caches are keyed by block length alone, so a new rate must empty them.
    vuCoefficient = {};
    asleepDecay = {};
}

void Meters::reset() {
    glowEnvelope = 0.0f;
    vuMeanSquare = 0.0f;
    lastGlowSent = -1.0f;
    lastVuSent = -100.0f;
    meterCountdown = 0;
    pushParametersPending = true;
}

float Meters::glowReading(float envelope) {
    const float level = 0.7692308f * envelope;
    // The floor avoids log of zero and joins smoothly: 20 log10(0.000001) + 15 = -105.
    const float db = level > 0.000001f ? 20.0f * math::log10f(level) + 15.0f : -105.0f;
    return std::clamp(db / 21.0f, 0.0f, 1.0f);
}

float Meters::vuReading(float meanSquare) {
    const float vu = 10.0f * math::log10f(meanSquare + 1e-12f) + 3.01f + 18.0f;
    return std::clamp(vu, kVuFloor, kVuCeiling);
}

Meters::Sends Meters::update(int32_t frames, float sum, bool powerOn, float sampleRateF) {
    if (vuCoefficient.frames != frames) {
        vuCoefficient = {frames, 1.0f - math::expf(static_cast<float>(frames) / (sampleRateF * kVuSeconds))};
    }
    const float c = vuCoefficient.value;
    const float meanSquare = sum / static_cast<float>(std::max(frames, 1));
    vuMeanSquare = std::fma(c, meanSquare - vuMeanSquare, vuMeanSquare);

    Sends sends;
    meterCountdown -= frames;
    if (meterCountdown > 0) return sends;
    // Overshoot is dropped: with interval 1470 and 512-frame blocks, every third block reports.
    meterCountdown = meterInterval;

    // The readings' logarithms only at the meter interval.
    const float glow = powerOn ? glowReading(glowEnvelope) : 0.0f;
    const float vu = powerOn ? vuReading(vuMeanSquare) : kVuFloor;
    // The second test sends the last step to rest even below the threshold, so 0.004 still falls
    // to 0.
    if (std::fabs(glow - lastGlowSent) >= kGlowThreshold || (glow == 0.0f && lastGlowSent != 0.0f)) {
        lastGlowSent = glow;
        sends.glow = true;
    }
    if (std::fabs(vu - lastVuSent) >= kVuThreshold || (vu == kVuFloor && lastVuSent != kVuFloor)) {
        lastVuSent = vu;
        sends.vu = true;
    }
    return sends;
}

void Meters::decayWhileAsleep(int32_t frames) {
    // Equals that many release steps towards a level of zero.
    if (asleepDecay.frames != frames) asleepDecay = {frames, math::powf(1.0f - glowRelease, static_cast<float>(frames))};
    glowEnvelope *= asleepDecay.value;
}

float Meters::glowCellValue() const { return std::max(lastGlowSent, 0.0f); }

float Meters::vuCellValue() const {
    // Before the first send, -100 clamps to 0.
    return std::clamp((lastVuSent - kVuFloor) / (kVuCeiling - kVuFloor), 0.0f, 1.0f);
}

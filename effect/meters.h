// Readouts of the tube: "glow" (0 to 1) and a VU meter (-20 to +3 VU).
//
//   glow envelope, per sample:  e += c * (level - e), c = attack (25 ms) when level > e, else
//                               release (350 ms); level = max(|yL|, |yR|) * drive scale
//   glow reading, per block:    20 log10(e / 1.3) + 15 dB, mapped -15..+6 dB -> 0..1
//   VU, per block:              m += (1 - exp(-frames / (0.3 fs))) * (sum / frames - m);
//                               10 log10(m) + 3.01 + 18 VU, so a -18 dBFS sine reads 0 VU
// One-pole coefficients are 1 - exp(-1 / (T fs)) with T the float product ms * 0.001f.
// The readings are sent at about 30 updates a second and only when they moved enough.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>


struct Meters {
    // Glossary: glowEnvelope is the drive-scaled peak follower of the de-essed signal;
    // vuMeanSquare the block-integrated output power; last*Sent what the host was last told.
    float glowEnvelope = 0.0f;
    float glowAttack = 0.001f;
    float glowRelease = 0.0001f;
    float vuMeanSquare = 0.0f;
    float lastGlowSent = -1.0f;
    float lastVuSent = -100.0f;
    int32_t meterInterval = 1470;
    int32_t meterCountdown = 0;
    bool pushParametersPending = false;
    // The VU's integration coefficient and the glow's decay over a skipped block depend only on
    // the block's length (and the rate): each worked out again only when the length changes.
    struct PerLength {
        int32_t frames = -1;  // the length the value is for; -1: none yet
        float value = 0.0f;
    };
    PerLength vuCoefficient, asleepDecay;

    static constexpr float kVuFloor = -20.0f;
    static constexpr float kVuCeiling = 3.0f;

    // Which readouts an update asks to store and report.
    struct Sends {
        bool glow = false;
        bool vu = false;
    };

    void prepare(float sampleRateF);
    // Readings at rest and out-of-range last values, so the next update reports both; the user
    // parameters are reported at the end of the next block.
    void reset();

    // One step of the glow envelope (scale: the engine's drive scale): attack while the level rises above it, else release, with
    // the kernel's fused multiply-add.
    template <class F>
    static float glowStepWith(float envelope, float yL, float yR, float scale, float attack,
                              float release) {
        const float level = std::max(std::fabs(yL), std::fabs(yR)) * scale;
        const float c = level > envelope ? attack : release;
        return F::fma(c, level - envelope, envelope);
    }

    static float glowReading(float envelope);
    static float vuReading(float meanSquare);

    // Integrates the block, and at each meter interval decides which readouts to send
    // (their values are then lastGlowSent and lastVuSent).
    Sends update(int32_t frames, float sum, bool powerOn, float sampleRateF);
    // The glow envelope's release over a skipped block.
    void decayWhileAsleep(int32_t frames);

    // Normalised cell values of the readouts.
    float glowCellValue() const;
    float vuCellValue() const;
};

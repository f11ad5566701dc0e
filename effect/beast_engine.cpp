#include "effect/beast_engine.h"

#include <array>
#include <cmath>

#include "effect/decibels.h"
#include "math/lanes_scalar.h"
#include "math/portable_math.h"

namespace {

// Per whole dB of drive 0..30: saturator input gain and make-up gain, in dB.
constexpr std::array<float, 31> kPreDb = {
    -9.19f, -8.20f, -7.22f, -6.25f, -5.28f, -4.32f, -3.37f, -2.42f, -1.49f, -0.56f,
    0.34f,  1.24f,  2.12f,  3.17f,  4.18f,  5.14f,  6.07f,  6.96f,  7.94f,  9.09f,
    10.37f, 11.81f, 13.56f, 15.58f, 17.52f, 19.27f, 20.94f, 22.40f, 23.61f, 24.80f,
    26.07f};
constexpr std::array<float, 31> kMakeupDb = {
    9.19f,   8.21f,   7.23f,   6.26f,   5.30f,   4.34f,   3.39f,   2.45f,   1.52f,   0.61f,
    -0.29f,  -1.18f,  -2.05f,  -3.10f,  -4.10f,  -5.07f,  -6.00f,  -6.92f,  -7.92f,  -9.09f,
    -10.39f, -11.81f, -13.50f, -15.37f, -17.11f, -18.66f, -20.10f, -21.39f, -22.56f, -23.69f,
    -24.80f};

constexpr float kMaxDriveDb = 30.0f;
constexpr float kBiasKneeDb = 12.0f;
constexpr float kBiasAtKnee = 0.04f;
// 0.015f - 0.04f in float: the bias falls by this over the 18 dB from the knee to full drive.
constexpr float kBiasFall = -0.024999999f;
constexpr float kBiasFallSpanDb = 18.0f;
constexpr float kHeadroom = 1.3f;
using Lanes = ScalarLanes<StdFma>;

}  // namespace

BeastSet beastTargets(float driveDb) {
    // Written so that a NaN drive lands on 0 dB rather than indexing outside the table.
    const float e = driveDb > kMaxDriveDb ? kMaxDriveDb : (driveDb > 0.0f ? driveDb : 0.0f);
    int k = static_cast<int>(e);
    if (k > 29) k = 29;
    const float f = e - static_cast<float>(k);

    const float preDb = std::fma(f, kPreDb[k + 1] - kPreDb[k], kPreDb[k]);
    const float makeupDb = std::fma(f, kMakeupDb[k + 1] - kMakeupDb[k], kMakeupDb[k]);

    const float bias = e <= kBiasKneeDb ? kBiasAtKnee : (e - kBiasKneeDb) * kBiasFall / kBiasFallSpanDb + kBiasAtKnee;
    const float biasTanh = math::tanhf(bias);
    const float slopeNorm = kHeadroom / std::fma(-biasTanh, biasTanh, 1.0f);

    return BeastSet{decibelsToGain(preDb), decibelsToGain(makeupDb), bias, biasTanh, slopeNorm};
}

float beastTanh(float u) { return beastTanhLanes<Lanes>(u); }

float beastSaturate(const BeastSet& set, float s) {
    return beastSaturateLanes<Lanes>(s, set.preGain, set.bias, set.biasTanh,
                                     set.slopeNorm);
}

void BeastDcState::clear() {
    previousInput = 0.0f;
    previousOutput = 0.0f;
}

void beastProcessPair(const BeastSet& set, float R, BeastDcState& dc, float y0, float y1, float& d0, float& d1) {
    d0 = beastSaturate(set, y0);
    d1 = beastSaturate(set, y1);
    beastDcBlock<StdFma>(dc, R, &d0, &d1, 1);
}

// Beast: biased tanh saturator at the doubled rate, followed by a DC blocker.
//
//   u = (s * preGain) * (1/1.3) + bias
//   n = slopeNorm * (tanh(u) - tanh(bias)),   slopeNorm = 1.3 / (1 - tanh(bias)^2)
// so the small-signal gain is exactly preGain; the bias makes the curve asymmetric (even
// harmonics) and shrinks from 0.04 at 12 dB drive to 0.015 at 30 dB. tanh is the [7/6] Pade
// approximant, which reaches 1 at |u| = 4.97, where it is clipped.
//   DC blocker: d[n] = R * d[n-1] + (t[n] - t[n-1]), R = 1 - 2*pi*8 / (2 fs)  (8 Hz at 2x).
//
// The drive table gives, per whole dB of drive (0..30), the saturator's input gain and the
// make-up gain in dB; targets interpolate linearly between rows.
#pragma once

#include <cstdint>

struct BeastSet {
    float preGain, makeupGain, bias, biasTanh, slopeNorm;
};

// The five smoothing targets for a drive value in dB (limited to 0..30).
BeastSet beastTargets(float driveDb);

inline constexpr float kBeastInverseHeadroom = 0.7692308f;  // 1 / 1.3
inline constexpr float kBeastPadeLimit = 4.97f;

// [7/6] Pade tanh, exactly +-1 beyond |u| > 4.97.
float beastTanh(float u);

// One doubled-rate sample through gain, bias, tanh and slope normaliser (no DC blocker).
float beastSaturate(const BeastSet& set, float s);

struct BeastDcState {
    float previousInput = 0.0f;
    float previousOutput = 0.0f;
    void clear();
};

// Saturates y0 then y1 and runs both through the channel's DC blocker with coefficient R;
// d0, d1 go to the channel's decimator in that order.
void beastProcessPair(const BeastSet& set, float R, BeastDcState& dc, float y0, float y1, float& d0, float& d1);

// ---- Block form, written once over a lane set (math/lanes_scalar.h) ----

// Forced inline (as is beastSaturateLanes), so that the constants are made (and widened, where
// the lane set emulates the fused multiply-add) once per block rather than once per call.
template <class V>
[[gnu::always_inline]] inline typename V::Vec beastTanhLanes(typename V::Vec u) {
    using Vec = typename V::Vec;
    const Vec x2 = V::mul(u, u);
    const Vec numerator =
        V::fma(x2, V::fma(x2, V::add(x2, V::splat(378.0f)), V::splat(17325.0f)), V::splat(135135.0f));
    const Vec denominator = V::fma(
        x2, V::fma(x2, V::fma(x2, V::splat(28.0f), V::splat(3150.0f)), V::splat(62370.0f)),
        V::splat(135135.0f));
    return V::clampSelect(u, kBeastPadeLimit, 1.0f, -1.0f, V::div(V::mul(u, numerator), denominator));
}

template <class V>
[[gnu::always_inline]] inline typename V::Vec beastSaturateLanes(typename V::Vec s, typename V::Vec preGain,
                                                                  typename V::Vec bias, typename V::Vec biasTanh,
                                                                  typename V::Vec slopeNorm) {
    const typename V::Vec u = V::fma(V::mul(s, preGain), V::splat(kBeastInverseHeadroom), bias);
    return V::mul(slopeNorm, V::sub(beastTanhLanes<V>(u), biasTanh));
}

// The Beast set per host sample of a block (one value per sample, gliding or constant).
struct BeastSetTrack {
    const float* preGain;
    const float* bias;
    const float* biasTanh;
    const float* slopeNorm;
};

// The memoryless saturator over a block: y0[i], y1[i] -> t0[i], t1[i] with sample i's set.
template <class V>
void beastSaturateBlock(const BeastSetTrack& set, const float* y0, const float* y1, float* t0,
                        float* t1, int32_t n) {
    constexpr int32_t W = V::kWidth;
    int32_t i = 0;
    auto lanes = [&](auto tag, int32_t at) {
        using L = decltype(tag);
        const auto pre = L::load(set.preGain + at);
        const auto bias = L::load(set.bias + at);
        const auto biasTanh = L::load(set.biasTanh + at);
        const auto slope = L::load(set.slopeNorm + at);
        L::store(t0 + at, beastSaturateLanes<L>(L::load(y0 + at), pre, bias, biasTanh, slope));
        L::store(t1 + at, beastSaturateLanes<L>(L::load(y1 + at), pre, bias, biasTanh, slope));
    };
    for (; i + W <= n; i += W) lanes(V{}, i);
    for (; i < n; ++i) lanes(typename V::Scalar{}, i);
}

// The DC blocker over a block, in place: t0[i], t1[i] -> d0[i], d1[i].
template <class F>
void beastDcBlock(BeastDcState& dc, float R, float* t0, float* t1, int32_t n) {
    float previousInput = dc.previousInput;
    float previousOutput = dc.previousOutput;
    for (int32_t i = 0; i < n; ++i) {
        const float a = t0[i];
        const float b = t1[i];
        const float d0 = F::fma(R, previousOutput, a - previousInput);
        const float d1 = F::fma(R, d0, b - a);
        t0[i] = d0;
        t1[i] = d1;
        previousInput = b;
        previousOutput = d1;
    }
    dc.previousInput = previousInput;
    dc.previousOutput = previousOutput;
}

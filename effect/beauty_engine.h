// Beauty engine: an asymmetric tube-like soft clipper at the doubled rate, evaluated with
// first-order antiderivative anti-aliasing, followed by a DC blocker.
//
//   u = s w                      (w = beautyDrive(driveGain))
//   g = (F(U) - F(U')) / (U - U')      the mean of the curve f over the step from U' to U,
//                                      or f at the midpoint when the step is below 1e-5
//   o = (kBeautySlope U - g) / (kBeautySlope w)   = T(u)/w, T(u) = u - f(u)/kBeautySlope
//   y = R y' + (o - o')          DC blocker, R shared with the Beast engine
//
// Drive scales the input into the curve and divides the output by the same amount, so the
// small-signal gain stays 1 and only the ceiling (T(+-9)/w) falls as the drive rises.
// F and g are in double; u, o and the DC blocker in float. The curve is in beauty_curve.h.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "effect/beauty_curve.h"

struct BeautyChannelState {
    double previousInput = 0.0;     // U'
    double previousIntegral = 0.0;  // F'
    float dcPreviousInput = 0.0f;   // o'
    float dcPreviousOutput = 0.0f;  // y'
    void clear();
};

// w = (8.70596 x driveGain) x 0.3548134: about +18.80 dB and -9 dB.
inline float beautyDrive(float driveGain) { return (8.70596f * driveGain) * 0.3548134f; }
// The slope as the float stage needs it; it is a float, so nothing is lost.
inline constexpr float kBeautySlopeF = static_cast<float>(kBeautySlope);
static_assert(static_cast<double>(kBeautySlopeF) == kBeautySlope);

// k = 1/(w x -kBeautySlope), in float.
inline float beautyInverse(float w) { return 1.0f / (w * -kBeautySlopeF); }
// One doubled-rate sample s through the curve and the DC blocker with coefficient R.
float beautyShape(BeautyChannelState& state, float s, float w, float k, float R);

// The antiderivative F at u: table segment integral on (-9, 9), the lines' closed forms beyond.
double beautyAntiderivative(float u);
// f at m: linear between the table's nodes on (-9, 9), the straight lines beyond.
double beautyCurveAt(double m);

// ---- Written once over a double lane set: ScalarDoubleLanes (math/lanes_scalar.h) for one
// sample, the vector sets for two or four ----
//
// A double lane set D offers, per lane, the scalar double operations (load, store, splat, add,
// sub, mul, div, fma, abs, comparisons, magnitudeGreater (|a| > |b|), select, lowerOf, higherOf),
// narrowScaleStore to W floats, fmaShort(a, b, c), the fused multiply-add for an a of at most 26
// significant bits, and fmaShortBoth for a and b both that short (the product is then exact),
// any, all and bothOf of masks, shiftInLast (the previous group's last lane, then this group's
// but its last), and the index operations truncate, toDouble and gatherRecord (table[4j],
// table[4j + 1] and table[4j + 2]). Every branch of the scalar formulation is computed and the
// lane's own branch selected, so each lane gets exactly what one sample would.

// fma(kBeautyStep, v, c). The step has a short significand; a lane set whose fused multiply-add is
// an emulation may have a shorter exact form beside this (beauty_step_sse2.h).
template <class D>
struct BeautyStepFma {
    static typename D::Vec apply(typename D::Vec v, typename D::Vec c) {
        return D::fmaShort(D::splat(kBeautyStep), v, c);
    }
};

// Whether a sample can be beyond the table: a block whose inputs all lie inside it skips the test
// per group (BeautyReach::inside).
enum class BeautyReach { inside, anywhere };

// |u| as its bits, which order magnitudes as the floats do: the largest of a block's tells whether
// any sample reached 9, where the lines' forms take over (a not-a-number counts as beyond, which
// only costs the test per group). Integers, so that the block's loop keeps its vector form.
inline uint32_t beautyMagnitudeBits(float u) { return std::bit_cast<uint32_t>(u) & 0x7FFFFFFFu; }
inline constexpr uint32_t kBeautyTableEndBits = std::bit_cast<uint32_t>(9.0f);

// Segment j of the table holding x = (u + 9) x 2048/18, never below 0. Rounding can put x at 2048
// for u just below 9, so j stops at 2047; a NaN also lands on 2047 rather than outside the table.
// Inside the table (|u| < 9, no NaN) x is above 0 already.
template <class D, BeautyReach kReach = BeautyReach::anywhere>
[[gnu::always_inline]] inline auto beautySegment(typename D::Vec x) {
    const auto below = D::lowerOf(x, D::splat(kBeautyLastSegment));
    if constexpr (kReach == BeautyReach::inside) return D::truncate(below);
    return D::truncate(D::higherOf(below, D::splat(0.0)));
}

// The antiderivative in three parts, each a dependent chain of its own: the table segment
// (where the sample falls in it, the curve's node below, the curvature term and the segment's
// integral I[j]), the linear part (inner) from them, then the step times it plus I[j], or the
// lines' forms beyond the table. Where the fused multiply-add is a long emulation
// (D::kFmaEmulated) the block runs them as passes, so that each pass keeps many samples in
// flight; otherwise in one. Forced inline: called twice per step of a block loop, they would
// otherwise rebuild their constants on every call and keep the two calls from overlapping.
template <class D>
struct BeautySegmentLanes {
    typename D::Vec node, offset, curvature, integral;  // a, d, d (d (b - a)/2), I[j]
};

template <class D, BeautyReach kReach = BeautyReach::anywhere>
[[gnu::always_inline]] inline BeautySegmentLanes<D> beautySegmentLanes(typename D::Vec U) {
    using Vec = typename D::Vec;
    const Vec x = D::mul(D::add(U, D::splat(9.0)), D::splat(kBeautyNodesPerUnit));
    const auto j = beautySegment<D, kReach>(x);
    const Vec d = D::sub(x, D::toDouble(j));
    Vec a, halfRise, integral;
    D::gatherRecord(beautySegmentRecords.data(), j, a, halfRise, integral);
    return {a, d, D::mul(d, D::mul(d, halfRise)), integral};
}

// The node a (a float widened) has a short significand: fmaShort may use that.
template <class D>
[[gnu::always_inline]] inline typename D::Vec beautyInnerLanes(typename D::Vec node, typename D::Vec offset,
                                                               typename D::Vec curvature) {
    return D::fmaShort(node, offset, curvature);
}

template <class D, BeautyReach kReach = BeautyReach::anywhere>
[[gnu::always_inline]] inline typename D::Vec beautyOuterLanes(typename D::Vec U, typename D::Vec inner,
                                                               typename D::Vec integral) {
    using Vec = typename D::Vec;
    Vec F = BeautyStepFma<D>::apply(inner, integral);
    if constexpr (kReach == BeautyReach::inside) return F;
    // U is u widened, so comparing U compares u. Beyond the table (rare): the lines' forms.
    if (D::any(D::greaterEqual(D::abs(U), D::splat(9.0)))) [[unlikely]] {
        const auto high = D::greaterEqual(U, D::splat(9.0));
        const auto low = D::lessEqual(U, D::splat(-9.0));
        const Vec square = D::fma(U, U, D::splat(-81.0));
        F = D::select(high,
                      D::fma(square, D::splat(kBeautyHalfSlope),
                             D::fma(D::sub(U, D::splat(9.0)), D::splat(kBeautyLineInterceptHigh),
                                    D::splat(kBeautyIntegralHigh))),
                      D::select(low,
                                D::fma(square, D::splat(kBeautyHalfSlope),
                                       D::fma(D::add(U, D::splat(9.0)),
                                              D::splat(kBeautyLineInterceptLow),
                                              D::splat(kBeautyIntegralLow))),
                                F));
    }
    return F;
}

// The antiderivative F at U (u widened) in one pass.
template <class D, BeautyReach kReach = BeautyReach::anywhere>
[[gnu::always_inline]] inline typename D::Vec beautyAntiderivativeLanes(typename D::Vec U) {
    const BeautySegmentLanes<D> segment = beautySegmentLanes<D, kReach>(U);
    return beautyOuterLanes<D, kReach>(U, beautyInnerLanes<D>(segment.node, segment.offset, segment.curvature),
                                       segment.integral);
}

// f at m: linear between the table's nodes on (-9, 9), the straight lines beyond.
template <class D>
typename D::Vec beautyCurveAtLanes(typename D::Vec m) {
    using Vec = typename D::Vec;
    const Vec high = D::add(D::mul(m, D::splat(kBeautySlope)), D::splat(kBeautyLineInterceptHigh));
    const Vec low = D::add(D::mul(m, D::splat(kBeautySlope)), D::splat(kBeautyLineInterceptLow));
    const Vec x = D::mul(D::add(m, D::splat(9.0)), D::splat(kBeautyNodesPerUnit));
    const auto j = beautySegment<D>(x);
    Vec a, halfRise, integral;
    D::gatherRecord(beautySegmentRecords.data(), j, a, halfRise, integral);
    // Twice the half rise is the rise itself, exactly.
    const Vec table = D::add(a, D::mul(D::sub(x, D::toDouble(j)), D::add(halfRise, halfRise)));
    return D::select(D::greaterEqual(m, D::splat(9.0)), high,
                     D::select(D::lessEqual(m, D::splat(-9.0)), low, table));
}

// The curve's output before the DC blocker: o = k x float(U x -slope + g), g the mean of f from
// the previous input to U (or f at the midpoint when they are close, which would divide by
// almost nothing). In parts: the quotient with the lanes far enough apart for it, the midpoint
// where they were not, and the output; forced inline, as the parts of the antiderivative are.
template <class D>
struct BeautyQuotientLanes {
    typename D::Vec g;
    typename D::Mask far;
};

template <class D>
[[gnu::always_inline]] inline BeautyQuotientLanes<D> beautyQuotientLanes(typename D::Vec u, typename D::Vec F,
                                                                         typename D::Vec pu,
                                                                         typename D::Vec previousF) {
    const typename D::Vec step = D::sub(u, pu);
    const auto far = D::magnitudeGreater(step, D::splat(0.00001));
    // Lanes that take the midpoint divide by 1 rather than by a step that may be 0, which would
    // trap where a host has unmasked division by zero; their quotient is not used. Always, not
    // only when some lane is close: clang moves a division out of a branch.
    return {D::div(D::sub(F, previousF), D::select(far, step, D::splat(1.0))), far};
}

// g where the step was far, f at the midpoint where it was close.
template <class D>
typename D::Vec beautyMidpointWhereClose(const BeautyQuotientLanes<D>& q, typename D::Vec u, typename D::Vec pu) {
    return D::select(q.far, q.g, beautyCurveAtLanes<D>(D::mul(D::add(pu, u), D::splat(0.5))));
}

template <class D>
[[gnu::always_inline]] inline void beautyOutputLanes(typename D::Vec u, typename D::Vec g, const float* k, float* o) {
    // u (a float widened) and the slope (a float) are both short: their product is exact.
    D::narrowScaleStore(o, D::fmaShortBoth(u, D::splat(-kBeautySlope), g), k);
}

template <class D>
[[gnu::always_inline]] inline void beautyMeanLanes(typename D::Vec u, typename D::Vec F, typename D::Vec pu,
                                                   typename D::Vec previousF, const float* k, float* o) {
    BeautyQuotientLanes<D> q = beautyQuotientLanes<D>(u, F, pu, previousF);
    if (!D::all(q.far)) q.g = beautyMidpointWhereClose<D>(q, u, pu);
    beautyOutputLanes<D>(u, q.g, k, o);
}

// Working arrays of beautyCurveBlock, index -1 holding the previous block's last input.
struct BeautyLaneScratch {
    static constexpr int32_t kSize = 129;
    double u0[kSize], u1[kSize], f0[kSize], f1[kSize];
    // Between the passes: each sample's segment integral I[j], node a and offset d.
    double integral0[kSize], integral1[kSize];
    double node0[kSize], node1[kSize], offset0[kSize], offset1[kSize];
};

// F0[i], F1[i] for U0[i], U1[i] from begin while a whole group of D::kWidth fits; returns where it
// stopped.
template <class D>
int32_t beautyAntiderivativeBlock(const double* U0, const double* U1, double* F0, double* F1, int32_t begin,
                                  int32_t n, BeautyLaneScratch& s) {
    constexpr int32_t W = D::kWidth;
    int32_t i = begin;
    if constexpr (D::kFmaEmulated) {
        // F holds the curvature term until the second pass makes it the inner part.
        double* I0 = s.integral0;
        double* I1 = s.integral1;
        double* A0 = s.node0;
        double* A1 = s.node1;
        double* D0 = s.offset0;
        double* D1 = s.offset1;
        const auto keep = [&](int32_t q, const BeautySegmentLanes<D>& v, double* f, double* in, double* a, double* d) {
            D::store(f + q, v.curvature);
            D::store(in + q, v.integral);
            D::store(a + q, v.node);
            D::store(d + q, v.offset);
        };
        for (; i + W <= n; i += W) {
            keep(i, beautySegmentLanes<D>(D::load(U0 + i)), F0, I0, A0, D0);
            keep(i, beautySegmentLanes<D>(D::load(U1 + i)), F1, I1, A1, D1);
        }
        for (int32_t q = begin; q + W <= i; q += W) {
            D::store(F0 + q, beautyInnerLanes<D>(D::load(A0 + q), D::load(D0 + q), D::load(F0 + q)));
            D::store(F1 + q, beautyInnerLanes<D>(D::load(A1 + q), D::load(D1 + q), D::load(F1 + q)));
        }
        for (int32_t q = begin; q + W <= i; q += W) {
            D::store(F0 + q, beautyOuterLanes<D>(D::load(U0 + q), D::load(F0 + q), D::load(I0 + q)));
            D::store(F1 + q, beautyOuterLanes<D>(D::load(U1 + q), D::load(F1 + q), D::load(I1 + q)));
        }
    } else {
        for (; i + W <= n; i += W) {
            D::store(F0 + i, beautyAntiderivativeLanes<D>(D::load(U0 + i)));
            D::store(F1 + i, beautyAntiderivativeLanes<D>(D::load(U1 + i)));
        }
    }
    return i;
}

// The means of the pairs from begin while a whole group fits; returns where it stopped. y0's
// predecessor is the previous y1, y1's the same sample's y0.
template <class D>
int32_t beautyMeanBlock(const double* U0, const double* U1, const double* F0, const double* F1, const float* k,
                        float* o0, float* o1, int32_t begin, int32_t n) {
    int32_t i = begin;
    for (; i + D::kWidth <= n; i += D::kWidth) {
        const auto u0 = D::load(U0 + i);
        const auto f0 = D::load(F0 + i);
        beautyMeanLanes<D>(u0, f0, D::load(U1 + i - 1), D::load(F1 + i - 1), k + i, o0 + i);
        beautyMeanLanes<D>(D::load(U1 + i), D::load(F1 + i), u0, f0, k + i, o1 + i);
    }
    return i;
}

// Both steps in one loop, from begin while a whole group fits, for a fused multiply-add of one
// instruction: each antiderivative goes straight into its means, the previous y1's by a lane
// shift, and only F1 is kept (for the next group of another lane set and for the next block).
// The two means share one test for close steps. Returns where it stopped.
template <class D, BeautyReach kReach>
int32_t beautyAntiderivativeAndMeanBlock(const double* U0, const double* U1, double* F1, const float* k,
                                         float* o0, float* o1, int32_t begin, int32_t n) {
    using Vec = typename D::Vec;
    static_assert(!D::kFmaEmulated);
    constexpr int32_t W = D::kWidth;
    // Its last lane is F1[begin - 1].
    Vec previousF1 = D::splat(F1[begin - 1]);
    int32_t i = begin;
    for (; i + W <= n; i += W) {
        const Vec u0 = D::load(U0 + i);
        const Vec u1 = D::load(U1 + i);
        const Vec f0 = beautyAntiderivativeLanes<D, kReach>(u0);
        const Vec f1 = beautyAntiderivativeLanes<D, kReach>(u1);
        D::store(F1 + i, f1);
        const Vec pu0 = D::load(U1 + i - 1);
        BeautyQuotientLanes<D> q0 = beautyQuotientLanes<D>(u0, f0, pu0, D::shiftInLast(previousF1, f1));
        BeautyQuotientLanes<D> q1 = beautyQuotientLanes<D>(u1, f1, u0, f0);
        if (!D::all(D::bothOf(q0.far, q1.far))) [[unlikely]] {
            q0.g = beautyMidpointWhereClose<D>(q0, u0, pu0);
            q1.g = beautyMidpointWhereClose<D>(q1, u1, u0);
        }
        beautyOutputLanes<D>(u0, q0.g, k + i, o0 + i);
        beautyOutputLanes<D>(u1, q1.g, k + i, o1 + i);
        previousF1 = f1;
    }
    return i;
}

// Beauty's curve over a block in the lanes of D, what does not fill a group in those of S (the
// same arithmetic one sample at a time): o0[i], o1[i] for y0[i], y1[i] before the DC blocker
// (dc_blocker_pair.h), which the chain runs for both channels together.
template <class D, class S>
void beautyCurveBlock(BeautyChannelState& channel, const float* w, const float* k, const float* y0,
                      const float* y1, float* o0, float* o1, int32_t n, BeautyLaneScratch& s) {
    double* U0 = s.u0 + 1;
    double* U1 = s.u1 + 1;
    double* F0 = s.f0 + 1;
    double* F1 = s.f1 + 1;
    U1[-1] = channel.previousInput;
    F1[-1] = channel.previousIntegral;
    uint32_t largest = 0;
    for (int32_t i = 0; i < n; ++i) {
        const float u0 = y0[i] * w[i];
        const float u1 = y1[i] * w[i];
        U0[i] = u0;
        U1[i] = u1;
        if constexpr (!D::kFmaEmulated) largest = std::max({largest, beautyMagnitudeBits(u0), beautyMagnitudeBits(u1)});
    }
    if constexpr (D::kFmaEmulated) {
        const int32_t grouped = beautyAntiderivativeBlock<D>(U0, U1, F0, F1, 0, n, s);
        beautyAntiderivativeBlock<S>(U0, U1, F0, F1, grouped, n, s);
        beautyMeanBlock<S>(U0, U1, F0, F1, k, o0, o1, beautyMeanBlock<D>(U0, U1, F0, F1, k, o0, o1, 0, n), n);
    } else {
        const auto fused = [&](auto reach) {
            constexpr BeautyReach kReach = decltype(reach)::value;
            const int32_t grouped = beautyAntiderivativeAndMeanBlock<D, kReach>(U0, U1, F1, k, o0, o1, 0, n);
            beautyAntiderivativeAndMeanBlock<S, kReach>(U0, U1, F1, k, o0, o1, grouped, n);
        };
        if (largest >= kBeautyTableEndBits) {
            fused(std::integral_constant<BeautyReach, BeautyReach::anywhere>{});
        } else {
            fused(std::integral_constant<BeautyReach, BeautyReach::inside>{});
        }
    }
    channel.previousInput = U1[n - 1];
    channel.previousIntegral = F1[n - 1];
}

// The whole chain against a reference model: a plain, one-sample-at-a-time transcription of the
// chain's arithmetic (every rounding, every fused multiply-add, the block-start, per-sample and
// block-end order, the meters' reports and the sleep decision), written without the stage
// structs. Velvetron must match it bit for bit, and report the same automation, while the
// controls move, the input stops and starts, the effect falls asleep and wakes, and the host
// resets it. Shared with the effect: the oversampler (it has its own tests against a direct
// convolution), the Beauty tables, the parameter mappings and idle sleep's bookkeeping of holds
// and counts (IdleSleep, tested on its own in dsp_chain_sleep_test); whether a block is quiet and
// the chain settled, the model decides from its own state.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "effect/beauty_curve.h"
#include "effect/chain_kernel_set.h"
#include "effect/half_band_filter.h"
#include "effect/idle_sleep.h"
#include "framework/fp_mode.h"
#include "math/portable_math.h"
#include "unit/chain_rig.h"
#include "unit/kernel_sets.h"

namespace {

using std::fma;
namespace pm = math;

constexpr float kPreDb[31] = {-9.19f, -8.20f, -7.22f, -6.25f, -5.28f, -4.32f, -3.37f, -2.42f,
                              -1.49f, -0.56f, 0.34f,  1.24f,  2.12f,  3.17f,  4.18f,  5.14f,
                              6.07f,  6.96f,  7.94f,  9.09f,  10.37f, 11.81f, 13.56f, 15.58f,
                              17.52f, 19.27f, 20.94f, 22.40f, 23.61f, 24.80f, 26.07f};
// Gain in dB after the shaper, indexed like kPreDb and of roughly opposite sign, so that more
// drive changes the colour more than the loudness. At 12.5 dB of drive it gives -2.575.
constexpr float kMakeupDb[31] = {9.19f,   8.21f,   7.23f,   6.26f,   5.30f,   4.34f,   3.39f,
                                 2.45f,   1.52f,   0.61f,   -0.29f,  -1.18f,  -2.05f,  -3.10f,
                                 -4.10f,  -5.07f,  -6.00f,  -6.92f,  -7.92f,  -9.09f,  -10.39f,
                                 -11.81f, -13.50f, -15.37f, -17.11f, -18.66f, -20.10f, -21.39f,
                                 -22.56f, -23.69f, -24.80f};

struct Beast5 {
    float pre, makeup, bias, biasTanh, slopeNorm;
};

// Turns a drive in dB into the five figures the Beast shaper runs on. process() glides towards
// them, while reset() takes them at once.
Beast5 beastTargetsFor(float driveDb) {
    const float e = std::clamp(driveDb, 0.0f, 30.0f);
    // Capping k at 29 keeps k + 1 inside the 31 entries: a drive of exactly 30 becomes k = 29, f =
    // 1, which gives the last entry.
    const int k = std::min(static_cast<int>(e), 29);
    const float f = e - static_cast<float>(k);
    const float preDb = fma(f, kPreDb[k + 1] - kPreDb[k], kPreDb[k]);
    const float makeupDb = fma(f, kMakeupDb[k + 1] - kMakeupDb[k], kMakeupDb[k]);
    Beast5 t;
    t.pre = pm::powf(10.0f, 0.05f * preDb);
    t.makeup = pm::powf(10.0f, 0.05f * makeupDb);
    // The bias stays at 0.04 up to 12 dB, then falls in a straight line to about 0.015 at 30 dB;
    // at 21 dB it is about 0.0275.
    t.bias = e <= 12.0f ? 0.04f : (e - 12.0f) * (-0.024999999f) / 18.0f + 0.04f;
    t.biasTanh = pm::tanhf(t.bias);
    // 1 - tanh(bias)^2 is the slope of tanh at the bias point. Dividing by it, with 1.3 cancelling
    // the 0.7692308 applied to the shaper's input, leaves a small signal with a gain of just pre,
    // whatever the bias.
    t.slopeNorm = 1.3f / fma(-t.biasTanh, t.biasTanh, 1.0f);
    return t;
}

// A rational approximation of tanh, odd in u. At 4.97 the quotient has all but reached 1; further
// out it would climb past 1, since the numerator has the higher power of u, so the two early
// returns are part of the curve.
float padeTanh(float u) {
    if (u > 4.97f) return 1.0f;
    if (u < -4.97f) return -1.0f;
    const float x2 = u * u;
    const float num = fma(x2, fma(x2, x2 + 378.0f, 17325.0f), 135135.0f);
    const float den = fma(x2, fma(x2, fma(x2, 28.0f, 3150.0f), 62370.0f), 135135.0f);
    return u * num / den;
}

// Moves in equal steps and lands exactly on the target, never past it. Code elsewhere relies on
// this when it compares a mix with 0, 1 or its target using ==.
float ramp(float value, float target, float step) {
    if (value < target) return std::min(target, value + step);
    if (value > target) return std::max(target, value - step);
    return value;
}

// Tells whether one more smoothing step would change m at all. A one-pole glide need not reach its
// target in float: it stalls once the increment is rounded away, so "arrived" has to mean "no
// longer moves" and not "equal".
bool movesUnder(float m, float target, float a) { return fma(a, target - m, m) != m; }

bool anyMoves(const Beast5& s, const Beast5& t, float a) {
    return movesUnder(s.pre, t.pre, a) || movesUnder(s.makeup, t.makeup, a) ||
           movesUnder(s.bias, t.bias, a) || movesUnder(s.biasTanh, t.biasTanh, a) ||
           movesUnder(s.slopeNorm, t.slopeNorm, a);
}

// The curve spans -9 to 9 in 2048 segments. A position just under 9 can round up to 2048 in the
// multiplication, and the cap keeps j + 1 at 2048 or below.
int32_t segment(double x) { return std::min(static_cast<int32_t>(x), 2047); }

// The antiderivative of the Beauty curve, which beautyShape differences. Within a segment the
// curve is a straight line from a to b, so its integral is a * d + (b - a) * d^2 / 2, scaled by
// the segment width 18 / 2048 = 0.0087890625 and added to the stored integral up to j.
double beautyF(float u) {
    const double U = u;
    // Beyond the table the curve carries on as a straight line. Half its slope times U^2 - 81,
    // plus the intercept times the distance past 9, continues the integral from its value at the
    // edge.
    if (u >= 9.0f)
        return fma(fma(U, U, -81.0), 1.0000640153884888,
                   fma(U - 9.0, kBeautyLineInterceptHigh, kBeautyIntegralHigh));
    if (u <= -9.0f)
        return fma(fma(U, U, -81.0), 1.0000640153884888,
                   fma(U + 9.0, kBeautyLineInterceptLow, kBeautyIntegralLow));
    const double x = (U + 9.0) * 113.77777777777777;
    const int32_t j = segment(x);
    const double d = x - j, a = beautyCurve[j], b = beautyCurve[j + 1];
    return fma(0.0087890625, fma(a, d, d * (d * ((b - a) * 0.5))), beautyCurveIntegral[j]);
}

// The curve itself rather than its integral: linear interpolation inside the table and the same
// outer lines as beautyF. The two have to describe one curve, because beautyShape switches between
// them from sample to sample.
double beautyMidpoint(double m) {
    if (m >= 9.0) return m * 2.0001280307769775 + kBeautyLineInterceptHigh;
    if (m <= -9.0) return m * 2.0001280307769775 + kBeautyLineInterceptLow;
    const double x = (m + 9.0) * 113.77777777777777;
    const int32_t j = segment(x);
    return beautyCurve[j] + (x - j) * (static_cast<double>(beautyCurve[j + 1]) - beautyCurve[j]);
}

// Holds the prepared figures and the running state of the whole chain. prepare() must come before
// process(), as it sets the rate-dependent figures and ends in reset(). Output goes to the
// caller's buffers, and automation is appended to reports, which no method here clears.
struct ReferenceChain {
    Velvetron& fx;  // only its parameter cells are read
    std::vector<Rig::Report> reports;

    // Prepared figures.
    float rate = 44100.0f;
    float sb0 = 1, sb1 = 0, sb2 = 0, sa1 = 0, sa2 = 0;
    double fb0 = 1, fb1 = 0, fb2 = 0, fa1 = 0, fa2 = 0, fc0 = 1, fc1 = 0, fd1 = 0;
    float flairStep = 0.001f, engineStep = 0.001f, powerStep = 0.002f, R = 0.9995f;
    float deEssAttack = 0.1f, deEssRelease = 0.001f, glowAttack = 0.001f, glowRelease = 0.0001f;
    int32_t meterInterval = 1470;

    // Signal state.
    HalfBandFilter up[2], beastDown[2], beautyDown[2];
    // The dry signal's delay line, one ring per channel. Writing at i and reading at i + 33 modulo
    // 64 gives a delay of 31 samples, the same figure prepare() hands to the sleep bookkeeping.
    float ring[2][64] = {};
    int32_t ringIndex[2] = {};
    float beastPrevIn[2] = {}, beastPrevOut[2] = {};
    double beautyPrevU[2] = {}, beautyPrevF[2] = {};
    float beautyPrevO[2] = {}, beautyPrevY[2] = {};
    float z1[2] = {}, z2[2] = {};
    float deEssEnvelope = 0, deEssGain = 1, deEssStep = 0;
    int32_t deEssPhase = 0;
    double flairState[2][3] = {};
    // The two last-sent values start outside the ranges their meters can take, 0 to 1 and -20 to
    // 3, so the first due report goes out whatever the reading.
    float glowEnvelope = 0, vuMeanSquare = 0, lastGlowSent = -1, lastVuSent = -100;
    int32_t meterCountdown = 0;
    bool pushPending = false;
    float driveGain = 1, outputGain = 1;
    Beast5 beast{1, 1, 0.04f, 0.04f, 1.3f};
    float flairMix = 0, powerMix = 1, engineMix = 1;
    IdleSleep sleep{};

    explicit ReferenceChain(Velvetron& effect) : fx(effect) {
        for (int ch = 0; ch < 2; ++ch) {
            up[ch].taps = designHalfBandTaps();
            beastDown[ch] = beautyDown[ch] = up[ch];
        }
    }

    float cell(int32_t i) { return fx.getParameter(i); }
    int32_t index(int32_t i) { return zar::discreteIndex(fx.parameterSpec(i), cell(i)); }
    float plain(int32_t i) { return fx.parameterSpec(i).toPlain(cell(i)); }

    // Derives every rate-dependent figure, in float or double as declared, since a different width
    // or grouping would change the last bits. The de-esser's release must be known before
    // sleep.prepare, and reset() comes last.
    void prepare(double r) {
        rate = static_cast<float>(r);
        // The split sits at 6000 Hz unless that is above 0.45 of the rate: at 8000 Hz it drops to
        // 3600. What follows is a second-order low-pass with a Q of about 0.707.
        const float f = std::max(std::min(0.45f * rate, 6000.0f), 1.0f);
        const float w = f * 6.2831855f / rate;
        const float c = pm::cosf(w), s = pm::sinf(w), alpha = s / 1.4142f, n = 1.0f / (1.0f + alpha);
        sb0 = sb2 = (1.0f - c) * 0.5f * n;
        sb1 = (1.0f - c) * n;
        sa1 = -2.0f * c * n;
        sa2 = (1.0f - alpha) * n;
        if (std::fabs(44100.0 - r) < 0.5) {
            fb0 = 1.270198380683919, fb1 = -0.24972623814284828, fb2 = -0.4481242863596004;
            fa1 = -0.04468547541274459, fa2 = -0.2594456005041687;
            fc1 = -0.0450064290343801, fd1 = -0.21428503395416024;
        } else if (std::fabs(48000.0 - r) < 0.5) {
            fb0 = 1.26070661437081, fb1 = -0.37791605601463024, fb2 = -0.38244071249203804;
            fa1 = -0.15595148121994318, fa2 = -0.22515283638371522;
            fc1 = -0.07503762705905344, fd1 = -0.25195705066592117;
        } else {
            // A bilinear design with K prewarped so that the peak falls exactly on f0. The
            // numerator equals the denominator plus D * (1 - z^-2), so the gain is 1 at DC and at
            // half the rate and about 1.417, or 3 dB, at f0.
            const double pi = 3.14159265358979323846;
            const double f0 = std::min(0.45 * r, 6330.404432004256);
            const double om = 2.0 * pi * f0;
            const double K = om / pm::tan(pi * f0 / r);
            const double B = om / 0.4678131625380577;
            const double C = om * om + K * K + B * K;
            const double D = B * 0.41656173452827167 * K / C;
            fb0 = 1.0 + D;
            fa1 = fb1 = (2.0 * (om * om) - 2.0 * (K * K)) / C;
            fa2 = (om * om + K * K - B * K) / C;
            fb2 = fa2 - D;
            // With fc0 = 1 and these two at zero, the second Flair stage passes its input through;
            // the stored sets use it as a real first-order filter.
            fc1 = fd1 = 0.0;
        }
        fc0 = 1.0;
        const float ms = 0.001f;
        // The steps are per sample, so a full fade of Flair or engine takes 20 ms, or 882 samples
        // at 44100, and a power fade half of that.
        flairStep = engineStep = 1.0f / ((20.0f * ms) * rate);
        powerStep = 1.0f / ((10.0f * ms) * rate);
        // The feedback of the DC blockers after both shapers. They run on the oversampled signal,
        // two samples per input sample, hence 2 * rate; at 44100 R is about 0.99943.
        R = 1.0f - 50.265484f / (2.0f * rate);
        deEssAttack = 1.0f - pm::expf(-1.0f / ((0.5f * ms) * rate));
        deEssRelease = 1.0f - pm::expf(-1.0f / ((60.0f * ms) * rate));
        glowAttack = 1.0f - pm::expf(-1.0f / ((25.0f * ms) * rate));
        glowRelease = 1.0f - pm::expf(-1.0f / ((350.0f * ms) * rate));
        meterInterval = static_cast<int32_t>(rate / 30.0f);
        sleep.prepare(deEssRelease, 31);
        reset();
    }

    // Forgets the Beast engine's filter memory. Besides reset(), process() calls it when this
    // engine is about to fade in after standing still, so that no stale tail is heard.
    void clearBeast() {
        for (int ch = 0; ch < 2; ++ch) {
            beastDown[ch].clear();
            beastPrevIn[ch] = beastPrevOut[ch] = 0.0f;
        }
    }
    void clearBeauty() {
        for (int ch = 0; ch < 2; ++ch) {
            beautyDown[ch].clear();
            beautyPrevU[ch] = beautyPrevF[ch] = 0.0;
            beautyPrevO[ch] = beautyPrevY[ch] = 0.0f;
        }
    }

    // Clears all signal memory and puts the smoothed controls straight on their targets, so that
    // nothing glides after a reset. It reads the parameter cells as they stand at the call, and
    // asks for the controls to be reported in the next block.
    void reset() {
        clearBeast();
        clearBeauty();
        for (int ch = 0; ch < 2; ++ch) {
            up[ch].clear();
            z1[ch] = z2[ch] = 0.0f;
            std::fill(std::begin(ring[ch]), std::end(ring[ch]), 0.0f);
            ringIndex[ch] = 0;
            std::fill(std::begin(flairState[ch]), std::end(flairState[ch]), 0.0);
        }
        vuMeanSquare = 0, lastGlowSent = -1, deEssPhase = 0, glowEnvelope = 0, deEssEnvelope = 0;
        deEssGain = 1, deEssStep = 0, lastVuSent = -100, meterCountdown = 0;
        driveGain = pm::powf(10.0f, 0.05f * plain(kDrive));
        outputGain = pm::powf(10.0f, 0.05f * plain(kOutput));
        beast = beastTargetsFor(plain(kDrive));
        flairMix = index(kFlair) != 0 ? 1.0f : 0.0f;
        powerMix = index(kPower) != 0 ? 1.0f : 0.0f;
        engineMix = static_cast<float>(index(kEngine));
        sleep.reset();
        pushPending = true;
    }

    // Runs at the end of each block, asleep or awake. The VU smoothing advances every time, while
    // reports wait for the countdown. The countdown starts at 0, so the first block after a reset
    // is due at once, even an empty one.
    void updateMeters(int32_t frames, float sum) {
        const bool on = index(kPower) != 0;
        float g = 0.0f;
        if (on) {
            // A level of 1.3 gives L of about 1, hence 15 dB and a glow of 15 / 21, about 0.71;
            // anything at or below -15 dB before the offset shows as 0. The test on L keeps the
            // logarithm away from zero.
            const float L = 0.7692308f * glowEnvelope;
            const float dB = L > 0.000001f ? 20.0f * pm::log10f(L) + 15.0f : -105.0f;
            g = std::clamp(dB / 21.0f, 0.0f, 1.0f);
        }
        // The block length enters the exponent, so the 0.3 s time constant holds for any block
        // size. An empty block gives c = 0 and leaves the mean square alone; dividing by at least
        // 1 avoids 0 / 0, whose NaN would stick.
        const float c = 1.0f - pm::expf(static_cast<float>(frames) / (rate * -0.3f));
        vuMeanSquare = fma(c, sum / static_cast<float>(std::max(frames, 1)) - vuMeanSquare, vuMeanSquare);
        float v = -20.0f;
        if (on) v = std::clamp(10.0f * pm::log10f(vuMeanSquare + 1e-12f) + 3.01f + 18.0f, -20.0f, 3.0f);
        meterCountdown -= frames;
        if (meterCountdown > 0) return;
        meterCountdown = meterInterval;
        // Changes under 0.01 are held back, except the arrival at 0: a last report of 0.005
        // followed by 0 differs too little, yet must go out or the display would stay lit. The VU
        // has the same exception at -20.
        if (std::fabs(g - lastGlowSent) >= 0.01f || (g == 0.0f && lastGlowSent != 0.0f)) {
            lastGlowSent = g;
            reports.push_back({kGlow, std::max(g, 0.0f)});
        }
        if (std::fabs(v - lastVuSent) >= 0.1f || (v == -20.0f && lastVuSent != -20.0f)) {
            lastVuSent = v;
            reports.push_back({kVu, std::clamp((v + 20.0f) / 23.0f, 0.0f, 1.0f)});
        }
    }

    // Reports the control values once after a reset. It comes last in both paths through
    // process(), so these entries follow the meters' in reports, whose order the test compares.
    void pushParameters() {
        if (!pushPending) return;
        pushPending = false;
        for (const int32_t i : {0, 1, 2, 3, 4, 7}) reports.push_back({i, cell(i)});
    }

    // One oversampled sample of the Beauty shaper, with antiderivative antialiasing and a DC
    // blocker. Its previous values are those of the call before, so a channel's two samples must
    // be passed in time order.
    float beautyShape(int ch, float s, float w, float k) {
        const float u = s * w;
        const double U = u;
        const double F = beautyF(u);
        // The mean of the curve between the last input and this one is the difference of the
        // integrals over the difference of the inputs. When the inputs nearly coincide that
        // quotient loses its precision, so the curve at their midpoint stands in for it.
        const double g = std::fabs(U - beautyPrevU[ch]) > 0.00001
                             ? (F - beautyPrevF[ch]) / (U - beautyPrevU[ch])
                             : beautyMidpoint((beautyPrevU[ch] + U) * 0.5);
        beautyPrevU[ch] = U;
        beautyPrevF[ch] = F;
        // k is negative, so the curve's outer slope cancels: o equals the input s minus the
        // curve's value divided by that slope and by w.
        const float o = k * static_cast<float>(fma(U, -2.0001280307769775, g));
        const float y = fma(R, beautyPrevY[ch], o - beautyPrevO[ch]);
        beautyPrevO[ch] = o;
        beautyPrevY[ch] = y;
        return y;
    }

    // Works out the next gain for the high band and spreads the change over eight samples, which
    // is why process() calls it at phase 0.
    void deEssTarget(float thresholdDb) {
        const float D = deEssEnvelope > 0.000001f ? 20.0f * pm::log10f(deEssEnvelope) : -120.0f;
        const float over = D - thresholdDb;
        // A soft knee 12 dB wide. The parabola meets both neighbours: at -6 it is 0 and at 6 it is
        // 144 / 24 = 6, the same as over itself; at the threshold it gives 1.5.
        const float y = over <= -6.0f ? 0.0f
                        : over < 6.0f ? (over + 6.0f) * (over + 6.0f) / 24.0f
                                      : over;
        // The share of y that is cut grows with y, from a half towards three quarters. For y = 6,
        // r is 1.75 and the cut is 6 * 1.75 / 2.75, about 3.8 dB. The next line limits it to 12
        // dB.
        const float r = std::clamp(1.0f + y * 0.125f, 1.0f, 3.0f);
        const float cut = y * r / (r + 1.0f);
        const float exponent = cut > 12.0f ? -0.6f : cut * -0.05f;
        deEssStep = (pm::powf(10.0f, exponent) - deEssGain) * 0.125f;
    }

    // Takes the control targets once per block, goes through the samples one by one, then updates
    // the meters, decides on sleep and reports, in that order. A block of 0 frames is valid and
    // still passes through the block-end steps.
    void process(const float* inL, const float* inR, float* outL, float* outR, int32_t frames) {
        const float driveTarget = pm::powf(10.0f, 0.05f * plain(kDrive));
        const float outputTarget = pm::powf(10.0f, 0.05f * plain(kOutput));
        const int32_t flairIndex = index(kFlair);
        const float flairTarget = flairIndex != 0 ? 1.0f : 0.0f;
        const float powerTarget = index(kPower) != 0 ? 1.0f : 0.0f;
        const float engineTarget = static_cast<float>(index(kEngine));
        // At a mix of exactly 1 the Beast branch has not been running and its memory is old, and
        // at 0 the same holds for Beauty. The clearing happens before the fade's first sample.
        if (engineMix != engineTarget && engineMix == 1.0f) clearBeast();
        if (engineMix != engineTarget && engineMix == 0.0f) clearBeauty();
        const float amount = plain(kDeess);
        const float a = 1.0f - pm::expf(-1.0f / (rate * 0.02f));
        const Beast5 beastTarget = beastTargetsFor(plain(kDrive));
        // While Beast is inaudible its figures jump to their targets, so a later switch back
        // starts from the current drive and not from a long-past one.
        if (engineTarget == 1.0f && engineMix == 1.0f) beast = beastTarget;
        const bool beastMoving = anyMoves(beast, beastTarget, a);

        bool silent = true;
        // Only exact zeros count, -0.0 among them; a faint signal keeps the chain awake. An empty
        // block counts as silent.
        for (int32_t i = 0; i < frames && silent; ++i) silent = inL[i] == 0.0f && inR[i] == 0.0f;
        if (silent && sleep.asleep && sleep.snapshotMatches(controlCells())) {
            sleep.skip(frames);
            std::fill(outL, outL + std::max(frames, 0), 0.0f);
            std::fill(outR, outR + std::max(frames, 0), 0.0f);
            // The lamp's decay over the whole block as a single power, since no samples are
            // processed here. It rounds differently from the sample loop, so the bits depend on
            // taking this path in the same blocks as the effect.
            glowEnvelope *= pm::powf(1.0f - glowRelease, static_cast<float>(frames));
            updateMeters(frames, 0.0f);
            pushParameters();
            return;
        }
        const int64_t skipped = sleep.wake();
        // The eight-sample cycle continues as if it had run through the sleep: phase 3 with 14
        // frames skipped resumes at 17 % 8 = 1.
        if (skipped != 0) deEssPhase = static_cast<int32_t>((deEssPhase + skipped) % 8);

        const float thresholdDb = fma(amount, -3.5f, -6.0f);
        float sum = 0.0f;
        for (int32_t i = 0; i < frames; ++i) {
            driveGain = fma(a, driveTarget - driveGain, driveGain);
            outputGain = fma(a, outputTarget - outputGain, outputGain);
            // Skipping this when nothing moves changes no bits, as beastMoving is false just when
            // a step would return all five values unchanged.
            if (beastMoving) {
                beast.slopeNorm = fma(a, beastTarget.slopeNorm - beast.slopeNorm, beast.slopeNorm);
                beast.pre = fma(a, beastTarget.pre - beast.pre, beast.pre);
                beast.makeup = fma(a, beastTarget.makeup - beast.makeup, beast.makeup);
                beast.bias = fma(a, beastTarget.bias - beast.bias, beast.bias);
                beast.biasTanh = fma(a, beastTarget.biasTanh - beast.biasTanh, beast.biasTanh);
            }
            powerMix = ramp(powerMix, powerTarget, powerStep);
            engineMix = ramp(engineMix, engineTarget, engineStep);
            const float x[2] = {inL[i], inR[i]};

            float low[2], high[2];
            for (int ch = 0; ch < 2; ++ch) {
                low[ch] = fma(sb0, x[ch], z1[ch]);
                // z1 needs the old z2, so the new value waits in a local until z1 has been
                // written.
                const float z2new = fma(sb2, x[ch], -(sa2 * low[ch]));
                z1[ch] = z2[ch] + fma(sb1, x[ch], -(sa1 * low[ch]));
                z2[ch] = z2new;
                high[ch] = x[ch] - low[ch];
            }
            if (amount > 0.05f) {
                // Both channels share one envelope and one gain, taken from the louder high band,
                // so the stereo image does not shift when the de-esser works.
                const float level = std::max(std::fabs(high[0]), std::fabs(high[1]));
                const float c = level > deEssEnvelope ? deEssAttack : deEssRelease;
                deEssEnvelope = deEssEnvelope + c * (level - deEssEnvelope);
                if (deEssPhase == 0) deEssTarget(thresholdDb);
                deEssPhase = deEssPhase == 7 ? 0 : deEssPhase + 1;
            } else {
                deEssEnvelope = 0.0f;
                if (deEssPhase == 0) {
                    // Switched off, the gain returns to 1 over one cycle: from 0.6 the step is
                    // 0.05, and eight additions, at phases 0 to 7, arrive at 1. If the control
                    // drops mid-cycle, the old step runs on until phase 0.
                    deEssStep = (1.0f - deEssGain) * 0.125f;
                    deEssPhase = 1;
                } else {
                    deEssPhase = deEssPhase == 7 ? 0 : deEssPhase + 1;
                }
            }
            deEssGain += deEssStep;
            const float y[2] = {fma(high[0], deEssGain, low[0]), fma(high[1], deEssGain, low[1])};

            const float scale =
                engineMix < 0.5f ? driveGain : ((8.70596f * driveGain) * 0.3548134f) * 0.325f;
            const float level = std::max(std::fabs(y[0]), std::fabs(y[1])) * scale;
            glowEnvelope = fma(level > glowEnvelope ? glowAttack : glowRelease, level - glowEnvelope,
                               glowEnvelope);

            float z[2] = {y[0], y[1]};
            if (flairIndex != 0 || flairMix != 0.0f) {
                // At a mix of 0 the filter was not being run, so its memory is cleared before the
                // fade in. While fading out the outer condition stays true until the mix reaches
                // 0.
                if (flairMix == 0.0f) std::memset(flairState, 0, sizeof flairState);
                flairMix = ramp(flairMix, flairTarget, flairStep);
                for (int ch = 0; ch < 2; ++ch) {
                    double* s = flairState[ch];
                    const double xx = y[ch];
                    const double v = fma(fb0, xx, s[0]);
                    s[0] = s[1] + fma(fb1, xx, -(fa1 * v));
                    s[1] = fma(fb2, xx, -(fa2 * v));
                    const double w = fma(fc0, v, s[2]);
                    s[2] = fma(fc1, v, -(fd1 * w));
                    const float w32 = static_cast<float>(w);
                    // The separate case for 1 is needed for exact bits: y + (w32 - y) can round to
                    // something other than w32.
                    z[ch] = flairMix == 1.0f ? w32 : y[ch] + flairMix * (w32 - y[ch]);
                }
            }

            const float w = (8.70596f * driveGain) * 0.3548134f;
            const float k = 1.0f / (w * -2.0001280307769775f);
            float out[2];
            for (int ch = 0; ch < 2; ++ch) {
                // From here the signal runs at twice the rate: interpolate turns one sample into
                // y0 and y1, and decimate brings each engine's pair back to one. During a
                // crossfade both engines run.
                float y0, y1;
                up[ch].interpolate(z[ch], y0, y1);
                float beastOut = 0.0f, beautyOut = 0.0f;
                if (engineMix < 1.0f) {
                    // The bias makes the curve lopsided, which brings in even harmonics.
                    // Subtracting biasTanh takes away the offset this causes at rest.
                    const float t0 = beast.slopeNorm * (padeTanh(fma(y0 * beast.pre, 0.7692308f, beast.bias)) - beast.biasTanh);
                    const float t1 = beast.slopeNorm * (padeTanh(fma(y1 * beast.pre, 0.7692308f, beast.bias)) - beast.biasTanh);
                    // The DC blocker takes two steps per input sample: d1 builds on d0, and the
                    // state kept for the next sample is the second pair, t1 and d1.
                    const float d0 = fma(R, beastPrevOut[ch], t0 - beastPrevIn[ch]);
                    const float d1 = fma(R, d0, t1 - t0);
                    beastPrevIn[ch] = t1;
                    beastPrevOut[ch] = d1;
                    beastOut = beastDown[ch].decimate(d0, d1);
                }
                if (engineMix > 0.0f) {
                    const float b0 = beautyShape(ch, y0, w, k);
                    const float b1 = beautyShape(ch, y1, w, k);
                    beautyOut = beautyDown[ch].decimate(b0, b1);
                }
                // Makeup belongs to Beast alone. The case for 0 matters to the bits: adding a zero
                // Beauty term would turn a -0.0 into +0.0.
                const float wet = engineMix <= 0.0f
                                      ? beastOut * (outputGain * beast.makeup)
                                      : beautyOut * (engineMix * outputGain) +
                                            beastOut * ((1.0f - engineMix) * outputGain * beast.makeup);
                ring[ch][ringIndex[ch]] = x[ch];
                const float dry = ring[ch][(ringIndex[ch] + 33) % 64];
                ringIndex[ch] = (ringIndex[ch] + 1) % 64;
                // At power 0 the finite result is exactly dry, the undelayed input from 31 samples
                // earlier, taken before the de-esser. At power 1 the difference is still rounded,
                // so the result can differ from wet in its last bits.
                out[ch] = fma(powerMix, wet - dry, dry);
            }
            outL[i] = out[0];
            outR[i] = out[1];
            sum += (out[0] * out[0] + out[1] * out[1]) * 0.5f;
        }
        updateMeters(frames, sum);
        decideSleep(silent, outL, outR, frames, amount, a, driveTarget, outputTarget, beastTarget,
                    powerTarget, engineTarget, flairTarget);
        pushParameters();
    }

    // Falling asleep needs silent input, output that has died away and controls that have stopped
    // moving, sustained until the count is complete. Any failure on the way interrupts the count.
    void decideSleep(bool silent, const float* outL, const float* outR, int32_t frames, float amount,
                     float a, float driveTarget, float outputTarget, const Beast5& beastTarget,
                     float powerTarget, float engineTarget, float flairTarget) {
        if (!sleep.mayCount(silent, amount > 0.05f)) return;
        float peak = 0.0f;
        for (int32_t i = 0; i < frames; ++i) peak = std::max({peak, std::fabs(outL[i]), std::fabs(outR[i])});
        // The linear ramps land on their targets and can be compared with ==. The gains glide
        // exponentially and may stall just short, so they are asked whether they still move.
        const bool settled = powerMix == powerTarget && engineMix == engineTarget &&
                             flairMix == flairTarget && !movesUnder(driveGain, driveTarget, a) &&
                             !movesUnder(outputGain, outputTarget, a) && !anyMoves(beast, beastTarget, a);
        if (peak >= 1e-7f || !settled || deEssEnvelope > 4.0f) {
            sleep.interrupt();
            return;
        }
        if (!sleep.count(frames)) return;
        // The last test is on the de-esser: its envelope must have faded, and neither the current
        // step nor a further pull towards 1 may change the gain. Otherwise samples skipped in
        // sleep would have altered it.
        if (!(deEssEnvelope <= 1e-10f && deEssGain + deEssStep == deEssGain &&
              fma(1.0f - deEssGain, 0.125f, deEssGain) == deEssGain)) {
            sleep.interrupt();
            return;
        }
        sleep.fallAsleep(controlCells());
    }

    // The controls as sleep compares them: the readouts move while asleep, so they count as 0.
    ControlCells controlCells() {
        ControlCells cells{};
        for (int32_t i = 0; i < kNumParameters; ++i) cells[i] = i == kGlow || i == kVu ? 0.0f : cell(i);
        return cells;
    }
};

// Rates with the stored Flair sets (44100, 48000) and with the general design (44100.5, just
// outside the stored set's reach, 96000, 8000 with its lowered split), each with three control
// patterns: busy (every few blocks), moderate, and rare enough for the effect to fall asleep in
// the silences (the block-length variant at two of them). Every kernel set the build and processor have is forced in turn; blockSize picks
// each block's length from a uniform number in [0, 1).
void matchesTheReferenceModel(ChainKernelSet set, int32_t (*blockSize)(float, int),
                              std::initializer_list<double> rates) {
#if defined(__arm__)
    // The 32-bit vector unit always flushes subnormals; the effect uses it only in that mode,
    // which the audio entry turns on. Model and effect run in it alike.
    std::optional<zar::ScopedFlushToZero> flushToZero;
    if (set == ChainKernelSet::Neon) flushToZero.emplace();
#endif
    // Blocks between control changes, one figure per pattern.
    const int controlEvery[] = {5, 40, 300};
    int sleptBlocks = 0;
    for (const double rate : rates) {
        for (int pattern = 0; pattern < 3; ++pattern) {
            SCOPED_TRACE(testing::Message() << chainKernelName(set) << ", rate " << rate << ", pattern " << pattern);
            Rig rig(44100.0, true);
            ASSERT_TRUE(rig.fx->useKernelSet(set));
            ReferenceChain model(*rig.fx);
            rig.fx->prepare(rate, 512);
            model.prepare(rate);
            // Anything the effect reported while being built and prepared is dropped, as the model
            // starts with an empty list. From here both lists grow together.
            rig.automation.clear();
            Noise control{0x1234567u + 977u * static_cast<uint32_t>(pattern)};
            Noise signal{0xBEEFu + static_cast<uint32_t>(pattern)};
            auto uniform = [&] { return control.next(0.5f) + 0.5f; };
            // Each run lasts 2.5 s in phrases of 0.6 s, and every third phrase is silent, so the
            // silence falls at about 1.2 to 1.8 s with signal on both sides.
            const size_t length = static_cast<size_t>(rate * 2.5);
            const size_t phrase = static_cast<size_t>(rate * 0.6);
            int block = 0;
            std::vector<float> inL, inR, outL, outR, refL, refR;
            for (size_t done = 0; done < length; ++block) {
                const int32_t n = blockSize(uniform(), block);
                if (block % controlEvery[pattern] == 0) {
                    const int32_t which = static_cast<int32_t>(uniform() * 8.0f) % 8;
                    float value = uniform();
                    // About two thirds of the values are pushed to 0 or 1, so switches flip and
                    // controls reach their ends; the rest land in between.
                    if (uniform() > 0.35f) value = value > 0.5f ? 1.0f : 0.0f;
                    rig.fx->setParameter(which, value);
                }
                if (block % 97 == 96) {
                    rig.fx->reset();
                    model.reset();
                }
                const bool quiet = (done / phrase) % 3 == 2;
                const float loudness = 0.4f + 0.8f * static_cast<float>(pattern);
                // The one extra element means that data() points at real storage even for an empty
                // block.
                for (auto* v : {&inL, &inR, &outL, &outR, &refL, &refR}) v->assign(n + 1, 0.0f);
                for (int32_t i = 0; i < n && !quiet; ++i) {
                    inL[i] = signal.next(loudness);
                    inR[i] = signal.next(0.7f);
                }
                model.process(inL.data(), inR.data(), refL.data(), refR.data(), n);
                rig.block(inL.data(), inR.data(), outL.data(), outR.data(), n);
                for (int32_t i = 0; i < n; ++i) {
                    // Comparing bit patterns tells -0.0 from +0.0 and lets identical NaNs match,
                    // where == on floats would do the opposite.
                    ASSERT_EQ(std::bit_cast<uint32_t>(outL[i]), std::bit_cast<uint32_t>(refL[i]))
                        << "block " << block << ", sample " << i << ": " << outL[i] << " vs " << refL[i];
                    ASSERT_EQ(std::bit_cast<uint32_t>(outR[i]), std::bit_cast<uint32_t>(refR[i]))
                        << "block " << block << ", sample " << i << ": " << outR[i] << " vs " << refR[i];
                }
                ASSERT_EQ(rig.automation.size(), model.reports.size()) << "block " << block;
                // Neither list is emptied between blocks, so this goes through the whole history
                // again, in order.
                for (size_t q = 0; q < model.reports.size(); ++q) {
                    ASSERT_EQ(rig.automation[q].index, model.reports[q].index) << "block " << block;
                    ASSERT_EQ(rig.automation[q].value, model.reports[q].value) << "block " << block;
                }
                ASSERT_EQ(rig.state().sleep().asleep, model.sleep.asleep) << "block " << block;
                sleptBlocks += model.sleep.asleep ? 1 : 0;
                // An empty block counts as one frame, so the loop keeps advancing whatever lengths
                // are drawn.
                done += static_cast<size_t>(std::max(n, 1));
            }
        }
    }
    // Without this the comparison could pass with the sleep path never entered. The count covers
    // all rates and patterns together.
    EXPECT_GT(sleptBlocks, 0) << "the stimuli never let the effect fall asleep";
}

class ChainKernels : public testing::TestWithParam<ChainKernelSet> {};

// Host-like blocks up to 700 frames, every 13th empty.
TEST_P(ChainKernels, MatchTheReferenceModelBitForBit) {
    matchesTheReferenceModel(GetParam(), [](float u, int block) {
        // Blocks 7, 20, 33 and so on are empty; the others have 1 to 700 frames.
        return block % 13 == 7 ? 0 : 1 + static_cast<int32_t>(u * 700.0f);
    }, {44100.0, 48000.0, 44100.5, 96000.0, 8000.0});
}

// Lengths around the lane widths and the chain's sub-block, single frames, and up to 8192.
TEST_P(ChainKernels, MatchTheReferenceModelAtAnyBlockLength) {
    matchesTheReferenceModel(GetParam(), [](float u, int block) {
        constexpr int32_t kLengths[] = {1,   2,   3,   4,   5,   7,   8,   9,    15,   16,  17,
                                        31,  32,  33,  63,  64,  65,  127,  128,  129,  255,
                                        256, 257, 511, 513, 1000, 1024, 2047, 4096, 8192};
        constexpr int32_t kCount = sizeof kLengths / sizeof kLengths[0];
        if (block % 5 == 4) return 1 + static_cast<int32_t>(u * 4096.0f);
        // The remainder keeps the index inside the table even if the product rounds up to kCount.
        return kLengths[static_cast<int32_t>(u * kCount) % kCount];
    }, {48000.0, 96000.0});
}

INSTANTIATE_TEST_SUITE_P(EveryAvailableSet, ChainKernels, testing::ValuesIn(availableKernelSets()),
                         kernelSetTestName);

// Each build runs its vector set where the processor has one, so the comparisons above covered it.
TEST(ChainKernels, TheBuildsVectorSetIsTheDefaultWhereItRuns) {
    const ChainKernelSet fastest = fastestChainKernel();
    Rig rig;
    EXPECT_EQ(rig.fx->kernelSet(), fastest);
#if defined(__aarch64__) || defined(__arm__)
    EXPECT_EQ(fastest, ChainKernelSet::Neon);
#elif defined(__x86_64__)
    // The vector set needs both processor features, so a machine with just one of them must get
    // another set.
    EXPECT_EQ(fastest == ChainKernelSet::Avx2Fma,
              __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"));
    // Setting this variable makes the run insist on the baseline set, for use where the processor
    // is expected to lack fused multiply-add.
    if (std::getenv("VELVETRON_EXPECT_NO_FMA") != nullptr) {
        EXPECT_EQ(fastest, ChainKernelSet::Baseline);
    }
#endif
    std::printf("chain kernel sets run: %s%s\n", chainKernelName(ChainKernelSet::Baseline),
                fastest != ChainKernelSet::Baseline ? (std::string(", ") + chainKernelName(fastest)).c_str() : "");
}

}  // namespace

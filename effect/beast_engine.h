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

struct BeastSet {
    float beastPreGain, beastMakeupGain, beastBias, beastBiasTanh, beastSlopeNorm;
};

// The five smoothing targets for a drive value in dB (limited to 0..30).
BeastSet beastTargets(float driveDb);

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

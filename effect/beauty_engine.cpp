/*
 * Runs the lane templates of the header on one sample at a time; only beautyShape carries state
 * from call to call.
 */
#include "effect/beauty_engine.h"

#include "math/lanes_scalar.h"

namespace {
using OneSample = ScalarDoubleLanes<StdFma>;
}

void BeautyChannelState::clear() { *this = BeautyChannelState{}; }

double beautyAntiderivative(float u) { return beautyAntiderivativeLanes<OneSample>(u); }

double beautyCurveAt(double m) { return beautyCurveAtLanes<OneSample>(m); }

float beautyShape(BeautyChannelState& state, float s, float w, float k, float R) {
    // The product is rounded to float before widening, so that U times the slope stays exact in
    // beautyOutputLanes.
    const double U = s * w;
    const double F = beautyAntiderivativeLanes<OneSample>(U);
    float o;
    beautyMeanLanes<OneSample>(U, F, state.previousInput, state.previousIntegral, &k, &o);
    state.previousInput = U;
    state.previousIntegral = F;
    // Needs the previous o and y, so both are overwritten only afterwards.
    const float y = StdFma::fma(R, state.dcPreviousOutput, o - state.dcPreviousInput);
    state.dcPreviousInput = o;
    state.dcPreviousOutput = y;
    return y;
}

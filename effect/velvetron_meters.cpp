// Velvetron's readouts on the audio thread: the meters' readings stored and reported, and the
// user parameters reported once after a reset.
#include "effect/parameter_index.h"
#include "effect/velvetron.h"

void Velvetron::updateMeters(int32_t frames, float sum, bool powerOn) {
    const Meters::Sends sends = meters.update(frames, sum, powerOn, sampleRateF);
    // setParameter stores the cell and runs parameterChanged; the host hears of it afterwards.
    if (sends.glow) {
        setParameter(kGlow, meters.glowCellValue());
        reportParameter(kGlow);
    }
    if (sends.vu) {
        setParameter(kVu, meters.vuCellValue());
        reportParameter(kVu);
    }
}

void Velvetron::pushParameters() {
    if (!meters.pushParametersPending) return;
    meters.pushParametersPending = false;
    constexpr int32_t userParameters[] = {kOutput, kDrive, kFlair, kDeess, kPower, kEngine};
    for (const int32_t index : userParameters) {
        if (!hostAttached()) return;
        reportParameter(index);
    }
}

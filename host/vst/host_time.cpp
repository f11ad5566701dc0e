/*
 * Translates the host's time record into a block's transport fields. Optional values are copied
 * only when their validity flag is set, so the context keeps its earlier value for whatever the
 * host left out.
 */
#include "host/vst/host_time.h"

namespace host {

void fillTransport(zar::ProcessContext& context, const vst::VstTimeInfo* time) {
    if (time == nullptr) return;
    const int32_t flags = time->flags;
    const auto has = [flags](int32_t flag) { return (flags & flag) != 0; };
    context.timeInfoValid = true;
    context.isPlaying = has(vst::kVstTransportPlaying);
    context.isRecording = has(vst::kVstTransportRecording);
    context.isCycleActive = has(vst::kVstTransportCycleActive);
    context.tempoValid = has(vst::kVstTempoValid);
    context.ppqValid = has(vst::kVstPpqPosValid);
    if (has(vst::kVstTempoValid)) context.tempo = time->tempo;
    if (has(vst::kVstPpqPosValid)) context.ppqPosition = time->ppqPos;
    if (has(vst::kVstBarsValid)) context.barStartPosition = time->barStartPos;
    if (has(vst::kVstCyclePosValid)) {
        context.cycleStart = time->cycleStartPos;
        context.cycleEnd = time->cycleEndPos;
    }
    // The flags have no validity bit for the sample position, so it is taken from any record the
    // host returns.
    context.samplePosition = time->samplePos;
    if (has(vst::kVstTimeSigValid)) {
        context.timeSignatureNumerator = time->timeSigNumerator;
        context.timeSignatureDenominator = time->timeSigDenominator;
    }
}

}  // namespace host

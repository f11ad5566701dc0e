// The host's transport and tempo for one block, asked for with audioMasterGetTime.
#pragma once

#include "framework/process_context.h"
#include "host/vst/vst_abi.h"

namespace host {

// The fields the time query asks the host to fill.
constexpr intptr_t kTimeRequest = vst::kVstPpqPosValid | vst::kVstTempoValid | vst::kVstBarsValid |
                                  vst::kVstCyclePosValid | vst::kVstTimeSigValid;

// Fills the transport fields of `context` from the host's answer; null leaves the defaults.
void fillTransport(zar::ProcessContext& context, const vst::VstTimeInfo* time);

}  // namespace host

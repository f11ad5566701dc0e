// Automation reports to the host: the only place that sends audioMasterAutomate. Called from the
// audio thread by the metering, so it does nothing but the one callback.
#include "framework/plugin.h"
#include "host/vst/vst_abi.h"

namespace zar {

void Plugin::reportParameter(int32_t index) {
    if (!hostAttached() || index < 0 || index >= numParameters()) return;
    hostCallback(effectRecord, vst::audioMasterAutomate, index, 0, nullptr, cell(index));
}

}  // namespace zar

// The framework's two ways back to the host, whichever format binding installed them.
#include "framework/plugin.h"

namespace zar {

void Plugin::setParameterReport(ParameterReport report, void* context) {
    parameterReport = report;
    parameterReportContext = context;
}

void Plugin::setTransportQuery(TransportQuery query, void* context) {
    transportQuery = query;
    transportQueryContext = context;
}

void Plugin::reportParameter(int32_t index) {
    if (parameterReport == nullptr || index < 0 || index >= numParameters()) return;
    parameterReport(parameterReportContext, index, cell(index));
}

}  // namespace zar

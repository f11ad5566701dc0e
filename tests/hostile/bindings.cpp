// The bindings the hostile-host suite runs through: one line per adapter.
#include "binding.h"

namespace hostile {

std::shared_ptr<Binding> vst24Binding();
std::shared_ptr<Binding> lv2Binding(bool mono);

std::vector<std::shared_ptr<Binding>> allBindings() {
    return {vst24Binding(), lv2Binding(false), lv2Binding(true)};
}

}  // namespace hostile

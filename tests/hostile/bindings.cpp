// The bindings the hostile-host suite runs through: one line per adapter.
#include "binding.h"

namespace hostile {

std::shared_ptr<Binding> vst24Binding();
std::shared_ptr<Binding> lv2Binding(bool mono);
std::shared_ptr<Binding> vst3Binding(bool mono);
std::shared_ptr<Binding> clapBinding(bool mono);

std::vector<std::shared_ptr<Binding>> allBindings() {
    return {vst24Binding(),     lv2Binding(false),  lv2Binding(true),  vst3Binding(false),
            vst3Binding(true),  clapBinding(false), clapBinding(true)};
}

}  // namespace hostile

/*
 * Answers from the effect's own parameter table, read once from a temporary instance.
 */
#include "tools/parameter_roles.h"

#include <memory>
#include <vector>

#include "effect/velvetron.h"

bool isReadoutId(const std::string& id) {
    // Built on the first call; the ids are copied into strings because the effect is destroyed
    // here.
    static const std::vector<std::string> readouts = [] {
        const auto effect = std::make_unique<Velvetron>();
        std::vector<std::string> ids;
        for (int32_t i = 0; i < effect->numParameters(); ++i)
            if (effect->isReadout(i)) ids.emplace_back(effect->parameterSpec(i).id);
        return ids;
    }();
    for (const auto& readout : readouts)
        if (readout == id) return true;
    return false;
}

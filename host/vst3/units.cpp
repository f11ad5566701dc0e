// The preset list: one root unit with the factory presets as its program list.
#include "host/vst3/component.h"
#include "host/vst3/plugin_identity.h"
#include "host/vst3/utf16_text.h"

namespace host::vst3binding {
namespace {

constexpr const char* kPresetListName = "Factory Presets";

}  // namespace

// There is one unit, the root, so index 0 is the one index getUnitInfo accepts.
int32_t Component::getUnitCount() { return 1; }

vst3::tresult Component::getUnitInfo(int32_t unitIndex, vst3::UnitInfo& info) {
    if (unitIndex != 0) return vst3::kInvalidArgument;
    info.id = vst3::kRootUnitId;
    info.parentUnitId = vst3::kNoParentUnitId;
    toUtf16(info.name, 128, effect->effectName);
    // With no presets the unit points to no list, in step with getProgramListCount, which then
    // returns 0.
    info.programListId = effect->numPresets() > 0 ? kPresetListId : vst3::kNoProgramListId;
    return vst3::kResultOk;
}

int32_t Component::getProgramListCount() { return effect->numPresets() > 0 ? 1 : 0; }

vst3::tresult Component::getProgramListInfo(int32_t listIndex, vst3::ProgramListInfo& info) {
    // Both refusals come before info is written, so the caller's record stays as it was. Without
    // presets even index 0 is refused.
    if (listIndex != 0 || effect->numPresets() == 0) return vst3::kInvalidArgument;
    info.id = kPresetListId;
    toUtf16(info.name, 128, kPresetListName);
    info.programCount = effect->numPresets();
    return vst3::kResultOk;
}

vst3::tresult Component::getProgramName(vst3::ProgramListID listId, int32_t programIndex,
                                        vst3::String128 name) {
    // With 5 presets, indexes 0 to 4 pass and 5 is refused; with none, every index is refused, so
    // preset() is not asked for an entry outside the table.
    if (listId != kPresetListId || programIndex < 0 || programIndex >= effect->numPresets() ||
        name == nullptr)
        return vst3::kInvalidArgument;
    // A String128 parameter is really a bare pointer, so sizeof could not give the room; the 128
    // has to match the type by hand.
    toUtf16(name, 128, effect->preset(programIndex).name);
    return vst3::kResultOk;
}

vst3::tresult Component::getProgramInfo(vst3::ProgramListID, int32_t, const char*,
                                        vst3::String128) {
    return vst3::kResultFalse;
}

vst3::tresult Component::hasProgramPitchNames(vst3::ProgramListID, int32_t) {
    return vst3::kResultFalse;
}

vst3::tresult Component::getProgramPitchName(vst3::ProgramListID, int32_t, int16_t,
                                             vst3::String128) {
    return vst3::kResultFalse;
}

vst3::UnitID Component::getSelectedUnit() { return vst3::kRootUnitId; }

vst3::tresult Component::selectUnit(vst3::UnitID unitId) {
    return unitId == vst3::kRootUnitId ? vst3::kResultOk : vst3::kInvalidArgument;
}

vst3::tresult Component::getUnitByBus(vst3::MediaType, vst3::BusDirection, int32_t, int32_t,
                                      vst3::UnitID& unitId) {
    // Every bus and channel belongs to the root unit, so the arguments are not examined.
    unitId = vst3::kRootUnitId;
    return vst3::kResultOk;
}

vst3::tresult Component::setUnitProgramData(int32_t, int32_t, vst3::IBStream*) {
    return vst3::kNotImplemented;
}

}  // namespace host::vst3binding

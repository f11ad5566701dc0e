// The library's entry points: the plug-in factory with its one class, and the module entry and
// exit a Linux host calls after loading and before unloading the library.
#include <cstring>
#include <new>

#include "effect/velvetron.h"
#include "host/vst3/component.h"
#include "host/vst3/plugin_identity.h"
#include "host/vst3/utf16_text.h"

namespace host::vst3binding {
namespace {

template <size_t N>
void copyText(char (&out)[N], const char* text) {
    std::strncpy(out, text != nullptr ? text : "", N - 1);
    out[N - 1] = '\0';
}

// What the factory says of the class comes from the effect's own fields.
struct ClassTexts {
    bool valid = false;
    const char* name = "";
    const char* vendor = "";
    VersionText version{};
};

ClassTexts classTexts() {
    ClassTexts texts;
    const Velvetron* effect = new (std::nothrow) Velvetron();
    if (effect == nullptr) return texts;
    // The names are string literals, so they outlive the instance.
    texts = {true, effect->effectName, effect->vendorName, versionText(effect->version)};
    delete effect;
    return texts;
}

// What every form of the class description starts with (the plain, the extended and the UTF-16
// one share these fields).
template <class Info>
void describeClass(Info* info) {
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->cid, kClassId.bytes, sizeof info->cid);
    info->cardinality = vst3::PClassInfo::kManyInstances;
    copyText(info->category, vst3::kAudioEffectClass);
}

class Factory final : public vst3::IPluginFactory3 {
public:
    constexpr Factory() = default;

    vst3::tresult queryInterface(const char* iid, void** obj) override {
        if (obj == nullptr) return vst3::kInvalidArgument;
        if (vst3::sameUid(iid, vst3::kFUnknownIid) || vst3::sameUid(iid, vst3::kIPluginFactoryIid) ||
            vst3::sameUid(iid, vst3::kIPluginFactory2Iid) ||
            vst3::sameUid(iid, vst3::kIPluginFactory3Iid)) {
            *obj = static_cast<vst3::IPluginFactory3*>(this);
            return vst3::kResultOk;
        }
        *obj = nullptr;
        return vst3::kNoInterface;
    }
    // The factory lives as long as the library: counting references would change nothing.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    vst3::tresult getFactoryInfo(vst3::PFactoryInfo* info) override {
        if (info == nullptr) return vst3::kInvalidArgument;
        const ClassTexts texts = classTexts();
        if (!texts.valid) return vst3::kOutOfMemory;
        std::memset(info, 0, sizeof *info);
        copyText(info->vendor, texts.vendor);
        copyText(info->url, kVendorUrl);
        copyText(info->email, kVendorEmail);
        info->flags = vst3::PFactoryInfo::kUnicode;
        return vst3::kResultOk;
    }

    int32_t countClasses() override { return 1; }

    vst3::tresult getClassInfo(int32_t index, vst3::PClassInfo* info) override {
        if (index != 0 || info == nullptr) return vst3::kInvalidArgument;
        const ClassTexts texts = classTexts();
        if (!texts.valid) return vst3::kOutOfMemory;
        describeClass(info);
        copyText(info->name, texts.name);
        return vst3::kResultOk;
    }

    vst3::tresult getClassInfo2(int32_t index, vst3::PClassInfo2* info) override {
        if (index != 0 || info == nullptr) return vst3::kInvalidArgument;
        const ClassTexts texts = classTexts();
        if (!texts.valid) return vst3::kOutOfMemory;
        describeClass(info);
        copyText(info->name, texts.name);
        copyText(info->subCategories, kSubCategories);
        copyText(info->vendor, texts.vendor);
        copyText(info->version, texts.version.text);
        copyText(info->sdkVersion, kSdkVersion);
        return vst3::kResultOk;
    }

    vst3::tresult getClassInfoUnicode(int32_t index, vst3::PClassInfoW* info) override {
        if (index != 0 || info == nullptr) return vst3::kInvalidArgument;
        const ClassTexts texts = classTexts();
        if (!texts.valid) return vst3::kOutOfMemory;
        describeClass(info);
        toUtf16(info->name, 64, texts.name);
        copyText(info->subCategories, kSubCategories);
        toUtf16(info->vendor, 64, texts.vendor);
        toUtf16(info->version, 64, texts.version.text);
        toUtf16(info->sdkVersion, 64, kSdkVersion);
        return vst3::kResultOk;
    }

    vst3::tresult createInstance(vst3::FIDString cid, vst3::FIDString iid, void** obj) override {
        if (obj == nullptr) return vst3::kInvalidArgument;
        *obj = nullptr;
        if (!vst3::sameUid(cid, kClassId)) return vst3::kNoInterface;
        Component* component = Component::create();
        if (component == nullptr) return vst3::kOutOfMemory;
        const vst3::tresult result = component->queryInterface(iid, obj);
        component->release();  // the reference the host asked for remains, if any
        return result;
    }

    vst3::tresult setHostContext(vst3::FUnknown*) override { return vst3::kResultOk; }
};

constinit Factory factory;

}  // namespace
}  // namespace host::vst3binding

extern "C" {

__attribute__((visibility("default"))) vst3::IPluginFactory* GetPluginFactory() {
    return &host::vst3binding::factory;
}

// Nothing to set up or tear down: everything lives in the instances.
__attribute__((visibility("default"))) bool ModuleEntry(void*) { return true; }
__attribute__((visibility("default"))) bool ModuleExit() { return true; }

}

// Writes the VST 3 bundle's Contents/Resources/moduleinfo.json from the effect's own fields and
// the binding's identity, at build time for the target processor (under its emulator when
// cross-compiling), so that what a host reads without loading the library can never disagree
// with what the library's factory says.
//
//   velvetron-vst3-module-info OUTPUT_FILE
#include <cstdio>
#include <string>

#include "effect/velvetron.h"
#include "host/vst3/plugin_identity.h"

namespace {

// Makes a JSON string by putting a backslash before quotes and backslashes: a"b becomes "a\"b".
// Other characters are copied unchanged, so the text must hold no control characters, and s must
// not be null.
std::string quoted(const char* s) {
    std::string out = "\"";
    for (; *s != '\0'; ++s) {
        if (*s == '"' || *s == '\\') out += '\\';
        out += *s;
    }
    return out + "\"";
}

// The class ID as 32 hexadecimal digits, its bytes in order.
std::string classIdText() {
    std::string out;
    // Two digits and the terminating zero that snprintf writes.
    char digits[3];
    for (const char byte : host::vst3binding::kClassId.bytes) {
        // The inner cast matters where char is signed: the byte 9A would otherwise widen to
        // FFFFFF9A, and the buffer would keep only "FF".
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(static_cast<unsigned char>(byte)));
        out += digits;
    }
    return out;
}

// "Fx|Distortion" as ["Fx", "Distortion"].
std::string subCategories(const char* joined) {
    std::string out = "[";
    std::string part;
    const auto flush = [&] {
        // More than the opening bracket means that an entry is already there, so a comma is due.
        if (out.size() > 1) out += ", ";
        out += quoted(part.c_str());
        part.clear();
    };
    for (const char* c = joined; *c != '\0'; ++c) {
        if (*c == '|') {
            flush();
        } else {
            part += *c;
        }
    }
    // The last part has no bar after it, so the loop leaves it unwritten. An empty input gives one
    // empty entry.
    flush();
    return out + "]";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velvetron-vst3-module-info OUTPUT_FILE\n");
        // Status 2 is a wrong call, 1 a failed write; a build step can stop on either.
        return 2;
    }
    namespace id = host::vst3binding;
    const Velvetron effect;
    const std::string version = id::versionText(effect.version).text;
    std::string json = "{\n";
    json += "  \"Name\": " + quoted(effect.effectName) + ",\n";
    json += "  \"Version\": " + quoted(version.c_str()) + ",\n";
    json += "  \"Factory Info\": {\n";
    json += "    \"Vendor\": " + quoted(effect.vendorName) + ",\n";
    json += "    \"URL\": " + quoted(id::kVendorUrl) + ",\n";
    json += "    \"E-Mail\": " + quoted(id::kVendorEmail) + ",\n";
    json += "    \"Flags\": {\n";
    json += "      \"Unicode\": true,\n";
    json += "      \"Classes Discardable\": false,\n";
    json += "      \"Component Non Discardable\": false\n";
    json += "    }\n";
    json += "  },\n";
    json += "  \"Compatibility\": [],\n";
    json += "  \"Classes\": [\n";
    json += "    {\n";
    json += "      \"CID\": " + quoted(classIdText().c_str()) + ",\n";
    json += "      \"Category\": " + quoted(vst3::kAudioEffectClass) + ",\n";
    json += "      \"Name\": " + quoted(effect.effectName) + ",\n";
    json += "      \"Vendor\": " + quoted(effect.vendorName) + ",\n";
    json += "      \"Version\": " + quoted(version.c_str()) + ",\n";
    json += "      \"SDKVersion\": " + quoted(id::kSdkVersion) + ",\n";
    json += "      \"Sub Categories\": " + subCategories(id::kSubCategories) + ",\n";
    json += "      \"Class Flags\": 0,\n";
    // A bare JSON number, unlike the quoted texts around it.
    json += "      \"Cardinality\": " + std::to_string(vst3::PClassInfo::kManyInstances) + ",\n";
    json += "      \"Snapshots\": []\n";
    json += "    }\n";
    json += "  ]\n";
    json += "}\n";

    // Binary mode keeps the newlines as written on every platform, so the bytes match json
    // exactly.
    std::FILE* out = std::fopen(argv[1], "wb");
    // The tests run in order: nothing is written if the open failed. Closing is tested as well,
    // because buffered data may reach the disk only then, and a full disk would otherwise go
    // unnoticed. After a failure a partial file can remain, so the exit status is what tells.
    if (out == nullptr || std::fwrite(json.data(), 1, json.size(), out) != json.size() ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "velvetron-vst3-module-info: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

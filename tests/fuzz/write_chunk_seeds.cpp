// Writes the chunk target's seeds: states the plug-in itself saves, one file each, in the chunk
// target's input format (kind and program byte, then the chunk). Run by scripts/fuzz --write-seeds
// into tests/fuzz/corpus/chunk.
#include <fstream>
#include <string>

#include "fuzz_host.h"

using namespace fuzzhost;

namespace {

void writeSeed(const std::string& folder, const std::string& name, uint8_t head,
               const std::vector<uint8_t>& chunk) {
    std::ofstream file(folder + "/" + name, std::ios::binary);
    file.put(static_cast<char>(head));
    file.write(reinterpret_cast<const char*>(chunk.data()),
               static_cast<std::streamsize>(chunk.size()));
    require(file.good(), "seed written");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    {
        Instance instance;
        writeSeed(folder, "default", 0, instance.saveState());
    }
    // Each preset, restored into an instance that starts from another one; odd programs as a
    // program chunk.
    for (int32_t program = 0; program < kPrograms; ++program) {
        Instance instance;
        instance.dispatch(vst::effSetProgram, 0, program);
        const int32_t kind = program & 1;
        const auto start = static_cast<uint8_t>((((program + 1) % kPrograms) << 1) | kind);
        writeSeed(folder, "preset-" + std::to_string(program), start, instance.saveState(kind));
    }
    {
        // Values between the steps, the readouts moved, the other engine.
        Instance instance;
        const float values[kParameters] = {0.123f, 0.987f, 0.5f, 0.0499f, 0.0f, 0.75f, 0.33f, 0.0f};
        for (int32_t i = 0; i < kParameters; ++i) instance.setParameter(i, values[i]);
        writeSeed(folder, "moved", 0, instance.saveState());
    }
    return 0;
}

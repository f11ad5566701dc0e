// effSetChunk with any bytes, as a bank or a program chunk. Input: one byte that picks the chunk
// kind (bit 0) and the program the instance starts from (the rest), then the chunk. Seeds:
// corpus/chunk, chunks the plug-in wrote.
//
// Invariants: the cells stay normalised; a refused chunk changes nothing, neither a cell nor the
// saved state nor the program; an accepted chunk, saved again and restored into a fresh
// instance, gives the same cells bit for bit and the same chunk; audio stays finite after it.
#include "fuzz_host.h"

using namespace fuzzhost;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int32_t kind = data[0] & 1;
    const int32_t program = (data[0] >> 1) % kPrograms;
    const uint8_t* chunk = data + 1;
    const size_t chunkSize = size - 1;

    Instance instance;
    instance.dispatch(vst::effSetProgram, 0, program);
    const Cells before = instance.cells();
    const std::vector<uint8_t> savedBefore = instance.saveState(kind);

    const intptr_t answer = instance.restoreState(chunk, chunkSize, kind);
    require(answer == 0 || answer == 1, "effSetChunk answers 1 or 0");
    requireCellsNormalised(instance);
    require(instance.dispatch(vst::effGetProgram) == program, "a restore keeps the program");
    if (answer == 0) {
        require(sameBits(instance.cells(), before), "a refused chunk changes no cell");
        require(instance.saveState(kind) == savedBefore, "a refused chunk changes no state");
        return 0;
    }

    const std::vector<uint8_t> saved = instance.saveState(kind);
    Instance fresh;
    require(fresh.restoreState(saved.data(), saved.size(), 1 - kind) == 1,
            "a chunk the plug-in wrote is accepted");
    require(sameBits(fresh.cells(), instance.cells()),
            "a chunk read back restores the same values in a fresh instance");
    require(fresh.saveState(kind) == saved, "a restored instance saves the same chunk");
    requireFiniteBlock(instance, 64);
    requireCellsNormalised(instance);
    return 0;
}

// effString2Parameter with any text and any index. Input: a byte that chooses between a nearby
// index (-2 to 9) and any 32-bit index, the index, then the text (cut at its first NUL, as the
// host's C string would be).
//
// Invariants: the cells stay normalised; a refused text changes nothing; an accepted one changes
// at most the cell of its own, valid, index; every text of that parameter ends inside a buffer
// of the published size.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz_host.h"

using namespace fuzzhost;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int32_t index = input.ConsumeBool() ? input.ConsumeIntegralInRange<int32_t>(-2, 9)
                                              : input.ConsumeIntegral<int32_t>();
    const std::string text = input.ConsumeRemainingBytesAsString();
    // Exactly the text and its NUL, so a read past the end is caught.
    std::vector<char> exact(text.c_str(), text.c_str() + std::strlen(text.c_str()) + 1);

    Instance instance;
    const Cells before = instance.cells();
    const intptr_t answer = instance.dispatch(vst::effString2Parameter, index, 0, exact.data());
    require(answer == 0 || answer == 1, "effString2Parameter answers 1 or 0");
    requireCellsNormalised(instance);
    const Cells after = instance.cells();
    if (answer == 0) {
        require(sameBits(after, before), "a refused text changes nothing");
    } else {
        require(index >= 0 && index < kParameters, "only a valid index takes a text");
        for (int32_t i = 0; i < kParameters; ++i)
            if (i != index)
                require(std::memcmp(&after[i], &before[i], sizeof(float)) == 0,
                        "a text changes only its own parameter");
    }
    requireTextsFit(instance, index);
    return 0;
}

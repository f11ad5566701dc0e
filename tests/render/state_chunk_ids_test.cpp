// The renderer maps parameter ids to indexes from the plug-in's state chunk. Both entry layouts
// must parse, and a chunk that is cut short must give no ids rather than wrong ones.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/parameter_catalog.h"

namespace {

std::vector<uint8_t> chunk(uint32_t version, const std::vector<std::string>& ids,
                           uint32_t count) {
    std::vector<uint8_t> out{'M', 'P', 'C', 'P'};
    for (uint32_t word : {version, count})
        for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(word >> shift));
    for (const auto& id : ids) {
        out.push_back(uint8_t(id.size()));
        out.insert(out.end(), id.begin(), id.end());
        out.insert(out.end(), version >= 2 ? 8 : 4, 0);  // plain (and normalised) value
    }
    return out;
}

TEST(StateChunkIds, ReadsTheIdsOfBothEntryLayoutsInOrder) {
    const std::vector<std::string> ids{"output", "drive", "engine"};
    for (uint32_t version : {1u, 2u, 3u}) {
        const auto parsed = stateChunkIds(chunk(version, ids, 3));
        ASSERT_TRUE(parsed.has_value()) << "version " << version;
        EXPECT_EQ(*parsed, ids) << "version " << version;
    }
}

TEST(StateChunkIds, RefusesChunksThatAreNotWholeStates) {
    auto cut = chunk(2, {"output", "drive"}, 2);
    cut.pop_back();
    auto wrongMagic = chunk(2, {"output"}, 1);
    wrongMagic[3] = 'Q';
    const std::vector<std::vector<uint8_t>> bad{
        {},
        {'M', 'P', 'C', 'P'},
        cut,                                 // ends inside the last value
        chunk(2, {"output", "drive"}, 3),    // promises more entries than it holds
        wrongMagic,
    };
    for (size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(stateChunkIds(bad[i]).has_value()) << i;
}

}  // namespace

// The saved-state chunk: layout, round trip, restore rules and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "effect/parameter_index.h"
#include "effect/velvetron.h"
#include "recording_effect.h"

// Most cases here are the chunk of the surface Velvetron was first published with (eight
// parameters, 134 bytes), which a binding that keeps it shows (showFirstSetOnly); the last ones
// carry Mix and Auto Output as two more entries.
namespace {

// Builds chunks byte by byte, little-endian.
struct ChunkBuilder {
    std::vector<uint8_t> bytes;
    // Appends the characters alone, with neither a length nor a terminating zero; entry() writes
    // the length byte itself.
    ChunkBuilder& text(const char* t) {
        for (const char* c = t; *c != '\0'; ++c) bytes.push_back(static_cast<uint8_t>(*c));
        return *this;
    }
    ChunkBuilder& u32(uint32_t v) {
        // The lowest byte goes first, so 8 becomes 08 00 00 00 whatever the byte order of the
        // machine.
        for (int s = 0; s < 32; s += 8) bytes.push_back(static_cast<uint8_t>(v >> s));
        return *this;
    }
    ChunkBuilder& f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    // Always 12 bytes: four of text, the version at offset 4 and the entry count at offset 8.
    // Tests below patch bytes at these offsets.
    ChunkBuilder& header(uint32_t version, uint32_t count) { return text("MPCP").u32(version).u32(count); }
    // The version 1 form: a length byte, the id and the plain value. The length has to fit in one
    // byte.
    ChunkBuilder& entry(const char* id, float plain) {
        bytes.push_back(static_cast<uint8_t>(std::strlen(id)));
        return text(id).f32(plain);
    }
    // The form used from version 2 on, with the normalised value after the plain one, so an entry
    // takes 9 bytes plus its id.
    ChunkBuilder& entry(const char* id, float plain, float normalised) { return entry(id, plain).f32(normalised); }
    // The extension that closes a Velvetron chunk: its size, 8, then four characters and a number,
    // 12 bytes in all. Tests find it by counting back from the end.
    ChunkBuilder& velvetronMark() { return u32(8).text("VL20").u32(1); }
};

// A copy of the chunk the effect hands out, as a host makes one.
std::vector<uint8_t> saved(zar::Plugin& effect) {
    const zar::ChunkView chunk = effect.getChunk();
    return std::vector<uint8_t>(chunk.data, chunk.data + chunk.size);
}

std::vector<float> cells(const zar::Plugin& effect) {
    std::vector<float> v;
    for (int32_t i = 0; i < effect.numParameters(); ++i) v.push_back(effect.getParameter(i));
    return v;
}

float readFloat(const std::vector<uint8_t>& b, size_t at) {
    float v;
    // Ids of varying length leave the floats at unaligned offsets such as 19, so the bytes are
    // copied rather than read through a float pointer.
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

TEST(StateChunk, VelvetronLayout) {
    Velvetron effect;
    effect.showFirstSetOnly();
    const std::vector<uint8_t> chunk = saved(effect);
    // 12 bytes of header, 110 of entries and 12 of extension.
    ASSERT_EQ(chunk.size(), 134u);
    const std::vector<uint8_t> start = ChunkBuilder().header(2, 8).bytes;
    EXPECT_TRUE(std::equal(start.begin(), start.end(), chunk.begin()));
    // The first entry starts right after the header: length at 12, id at 13 to 18, plain value at
    // 19 and normalised value at 23.
    EXPECT_EQ(chunk[12], 6);
    EXPECT_EQ(std::string(chunk.begin() + 13, chunk.begin() + 19), "output");
    // Close to zero but not zero, and compared exactly, so a change in how the plain value is
    // rounded fails here.
    EXPECT_EQ(readFloat(chunk, 19), 3.5762786865234375e-7f);
    EXPECT_EQ(readFloat(chunk, 23), 0.8f);
    const std::vector<uint8_t> end = ChunkBuilder().velvetronMark().bytes;
    EXPECT_TRUE(std::equal(end.begin(), end.end(), chunk.end() - 12));
}

TEST(StateChunk, RoundTripKeepsEveryCellAndTheEngine) {
    Velvetron source;
    source.showFirstSetOnly();
    source.setProgram(4);
    source.setParameter(1, 0.123456f);
    const std::vector<uint8_t> chunk = saved(source);
    Velvetron target;
    target.showFirstSetOnly();
    // Moves the engine away from the value expected below, so that 1.0 can only come from the
    // restore.
    target.setParameter(7, 0.0f);
    ASSERT_TRUE(target.setChunk(chunk.data(), chunk.size()));
    EXPECT_EQ(cells(target), cells(source));
    EXPECT_EQ(target.getParameter(7), 1.0f);
    EXPECT_TRUE(target.resetRequested.load());
    EXPECT_EQ(target.currentProgram, 0) << "restoring a state selects no program";
}

TEST(StateChunk, EngineFallsBackToBeastWithoutTheMark) {
    Velvetron source;
    source.showFirstSetOnly();
    const std::vector<uint8_t> full = saved(source);
    // Ends right after the last entry, with no extension at all.
    const std::vector<uint8_t> entriesOnly(full.begin(), full.end() - 12);
    std::vector<uint8_t> otherMark = full;
    // Eight bytes from the end is the first character of the mark, just after the size field.
    otherMark[otherMark.size() - 8] = 'X';
    std::vector<uint8_t> longExtension = full;
    // Twelve bytes from the end is the low byte of the extension size: it now claims 9 bytes where
    // 8 follow.
    longExtension[longExtension.size() - 12] = 9;
    // Keeps the four-byte size field and drops the mark, then sets the size to 0, so the extension
    // is present but empty.
    std::vector<uint8_t> emptyExtension(full.begin(), full.end() - 8);
    emptyExtension[emptyExtension.size() - 4] = 0;
    for (const std::vector<uint8_t>* chunk : std::initializer_list<const std::vector<uint8_t>*>{&entriesOnly, &otherMark, &longExtension, &emptyExtension}) {
        Velvetron target;
        target.showFirstSetOnly();
        // All four variants are accepted, not refused: the entries still count, and only the
        // engine falls back to 0.
        ASSERT_TRUE(target.setChunk(chunk->data(), chunk->size()));
        EXPECT_EQ(target.getParameter(7), 0.0f) << chunk->size();
        EXPECT_EQ(target.getParameter(1), 0.3f);
    }
    // A mark does not stick to the next restore.
    Velvetron target;
    target.showFirstSetOnly();
    ASSERT_TRUE(target.setChunk(full.data(), full.size()));
    // Puts the engine back at 1.0 by hand, so the 0 below has to come from the second restore.
    target.setParameter(7, 1.0f);
    ASSERT_TRUE(target.setChunk(entriesOnly.data(), entriesOnly.size()));
    EXPECT_EQ(target.getParameter(7), 0.0f);
}

TEST(StateChunk, RestoreRulesForOneEntry) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Drive runs linearly from 0 to 30, so plain 12 gives 0.4 and plain 6 gives 0.2. Out-of-range
    // plain values are clamped: 45 gives 1 and minus infinity gives 0. In the agreeing row,
    // 12.0005 alone would give about 0.40002, so an exact 0.4 shows that the stored normalised
    // value was used. A skipped entry leaves Drive at its initial 0.3.
    const struct {
        const char* what;
        uint32_t version;
        float plain, normalised, restored;
    } rows[] = {
        {"version 1 from plain", 1, 12.0f, 0.0f, 0.4f},
        {"disagreeing: plain decides", 2, 12.0f, 0.5f, 0.4f},
        {"agreeing within tolerance: normalised kept", 2, 12.0005f, 0.4f, 0.4f},
        {"normalised above 1", 2, 6.0f, 1.2f, 0.2f},
        {"normalised below 0", 2, 6.0f, -1.0f, 0.2f},
        {"normalised NaN", 2, 6.0f, nan, 0.2f},
        {"plain out of range", 2, 45.0f, 2.0f, 1.0f},
        {"plain infinite", 2, -inf, 2.0f, 0.0f},
        {"plain NaN, no usable value: skipped", 2, nan, nan, 0.3f},
        {"plain NaN with a normalised value: skipped", 2, nan, 0.7f, 0.3f},
        {"version 7 reads as 2", 7, 12.0f, 0.5f, 0.4f},
    };
    for (const auto& row : rows) {
        ChunkBuilder b;
        b.header(row.version, 1);
        // Version 1 entries have no normalised field, so that column of the row goes unused for
        // them.
        if (row.version >= 2)
            b.entry("drive", row.plain, row.normalised);
        else
            b.entry("drive", row.plain);
        Velvetron effect;
        effect.showFirstSetOnly();
        ASSERT_TRUE(effect.setChunk(b.bytes.data(), b.bytes.size())) << row.what;
        EXPECT_EQ(effect.getParameter(1), row.restored) << row.what;
    }
}

TEST(StateChunk, MatchesByIdSkipsUnknownAndAppliesDuplicatesInOrder) {
    testing_effect::RecordingEffect effect;
    effect.add("a", 0.0f, 10.0f, 0.0f);
    effect.add("b", 0.0f, 10.0f, 0.0f);
    effect.add("c", 0.0f, 10.0f, 7.0f);
    // These are the bytes the effect would save. They differ from those in the chunk, so the check
    // on loadedExtension can't pass by mixing the two up.
    effect.extension = {1, 2, 3};
    ChunkBuilder b;
    // "mix" matches no parameter here, yet its bytes must be stepped over correctly for the
    // entries after it to be read. "b" comes twice, and its second value, 4 of 10, is the one that
    // stays.
    b.header(2, 4).entry("b", 2.0f, 0.2f).entry("mix", 1.0f, 1.0f).entry("a", 3.0f, 0.3f).entry("b", 4.0f, 0.4f);
    b.u32(3).bytes.insert(b.bytes.end(), {9, 8, 7, 0xEE});  // trailing byte ignored
    ASSERT_TRUE(effect.setChunk(b.bytes.data(), b.bytes.size()));
    EXPECT_EQ(effect.getParameter(0), 0.3f);
    EXPECT_EQ(effect.getParameter(1), 0.4f);
    EXPECT_EQ(effect.getParameter(2), 0.7f) << "no entry: keeps its value";
    // One announcement per matched entry, in chunk order: b, a, b. The unknown id and the
    // untouched c add none.
    ASSERT_EQ(effect.changes.size(), 3u);
    EXPECT_EQ(effect.changes[0].index, 1);
    EXPECT_EQ(effect.changes[1].index, 0);
    EXPECT_EQ(effect.changes[2].plain, 4.0f);
    EXPECT_EQ(effect.loadedExtension, (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_EQ(effect.extensionSizes, (std::vector<size_t>{3}));
}

TEST(StateChunk, EmptyChunkAppliesOnlyTheEngineRule) {
    Velvetron effect;
    effect.showFirstSetOnly();
    effect.setParameter(1, 0.9f);
    const std::vector<uint8_t> chunk = ChunkBuilder().header(2, 0).bytes;
    ASSERT_TRUE(effect.setChunk(chunk.data(), chunk.size()));
    EXPECT_EQ(effect.getParameter(1), 0.9f);
    // With no extension there is no mark, so the engine goes to 0 although no entry names it.
    EXPECT_EQ(effect.getParameter(7), 0.0f);
    EXPECT_TRUE(effect.resetRequested.load());
}

// A refused chunk changes nothing at all: no cell, no announcement, no hooks, no reset request.
TEST(StateChunk, RefusedChunksChangeNothing) {
    Velvetron source;
    source.showFirstSetOnly();
    source.setProgram(5);
    const std::vector<uint8_t> valid = saved(source);

    std::vector<std::vector<uint8_t>> refused;
    // One byte short of the 12-byte header.
    refused.emplace_back(valid.begin(), valid.begin() + 11);
    refused.push_back(valid);
    refused.back()[3] = 'Q';  // "MPCQ"
    std::vector<uint8_t> nineEntries = valid;
    // Offset 8 is the low byte of the entry count.
    nineEntries[8] = 9;
    nineEntries.resize(valid.size() - 12);  // eight entries, then nothing
    refused.push_back(nineEntries);
    // Cuts at 13, 16 and so on up to 121, one byte short of the end of the entries. Some may fall
    // between two entries, but the count of eight is still unmet. A cut at 122 would leave every
    // entry whole, which is a valid chunk without a mark.
    for (size_t cut = 13; cut < valid.size() - 12; cut += 3)
        refused.emplace_back(valid.begin(), valid.begin() + static_cast<long>(cut));
    // One whole entry under the largest possible count: Drive must keep its value even though its
    // own entry reads well.
    std::vector<uint8_t> hugeCount = ChunkBuilder().header(2, 0xFFFFFFFFu).entry("drive", 3.0f, 0.1f).bytes;
    refused.push_back(hugeCount);
    std::vector<uint8_t> longId = ChunkBuilder().header(2, 1).bytes;
    // The length byte announces 255 characters and only 20 follow.
    longId.push_back(255);
    longId.insert(longId.end(), 20, 'x');
    refused.push_back(longId);

    for (const std::vector<uint8_t>& chunk : refused) {
        // A new effect for each chunk, so a change let through by one can't hide in the starting
        // values of the next.
        Velvetron effect;
        effect.showFirstSetOnly();
        const std::vector<float> before = cells(effect);
        EXPECT_FALSE(effect.setChunk(chunk.data(), chunk.size())) << chunk.size();
        EXPECT_EQ(cells(effect), before) << chunk.size();
        EXPECT_FALSE(effect.resetRequested.load()) << chunk.size();
    }
    Velvetron effect;
    effect.showFirstSetOnly();
    // A null pointer is refused even with a size that claims data.
    EXPECT_FALSE(effect.setChunk(nullptr, 100));
    EXPECT_FALSE(effect.resetRequested.load());
}

TEST(StateChunk, RefusalCallsNoHookAndAnnouncesNothing) {
    testing_effect::RecordingEffect effect;
    effect.add("a");
    effect.add("b");
    // The count promises three entries and two follow. Both are valid and would move a and b from
    // 0 to 1, so applying entries while still reading would show up in changes.
    const std::vector<uint8_t> chunk = ChunkBuilder().header(2, 3).entry("a", 1.0f, 1.0f).entry("b", 1.0f, 1.0f).bytes;
    EXPECT_FALSE(effect.setChunk(chunk.data(), chunk.size()));
    EXPECT_TRUE(effect.changes.empty());
    EXPECT_TRUE(effect.extensionSizes.empty());
    EXPECT_EQ(effect.getParameter(0), 0.0f);
}

// The bytes a caller received stay as they were while the next calls write other states; an
// unchanged state is handed out again from the same bytes.
TEST(StateChunk, HandedOutBytesOutliveTheNextCalls) {
    Velvetron effect;
    effect.showFirstSetOnly();
    const zar::ChunkView first = effect.getChunk();
    const std::vector<uint8_t> firstCopy(first.data, first.data + first.size);
    EXPECT_EQ(effect.getChunk().data, first.data) << "unchanged state: same bytes, nothing rewritten";

    std::vector<zar::ChunkView> views{first};
    std::vector<std::vector<uint8_t>> copies{firstCopy};
    // Together with the first view this makes kSlots views held at once, the full number of slots
    // in the ring.
    for (int32_t call = 1; call < zar::ChunkRing::kSlots; ++call) {
        // The state has to change before each call, since an unchanged one would return the same
        // bytes and use no new slot.
        effect.setParameter(1, static_cast<float>(call) / 16.0f);
        views.push_back(effect.getChunk());
        copies.emplace_back(views.back().data, views.back().data + views.back().size);
        EXPECT_EQ(views.back().size, 134u);
    }
    // Compared only after the last call, so that a later write into any earlier view is caught.
    for (size_t i = 0; i < views.size(); ++i)
        EXPECT_EQ(std::vector<uint8_t>(views[i].data, views[i].data + views[i].size), copies[i]) << i;
}

// A chunk handed to one thread stays untouched however often another thread saves changed
// states, until its own thread asks again.
TEST(StateChunk, HandedOutBytesStayWithTheirThread) {
    Velvetron effect;
    effect.showFirstSetOnly();
    const zar::ChunkView held = effect.getChunk();
    const std::vector<uint8_t> heldCopy(held.data, held.data + held.size);
    std::thread other([&] {
        // Three times the number of slots, so simple rotation through the ring would come back to
        // the held bytes.
        for (int32_t call = 0; call < 3 * zar::ChunkRing::kSlots; ++call) {
            // The remainder keeps the value between 0 and 15/16, and it still differs from one
            // call to the next, so each save has a new state to write.
            effect.setParameter(1, static_cast<float>(call % 16) / 16.0f);
            const zar::ChunkView view = effect.getChunk();
            EXPECT_NE(view.data, held.data) << call;
        }
    });
    other.join();
    EXPECT_EQ(std::vector<uint8_t>(held.data, held.data + held.size), heldCopy);
}

// Two threads restoring the same marked state at once: neither restore may lose its mark to the
// other, so the engine the state holds stays Beauty throughout.
TEST(StateChunk, ConcurrentRestoresKeepTheirOwnMark) {
    // Saved with the full parameter set, so each restore below also skips the two entries that the
    // eight-parameter effect doesn't show.
    const std::vector<uint8_t> marked = saved(*std::make_unique<Velvetron>());
    // A new effect starts with the engine at 1.0, so the saved state holds 1.0 and any 0 seen
    // below means a lost mark.
    ASSERT_EQ(Velvetron().getParameter(7), 1.0f);
    Velvetron effect;
    effect.showFirstSetOnly();
    const auto restoreMany = [&] {
        int lostMark = 0;
        for (int i = 0; i < 2000; ++i) {
            effect.setChunk(marked.data(), marked.size());
            // Read straight after the restore, because the next good restore would put the engine
            // back and hide the loss. The other thread may have written the value read here, so a
            // loss can be counted by either thread.
            lostMark += effect.getParameter(7) != 1.0f;
        }
        return lostMark;
    };
    int lostElsewhere = 0;
    std::thread other([&] { lostElsewhere = restoreMany(); });
    // Runs on this thread alongside the other. The other thread's result is read only after the
    // join, so it needs no lock.
    const int lost = restoreMany();
    other.join();
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(lostElsewhere, 0);
}

// A state with Mix and Auto Output restores where only the first eight are shown with those
// eight intact (the two entries are skipped), and a state without them, older or from there,
// restores them to their defaults, Mix 100 % and Auto Output Off.
TEST(StateChunk, MixAndAutoOutputTravelAsTwoMoreEntries) {
    Velvetron full;
    full.setParameterPlain(kDrive, 12.0f);
    full.setParameterPlain(kMix, 30.0f);
    full.setParameterPlain(kAutoOutput, 1.0f);
    const std::vector<uint8_t> withThem = saved(full);
    // Each added entry is a length byte, its id of three or four characters and two floats: 12 and
    // 13 bytes, 159 in all.
    ASSERT_EQ(withThem.size(), 134u + (1 + 3 + 8) + (1 + 4 + 8));
    EXPECT_EQ(withThem[8], 10);

    Velvetron first;
    first.showFirstSetOnly();
    ASSERT_TRUE(first.setChunk(withThem.data(), withThem.size()));
    EXPECT_EQ(first.getParameter(kDrive), 0.4f);
    // Saving from the eight-parameter effect writes only the entries it shows, which gives the
    // older, shorter form for the next step.
    const std::vector<uint8_t> withoutThem = saved(first);
    ASSERT_EQ(withoutThem.size(), 134u);
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(first.getParameter(i), full.getParameter(i)) << i;

    Velvetron back;
    // Both start away from their defaults, so the values checked below show a real reset, not
    // cells left alone.
    back.setParameterPlain(kMix, 50.0f);
    back.setParameterPlain(kAutoOutput, 1.0f);
    ASSERT_TRUE(back.setChunk(withoutThem.data(), withoutThem.size()));
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(back.getParameter(i), full.getParameter(i)) << i;
    EXPECT_EQ(back.getParameter(kMix), 1.0f);
    EXPECT_EQ(back.getParameter(kAutoOutput), 0.0f);

    ASSERT_TRUE(back.setChunk(withThem.data(), withThem.size()));
    // Compared with a tolerance, since 30 goes to a normalised value and back and may be rounded
    // on the way.
    EXPECT_FLOAT_EQ(back.plainValue(kMix), 30.0f);
    EXPECT_EQ(back.getParameter(kAutoOutput), 1.0f);
    // Saving again gives the same bytes, so a restore followed by a save loses nothing.
    EXPECT_EQ(saved(back), withThem);
}

}  // namespace

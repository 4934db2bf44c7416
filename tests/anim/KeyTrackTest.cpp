/*
 * Checks KeyTrack, which files fixed-size records under frame numbers in reusable slots. Each test
 * record is a 4-byte tag, so a key that was shifted, copied or moved shows where it came from.
 * Edits run as named table cases on a fresh track and are compared as sorted (frame, tag) pairs,
 * so slot order never matters there. Further tests pin slot reuse, record addresses, neighbour
 * search, cross-track copies and moves, the generation counter, and the image Serialize writes and
 * Load reads.
 */
#include "anim/KeyTrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ByteIo.h"

namespace {

using anim::KeyTrack;
using Bytes = std::vector<uint8_t>;

// A key as (frame, tag): each test record is a 4-byte tag, so a key that was
// moved or copied can be told by where it came from.
using Key = std::pair<int32_t, uint32_t>;

uint32_t Tag(const uint8_t* record) {
    return platform::GetU32(record);
}

// Builds the record from the tag with the same platform helper Tag reads with; the 4-byte buffer
// only fits tracks built with a record size of 4, which every caller here uses.
void Put(KeyTrack& track, int32_t frame, uint32_t tag) {
    uint8_t record[4];
    platform::PutU32(record, tag);
    track.Set(frame, record);
}

// Keys in frame order.
std::vector<Key> Keys(const KeyTrack& track) {
    std::vector<Key> keys;
    // Slot order is not frame order and a slot with a negative frame is free, so every slot is
    // walked and only frames of 0 or more are kept.
    for (int32_t s = 0; s < track.SlotCount(); ++s) {
        if (track.Frame(s) >= 0) {
            keys.emplace_back(track.Frame(s), Tag(track.Record(s)));
        }
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Tracks whose tag is the frame the key started at.
void Fill(KeyTrack& track, std::initializer_list<int32_t> frames) {
    // The tag is the frame the key was filed at, so a result pair such as (28, 30) reads as the
    // key first filed at 30, now at 28.
    for (int32_t f : frames) {
        Put(track, f, static_cast<uint32_t>(f));
    }
}

// The one-byte record test shows ByteWriter writes the low byte first.
Bytes Words(std::initializer_list<uint32_t> words) {
    Bytes out;
    platform::ByteWriter writer(out);
    for (uint32_t w : words) {
        writer.U32(w);
    }
    return out;
}

struct EditCase {
    const char* name;
    std::vector<int32_t> frames;
    std::function<void(KeyTrack&)> edit;
    std::vector<Key> expected;
};

void PrintTo(const EditCase& c, std::ostream* out) {
    *out << c.name;
}

class KeyTrackEdit : public testing::TestWithParam<EditCase> {};

TEST_P(KeyTrackEdit, GivesTheExpectedKeys) {
    const EditCase& c = GetParam();
    KeyTrack track(4);
    for (int32_t f : c.frames) {
        Put(track, f, static_cast<uint32_t>(f));
    }
    // Copies and moves make room at the destination by the range's length: CopyRange(20, 10, 12)
    // on 10, 11, 12, 25 shifts 25 by three to 28. MoveRange(20, 2, 3) on 2, 3, 5 also closes the
    // two-frame source gap, so 5 lands on 3 and the moved pair on 18 and 19. A destination inside
    // the range, as CopyRange(11, 10, 12), returns false and changes nothing.
    c.edit(track);
    EXPECT_EQ(Keys(track), c.expected);
}

// Range ends are inclusive, and an end of -1 means the start frame alone. RemoveRangeAndClose
// pulls later keys back by the range's length: removing 5 to 7 moves 10 down three to 7. A range
// reaching below zero only counts real frames: (-5, 2) closes by three, so 3 becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Edges, KeyTrackEdit,
    testing::Values(EditCase{"OverwriteKeepsTheCount",
                             {4, 5},
                             [](KeyTrack& t) { Put(t, 5, 99); },
                             {{4, 4}, {5, 99}}},
                    EditCase{"RemoveRangeNegativeEndIsOneFrame",
                             {4, 5, 6},
                             [](KeyTrack& t) { t.RemoveRange(5, -1); },
                             {{4, 4}, {6, 6}}},
                    EditCase{"RemoveRangeIncludesBothEnds",
                             {3, 4, 5, 6, 7},
                             [](KeyTrack& t) { t.RemoveRange(4, 6); },
                             {{3, 3}, {7, 7}}},
                    EditCase{"RemoveRangeAndCloseMovesLaterKeys",
                             {4, 5, 6, 7, 10},
                             [](KeyTrack& t) { t.RemoveRangeAndClose(5, 7); },
                             {{4, 4}, {7, 10}}},
                    EditCase{"RemoveRangeAndCloseOneFrame",
                             {5, 6, 9},
                             [](KeyTrack& t) { t.RemoveRangeAndClose(5, -1); },
                             {{5, 6}, {8, 9}}},
                    EditCase{"RemoveRangeAndCloseInvertedRangeDoesNothing",
                             {5, 6, 9},
                             [](KeyTrack& t) { t.RemoveRangeAndClose(7, 5); },
                             {{5, 5}, {6, 6}, {9, 9}}},
                    EditCase{"RemoveRangeAndCloseBelowZeroClosesOnlyRealFrames",
                             {0, 1, 2, 3},
                             [](KeyTrack& t) { t.RemoveRangeAndClose(-5, 2); },
                             {{0, 3}}},
                    EditCase{"CopyRangeEarlierInSameTrack",
                             {10, 11, 12},
                             [](KeyTrack& t) { EXPECT_TRUE(t.CopyRange(0, 10, 12)); },
                             {{0, 10}, {1, 11}, {2, 12}, {13, 10}, {14, 11}, {15, 12}}},
                    EditCase{
                        "CopyRangeLaterMakesRoomAtDest",
                        {10, 11, 12, 25},
                        [](KeyTrack& t) { EXPECT_TRUE(t.CopyRange(20, 10, 12)); },
                        {{10, 10}, {11, 11}, {12, 12}, {20, 10}, {21, 11}, {22, 12}, {28, 25}}},
                    EditCase{"CopyRangeIntoItselfDoesNothing",
                             {10, 11, 12},
                             [](KeyTrack& t) { EXPECT_FALSE(t.CopyRange(11, 10, 12)); },
                             {{10, 10}, {11, 11}, {12, 12}}},
                    EditCase{"CopyRangeAtItsOwnStartDuplicatesIt",
                             {10, 11},
                             [](KeyTrack& t) { EXPECT_TRUE(t.CopyRange(10, 10, 11)); },
                             {{10, 10}, {11, 11}, {12, 10}, {13, 11}}},
                    EditCase{"CopyRangeOfOneFrame",
                             {3, 8},
                             [](KeyTrack& t) { EXPECT_TRUE(t.CopyRange(5, 3, -1)); },
                             {{3, 3}, {5, 3}, {9, 8}}},
                    EditCase{"MoveRangeEarlier",
                             {10, 11, 12, 20},
                             [](KeyTrack& t) { EXPECT_TRUE(t.MoveRange(0, 10, 12)); },
                             {{0, 10}, {1, 11}, {2, 12}, {20, 20}}},
                    EditCase{"MoveRangeLaterClosesTheSourceGap",
                             {2, 3, 5},
                             [](KeyTrack& t) { EXPECT_TRUE(t.MoveRange(20, 2, 3)); },
                             {{3, 5}, {18, 2}, {19, 3}}},
                    EditCase{"MoveRangeToItsOwnStartChangesNothing",
                             {2, 3, 5},
                             [](KeyTrack& t) { EXPECT_TRUE(t.MoveRange(2, 2, 3)); },
                             {{2, 2}, {3, 3}, {5, 5}}}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// A new track already has one slot, which the first Set fills; Set returns the slot it used, so 7,
// 8 and 9 take slots 0, 1 and 2.
TEST(KeyTrack, SetReusesTheFirstFreeSlotAndRefusesNegativeFrames) {
    KeyTrack track(4);
    EXPECT_EQ(track.SlotCount(), 1);
    EXPECT_EQ(track.Set(7, nullptr), 0);
    EXPECT_EQ(track.Set(8, nullptr), 1);
    EXPECT_EQ(track.Set(9, nullptr), 2);
    EXPECT_EQ(track.Remove(8), 1);
    EXPECT_EQ(track.Remove(8), 0);
    // The slot freed by frame 8 is the first free one, so frame 3 takes slot 1 instead of a new
    // slot.
    EXPECT_EQ(track.Set(3, nullptr), 1);
    // Negative frames mark free slots, so Set refuses them with -1 and files nothing, leaving
    // three keys.
    EXPECT_EQ(track.Set(-1, nullptr), -1);
    EXPECT_EQ(track.Set(-7, nullptr), -1);
    EXPECT_EQ(track.KeyCount(), 3);
    // A free marker is never found as a key.
    track.Remove(3);
    EXPECT_EQ(track.Find(-1), nullptr);
    ASSERT_NE(track.Find(7), nullptr);
    EXPECT_EQ(Tag(track.Find(7)), 0u);  // null record files zeros
}

// The first record's address must survive 199 more Sets, so growing the slots cannot relocate
// records.
TEST(KeyTrack, RecordsStayPutWhileTheTrackGrows) {
    KeyTrack track(4);
    Put(track, 0, 1234);
    const uint8_t* first = track.Find(0);
    for (int32_t f = 1; f < 200; ++f) {
        Put(track, f, static_cast<uint32_t>(f));
    }
    EXPECT_EQ(track.Find(0), first);
    EXPECT_EQ(Tag(first), 1234u);
}

TEST(KeyTrack, NextAfterAndPreviousBefore) {
    KeyTrack track(4);
    Fill(track, {9, 2, 14, 5});
    struct Case {
        int32_t from;
        int32_t next;
        int32_t previous;
    };
    for (const Case& c : {Case{5, 9, 2}, Case{0, 2, -1}, Case{14, -1, 9}, Case{6, 9, 5},
                          Case{100, -1, 14}, Case{-3, 2, -1}}) {
        // Each call returns a slot index, or a negative value when no key lies strictly after or
        // before; a key at the frame itself never counts: from 5 the answers are 9 and 2.
        int32_t next = track.NextAfter(c.from);
        int32_t previous = track.PreviousBefore(c.from);
        EXPECT_EQ(next < 0 ? -1 : track.Frame(next), c.next) << "from " << c.from;
        EXPECT_EQ(previous < 0 ? -1 : track.Frame(previous), c.previous) << "from " << c.from;
    }
}

TEST(KeyTrack, EqualFramesFromAnImageAnswerInSlotOrder) {
    // Three keys: frames 4, 4, 2 with tags 1, 2, 3.
    KeyTrack track(4);
    ASSERT_TRUE(track.Load(Words({3, 4, 4, 2, 1, 2, 3})));
    // With two keys at frame 4, Find, NextAfter and PreviousBefore all answer with the earlier
    // slot, slot 0.
    EXPECT_EQ(Tag(track.Find(4)), 1u);
    EXPECT_EQ(track.NextAfter(2), 0);
    EXPECT_EQ(track.PreviousBefore(9), 0);
    Put(track, 4, 7);  // overwrites the first
    EXPECT_EQ(Tag(track.Record(0)), 7u);
    EXPECT_EQ(Tag(track.Record(1)), 2u);
    // Remove reports 1 here, yet afterwards Find sees no key at frame 4 at all.
    EXPECT_EQ(track.Remove(4), 1);
    EXPECT_EQ(track.Find(4), nullptr);
}

// The range is read from the source as it stands. The target makes room at 0 by two, moving 100 to
// 2 and 111 from 11 to 13, and the source keeps all three keys.
TEST(KeyTrack, CopyRangeFromAnotherTrackTakesTheUnshiftedRange) {
    KeyTrack source(4);
    Fill(source, {10, 11, 30});
    KeyTrack target(4);
    Put(target, 0, 100);
    Put(target, 11, 111);
    ASSERT_TRUE(target.CopyRange(0, 10, 11, &source));
    EXPECT_EQ(Keys(target), (std::vector<Key>{{0, 10}, {1, 11}, {2, 100}, {13, 111}}));
    EXPECT_EQ(Keys(source), (std::vector<Key>{{10, 10}, {11, 11}, {30, 30}}));
}

TEST(KeyTrack, MoveRangeFromAnotherTrackRemovesItThere) {
    KeyTrack source(4);
    Fill(source, {10, 11, 30});
    KeyTrack target(4);
    Put(target, 10, 99);
    // The source loses 10 and 11 and closes the gap, so 30 becomes 28; the target's 10 moves to
    // 12.
    ASSERT_TRUE(target.MoveRange(0, 10, 11, &source));
    EXPECT_EQ(Keys(target), (std::vector<Key>{{0, 10}, {1, 11}, {12, 99}}));
    EXPECT_EQ(Keys(source), (std::vector<Key>{{28, 30}}));
}

TEST(KeyTrack, CopyRangeRefusesATrackOfAnotherRecordSize) {
    KeyTrack source(24);
    source.Set(1, nullptr);
    KeyTrack target(4);
    Fill(target, {0, 5});
    // The record sizes differ (24 against 4), so both calls return false with neither track
    // changed.
    EXPECT_FALSE(target.CopyRange(0, 0, 10, &source));
    EXPECT_FALSE(target.MoveRange(0, 0, 10, &source));
    EXPECT_EQ(Keys(target), (std::vector<Key>{{0, 0}, {5, 5}}));
    EXPECT_EQ(source.KeyCount(), 1);
}

TEST(KeyTrack, GenerationChangesWithEveryEdit) {
    KeyTrack track(4);
    // Generation must move even for edits that find nothing, such as RemoveRange on the already
    // empty track.
    std::vector<std::function<void()>> edits = {
        [&] { Put(track, 1, 1); },         [&] { track.Remove(1); },
        [&] { track.RemoveRange(0, 5); },  [&] { track.RemoveRangeAndClose(0, 5); },
        [&] { track.CopyRange(9, 0, 3); }, [&] { track.MoveRange(9, 0, 3); },
        [&] { track.Load(Words({0})); },   [&] { track.Clear(); },
    };
    for (size_t i = 0; i < edits.size(); ++i) {
        uint64_t before = track.Generation();
        edits[i]();
        EXPECT_NE(track.Generation(), before) << "edit " << i;
    }
}

TEST(KeyTrack, EmptyTrackImageIsFourZeroBytes) {
    KeyTrack track(20);
    uint32_t size = 99;
    const uint8_t* image = track.Serialize(&size);
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(Bytes(image, image + 4), Bytes(4, 0));

    KeyTrack loaded(20);
    Fill(loaded, {1, 2});
    // Loading replaces the two keys already there and leaves the single slot of a new track.
    ASSERT_TRUE(loaded.Load(image, size));
    EXPECT_EQ(loaded.KeyCount(), 0);
    EXPECT_EQ(loaded.SlotCount(), 1);
}

TEST(KeyTrack, ImageHoldsCountFramesThenRecordsInSlotOrder) {
    KeyTrack track(4);
    Put(track, 7, 0xAABBCCDD);
    Put(track, 2, 5);
    Put(track, 9, 6);
    track.Remove(2);  // a free slot between two used ones is skipped
    Bytes image = track.SerializeToVector();
    // Count 2, frames 7 and 9 in slot order, then their records: 4 + 2 × 4 + 2 × 4 = 20 bytes.
    EXPECT_EQ(image, Words({2, 7, 9, 0xAABBCCDD, 6}));

    KeyTrack loaded(4);
    ASSERT_TRUE(loaded.Load(image));
    EXPECT_EQ(loaded.SlotCount(), 2);
    EXPECT_EQ(loaded.Frame(0), 7);
    EXPECT_EQ(loaded.Frame(1), 9);
    EXPECT_EQ(loaded.SerializeToVector(), image);
}

TEST(KeyTrack, NegativeFrameInAnImageLoadsAsAFreeSlot) {
    KeyTrack track(4);
    // The first frame word, read as a signed 32-bit value, is -16, so that slot loads free and
    // serializing again writes a count of 1.
    ASSERT_TRUE(track.Load(Words({2, 0xFFFFFFF0u, 3, 1, 2})));
    EXPECT_EQ(Keys(track), (std::vector<Key>{{3, 2}}));
    EXPECT_EQ(track.Find(-16), nullptr);
    EXPECT_EQ(track.SerializeToVector(), Words({1, 3, 2}));
}

TEST(KeyTrack, BadImagesLoadAsAnEmptyTrack) {
    struct Case {
        const char* name;
        Bytes image;
    };
    // 12 bytes: count 1, frame 5, one record. An image must be exactly 4 + count × (4 + record
    // size) bytes, so 11, 13 and 16 bytes are each refused.
    Bytes oneKey = Words({1, 5, 0x11223344});
    Bytes shortRecord(oneKey.begin(), oneKey.end() - 1);
    Bytes extraByte = oneKey;
    extraByte.push_back(0);
    const Case cases[] = {
        {"nothing", {}},
        {"short count", {1, 0, 0}},
        {"negative count", Words({0xFFFFFFFFu})},
        {"count beyond the bytes", Words({3, 5, 0x11223344})},
        {"largest count", Words({0x7FFFFFFFu, 1, 2})},
        {"record one byte short", shortRecord},
        {"one byte left over", extraByte},
        {"records of another size", Words({1, 5, 1, 2})},
    };
    for (const Case& c : cases) {
        KeyTrack track(4);
        Fill(track, {1, 2, 3});
        // A bad image also drops the keys filed before, leaving an empty track that serializes to
        // a zero count.
        EXPECT_FALSE(track.Load(c.image)) << c.name;
        EXPECT_EQ(track.KeyCount(), 0) << c.name;
        EXPECT_EQ(track.SerializeToVector(), Words({0})) << c.name;
    }
    KeyTrack track(4);
    EXPECT_TRUE(track.Load(oneKey));
    EXPECT_EQ(Keys(track), (std::vector<Key>{{5, 0x11223344}}));
}

TEST(KeyTrack, OneByteRecordsAsTheEventTrackUses) {
    // The image is the count, frames 4 and 0 in slot order, then the bytes 1 and 0: 4 + 8 + 2 = 14
    // bytes.
    KeyTrack track(1);
    uint8_t on = 1;
    track.Set(4, &on);
    track.Set(0, nullptr);
    Bytes image = track.SerializeToVector();
    EXPECT_EQ(image, (Bytes{2, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
    KeyTrack loaded(1);
    ASSERT_TRUE(loaded.Load(image));
    EXPECT_EQ(*loaded.Find(4), 1);
}

}  // namespace

// The aquarium's random generator and its fixed tables: species, body type
// names and the fish type parameter blocks, word by word.

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

#include "aquarium/AquariumRandom.h"
#include "aquarium/FishSpecies.h"
#include "aquarium/FishTypeParams.h"

namespace {

using aquarium::AquariumRandom;
using aquarium::FishTypeParams;
using aquarium::FishTypeTable;

// Ten draws from a fresh generator must equal the listed values in order, so any change to the
// step formula or the starting state breaks this test.
TEST(AquariumRandom, FollowsTheCLibrarySequenceFromSeedOne) {
    AquariumRandom random;
    // The platform C library's rand() after no srand() at all.
    const std::array<int, 10> expected = {41,    18467, 6334,  26500, 19169,
                                          15724, 11478, 29358, 26962, 24464};
    for (int value : expected) {
        EXPECT_EQ(random.Next(), value);
    }
    // Seed(1) restarts the sequence at its first value, the same state a generator has when it is
    // never seeded.
    random.Seed(1);
    EXPECT_EQ(random.Next(), 41);
}

// Each call to R or Ri uses exactly one Next() value, so the three draws below read the first
// three values of the sequence in order.
TEST(AquariumRandom, DrawsSpacedValuesAndIntegersFromTheSequence) {
    AquariumRandom random;
    // 41 mod 10 = 1: 0 + 1/10 x 5.
    EXPECT_FLOAT_EQ(random.R(0.0f, 5.0f, 10), 0.5f);
    // 18467 mod 3 = 2.
    EXPECT_EQ(random.Ri(1, 4), 3);
    // 6334 mod 255 = 214: -0.7 + 214/255 x 1.4.
    EXPECT_FLOAT_EQ(random.R(-0.7f, 0.7f, 255), -0.7f + 214.0f / 255.0f * 1.4f);
    // Every value stays below 32768.
    for (int i = 0; i < 100000; ++i) {
        // Across 100000 draws every value must stay within the range 0 to kMax inclusive; ASSERT
        // stops at the first value outside it instead of reporting thousands of failures.
        const int v = random.Next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, AquariumRandom::kMax);
    }
}

TEST(AquariumRandom, SeedsWithTheIntegerPartOfLargeProducts) {
    AquariumRandom a;
    AquariumRandom b;
    // The fraction is dropped, so 1.9 seeds state 1.
    a.SeedWith(1.9);
    EXPECT_EQ(a.State(), 1u);
    // 2^32 + 5.7: only the low 32 bits of the integer part count.
    a.SeedWith(4294967301.7);
    EXPECT_EQ(a.State(), 5u);
    // A value with no integer part, such as infinity, is expected to leave the state at 0 instead
    // of failing.
    a.SeedWith(std::numeric_limits<double>::infinity());
    EXPECT_EQ(a.State(), 0u);
    // SetClock replaces the time source, so Now() returns the lambda's value; b has no clock set
    // and is only expected to return a value above the floor.
    a.SetClock([] { return int64_t{1700000000}; });
    EXPECT_EQ(a.Now(), 1700000000);
    EXPECT_GT(b.Now(), 1600000000);
}

// Index 0 and index 43 both return nullptr, so valid indices run from 1 to 42; index 1 has a name
// but no mesh, and SpeciesExists reports false for it.
TEST(FishSpecies, TableHas43IndicesWithTheRandomChoiceFirst) {
    EXPECT_EQ(aquarium::SpeciesCount(), 43);
    EXPECT_EQ(aquarium::SpeciesAt(0), nullptr);
    EXPECT_EQ(aquarium::SpeciesAt(43), nullptr);
    ASSERT_NE(aquarium::SpeciesAt(1), nullptr);
    EXPECT_EQ(aquarium::SpeciesAt(1)->name, "Random Selected Fish");
    EXPECT_TRUE(aquarium::SpeciesAt(1)->meshFile.empty());
    EXPECT_FALSE(aquarium::SpeciesExists(1));
    struct Row {
        int index;
        const char* name;
        int type;
        const char* mesh;
        const char* texture;
    };
    const Row rows[] = {
        {2, "Tricolor Fairy Wrasse", 8, "wrasse.X", "wrasse_Tricolor_Fairy.dds"},
        {7, "Lionfish", 4, "lionfish.X", "lionfish.dds"},
        {11, "Flame Angelfish", 1, "butterfly.x", "_flame.dds"},
        {24, "Saddle Butterfly Fish", 3, "butterfly3.X", "sadle back.dds"},
        {42, "Blacktail Butterfly Fish", 3, "butterfly3.X", "2_Blacktail.dds"},
    };
    // These are spot checks of five rows only; names and file names are compared exactly,
    // including case and spaces.
    for (const Row& row : rows) {
        const aquarium::FishSpecies* species = aquarium::SpeciesAt(row.index);
        ASSERT_NE(species, nullptr) << row.index;
        EXPECT_EQ(species->name, row.name);
        EXPECT_EQ(species->bodyType, row.type) << row.name;
        EXPECT_EQ(species->meshFile, row.mesh) << row.name;
        EXPECT_EQ(species->textureFile, row.texture) << row.name;
    }
    // Species 2 uses body type 8, yet BodyTypeName(8) is expected to be an empty string.
    EXPECT_EQ(aquarium::BodyTypeName(0), "Default");
    EXPECT_EQ(aquarium::BodyTypeName(6), "Percula,wrasse");
    EXPECT_EQ(aquarium::BodyTypeName(7), "Tangs");
    EXPECT_EQ(aquarium::BodyTypeName(8), "");
}

// The blocks as the tuning table lists them, each word written out.
using Row = std::array<double, FishTypeParams::kWords>;
// clang-format off
constexpr Row kDefault = {0, 1.0, 0.2, 8, 8, 8, 10, 12, 2.0, 3.0, 6.0, 4.0, 5.0, 0.3, 0, 0, 1.0,
                          10.0, 1.0, 0, 0, 0, 0, 0, 0, 1.0, 0.7, 0.5, 1.7, 1.0, 0.8, 1.5, 0.25,
                          0.3};
// Word 0 of each row is its type number, except kType8, which repeats type 6 as the existing
// comment notes.
constexpr Row kType1 = {1, 1.1, 0.2, 15, 12, 12, 9, 7, 2.0, 3.0, 6.0, 4.0, 5.0, 0.4, -0.15, 1,
                        1.0, 10.0, 1.0, 0, 0, 0, 0, 0, 0, 1.0, 0.5, 0.5, 1.2, 1.0, 0.8, 1.5,
                        0.25, 0.3};
constexpr Row kType2 = {2, 1.0, 0.2, 11, 11, 11, 13, 12, 2.0, 3.0, 6.0, 4.0, 5.0, 0.5, -0.1, 1,
                        0.7, 7.0, 1.0, 0, 1, 1, -1, 0, 0, 1.0, 0.7, 0.4, 1.0, 1.0, 0.8, 1.5, 0.45,
                        0.3};
constexpr Row kType3 = {3, 1.0, 0.2, 8, 8, 8, 10, 12, 2.0, 3.0, 6.0, 4.0, 5.0, 0.5, 0, 0, 1.0,
                        10.0, 1.0, 0, 0, 0, 0, 0, 0, 1.0, 0.5, 0.5, 1.2, 1.0, 0.8, 1.5, 0.25,
                        0.3};
constexpr Row kType4 = {4, 1.0, 0.2, 20, 15, 8, 7, 7, 5.0, 5.0, 6.0, 6.0, 5.0, 0.5, 0, 0, 0.7,
                        3.5, 1.0, 0, 1, 1, 2, 0, 1, 1.0, 0.7, 0.3, 0.6, 0.6, 0.8, 1.5, 0.25, 0.3};
constexpr Row kType5 = {5, 0.73, 0.1, 20, 15, 8, 7, 7, 5.0, 5.0, 6.0, 6.0, 5.0, 1.2, -0.9, 0,
                        0.7, 3.5, 1.0, 0, 1, 1, 2, 0, 0, 1.0, 0.7, 0.3, 0.6, 0.6, 0.8, 1.5, 0.25,
                        0.3};
constexpr Row kType6 = {6, 0.6, 0.1, 10, 7, 7, 7, 7, 2.0, 3.0, 6.0, 4.0, 5.0, 1.0, -0.35, 0, 1.0,
                        10.0, 1.0, 0, 0, 0, 0, 0, 0, 1.0, 0.7, 0.8, 1.3, 1.5, 0.8, 1.5, 0.3, 0.35};
constexpr Row kType7 = {7, 1.1, 0.2, 14, 14, 10, 10, 13, 2.0, 3.0, 6.0, 4.0, 5.0, 0.65, -0.2, 0,
                        1.0, 10.0, 1.0, 0, 0, 0, 0, 0, 0, 1.0, 0.5, 0.5, 1.2, 1.0, 0.8, 1.5, 0.25,
                        0.3};
// The wrasses: type 6 with its type word, then their own size and elasticity.
constexpr Row kType8 = {6, 0.55, 0.1, 15, 14, 12, 12, 10, 2.0, 3.0, 6.0, 4.0, 5.0, 1.0, -0.35, 0,
                        1.0, 10.0, 1.0, 0, 0, 0, 0, 0, 0, 1.0, 0.7, 0.8, 1.3, 1.5, 0.8, 1.5, 0.3,
                        0.35};
// clang-format on

void ExpectBlock(const FishTypeParams& block, const Row& row, int type) {
    // Words flagged by IsIntWord are compared as int32 after the double is truncated; every other
    // word is narrowed to float first, so an exact EXPECT_EQ matches a block stored as float.
    for (int word = 0; word < FishTypeParams::kWords; ++word) {
        if (FishTypeParams::IsIntWord(word)) {
            EXPECT_EQ(block.I(word), static_cast<int32_t>(row[static_cast<size_t>(word)]))
                << "type " << type << " word " << word;
        } else {
            EXPECT_EQ(block.F(word), static_cast<float>(row[static_cast<size_t>(word)]))
                << "type " << type << " word " << word;
        }
    }
}

TEST(FishTypeTable, EveryBlockMatchesTheTuningTableWordByWord) {
    const FishTypeTable table;
    const std::vector<const Row*> special = {&kDefault, &kType1, &kType2, &kType3, &kType4,
                                             &kType5,   &kType6, &kType7, &kType8};
    // Types 0 to 8 use their own row from special; every type from 9 up to kTypes - 1 is expected
    // to equal kDefault with only word 0 changed to the type number.
    for (int type = 0; type < FishTypeTable::kTypes; ++type) {
        Row row = kDefault;
        if (type < static_cast<int>(special.size())) {
            row = *special[static_cast<size_t>(type)];
        } else {
            row[0] = type;
        }
        ExpectBlock(table.Type(type), row, type);
    }
    // The six global values are compared exactly against float literals, so any change in rounding
    // would break these checks.
    const aquarium::FishGlobals& globals = table.Globals();
    EXPECT_EQ(globals.p1, 0.5f);
    EXPECT_EQ(globals.p2, 0.0f);
    EXPECT_EQ(globals.p3, 8.0f);
    EXPECT_EQ(globals.p4, 8.0f);
    EXPECT_EQ(globals.p5, 0.6f);
    EXPECT_EQ(globals.p6, 0.1f);
}

// The edits to type 6 and to the globals must persist through later reads, and Reset must restore
// both to the tuning values.
TEST(FishTypeTable, EditsStayUntilResetAndUnknownTypesAnswerTypeZero) {
    FishTypeTable table;
    table.Type(6).SetF(FishTypeParams::kRotat, 0.9f);
    table.Globals().p3 = 2.0f;
    EXPECT_EQ(table.Type(6).F(FishTypeParams::kRotat), 0.9f);
    // Type(20) and Type(-1) return the very same block as type 0, so a write through an
    // out-of-range type would change type 0.
    EXPECT_EQ(&table.Type(20), &table.Type(0));
    EXPECT_EQ(&table.Type(-1), &table.Type(0));
    table.Reset();
    EXPECT_EQ(table.Type(6).F(FishTypeParams::kRotat), 0.3f);
    EXPECT_EQ(table.Globals().p3, 8.0f);
}

}  // namespace

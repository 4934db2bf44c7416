/*
 * Builds the built-in tuning blocks. Every block starts from one default set, and a per-type list
 * of (word, value) pairs is then laid over it, so each type lists only the words it changes. The
 * table keeps 20 such blocks plus the globals. Reset rebuilds all of them, and lookups outside 0
 * to 19 fall back to block 0.
 */
#include "aquarium/FishTypeParams.h"

#include <initializer_list>
#include <utility>

namespace aquarium {
namespace {

using P = FishTypeParams;

// (word, value) pairs; int words are given as whole numbers.
using Overrides = std::initializer_list<std::pair<int, float>>;

void Apply(FishTypeParams& block, Overrides overrides) {
    for (const auto& [word, value] : overrides) {
        if (FishTypeParams::IsIntWord(word)) {
            block.SetI(word, static_cast<int32_t>(value));
        } else {
            block.SetF(word, value);
        }
    }
}

constexpr Overrides kDefaults = {
    {1, 1.0f},  {2, 0.2f},  {3, 8.0f},   {4, 8.0f},   {5, 8.0f},  {6, 10.0f}, {7, 12.0f},
    {8, 2.0f},  {9, 3.0f},  {10, 6.0f},  {11, 4.0f},  {12, 5.0f}, {13, 0.3f}, {14, 0.0f},
    {15, 0},    {16, 1.0f}, {17, 10.0f}, {18, 1.0f},  {19, 0},    {20, 0},    {21, 0},
    {22, 0},    {23, 0},    {24, 0},     {25, 1.0f},  {26, 0.7f}, {27, 0.5f}, {28, 1.7f},
    {29, 1.0f}, {30, 0.8f}, {31, 1.5f},  {32, 0.25f}, {33, 0.3f},
};

constexpr Overrides kType1 = {{1, 1.1f}, {3, 15.0f}, {4, 12.0f}, {5, 12.0f},
                              {6, 9.0f}, {7, 7.0f},  {13, 0.4f}, {14, -0.15f},
                              {15, 1},   {26, 0.5f}, {28, 1.2f}};
constexpr Overrides kType2 = {{3, 11.0f},  {4, 11.0f}, {5, 11.0f}, {6, 13.0f}, {13, 0.5f},
                              {14, -0.1f}, {15, 1},    {16, 0.7f}, {17, 7.0f}, {20, 1},
                              {21, 1},     {22, -1},   {27, 0.4f}, {28, 1.0f}, {32, 0.45f}};
constexpr Overrides kType3 = {{13, 0.5f}, {26, 0.5f}, {28, 1.2f}};
// Type 4 without its pectoral timer (word 24); type 5 starts from the same.
constexpr Overrides kType4Shared = {
    {3, 20.0f}, {4, 15.0f}, {6, 7.0f}, {7, 7.0f}, {8, 5.0f}, {9, 5.0f},  {11, 6.0f}, {13, 0.5f},
    {16, 0.7f}, {17, 3.5f}, {20, 1},   {21, 1},   {22, 2},   {27, 0.3f}, {28, 0.6f}, {29, 0.6f}};
constexpr Overrides kType4Own = {{24, 1}};
constexpr Overrides kType5Own = {{1, 0.73f}, {2, 0.1f}, {13, 1.2f}, {14, -0.9f}};
constexpr Overrides kType6 = {{1, 0.6f},  {2, 0.1f},  {3, 10.0f}, {4, 7.0f},    {5, 7.0f},
                              {6, 7.0f},  {7, 7.0f},  {13, 1.0f}, {14, -0.35f}, {27, 0.8f},
                              {28, 1.3f}, {29, 1.5f}, {32, 0.3f}, {33, 0.35f}};
constexpr Overrides kType7 = {{1, 1.1f},   {3, 14.0f},  {4, 14.0f}, {5, 10.0f}, {7, 13.0f},
                              {13, 0.65f}, {14, -0.2f}, {26, 0.5f}, {28, 1.2f}};
constexpr Overrides kType8Own = {{1, 0.55f}, {3, 15.0f}, {4, 14.0f},
                                 {5, 12.0f}, {6, 12.0f}, {7, 10.0f}};

}  // namespace

// The defaults are applied first and the type word is set last, which gives type 0's block.
// BuiltIn starts from a copy of it and changes the type word.
FishTypeParams::FishTypeParams() {
    Apply(*this, kDefaults);
    SetI(kType, 0);
}

FishTypeParams FishTypeTable::BuiltIn(int type) {
    FishTypeParams block;
    block.SetI(P::kType, type);
    // Types 0 and 9 to 19 match no case, so they keep the defaults with only their type word
    // changed.
    switch (type) {
        case 1:
            Apply(block, kType1);
            break;
        case 2:
            Apply(block, kType2);
            break;
        case 3:
            Apply(block, kType3);
            break;
        case 4:
            Apply(block, kType4Shared);
            Apply(block, kType4Own);
            break;
        // Type 5 reuses type 4's shared list but not kType4Own, so its word 24 stays at the
        // default 0 and its pectoral spines are not put on a timer. Its own list then replaces
        // words 1, 2, 13 and 14.
        case 5:
            Apply(block, kType4Shared);
            Apply(block, kType5Own);
            break;
        case 6:
            Apply(block, kType6);
            break;
        case 7:
            Apply(block, kType7);
            break;
        case 8:
            // The wrasses start from a copy of type 6, its type word included.
            block = BuiltIn(6);
            Apply(block, kType8Own);
            break;
        default:
            break;
    }
    return block;
}

void FishTypeTable::Reset() {
    for (int type = 0; type < kTypes; ++type) {
        m_types[static_cast<size_t>(type)] = BuiltIn(type);
    }
    // The globals are restored too, so a reset also discards any edits to P1 to P6.
    m_globals = FishGlobals{};
}

FishTypeParams& FishTypeTable::Type(int type) {
    // An out-of-range type returns block 0 itself, so a write through that reference changes type
    // 0's block.
    return m_types[type >= 0 && type < kTypes ? static_cast<size_t>(type) : 0];
}

const FishTypeParams& FishTypeTable::Type(int type) const {
    return m_types[type >= 0 && type < kTypes ? static_cast<size_t>(type) : 0];
}

}  // namespace aquarium

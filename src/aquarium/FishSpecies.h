#pragma once
// The fish species of the aquarium: a fixed table of 42 entries (indices 1 to
// 42; index 0 holds none). Each names a mesh file (shared by the species of
// one body plan), a texture file that gives the species its colours, and a
// body type that selects its FishTypeParams block. Entry 1, "Random Selected
// Fish", has no files: choosing it picks a random species.
//
// The texture ids the species load into belong to the aquarium that loads
// them (FishSchool), not to this table, which never changes.

#include <array>
#include <cstdint>
#include <string_view>

namespace aquarium {

struct FishSpecies {
    std::string_view name;
    int32_t bodyType = 0;  // 0 to 19; 20 or more creates no fish
    std::string_view meshFile;
    std::string_view textureFile;
};

// Indices 0 to 42, as the settings page counts them.
inline constexpr int32_t kSpeciesCount = 43;
inline constexpr int32_t kRandomSpecies = 1;
inline constexpr int32_t kFirstRealSpecies = 2;

// 43: the number of table indices (0 to 42).
int32_t SpeciesCount();
// The entry at index 1 to 42 (1 is the file-less random choice), else null.
const FishSpecies* SpeciesAt(int32_t index);
// Whether index names an entry that can become a fish (2 to 42).
bool SpeciesExists(int32_t index);

// The name of a body type as the tuning dialog shows it ("Default",
// "Butterfly Fish", ...); "" for types without a name of their own (8 on).
std::string_view BodyTypeName(int32_t bodyType);

}  // namespace aquarium

#pragma once
// A scene's 500 material slots. Slot 0 is never used; mesh subsets name their
// material by slot number 1..499.
//
// Stored image (a plain keyed chunk store): key 100 + n holds the image of
// material n for every occupied slot n.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "fx/Material.h"

namespace fx {

class MaterialTable {
public:
    static constexpr int32_t kSlots = 500;
    static constexpr int32_t kFirstMaterialKey = 100;

    // A new material "Material #n" in the lowest empty slot n, or null when
    // slots 1..499 are all taken.
    Material* CreateMaterial();
    // The material in slot n, or null.
    Material* At(int32_t number) const;
    // The lowest empty slot from 1, or -1.
    int32_t LowestFreeSlot() const;
    int32_t Count() const;
    // Frees the material in slot n and its passes (nothing for an empty slot).
    void DeleteMaterial(int32_t number);
    void DeleteAll();
    // Exchanges the materials of two slots 1..499 (either may be empty);
    // false, and nothing changes, for a slot outside them. Whoever names
    // materials by number renumbers its references.
    bool Swap(int32_t a, int32_t b);

    std::vector<uint8_t> Save() const;
    // Replaces the whole table. False when the image or a material was
    // damaged (what could be read is kept).
    bool Load(std::span<const uint8_t> image);

    // Adds the materials of a library's table image, each in the lowest free
    // slot (the numbers in the image are not kept), and renumbers their stage
    // textures with remaps. Materials that find no free slot are not added.
    // Returns the slots filled, in the image's order.
    std::vector<int32_t> Merge(std::span<const uint8_t> image,
                               std::span<const store::TextureRemap> remaps);

    void RemapTextures(std::span<const store::TextureRemap> remaps);

private:
    std::array<std::unique_ptr<Material>, kSlots> m_materials;
};

}  // namespace fx

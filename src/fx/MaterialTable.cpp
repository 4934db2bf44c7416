/*
 * Owns up to 499 materials in fixed numbered slots. It creates, deletes and swaps them and writes
 * the occupied slots to a keyed chunk image. Load puts every material back under its stored
 * number. Merge instead puts each one in the next slot LowestFreeSlot finds, so stored numbers
 * survive only a Save followed by a Load.
 */
#include "fx/MaterialTable.h"

#include <utility>

#include "store/KeyedChunkStore.h"

namespace fx {

int32_t MaterialTable::LowestFreeSlot() const {
    // The scan starts at 1, so slot 0 is never handed out.
    for (int32_t n = 1; n < kSlots; ++n) {
        if (!m_materials[static_cast<size_t>(n)]) {
            return n;
        }
    }
    return -1;
}

Material* MaterialTable::CreateMaterial() {
    const int32_t n = LowestFreeSlot();
    if (n < 0) {
        return nullptr;
    }
    auto& slot = m_materials[static_cast<size_t>(n)];
    // The name carries the slot number: slot 7 gives "Material #7".
    slot = std::make_unique<Material>("Material #" + std::to_string(n));
    return slot.get();
}

Material* MaterialTable::At(int32_t number) const {
    if (number < 1 || number >= kSlots) {
        return nullptr;
    }
    return m_materials[static_cast<size_t>(number)].get();
}

int32_t MaterialTable::Count() const {
    int32_t count = 0;
    // Slot 0 is scanned too, but none of these methods ever fills it.
    for (const auto& material : m_materials) {
        count += material ? 1 : 0;
    }
    return count;
}

void MaterialTable::DeleteMaterial(int32_t number) {
    if (number >= 1 && number < kSlots) {
        m_materials[static_cast<size_t>(number)].reset();
    }
}

bool MaterialTable::Swap(int32_t a, int32_t b) {
    if (a < 1 || a >= kSlots || b < 1 || b >= kSlots) {
        return false;
    }
    // Only the owning pointers change places. A pointer taken from At still points at the same
    // material, which now sits under the other number.
    std::swap(m_materials[static_cast<size_t>(a)], m_materials[static_cast<size_t>(b)]);
    return true;
}

void MaterialTable::DeleteAll() {
    for (auto& material : m_materials) {
        material.reset();
    }
}

std::vector<uint8_t> MaterialTable::Save() const {
    store::KeyedChunkStore image;
    for (int32_t n = 1; n < kSlots; ++n) {
        if (const auto& material = m_materials[static_cast<size_t>(n)]) {
            // Slot 12 is stored under key 112. Empty slots write nothing.
            image.Set(kFirstMaterialKey + n, material->Save());
        }
    }
    return image.SerializeToVector();
}

bool MaterialTable::Load(std::span<const uint8_t> image) {
    // The table is cleared before the image is checked, so a failed load leaves it empty.
    DeleteAll();
    store::KeyedChunkStore store;
    if (!store.Load(image)) {
        return false;
    }
    bool ok = true;
    for (int32_t n = 1; n < kSlots; ++n) {
        const std::span<const uint8_t> blob = store.GetSpan(kFirstMaterialKey + n);
        if (blob.data() == nullptr) {
            continue;
        }
        auto material = std::make_unique<Material>();
        // A material that was only partly read still takes its slot.
        if (!material->Load(blob)) {
            ok = false;
        }
        m_materials[static_cast<size_t>(n)] = std::move(material);
    }
    return ok;
}

std::vector<int32_t> MaterialTable::Merge(std::span<const uint8_t> image,
                                          std::span<const store::TextureRemap> remaps) {
    std::vector<int32_t> filled;
    store::KeyedChunkStore store;
    if (!store.Load(image)) {
        return filled;
    }
    for (int32_t n = 1; n < kSlots; ++n) {
        const std::span<const uint8_t> blob = store.GetSpan(kFirstMaterialKey + n);
        if (blob.data() == nullptr) {
            continue;
        }
        // The free slot is looked up again for each material, so each one sees those just placed.
        // With slots 1 and 2 taken and image materials 3 and 5, they land in slots 3 and 4.
        const int32_t slot = LowestFreeSlot();
        if (slot < 0) {
            break;
        }
        auto material = std::make_unique<Material>();
        // The result is not checked, so whatever could be read is added.
        material->Load(blob);
        material->RemapTextures(remaps);
        m_materials[static_cast<size_t>(slot)] = std::move(material);
        filled.push_back(slot);
    }
    return filled;
}

void MaterialTable::RemapTextures(std::span<const store::TextureRemap> remaps) {
    for (auto& material : m_materials) {
        if (material) {
            material->RemapTextures(remaps);
        }
    }
}

}  // namespace fx

/*
 * Manages a fixed number of fish slots. It adds fish by species, loads each fish's mesh and a
 * per-species texture shared through the texture library, and draws the fish in depth bands.
 * SortDrawList orders the slot indices so occupied slots come first by decreasing z. DrawFishBand
 * walks that order and draws only fish between the given lower z and the previous call's lower
 * bound. Texture ids in m_textures are acquired once per species and released in the destructor,
 * and device restore and invalidation are forwarded to each fish's model.
 */
#include "aquarium/FishSchool.h"

#include <algorithm>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Runtime.h"
#include "scene/SceneRuntime.h"
#include "store/ResourcePack.h"
#include "store/TextureLibrary.h"

namespace aquarium {

// Takes the data and install folders from the platform settings.
FishResources FishResources::FromSettings() {
    const platform::Folders folders = platform::Folders::FromSettings();
    return {folders.data, folders.install};
}

FishSchool::FishSchool(AquariumRandom& random, FishResources resources)
    : m_random(&random), m_resources(std::move(resources)) {
    // The draw list starts in slot order 0..kSlots-1 until SortDrawList reorders it.
    for (int i = 0; i < kSlots; ++i) {
        m_drawList[static_cast<size_t>(i)] = i;
    }
}

FishSchool::~FishSchool() {
    store::TextureLibrary* library = store::GetTextureLibrary();
    if (library == nullptr) {
        return;
    }
    // Only positive ids are released; entries of 0 or below mark species without a loaded texture.
    for (int32_t id : m_textures) {
        if (id > 0) {
            library->ReleaseTexture(id);
        }
    }
}

Fish* FishSchool::FishAt(int slot) const {
    if (slot < 0 || slot >= kSlots) {
        return nullptr;
    }
    return m_slots[static_cast<size_t>(slot)].get();
}

// Returns 0 for an out-of-range species and for stored ids at or below 0, so callers can test
// texture <= 0.
int32_t FishSchool::SpeciesTexture(int32_t species) const {
    if (species < 0 || species >= kSpeciesCount) {
        return 0;
    }
    return std::max(m_textures[static_cast<size_t>(species)], 0);
}

// Party mode is on only when the marker file exists in a nonempty install folder.
bool FishSchool::FishPartyOn() const {
    return !m_resources.installFolder.empty() &&
           platform::FileExists(platform::JoinPath(m_resources.installFolder, kFishPartyFile));
}

int FishSchool::AddSelection(std::span<const int32_t> selection) {
    int added = 0;
    if (FishPartyOn()) {
        // In party mode the selection is ignored, and one fish of each species from
        // kFirstRealSpecies through kPartyLastSpecies is tried.
        for (int32_t species = kFirstRealSpecies; species <= kPartyLastSpecies; ++species) {
            added += AddFish(species);
        }
        return added;
    }
    // Only the first kSelectionSize entries are used. The result is the number of fish actually
    // added.
    for (int32_t species : selection.first(std::min<size_t>(selection.size(), kSelectionSize))) {
        added += AddFish(species);
    }
    return added;
}

int FishSchool::AddFish(int32_t species) {
    // Keeps drawing, offset from kFirstRealSpecies, until an existing species comes up.
    if (species == kRandomSpecies) {
        do {
            species = kFirstRealSpecies + m_random->Next() % SpeciesCount();
        } while (!SpeciesExists(species));
    }
    if (!SpeciesExists(species)) {
        return 0;
    }
    const FishSpecies& entry = *SpeciesAt(species);
    if (entry.bodyType >= FishTypeTable::kTypes) {
        return 0;
    }
    // While playing, both the mesh and the texture must be present in the resource packs,
    // otherwise nothing is added.
    if (platform::GetRuntime().playing) {
        const store::ResourcePacks* packs = scene::GetSceneRuntime().packs;
        if (packs == nullptr || !packs->Find(entry.meshFile) || !packs->Find(entry.textureFile)) {
            return 0;
        }
    }
    if (m_count >= kSlots) {
        return 0;
    }
    // The count is raised before the slot search, and each later failure path lowers it again.
    ++m_count;
    // Reseeds the shared generator with the time plus the new count, so fish added at the same
    // moment get different seeds.
    m_random->Seed(static_cast<uint32_t>(m_random->Now() + m_count));

    int slot = -1;
    // Only the first m_count slots are searched for a free one.
    for (int i = 0; i < m_count; ++i) {
        if (m_slots[static_cast<size_t>(i)] == nullptr) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        --m_count;
        return 0;
    }

    auto fish = std::make_unique<Fish>(species, entry.bodyType, m_types.Type(entry.bodyType),
                                       m_types.Globals(), *m_random, m_tank);
    const std::string meshPath = platform::JoinPath(m_resources.dataFolder, entry.meshFile);
    std::string error;
    if (gfx::Failed(fish->Model().Load(meshPath, &error))) {
        platform::ShowMessage("Cannot load %s: %s", meshPath.c_str(), error.c_str());
        --m_count;
        return 0;
    }

    // The texture is loaded once per species and shared by later fish of that species. A failed
    // load resets the id to 0, so the next fish of that species retries.
    int32_t& texture = m_textures[static_cast<size_t>(species)];
    if (texture <= 0) {
        std::string texturePath = platform::JoinPath(m_resources.dataFolder, entry.textureFile);
        store::TextureLibrary* library = store::GetTextureLibrary();
        texture = library != nullptr ? library->AddTexture(texturePath) : -1;
        if (texture <= 0) {
            texture = 0;
            platform::ShowMessage("Cannot load %s", texturePath.c_str());
            --m_count;
            return 0;
        }
    }

    // A new fish waits in the middle of the tank until it is first drawn.
    fish->GetSwimmer().position = {m_tank.width * 0.5f, m_tank.height * 0.5f, m_tank.depth * 0.5f};
    // The slot takes ownership only after both the mesh and the texture have loaded.
    m_slots[static_cast<size_t>(slot)] = std::move(fish);
    return 1;
}

void FishSchool::SortDrawList() {
    auto depth = [this](int slot) {
        const Fish* fish = FishAt(slot);
        return fish != nullptr ? fish->GetSwimmer().position.z : 0.0f;
    };
    // Stable sort: occupied slots go before empty ones, occupied slots with larger z come first,
    // and equal z keep their previous order.
    std::stable_sort(m_drawList.begin(), m_drawList.end(), [&](int a, int b) {
        const bool hasA = FishAt(a) != nullptr;
        const bool hasB = FishAt(b) != nullptr;
        if (hasA != hasB) {
            return hasA;
        }
        return hasA && depth(a) > depth(b);
    });
}

// Bundles the scene level, pan offset and aquarium world matrix handed to each fish's draw.
FishView FishSchool::View(const gfx::Matrix& aquariumWorld, float panOffset) const {
    FishView view;
    view.sceneLevel = m_sceneLevel;
    view.panOffset = panOffset;
    view.parent = aquariumWorld;
    return view;
}

// Bands must be drawn with decreasing lower bounds. Each call draws fish with z in [lower,
// previous lower) and then stores lower as the next upper bound. Example: with the bound at 100,
// lower 40 draws z from 40 up to below 100, and the next call's upper bound is 40.
void FishSchool::DrawFishBand(float lower, const FishBandContext& context) {
    if (context.device != nullptr) {
        gfx::Device& device = *context.device;
        device.SetTransform(gfx::TransformState::World, context.aquariumWorld);
        // With the greater-or-equal test, fragments whose alpha is below 5 are discarded.
        device.SetRenderState(gfx::RenderState::AlphaRef, 5);
        device.SetRenderState(gfx::RenderState::AlphaTestEnable, 1);
        device.SetRenderState(gfx::RenderState::AlphaFunc,
                              static_cast<uint32_t>(gfx::Cmp::GreaterEqual));
        if (context.fishProjection != nullptr) {
            device.SetTransform(gfx::TransformState::Projection, *context.fishProjection);
        }
        gfx::Material material;
        // One grey material is set once and shared by every fish drawn in this band.
        material.diffuse = {0.33333334f, 0.33333334f, 0.33333334f, 1.0f};
        material.ambient = material.diffuse;
        device.SetMaterial(material);

        store::TextureLibrary* library = store::GetTextureLibrary();
        platform::Runtime& runtime = platform::GetRuntime();
        const FishView view = View(context.aquariumWorld, context.panOffset);
        for (int slot : m_drawList) {
            Fish* fish = FishAt(slot);
            if (fish == nullptr) {
                continue;
            }
            const float z = fish->GetSwimmer().position.z;
            const int32_t texture = SpeciesTexture(fish->Species());
            // Skips fish outside the band and fish whose species has no texture.
            if (!(z >= lower && z < m_drawDistance) || texture <= 0) {
                continue;
            }
            const int32_t type = fish->BodyType();
            // Body types 1, 3 and 6 get flag 2 and all others get 1. The flag goes both to the
            // runtime override mode and to the fish's draw.
            const int flag = type == 1 || type == 3 || type == 6 ? 2 : 1;
            runtime.materialOverrideMode = flag;
            device.SetTexture(0, library != nullptr ? library->GetTexture(texture) : nullptr);
            fish->FishDraw(device, m_fishClock, context.frameStep, view, context.cameraPosition,
                           flag);
        }
        // Resets the override mode so drawing after the band is unaffected.
        runtime.materialOverrideMode = 0;

        if (context.afterProjection != nullptr) {
            device.SetTransform(gfx::TransformState::Projection, *context.afterProjection);
        }
        device.SetRenderState(gfx::RenderState::AlphaTestEnable, 0);
    }
    // Updated even without a device, so a skipped band still moves the next band's upper bound.
    m_drawDistance = lower;
}

// Forwards to the model of each occupied slot.
void FishSchool::RestoreDeviceObjects(gfx::Device& device) {
    for (auto& fish : m_slots) {
        if (fish != nullptr) {
            fish->Model().RestoreDeviceObjects(device);
        }
    }
}

void FishSchool::InvalidateDeviceObjects() {
    for (auto& fish : m_slots) {
        if (fish != nullptr) {
            fish->Model().InvalidateDeviceObjects();
        }
    }
}

}  // namespace aquarium

#pragma once
// The fish of one aquarium: 30 slots, the draw list, the species textures,
// the type table, the tank size and scene level the fish read, and the fish
// clock. The aquarium object owns one and drives it each frame:
//
//   AddSelection(...)           once at set-up (or AddFish per species)
//   SetTank(...), SetSceneLevel  every frame
//   AdvanceFishClock(elapsed)    every frame (0.2 x the elapsed time)
//   SortDrawList()               with the separation step, farthest first
//   DrawFishBand(lower, ...)     draws the fish of a depth band; each drawn
//                                fish steps and deforms as it is drawn
//
// A fish is prepared on its first draw and moves only while drawn.
//
// Files: a species' mesh is "<data folder>/<mesh file>" and its texture
// "<data folder>/<texture file>", found as scene objects and textures find
// theirs (the packs of a running screensaver first, then the resource
// search, names matched regardless of case). While a built screensaver plays,
// a species whose mesh or texture is not packed is skipped.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "aquarium/AquariumRandom.h"
#include "aquarium/Fish.h"
#include "aquarium/FishSpecies.h"
#include "aquarium/FishTypeParams.h"
#include "gfx/device/Device.h"
#include "gfx/math/Matrix.h"

namespace store {
class TextureLibrary;
}

namespace aquarium {

struct FishResources {
    std::string dataFolder;     // the fish models and textures
    std::string installFolder;  // holds the "fish party" switch file
    // The data and install folders of the settings store.
    static FishResources FromSettings();
};

// What drawing a band of fish needs from the frame.
struct FishBandContext {
    gfx::Device* device = nullptr;                        // Not owned.
    gfx::Matrix aquariumWorld = gfx::Matrix::Identity();  // the aquarium object's transform
    // Camera 0's projection for the fish and camera 1's for what follows;
    // null leaves the projection as it is. Not owned.
    const gfx::Matrix* fishProjection = nullptr;
    const gfx::Matrix* afterProjection = nullptr;
    gfx::Vec3 cameraPosition;  // world space
    float frameStep = 0.0f;    // scene seconds of the last clock tick
    float panOffset = 0.0f;    // horizontal pan of the screensaver view
};

class FishSchool {
public:
    static constexpr int kSlots = 30;
    static constexpr int kSelectionSize = 12;
    static constexpr float kInitialDrawDistance = 101.0f;
    // The fish clock starts where a fish's pre-run ends (500 steps of 0.04),
    // so the first frames go on from the pre-run's time.
    static constexpr float kFirstFishClock = Fish::kPreRunSteps * Fish::kPreRunStepTime;
    static constexpr const char* kFishPartyFile = "fish party";
    // The fish party: one fish of every species from 2 to 29.
    static constexpr int32_t kPartyLastSpecies = 29;

    // random: the aquarium's generator. Not owned; it outlives the school.
    FishSchool(AquariumRandom& random, FishResources resources);
    // Releases the species textures it loaded.
    ~FishSchool();
    FishSchool(const FishSchool&) = delete;
    FishSchool& operator=(const FishSchool&) = delete;

    // Adds one fish of species (1: a random species from 2 to 42). Returns
    // 1 when a fish was added, 0 when nothing was (species 0 or unknown, all
    // slots taken, files not packed while playing, a mesh or texture that
    // cannot be loaded; the last two are reported with a message).
    int AddFish(int32_t species);
    // The set-up's selection: one fish per entry of "fishs1" .. "fishs12"
    // (0 = empty), or, when the file "fish party" exists in the install
    // folder, one fish of every species from 2 to 29. Returns the number added.
    int AddSelection(std::span<const int32_t> selection);
    bool FishPartyOn() const;

    int FishCount() const { return m_count; }
    Fish* FishAt(int slot) const;
    // Fish slot numbers, farthest first after SortDrawList.
    const std::array<int, kSlots>& DrawList() const { return m_drawList; }
    // Orders the draw list by depth (tank z), larger z first; empty slots last.
    void SortDrawList();

    // The species' texture id (0 before it was loaded; 0 for bad indices).
    int32_t SpeciesTexture(int32_t species) const;

    FishTypeTable& Types() { return m_types; }
    const FishTypeTable& Types() const { return m_types; }
    AquariumRandom& Random() { return *m_random; }

    const TankSize& Tank() const { return m_tank; }
    void SetTank(const TankSize& tank) { m_tank = tank; }
    int32_t SceneLevel() const { return m_sceneLevel; }
    void SetSceneLevel(int32_t level) { m_sceneLevel = level; }

    float FishClock() const { return m_fishClock; }
    void SetFishClock(float t) { m_fishClock = t; }
    // The fish clock runs at 0.2 x the elapsed time of the frames.
    void AdvanceFishClock(float elapsed) { m_fishClock += 0.2f * elapsed; }

    float DrawDistance() const { return m_drawDistance; }
    void SetDrawDistance(float distance) { m_drawDistance = distance; }

    // Draws the fish of the draw list whose depth lies in [lower, the draw
    // distance) and whose species has a texture, then sets the draw
    // distance to lower. Around them: world := the aquarium's transform,
    // alpha test on (GREATEREQUAL 5), camera 0's projection, a material of
    // diffuse and ambient (1/3, 1/3, 1/3, 1); each fish gets its species
    // texture on stage 0 and the shading flag of its body type (2 for 1, 3
    // and 6, else 1), which is also the runtime's fish-shading flag while
    // the fish draws. Afterwards camera 1's projection, alpha test off and
    // the shading flag cleared.
    void DrawFishBand(float lower, const FishBandContext& context);

    // The view every fish of this aquarium is placed with.
    FishView View(const gfx::Matrix& aquariumWorld, float panOffset) const;

    void RestoreDeviceObjects(gfx::Device& device);
    void InvalidateDeviceObjects();

private:
    AquariumRandom* m_random;  // Not owned.
    FishResources m_resources;
    FishTypeTable m_types;
    std::array<std::unique_ptr<Fish>, kSlots> m_slots;
    std::array<int, kSlots> m_drawList{};
    int m_count = 0;
    std::array<int32_t, kSpeciesCount> m_textures{};
    TankSize m_tank;
    int32_t m_sceneLevel = 0;
    float m_fishClock = kFirstFishClock;
    float m_drawDistance = kInitialDrawDistance;
};

}  // namespace aquarium

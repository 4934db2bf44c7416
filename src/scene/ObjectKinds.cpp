/*
 * Keeps a fixed table of the known kind codes and a process-wide map from code to factory.
 * RegisterKind accepts only codes found in the table, so a factory can exist only for a listed
 * kind, and CreateKind builds an object only for a code whose factory was registered beforehand.
 */
#include "scene/ObjectKinds.h"

#include <array>
#include <map>

namespace scene {
namespace {

// FindKind searches this table linearly, so a code left out of it, such as kWorm, is no kind and
// can never get a factory.
constexpr std::array<KindInfo, 11> kKinds{{
    {KindCode::kText3D, "3D text", ""},
    {KindCode::kPlaneMirror, "plane mirror", ""},
    {KindCode::kParticleSystem, "particle system", "Particle System"},
    {KindCode::kLensFlare, "lens flare", "Lens Flare"},
    {KindCode::kSkinnedMesh, "skinned mesh", "Skinned Mesh"},
    {KindCode::kEmbeddedScene, "embedded scene", "Scene: not specified"},
    {KindCode::kAquarium, "aquarium", "Aquarium "},
    {KindCode::kKupus, "Kupus", ""},
    {KindCode::kPlant, "Plant", ""},
    {KindCode::kClam, "Clam", ""},
    {KindCode::kStarFish, "StarFish", ""},
}};

// A function-local static, so the map exists before the first registration whatever the order of
// static initialisation.
std::map<int32_t, KindFactory>& Factories() {
    static std::map<int32_t, KindFactory> factories;
    return factories;
}

}  // namespace

const KindInfo* FindKind(int32_t code) {
    for (const KindInfo& info : kKinds) {
        if (info.code == code) {
            return &info;
        }
    }
    return nullptr;
}

bool RegisterKind(int32_t code, KindFactory factory) {
    if (FindKind(code) == nullptr) {
        return false;
    }
    if (factory) {
        Factories()[code] = std::move(factory);
    } else {
        Factories().erase(code);
    }
    return true;
}

std::unique_ptr<ObjectExtension> CreateKind(int32_t code) {
    auto found = Factories().find(code);
    if (found == Factories().end()) {
        return nullptr;
    }
    return found->second();
}

}  // namespace scene

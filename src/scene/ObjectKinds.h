#pragma once
// The table of special object kinds. The code is stored in scene files and
// passed to Scene::AddObjectOfKind. Each kind's Part registers its factory;
// a code without a factory creates nothing.

#include <cstdint>
#include <functional>
#include <memory>

#include "scene/ObjectExtension.h"

namespace scene {

namespace KindCode {
inline constexpr int32_t kText3D = 101;
inline constexpr int32_t kPlaneMirror = 102;
inline constexpr int32_t kParticleSystem = 103;
inline constexpr int32_t kLensFlare = 104;
inline constexpr int32_t kSkinnedMesh = 105;
inline constexpr int32_t kEmbeddedScene = 106;
inline constexpr int32_t kAquarium = 110;
// Offered by the editor, but creates no object.
inline constexpr int32_t kWorm = 111;
inline constexpr int32_t kKupus = 112;
inline constexpr int32_t kPlant = 113;
inline constexpr int32_t kClam = 114;
inline constexpr int32_t kStarFish = 115;
}  // namespace KindCode

struct KindInfo {
    int32_t code = 0;
    const char* kind = "";
    // The node name Attach writes ("" when the kind writes none).
    const char* attachName = "";
};

// The kind of a code, or null for a code that is no kind.
const KindInfo* FindKind(int32_t code);

using KindFactory = std::function<std::unique_ptr<ObjectExtension>()>;

// Installs the factory of a kind (an empty one removes it). False for a code
// that is no kind.
bool RegisterKind(int32_t code, KindFactory factory);
// A new kind object for the code, or null (no kind, or not registered).
std::unique_ptr<ObjectExtension> CreateKind(int32_t code);

}  // namespace scene

/*
 * Registers the engine's built-in kinds in one pass. The kinds of RegisterPassKinds come first,
 * then factories for the particle system, the lens flare and the 3D text. The skinned mesh comes
 * last, through its own registration function.
 */
#include "scene/StandardKinds.h"

#include <memory>

#include "scene/LensFlareObject.h"
#include "scene/ObjectKinds.h"
#include "scene/ParticleSystem.h"
#include "scene/PlaneMirror.h"
#include "scene/SkinnedMesh.h"
#include "scene/Text3D.h"

namespace scene {

void RegisterStandardKinds() {
    RegisterPassKinds();
    RegisterKind(KindCode::kParticleSystem, [] { return std::make_unique<ParticleSystem>(); });
    RegisterKind(KindCode::kLensFlare, [] { return std::make_unique<LensFlareObject>(); });
    RegisterKind(KindCode::kText3D, [] { return std::make_unique<Text3D>(); });
    RegisterSkinnedMeshKind();
}

}  // namespace scene

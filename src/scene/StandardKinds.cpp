#include "scene/StandardKinds.h"

#include <memory>

#include "scene/LensFlareObject.h"
#include "scene/ObjectKinds.h"
#include "scene/ParticleSystem.h"
#include "scene/PlaneMirror.h"

namespace scene {

void RegisterStandardKinds() {
    RegisterPassKinds();
    RegisterKind(KindCode::kParticleSystem, [] { return std::make_unique<ParticleSystem>(); });
    RegisterKind(KindCode::kLensFlare, [] { return std::make_unique<LensFlareObject>(); });
}

}  // namespace scene

#include "scene/StandardKinds.h"

#include <memory>

#include "scene/ObjectKinds.h"
#include "scene/ParticleSystem.h"
#include "scene/PlaneMirror.h"

namespace scene {

void RegisterStandardKinds() {
    RegisterPassKinds();
    RegisterKind(KindCode::kParticleSystem, [] { return std::make_unique<ParticleSystem>(); });
}

}  // namespace scene

/*
 * Wraps an fx::ParticleEmitter as a scene object kind. Attach remembers the owner and gives it a
 * hidden box mesh. Render builds an EmitterFrame from the owner's world matrix and scale, the pass
 * camera rotation and the scene time. It then warms the emitter up once, steps it at most once per
 * outer frame and draws it. Save, Load and the device calls forward to the emitter.
 */
#include "scene/ParticleSystem.h"

#include "gfx/mesh/Mesh.h"
#include "platform/Runtime.h"
#include "scene/ObjectKinds.h"
#include "scene/Scene.h"
#include "scene/ScenePass.h"
#include "scene/SceneRuntime.h"

namespace scene {

ParticleSystem::ParticleSystem() {
    // While recording, the emitter gets the current key frame from this source; otherwise it gets
    // nothing.
    m_emitter.SetRecordSource([]() -> std::optional<int32_t> {
        if (!Recording()) {
            return std::nullopt;
        }
        return CurrentKeyFrame();
    });
}

int32_t ParticleSystem::Kind() const {
    return KindCode::kParticleSystem;
}

int32_t ParticleSystem::GetAnimatedParams(anim::AnimatedParamList& list) {
    return m_emitter.GetAnimatedParams(list);
}

void ParticleSystem::Attach(SceneObject* owner) {
    m_owner = owner;
    if (owner == nullptr) {
        return;
    }
    owner->SetName(kAttachName);
    // An owner that already has a mesh keeps it; the box is hidden with SetDrawEnabled(false), and
    // its bounds are computed.
    if (owner->Mesh() == nullptr) {
        if (std::optional<gfx::Mesh> box = gfx::CreateBox(1.0f, 1.0f, 1.0f)) {
            owner->SetMesh(MeshObject::FromMesh(std::move(*box), kSettingsName));
            owner->Mesh()->SetDrawEnabled(false);
            owner->ComputeBounds();
        }
    }
}

fx::EmitterFrame ParticleSystem::MakeFrame() const {
    const SceneRuntime& runtime = GetSceneRuntime();
    fx::EmitterFrame frame;
    if (m_owner != nullptr) {
        frame.world = m_owner->WorldMatrix();
        frame.scale = m_owner->Block().Scale();
    }
    frame.billboard = runtime.pass.cameraRotation;
    frame.sceneVariant = platform::GetRuntime().sceneVariant;
    frame.sceneTime = runtime.pass.sceneTime;
    const float keysPerSecond =
        runtime.currentScene != nullptr ? runtime.currentScene->KeysPerSecond() : 6.0f;
    frame.keyTime = frame.sceneTime * keysPerSecond;
    return frame;
}

int32_t ParticleSystem::Render(int32_t /*a*/, int32_t b, int32_t /*c*/, int32_t /*d*/) {
    const platform::Runtime& runtime = platform::GetRuntime();
    if (runtime.sceneChangeGuard >= 1) {
        return 0;
    }
    const SceneRuntime& sceneRuntime = GetSceneRuntime();
    gfx::Device* device = sceneRuntime.device;
    if (device == nullptr || m_owner == nullptr || !InScenePass()) {
        return 0;
    }
    const fx::EmitterFrame frame = MakeFrame();
    const uint64_t frameNumber = sceneRuntime.pass.frameNumber;
    // The warm-up runs on the first drawn pass whatever b is, and that pass takes no normal step
    // as well.
    if (!m_warmedUp) {
        for (int32_t i = 0; i < kWarmUpSteps; ++i) {
            m_emitter.Update(kWarmUpStep, frame);
        }
        m_warmedUp = true;
    } else if (b == 0 && frameNumber != m_lastFrame) {
        m_emitter.Update(runtime.frameStep * kTimeScale, frame);
    }
    // Updated even when no step was taken, so the next comparison refers to the last drawn pass.
    m_lastFrame = frameNumber;
    m_emitter.Draw(*device, frame);
    return 0;
}

std::vector<uint8_t> ParticleSystem::Save() {
    return m_emitter.Save();
}

void ParticleSystem::Load(std::span<const uint8_t> block) {
    m_emitter.Load(block);
}

void ParticleSystem::DeleteDeviceParts() {
    m_emitter.ReleaseDeviceObjects();
}

void ParticleSystem::InvalidateDeviceParts() {
    m_emitter.ReleaseDeviceObjects();
}

}  // namespace scene

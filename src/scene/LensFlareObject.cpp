/*
 * Places an fx::LensFlare at its owner's position and draws it after testing the scene's line of
 * sight to it. Saving, loading and device copies are handed to the flare itself.
 */
#include "scene/LensFlareObject.h"

#include "gfx/mesh/Mesh.h"
#include "scene/ObjectKinds.h"
#include "scene/Scene.h"
#include "scene/ScenePass.h"
#include "scene/SceneRuntime.h"

namespace scene {

int32_t LensFlareObject::Kind() const {
    return KindCode::kLensFlare;
}

void LensFlareObject::Attach(SceneObject* owner) {
    m_owner = owner;
    if (owner == nullptr) {
        return;
    }
    owner->SetName(kAttachName);
    // An owner that already has a mesh keeps it. If the box cannot be built, the owner stays
    // without a mesh.
    if (owner->Mesh() == nullptr) {
        if (std::optional<gfx::Mesh> box = gfx::CreateBox(1.0f, 1.0f, 1.0f)) {
            owner->SetMesh(MeshObject::FromMesh(std::move(*box), kSettingsName));
            owner->Mesh()->SetDrawEnabled(false);
            owner->ComputeBounds();
        }
    }
}

int32_t LensFlareObject::Render(int32_t /*a*/, int32_t b, int32_t /*c*/, int32_t /*d*/) {
    const SceneRuntime& runtime = GetSceneRuntime();
    gfx::Device* device = runtime.device;
    const Scene* scene = runtime.currentScene;
    if (device == nullptr || scene == nullptr || m_owner == nullptr || !InScenePass()) {
        return 0;
    }
    gfx::Matrix world = gfx::Matrix::Identity();
    device->GetTransform(gfx::TransformState::World, &world);
    fx::FlareFrame frame;
    // The pass has already set this object's world transform, so its translation is where the
    // flare stands.
    frame.position = world.TranslationPart();
    frame.cameraPosition = runtime.pass.cameraPosition;
    frame.billboard = runtime.pass.cameraRotation;
    frame.scaleX = m_owner->Block().Scale().x;

    // Only the first pass of a frame tests sight and fades, so the fade advances one step per
    // frame however many passes draw the flare. Later passes reuse m_visible and m_centring.
    if (runtime.pass.frameNumber != m_lastFrame) {
        m_lastFrame = runtime.pass.frameNumber;
        // A nonzero b skips the test and keeps the previous unobstructed flag and centring.
        if (b == 0) {
            gfx::Viewport viewport;
            device->GetViewport(&viewport);
            const Scene::SightLine sight =
                scene->LineOfSight(frame.position, static_cast<float>(viewport.width),
                                   static_cast<float>(viewport.height));
            m_flare.unobstructed = sight.unobstructed ? 1 : 0;
            m_centring = sight.centring;
        }
        m_visible = m_flare.Fade();
    }
    if (m_visible) {
        m_flare.Draw(*device, frame, m_centring);
    }
    return 0;
}

std::vector<uint8_t> LensFlareObject::Save() {
    return m_flare.Save();
}

void LensFlareObject::Load(std::span<const uint8_t> block) {
    m_flare.Load(block);
}

void LensFlareObject::DeleteDeviceParts() {
    m_flare.ReleaseDeviceObjects();
}

void LensFlareObject::RestoreDeviceParts() {
    m_flare.ReleaseDeviceObjects();
}

void LensFlareObject::InvalidateDeviceParts() {
    m_flare.ReleaseDeviceObjects();
}

}  // namespace scene

#pragma once
// The particle system (kind 103, node name "Particle System"): one
// fx::ParticleEmitter driven by its object. The object carries a 1 x 1 x 1
// box mesh "Settings" that is never drawn (it is what picking and bounds
// see); the node's material gives the particles their texture, blending and
// the colour they are multiplied with.
//
// Render, inside a scene pass: nothing while the scene-change guard is 1 or
// more; the first time, 150 updates of 0.02 s (three seconds of particles)
// warm the emitter up; then, once per frame (the frame's first pass drawing
// the object, and not when the second argument is set), Update(frame step
// x 0.1); then Draw. Outside a scene pass nothing happens.
//
// Kind data: the emitter's (ParticleEmitter.h).

#include <cstdint>
#include <span>
#include <vector>

#include "fx/ParticleEmitter.h"
#include "scene/ObjectExtension.h"

namespace scene {

class ParticleSystem : public ObjectExtension {
public:
    static constexpr const char* kAttachName = "Particle System";
    static constexpr const char* kSettingsName = "Settings";
    static constexpr int32_t kWarmUpSteps = 150;
    static constexpr float kWarmUpStep = 0.02f;
    // Particle seconds per scene second.
    static constexpr float kTimeScale = 0.1f;

    ParticleSystem();

    int32_t GetAnimatedParams(anim::AnimatedParamList& list) override;
    ObjectExtension* Self() override { return this; }
    int32_t Kind() const override;
    // Names the owner and gives it the "Settings" box (unless it has a mesh).
    void Attach(SceneObject* owner) override;
    int32_t Render(int32_t a, int32_t b, int32_t c, int32_t d) override;
    std::vector<uint8_t> Save() override;
    void Load(std::span<const uint8_t> block) override;
    void DeleteDeviceParts() override;
    void InvalidateDeviceParts() override;

    fx::ParticleEmitter& Emitter() { return m_emitter; }
    // The editor's "Live Particles".
    int32_t LiveCount() const { return m_emitter.LiveCount(); }
    bool WarmedUp() const { return m_warmedUp; }

private:
    fx::EmitterFrame MakeFrame() const;

    SceneObject* m_owner = nullptr;  // Not owned.
    fx::ParticleEmitter m_emitter;
    bool m_warmedUp = false;
    uint64_t m_lastFrame = 0;
};

}  // namespace scene

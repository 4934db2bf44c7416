#pragma once
// The lens flare (kind 104, node name "Lens Flare"): an fx::LensFlare at its
// object's place. The object carries a 1 x 1 x 1 box mesh "Settings" that is
// never drawn (it carries the material, and picking sees it); the material
// gives the glow its texture, colour and blending.
//
// Render, inside a scene pass: the flare stands at the translation of the
// world transform the pass set for the object. Once per frame (the frame's
// first pass drawing it) the scene's line of sight from the current camera
// to it is tested on the device's viewport, unless the second argument is
// set (the last result is kept), and the intensity fades one frame's step;
// then the flare is drawn unless it has faded out behind something.
//
// Kind data: the 24-byte record (LensFlare.h).

#include <cstdint>
#include <span>
#include <vector>

#include "fx/LensFlare.h"
#include "scene/ObjectExtension.h"

namespace scene {

class LensFlareObject : public ObjectExtension {
public:
    static constexpr const char* kAttachName = "Lens Flare";
    static constexpr const char* kSettingsName = "Settings";

    ObjectExtension* Self() override { return this; }
    int32_t Kind() const override;
    // Names the owner and gives it the "Settings" box (unless it has a mesh).
    void Attach(SceneObject* owner) override;
    int32_t Render(int32_t a, int32_t b, int32_t c, int32_t d) override;
    std::vector<uint8_t> Save() override;
    void Load(std::span<const uint8_t> block) override;
    void DeleteDeviceParts() override;
    void RestoreDeviceParts() override;
    void InvalidateDeviceParts() override;

    fx::LensFlare& Flare() { return m_flare; }
    // The centring value of the last line-of-sight test.
    float Centring() const { return m_centring; }

private:
    SceneObject* m_owner = nullptr;  // Not owned.
    fx::LensFlare m_flare;
    float m_centring = 0.0f;
    bool m_visible = true;
    uint64_t m_lastFrame = 0;
};

}  // namespace scene

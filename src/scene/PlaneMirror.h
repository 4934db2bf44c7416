#pragma once
// The plane mirror (kind 102): a rectangle of half-size width x height in
// its node's x-y plane through which the scene is drawn once more, reflected
// in the rectangle's plane and clipped to what the camera sees through it.
//
// Kind data (Load only; the kind writes none): float width, float height,
// float third value (unused), each optional from the end.

#include <cstdint>
#include <span>

#include "scene/ObjectExtension.h"

namespace scene {

class PlaneMirror : public ObjectExtension {
public:
    ObjectExtension* Self() override { return this; }
    int32_t Kind() const override;
    void Attach(SceneObject* owner) override { m_owner = owner; }
    // The first call builds the 2 x 2 x 0 mesh "Settings" of the owner. The
    // reflection is skipped outside a scene pass, while the scene draws a
    // reflection, and while this mirror draws; with b set the call only
    // answers 1.
    int32_t Render(int32_t a, int32_t b, int32_t c, int32_t d) override;
    void Load(std::span<const uint8_t> block) override;

    float Width() const { return m_width; }
    float Height() const { return m_height; }
    void SetSize(float width, float height) {
        m_width = width;
        m_height = height;
    }

private:
    void BuildMesh();

    SceneObject* m_owner = nullptr;  // Not owned.
    float m_width = 1.0f;
    float m_height = 1.0f;
    float m_third = 0.0f;
    bool m_built = false;
    bool m_drawing = false;
};

// Installs the factories of the plane mirror and the embedded scene.
void RegisterPassKinds();

}  // namespace scene

#pragma once
// A light of a scene: a transform block, the device light record it fills,
// base colours with their animated channels, and the gizmo the editor draws.
//
// Update(t) samples the colour channels, evaluates the placement, and fills
// the record: diffuse = the base diffuse (RGB x 10 for directional lights,
// alpha as it is), specular = the base specular, position = the translation
// of local x the device's world transform (which becomes the world
// transform), direction = the block's normalised direction.

#include <cstdint>
#include <string>

#include "anim/AnimChannel.h"
#include "anim/AnimatedParams.h"
#include "gfx/device/Device.h"
#include "platform/Colour.h"
#include "scene/TransformBlock.h"

namespace scene {

class Light : public anim::AnimatedItem {
public:
    static constexpr float kDirectionalBoost = 10.0f;
    static constexpr float kBaseGrey = 0.86666673f;

    Light();
    Light(const Light&) = delete;
    Light& operator=(const Light&) = delete;

    TransformBlock& Block() { return m_block; }
    const TransformBlock& Block() const { return m_block; }

    // 1 point, 2 spot, 3 directional; new lights are directional.
    gfx::LightType Type() const { return m_type; }
    void SetType(gfx::LightType type);
    bool On() const { return m_on != 0; }
    void SetOn(bool on) { m_on = on ? 1 : 0; }

    const platform::ColourF& BaseDiffuse() const { return m_baseDiffuse; }
    const platform::ColourF& BaseSpecular() const { return m_baseSpecular; }
    // Set the base colour and the record's colour; while recording a key is
    // written at the current key frame.
    void SetDiffuse(float r, float g, float b, float a);
    void SetSpecular(float r, float g, float b, float a);
    // which 1: diffuse, 2: specular; each byte of argb divided by 255.
    void SetColorFromPacked(int32_t which, uint32_t argb);

    // The device light record (D3DLIGHT8).
    const gfx::Light& Record() const { return m_record; }
    gfx::Light& MutableRecord() { return m_record; }

    // Evaluates the light at ctx.time (see above). device may be null: the
    // world transform is then the identity and nothing is set.
    void Update(const EvalContext& ctx, gfx::Device* device);

    // Draws the gizmo of the light's type coloured by its diffuse colour
    // (stage 0 takes the texture factor; its operation, argument and the
    // factor are restored afterwards); nothing without gizmos.
    void DrawGizmo(gfx::Device& device) const;
    // The name followed by " (Point) ", " (Spot) " or " (Directional) ".
    std::string Label() const;

    float LastTime() const { return m_lastTime; }
    void SetLastTime(float time) { m_lastTime = time; }
    // Kept with the light and stored; nothing reads them.
    float Constant() const { return m_constant; }
    void SetConstant(float value) { m_constant = value; }
    int32_t Flag() const { return m_flag; }
    void SetFlag(int32_t value) { m_flag = value; }

    gfx::Material& GizmoMaterial() { return m_gizmoMaterial; }
    uint32_t GizmoColour() const { return m_gizmoColour; }
    void SetGizmoColour(uint32_t rgb) { m_gizmoColour = rgb; }

    anim::AnimChannel& DiffuseChannel() { return m_diffuseChannel; }
    anim::AnimChannel& SpecularChannel() { return m_specularChannel; }

    // "Light": "Color", "Specular".
    int32_t GetAnimatedParams(anim::AnimatedParamList& list) override;

private:
    TransformBlock m_block;
    gfx::Light m_record;
    gfx::LightType m_type = gfx::LightType::Directional;
    int32_t m_on = 0;
    platform::ColourF m_baseDiffuse{kBaseGrey, kBaseGrey, kBaseGrey, 1.0f};
    platform::ColourF m_baseSpecular{0.0f, 0.0f, 0.0f, 1.0f};
    float m_lastTime = -1.0f;
    float m_constant = 6.0f;
    int32_t m_flag = 1;
    anim::AnimChannel m_diffuseChannel{anim::ValueType::Vec4};
    anim::AnimChannel m_specularChannel{anim::ValueType::Vec4};
    gfx::Material m_gizmoMaterial;
    uint32_t m_gizmoColour = 0;
};

}  // namespace scene

/*
 * Keeps a scene light's device record in step with its base colours, animated colour channels and
 * transform block. Setters change both the base colour and the record, and write a key while
 * recording. Update samples the channels at the scene time, evaluates the placement against the
 * device's world transform and refills the record from the base values. DrawGizmo draws the shared
 * gizmo of the light's type, tinted by the record's diffuse colour.
 */
#include "scene/Light.h"

#include "scene/Gizmos.h"
#include "scene/SceneRuntime.h"

namespace scene {
namespace {

platform::ColourF FromValue(const std::array<float, 4>& v) {
    return {v[0], v[1], v[2], v[3]};
}

void RecordColour(anim::AnimChannel& channel, const platform::ColourF& c) {
    const float values[4] = {c.r, c.g, c.b, c.a};
    channel.SetValueKey(CurrentKeyFrame(), values);
    channel.Invalidate();
}

}  // namespace

Light::Light() {
    m_record.type = m_type;
    m_record.diffuse = m_baseDiffuse;
    m_record.specular = {0.0f, 0.0f, 0.0f, 1.0f};
    m_record.ambient = {0.0f, 0.0f, 0.0f, 1.0f};
    // The defaults give a very long range, three small equal attenuation factors and a spot cone
    // with theta 0.2 inside phi 1.2.
    m_record.range = 100000.0f;
    m_record.falloff = 0.0f;
    m_record.attenuation0 = 0.0005f;
    m_record.attenuation1 = 0.0005f;
    m_record.attenuation2 = 0.0005f;
    m_record.theta = 0.2f;
    m_record.phi = 1.2f;
    m_gizmoMaterial.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
}

void Light::SetType(gfx::LightType type) {
    m_type = type;
    m_record.type = type;
}

void Light::SetDiffuse(float r, float g, float b, float a) {
    m_baseDiffuse = {r, g, b, a};
    m_record.diffuse = m_baseDiffuse;
    if (Recording()) {
        RecordColour(m_diffuseChannel, m_baseDiffuse);
    }
}

void Light::SetSpecular(float r, float g, float b, float a) {
    m_baseSpecular = {r, g, b, a};
    m_record.specular = m_baseSpecular;
    if (Recording()) {
        RecordColour(m_specularChannel, m_baseSpecular);
    }
}

void Light::SetColorFromPacked(int32_t which, uint32_t argb) {
    const platform::ColourF c = platform::UnpackColour(argb);
    // Any which other than 1 or 2 is ignored.
    if (which == 1) {
        SetDiffuse(c.r, c.g, c.b, c.a);
    } else if (which == 2) {
        SetSpecular(c.r, c.g, c.b, c.a);
    }
}

void Light::Update(const EvalContext& ctx, gfx::Device* device) {
    // The channels are sampled only when the time has changed since the last update. When Sample
    // returns false, the base colour keeps its value, so a colour set through SetDiffuse or
    // SetSpecular stays.
    if (ctx.time != m_lastTime) {
        const float k = ctx.time * ctx.keysPerSecond;
        if (m_diffuseChannel.Sample(k)) {
            m_baseDiffuse = FromValue(m_diffuseChannel.Value());
        }
        if (m_specularChannel.Sample(k)) {
            m_baseSpecular = FromValue(m_specularChannel.Value());
        }
    }
    const gfx::Matrix local = m_block.Evaluate(ctx);
    m_lastTime = ctx.time;

    m_record.type = m_type;
    m_record.diffuse = m_baseDiffuse;
    // Only the RGB parts are boosted, and they are taken from the base each time, so the factor
    // does not compound. A base diffuse of 0.5 becomes 5.0 in the record, while alpha stays 1.
    if (m_type == gfx::LightType::Directional) {
        m_record.diffuse.r *= kDirectionalBoost;
        m_record.diffuse.g *= kDirectionalBoost;
        m_record.diffuse.b *= kDirectionalBoost;
    }
    m_record.specular = m_baseSpecular;

    gfx::Matrix world = local;
    if (device != nullptr) {
        gfx::Matrix current = gfx::Matrix::Identity();
        device->GetTransform(gfx::TransformState::World, &current);
        // The light's local matrix is combined with the world transform already on the device, and
        // the result is left on the device for what is drawn next. Without a device, the local
        // matrix alone is used.
        world = local * current;
        device->SetTransform(gfx::TransformState::World, world);
    }
    m_block.SetWorldMatrix(world);
    m_record.position = world.TranslationPart();
    m_record.direction = gfx::Normalize(m_block.Direction());
}

void Light::DrawGizmo(gfx::Device& device) const {
    const Gizmos& gizmos = SharedGizmos();
    // Any type other than point or spot, directional included, takes the directional gizmo.
    MeshObject* mesh = m_type == gfx::LightType::Point  ? gizmos.Point()
                       : m_type == gfx::LightType::Spot ? gizmos.Spot()
                                                        : gizmos.Directional();
    if (mesh == nullptr) {
        return;
    }
    // The stage and factor are given back afterwards, so that what is drawn
    // next is not tinted with the light's colour.
    uint32_t colorOp = 0;
    uint32_t colorArg1 = 0;
    uint32_t factor = 0;
    device.GetTextureStageState(0, gfx::StageState::ColorOp, &colorOp);
    device.GetTextureStageState(0, gfx::StageState::ColorArg1, &colorArg1);
    device.GetRenderState(gfx::RenderState::TextureFactor, &factor);
    device.SetTextureStageState(0, gfx::StageState::ColorOp, gfx::TextureOp::SelectArg1);
    device.SetTextureStageState(0, gfx::StageState::ColorArg1, gfx::TextureArg::kTFactor);
    device.SetRenderState(gfx::RenderState::TextureFactor, platform::PackColour(m_record.diffuse));
    mesh->Render(device, {.materials = false, .textures = false});
    device.SetTextureStageState(0, gfx::StageState::ColorOp, colorOp);
    device.SetTextureStageState(0, gfx::StageState::ColorArg1, colorArg1);
    device.SetRenderState(gfx::RenderState::TextureFactor, factor);
}

std::string Light::Label() const {
    const char* kind = m_type == gfx::LightType::Point  ? " (Point) "
                       : m_type == gfx::LightType::Spot ? " (Spot) "
                                                        : " (Directional) ";
    return m_block.DisplayName() + kind;
}

int32_t Light::GetAnimatedParams(anim::AnimatedParamList& list) {
    // The list is cleared first, so repeated calls do not add the two channels twice. The count
    // returned is 2.
    list.Clear();
    list.SetTitle("Light");
    list.Add("Color", &m_diffuseChannel);
    list.Add("Specular", &m_specularChannel);
    return list.Count();
}

}  // namespace scene

/*
 * A lens flare sprite. Fade moves its intensity up while the flare is unobstructed and down while
 * it is obstructed. Draw renders a camera-facing quad, sized by distance, whose material alpha is
 * the intensity, and adds a burnout quad when one is enabled; it restores the world transform and
 * material afterwards. Save and Load move six fields through a byte record, and Load drops the
 * device quad.
 */
#include "fx/LensFlare.h"

#include "fx/ParticleEmitter.h"
#include "platform/ByteIo.h"

namespace fx {

using gfx::Matrix;
using gfx::RenderState;

bool LensFlare::Fade() {
    // An obstructed flare already at zero (or NaN) returns false and has nothing to draw.
    // Otherwise the intensity drops by fadeOut and is clamped at 0, so 0.1 with a fadeOut of 0.25
    // gives 0 and still returns true.
    if (unobstructed == 0) {
        if (!(intensity > 0.0f)) {
            return false;
        }
        intensity -= fadeOut;
    } else if (intensity < 1.0f) {
        // There is no upper clamp, so 0.95 + 0.1 gives 1.05.
        intensity += fadeIn;
    }
    if (intensity < 0.0f) {
        intensity = 0.0f;
    }
    return true;
}

void LensFlare::ReleaseDeviceObjects() {
    m_quad.reset();
    m_quadDevice = nullptr;
}

void LensFlare::Draw(gfx::Device& device, const FlareFrame& frame, float centring) {
    // The quad belongs to one device and is remade for another. On failure the device pointer is
    // cleared, nothing is drawn, and the next call tries again.
    if (m_quad == nullptr || m_quadDevice != &device) {
        m_quad = CreateQuadBuffer(device);
        m_quadDevice = m_quad != nullptr ? &device : nullptr;
        if (m_quad == nullptr) {
            return;
        }
    }
    Matrix savedWorld = Matrix::Identity();
    // The world transform and material are saved here and put back at the end.
    device.GetTransform(gfx::TransformState::World, &savedWorld);
    gfx::Material saved;
    device.GetMaterial(&saved);

    gfx::Material material = saved;
    material.diffuse.a = intensity;
    device.SetMaterial(material);
    // The size grows linearly with distance from the camera, so the flare keeps a steady apparent
    // size.
    const float size =
        gfx::Length(frame.position - frame.cameraPosition) * kSizePerDistance * frame.scaleX;
    Matrix world = Matrix::Scaling(size, size, size) * frame.billboard;
    // The billboard orientation is scaled first, then row 3 (the translation) is set to the
    // flare's position.
    world.SetRow3(3, frame.position);
    // The flare draws over everything and leaves the depth buffer untouched.
    device.SetRenderState(RenderState::ZWriteEnable, false);
    device.SetRenderState(RenderState::ZFunc, gfx::Cmp::Always);
    device.SetTransform(gfx::TransformState::World, world);
    device.SetStreamSource(0, m_quad, ParticleEmitter::kQuadStride);
    device.SetVertexShader(kQuadFvf);
    device.DrawPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 2);

    if (burnout != 0) {
        // The burnout fades with both the intensity and centring, and it disappears when centring
        // is 0.
        material.diffuse.a = centring * burnoutStrength * intensity;
        device.SetMaterial(material);
        // The burnout quad is drawn without textures in both stages.
        device.SetTexture(0, nullptr);
        device.SetTexture(1, nullptr);
        world = Matrix::Scaling(kBurnoutSize, kBurnoutSize, kBurnoutSize) * frame.billboard;
        world.SetRow3(3, frame.position);
        device.SetTransform(gfx::TransformState::World, world);
        device.DrawPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 2);
    }

    device.SetMaterial(saved);
    device.SetRenderState(RenderState::ZWriteEnable, true);
    device.SetRenderState(RenderState::ZFunc, gfx::Cmp::LessEqual);
    device.SetTransform(gfx::TransformState::World, savedWorld);
}

std::vector<uint8_t> LensFlare::Save() const {
    // The record is zero-filled, so any bytes after the six fields are 0.
    std::vector<uint8_t> record(kRecordBytes, 0);
    platform::PutF32(&record[0], intensity);
    platform::PutI32(&record[4], unobstructed);
    platform::PutI32(&record[8], burnout);
    platform::PutF32(&record[12], burnoutStrength);
    platform::PutF32(&record[16], fadeIn);
    platform::PutF32(&record[20], fadeOut);
    return record;
}

bool LensFlare::Load(std::span<const uint8_t> record) {
    // A short record is rejected before any field changes.
    if (record.size() < kRecordBytes) {
        return false;
    }
    intensity = platform::GetF32(&record[0]);
    unobstructed = platform::GetI32(&record[4]);
    burnout = platform::GetI32(&record[8]);
    burnoutStrength = platform::GetF32(&record[12]);
    fadeIn = platform::GetF32(&record[16]);
    fadeOut = platform::GetF32(&record[20]);
    // Load drops the quad, so the next Draw creates it again.
    ReleaseDeviceObjects();
    return true;
}

}  // namespace fx

/*
 * Lets the benchmarks time the engine's own CPU work without a graphics driver. NullDevice derives
 * from RecordingDevice and keeps its constructors. Every state setter is passed on to DeviceBase,
 * so the stored device state still follows what the engine sets. Clears, scene brackets and draw
 * calls return kOk and do nothing.
 */
#pragma once
// A device for measuring the engine's own CPU time: it keeps the state as
// every device does, records nothing and draws nothing.

#include <memory>

#include "gfx/device/RecordingDevice.h"

namespace bench {

using gfx::HResult;

// Takes the same constructor arguments as RecordingDevice, such as the PresentParameters the
// benchmarks pass.
class NullDevice : public gfx::RecordingDevice {
public:
    using RecordingDevice::RecordingDevice;
    // The parameters are unnamed because none is read; the call reports success without clearing
    // anything.
    HResult Clear(uint32_t, const gfx::Rect*, uint32_t, gfx::Color, float, uint32_t) override {
        return gfx::kOk;
    }
    HResult BeginScene() override { return gfx::kOk; }
    HResult EndScene() override { return gfx::kOk; }
    // Calling DeviceBase's version by name skips whatever RecordingDevice adds, while DeviceBase
    // still stores the state.
    HResult SetRenderState(gfx::RenderState s, uint32_t v) override {
        return DeviceBase::SetRenderState(s, v);
    }
    HResult SetTextureStageState(uint32_t stage, gfx::StageState s, uint32_t v) override {
        return DeviceBase::SetTextureStageState(stage, s, v);
    }
    HResult SetTransform(gfx::TransformState s, const gfx::Matrix& m) override {
        return DeviceBase::SetTransform(s, m);
    }
    HResult SetMaterial(const gfx::Material& m) override { return DeviceBase::SetMaterial(m); }
    HResult SetLight(uint32_t i, const gfx::Light& l) override {
        return DeviceBase::SetLight(i, l);
    }
    HResult LightEnable(uint32_t i, bool on) override { return DeviceBase::LightEnable(i, on); }
    HResult SetTexture(uint32_t stage, std::shared_ptr<gfx::Texture> t) override {
        return DeviceBase::SetTexture(stage, std::move(t));
    }
    HResult SetStreamSource(uint32_t s, std::shared_ptr<gfx::VertexBuffer> b,
                            uint32_t stride) override {
        return DeviceBase::SetStreamSource(s, std::move(b), stride);
    }
    HResult SetIndices(std::shared_ptr<gfx::IndexBuffer> b, uint32_t base) override {
        return DeviceBase::SetIndices(std::move(b), base);
    }
    HResult SetVertexShader(uint32_t v) override { return DeviceBase::SetVertexShader(v); }
    // Each draw call ignores its arguments and reports success, so the engine's draw path runs to
    // the end with no GPU work.
    HResult DrawPrimitive(gfx::PrimitiveType, uint32_t, uint32_t) override { return gfx::kOk; }
    HResult DrawIndexedPrimitive(gfx::PrimitiveType, uint32_t, uint32_t, uint32_t,
                                 uint32_t) override {
        return gfx::kOk;
    }
    HResult DrawPrimitiveUP(gfx::PrimitiveType, uint32_t, const void*, uint32_t) override {
        return gfx::kOk;
    }
};

}  // namespace bench

// One particle emitter with its pool of 1000 full, Update then Draw as the
// particle system runs them each frame (frame step 1/60 s x 0.1, the
// emission still trying to spawn into the full pool, wobble on):
//   BM_ParticlesEngineOnly  on a device that keeps the state and draws
//                           nothing: the engine's CPU time per frame;
//   BM_ParticlesRecording   on the recording device, which also records each
//                           call (what the call-by-call tests see);
//   BM_ParticlesGl          on GlDevice (EGL headless, 256 x 256, additive
//                           blending), finished by reading the target back
//                           so the GPU work is counted.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/NullDevice.h"
#include "fx/ParticleEmitter.h"
#include "gfx/device/EglHeadlessContext.h"
#include "gfx/device/GlDevice.h"
#include "gfx/device/RecordingDevice.h"

namespace {

constexpr float kFrameStep = 1.0f / 60.0f;
constexpr float kParticleStep = kFrameStep * 0.1f;

// A fountain whose pool is full: long lives, more emission than the pool
// takes, spread, gravity and wobble.
struct Fountain {
    Fountain() {
        fx::ParticleParams& p = emitter.Params();
        p.lifetime = 10.0f;
        p.emissionRate = 20000;
        p.speed = 5.0f;
        p.speedVariability = 1.0f;
        p.spread = 30.0f;
        p.startSize = 0.2f;
        p.middleSize = 0.3f;
        p.endSize = 0.1f;
        p.gravityStart = {0.0f, 0.2f, 0.0f};
        p.gravityEnd = {0.0f, 0.1f, 0.0f};
        p.wobbleRateVariability = 1.0f;
        p.wobbleAmplitude = 0.3f;
        frame.billboard = gfx::Matrix::RotationY(0.3f);
        frame.world = gfx::Matrix::Translation(0.0f, -2.0f, 0.0f);
        emitter.Update(0.05f, frame);
    }
    void Step() {
        frame.sceneTime += kFrameStep;
        frame.keyTime = frame.sceneTime * 6.0f;
        emitter.Update(kParticleStep, frame);
    }

    fx::ParticleEmitter emitter;
    fx::EmitterFrame frame;
};

gfx::Material Material() {
    gfx::Material material;
    material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    return material;
}

void BM_ParticlesEngineOnly(benchmark::State& state) {
    Fountain fountain;
    bench::NullDevice device;
    device.SetMaterial(Material());
    for (auto _ : state) {
        fountain.Step();
        fountain.emitter.Draw(device, fountain.frame);
    }
    state.counters["live"] = fountain.emitter.LiveCount();
}
BENCHMARK(BM_ParticlesEngineOnly)->Unit(benchmark::kMicrosecond);

void BM_ParticlesRecording(benchmark::State& state) {
    Fountain fountain;
    gfx::RecordingDevice device;
    device.SetMaterial(Material());
    for (auto _ : state) {
        device.ClearCalls();
        fountain.Step();
        fountain.emitter.Draw(device, fountain.frame);
    }
    state.counters["live"] = fountain.emitter.LiveCount();
}
BENCHMARK(BM_ParticlesRecording)->Unit(benchmark::kMicrosecond);

void BM_ParticlesGl(benchmark::State& state) {
    if (!gfx::EglHeadlessContext::DisplayAvailable()) {
        state.SkipWithError("no EGL display");
        return;
    }
    std::string error;
    std::unique_ptr<gfx::EglHeadlessContext> context = gfx::EglHeadlessContext::Create(&error);
    if (context == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    gfx::PresentParameters params;
    params.backBufferWidth = 256;
    params.backBufferHeight = 256;
    std::unique_ptr<gfx::GlDevice> device = gfx::GlDevice::Create(context.get(), params, &error);
    if (device == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    device->SetTransform(gfx::TransformState::View, gfx::Matrix::Translation(0.0f, 0.0f, 10.0f));
    device->SetTransform(gfx::TransformState::Projection,
                         gfx::Matrix::PerspectiveFovLH(0.7853982f, 1.0f, 1.0f, 100.0f));
    device->SetRenderState(gfx::RenderState::Lighting, true);
    device->SetRenderState(gfx::RenderState::AlphaBlendEnable, true);
    device->SetRenderState(gfx::RenderState::SrcBlend, gfx::Blend::SrcAlpha);
    device->SetRenderState(gfx::RenderState::DestBlend, gfx::Blend::One);
    device->SetRenderState(gfx::RenderState::ZWriteEnable, false);
    device->SetMaterial(Material());
    Fountain fountain;
    std::vector<uint32_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    for (auto _ : state) {
        device->Clear(0, nullptr, gfx::ClearFlags::kTarget | gfx::ClearFlags::kZBuffer, 0xff000000u,
                      1.0f, 0);
        device->BeginScene();
        fountain.Step();
        fountain.emitter.Draw(*device, fountain.frame);
        device->EndScene();
        device->ReadTarget(&pixels, &width, &height);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["live"] = fountain.emitter.LiveCount();
}
BENCHMARK(BM_ParticlesGl)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

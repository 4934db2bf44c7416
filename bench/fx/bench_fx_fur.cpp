// One frame of a fur object on the OpenGL device, headless: a ball of 768
// triangles filling much of a 640 x 480 target, drawn by the fur/grass pass
// (apply, then a solid base and 15 blended shells, then the device state
// reset every mesh leaves behind). The peer draws the same converted mesh 16
// times with the FurShade program and the same shell registers set by hand,
// without the pass; the ratio shows what the pass itself costs. Each frame
// is cleared first and ends with glFinish.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "fx/EffectRuntime.h"
#include "fx/ResetDeviceState.h"
#include "fx/VertexShaderPass.h"
#include "gfx/device/EglHeadlessContext.h"
#include "gfx/device/GlDevice.h"
#include "gfx/mesh/Fvf.h"

namespace {

using gfx::Matrix;
using gfx::Vec3;

// Builds a unit sphere, converts it once through fx::FurGrassPass, and times two ways of drawing
// it as fur on one headless GL device. Shared() creates a single FurScene as function statics, so
// both benchmarks use the same context, device, converted mesh and camera. BM_FurObjectFrame lets
// the pass do everything: ApplyPass, DrawSubset and ResetDeviceState. BM_FurShellsByHand calls
// ApplyPass once to get the pass's fur program, then issues the 16 draws itself, setting the shell
// registers c15 and c30 between them. Both clear first and end with Finish, so the real time they
// report includes the GPU work.
constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;
constexpr uint32_t kRings = 16;
constexpr uint32_t kSegments = 24;

// Vertices form a (kRings + 1) x (kSegments + 1) grid, 17 x 25 = 425 of them. The seam column is
// duplicated so u runs from 0 to 1 without wrapping. Faces number 16 x 24 x 2 = 768. On a unit
// sphere the position and the normal are the same vector.
gfx::Mesh Ball() {
    const uint32_t row = kSegments + 1;
    gfx::Mesh mesh = *gfx::Mesh::Create(kRings * kSegments * 2, (kRings + 1) * row, 0,
                                        gfx::Fvf::kXyz | gfx::Fvf::kNormal | gfx::Fvf::kTex1);
    for (uint32_t r = 0; r <= kRings; ++r) {
        // Theta is 0 at the top pole (y = 1) and pi at the bottom pole (y = -1). Phi goes once
        // around the y axis.
        const float theta = 3.14159265f * static_cast<float>(r) / kRings;
        for (uint32_t s = 0; s <= kSegments; ++s) {
            const float phi = 6.2831853f * static_cast<float>(s) / kSegments;
            const Vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta),
                         std::sin(theta) * std::sin(phi));
            mesh.SetPosition(r * row + s, n);
            mesh.SetNormal(r * row + s, n);
            mesh.SetTexCoord(
                r * row + s, 0,
                gfx::Vec2(static_cast<float>(s) / kSegments, static_cast<float>(r) / kRings));
        }
    }
    uint32_t face = 0;
    for (uint32_t r = 0; r < kRings; ++r) {
        for (uint32_t s = 0; s < kSegments; ++s) {
            const uint32_t a = r * row + s;
            // Each grid quad a, a + 1, a + row, a + row + 1 is split into two triangles with the
            // same winding.
            mesh.SetFace(face++, a, a + row, a + 1);
            mesh.SetFace(face++, a + 1, a + row, a + row + 1);
        }
    }
    return mesh;
}

struct FurScene {
    std::unique_ptr<gfx::EglHeadlessContext> context;
    std::unique_ptr<gfx::GlDevice> device;
    fx::FurGrassPass pass;
    fx::ConvertedMesh converted;
    fx::DrawContext draw;
    std::string error;

    // Members are destroyed after this body runs, and in reverse order. The device and the
    // converted mesh therefore release their GL names while this context is current, and the
    // context itself goes last.
    ~FurScene() {
        if (context) {
            context->MakeCurrent();
        }
    }

    bool Init() {
        context = gfx::EglHeadlessContext::Create(&error);
        if (!context) {
            return false;
        }
        gfx::PresentParameters params;
        params.backBufferWidth = kWidth;
        params.backBufferHeight = kHeight;
        device = gfx::GlDevice::Create(context.get(), params, &error);
        if (!device) {
            return false;
        }
        const gfx::Mesh ball = Ball();
        if (!pass.ConvertContainer(ball, converted)) {
            error = "conversion failed";
            return false;
        }
        // The camera sits 3 units back on -z and looks at the origin, where the radius-1 ball
        // fills much of the 4:3 target.
        device->SetTransform(gfx::TransformState::View,
                             Matrix::LookAtLH({0, 0, -3}, {0, 0, 0}, {0, 1, 0}));
        device->SetTransform(gfx::TransformState::Projection,
                             Matrix::PerspectiveFovLH(0.785f, 4.0f / 3.0f, 0.5f, 50.0f));
        device->SetTransform(gfx::TransformState::World, Matrix::RotationY(0.3f));
        draw.device = device.get();
        draw.cameraPosition = {0, 0, -3};
        return true;
    }

    void Clear() {
        device->Clear(0, nullptr, gfx::ClearFlags::kTarget | gfx::ClearFlags::kZBuffer, 0xff000000u,
                      1.0f, 0);
    }
};

// The statics are initialised once per process. If Init fails, ready stays false and every later
// call skips with the stored error instead of retrying.
FurScene* Shared(benchmark::State& state) {
    static FurScene scene;
    static bool ready = scene.Init();
    if (!ready) {
        state.SkipWithError(("no device: " + scene.error).c_str());
        return nullptr;
    }
    scene.context->MakeCurrent();
    return &scene;
}

void BM_FurObjectFrame(benchmark::State& state) {
    FurScene* scene = Shared(state);
    if (scene == nullptr) {
        return;
    }
    const fx::PassMesh mesh{&scene->converted, {}, true};
    float t = 0.0f;
    for (auto _ : state) {
        scene->Clear();
        scene->device->BeginScene();
        scene->pass.ApplyPass(t, scene->draw);
        scene->pass.DrawSubset(mesh, scene->draw);
        fx::ResetDeviceState(scene->draw);
        scene->device->EndScene();
        scene->device->Finish();
        t += 1.0f / 60.0f;
    }
    // The pass's applied count is checked only after the timed loop. A run in which ApplyPass
    // never took effect is reported as an error rather than as a fast time.
    if (scene->pass.applied == 0) {
        state.SkipWithError("the pass did not apply");
    }
}
BENCHMARK(BM_FurObjectFrame)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

void BM_FurShellsByHand(benchmark::State& state) {
    FurScene* scene = Shared(state);
    if (scene == nullptr) {
        return;
    }
    gfx::GlDevice& d = *scene->device;
    // The pass makes the program once; its constants are set once here.
    scene->pass.ApplyPass(0.0f, scene->draw);
    // The program handle is only valid after the ApplyPass call above.
    const uint32_t program = fx::GetEffectRuntime().programs.fur;
    const gfx::MeshBuffers& buffers = scene->converted.buffers;
    d.SetRenderState(gfx::RenderState::SrcBlend, gfx::Blend::SrcAlpha);
    d.SetRenderState(gfx::RenderState::DestBlend, gfx::Blend::InvSrcAlpha);
    for (auto _ : state) {
        scene->Clear();
        d.BeginScene();
        d.SetVertexShader(program);
        d.SetStreamSource(0, buffers.vertices, buffers.stride);
        d.SetIndices(buffers.indices, 0);
        // k = 0 is the solid base: blending off, depth writes on. Every k >= 1 is a blended shell
        // with depth writes off. The states are set only at k = 0 and k = 1 because they then hold
        // for k = 2 to 15. The shell length c15.x = 0.004k reaches 0.06 at k = 15. The alpha c15.y
        // is 0.847 at k = 1 and about 0.1 at k = 15.
        for (int k = 0; k <= 15; ++k) {
            const float shell[4] = {0.004f * static_cast<float>(k),
                                    k == 0 ? 0.0f : 0.9f - static_cast<float>(k) * 0.05333f, 0, 0};
            const float offset[4] = {0.0005f * static_cast<float>(k), 0, 0, 0};
            if (k <= 1) {
                d.SetRenderState(gfx::RenderState::AlphaBlendEnable, k == 1);
                d.SetRenderState(gfx::RenderState::ZWriteEnable, k == 0);
            }
            d.SetVertexShaderConstant(15, shell, 1);
            d.SetVertexShaderConstant(30, offset, 1);
            d.DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0,
                                   scene->converted.vertexCount, 0, scene->converted.faceCount);
        }
        // These states are put back so every frame starts the way the first one did, with blending
        // off and depth writes on.
        d.SetRenderState(gfx::RenderState::AlphaBlendEnable, false);
        d.SetRenderState(gfx::RenderState::ZWriteEnable, true);
        d.EndScene();
        d.Finish();
    }
}
BENCHMARK(BM_FurShellsByHand)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();

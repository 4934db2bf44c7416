// One frame of the scene render pass over 200 objects of 500 triangles each,
// 20 of them transparent, at 640 x 480, and the line-of-sight test of a lens
// flare in that scene:
//   BM_FrameEngineOnly  the frame on a device that keeps the state but draws
//                       nothing (the CPU time of the engine and its device
//                       layer, without the GL driver);
//   BM_FrameGl          the same frame on GlDevice (EGL headless), finished
//                       by reading the target back so the GPU work is counted
//                       (the read-back of 640 x 480 pixels is included);
//   BM_LineOfSight/0    a point hidden behind an object in slot 110 (the
//                       boxes of the slots before it are tested, then its
//                       triangles);
//   BM_LineOfSight/1    a point above all objects, still on the screen:
//                       every object's box is tested and none is met.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../support/NullDevice.h"
#include "fx/ColourSet.h"
#include "gfx/device/EglHeadlessContext.h"
#include "gfx/device/GlDevice.h"
#include "gfx/mesh/Fvf.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/xfile/XSceneWriter.h"
#include "platform/Files.h"
#include "platform/Runtime.h"
#include "scene/EditorAids.h"
#include "scene/Scene.h"
#include "scene/ScenePass.h"
#include "scene/SceneRuntime.h"

namespace {

using bench::NullDevice;

constexpr int kObjects = 200;
constexpr int kTransparent = 20;
constexpr uint32_t kColumns = 25;  // 25 x 10 quads = 500 triangles
constexpr uint32_t kRows = 10;

gfx::Mesh GridMesh() {
    const uint32_t vertices = (kColumns + 1) * (kRows + 1);
    gfx::Mesh mesh = *gfx::Mesh::Create(kColumns * kRows * 2, vertices, gfx::kMeshSystemMem,
                                        gfx::Fvf::kXyz | gfx::Fvf::kNormal);
    for (uint32_t r = 0; r <= kRows; ++r) {
        for (uint32_t c = 0; c <= kColumns; ++c) {
            const uint32_t v = r * (kColumns + 1) + c;
            mesh.SetPosition(v, {static_cast<float>(c) / kColumns - 0.5f,
                                 static_cast<float>(r) / kRows - 0.5f, 0.0f});
            mesh.SetNormal(v, {0, 0, -1});
        }
    }
    uint32_t face = 0;
    for (uint32_t r = 0; r < kRows; ++r) {
        for (uint32_t c = 0; c < kColumns; ++c) {
            const uint32_t a = r * (kColumns + 1) + c;
            const uint32_t b = a + kColumns + 1;
            mesh.SetFace(face++, a, b, a + 1);
            mesh.SetFace(face++, a + 1, b, b + 1);
        }
    }
    return mesh;
}

// The scene, its .x file and the runtime state it needs.
class BenchScene {
public:
    BenchScene() {
        platform::GetRuntime().Reset();
        platform::GetRuntime().search.subfolders.clear();
        scene::GetSceneRuntime().Reset();
        scene::SharedEditorAids().Reset();
        m_folder = std::filesystem::temp_directory_path() /
                   ("qlxm-bench-" + std::to_string(static_cast<long>(::getpid())));
        std::filesystem::create_directories(m_folder);
        const std::string path = (m_folder / "grid.x").string();
        gfx::Mesh mesh = GridMesh();
        gfx::XFrameNode frame;
        frame.name = "Grid";
        frame.meshes.push_back({"GridMesh", &mesh, {}});
        platform::WriteWholeFile(path, gfx::WriteFramesToX(std::vector<gfx::XFrameNode>{frame}));

        scene = std::make_unique<scene::Scene>();
        scene::GetSceneRuntime().currentScene = scene.get();
        scene->CameraAt(0)->Block().Assign({0, 0, -120}, {0, 0, 1}, {0, 1, 0});
        scene->AddLight(gfx::LightType::Directional, 0);
        for (int i = 0; i < kObjects; ++i) {
            const int32_t slot = scene->AddObjectFromFile(path);
            scene::SceneObject* object = scene->Object(slot);
            object->Block().Assign(
                {static_cast<float>(i % 20) * 11.0f - 105.0f,
                 static_cast<float>(i / 20) * 8.0f - 40.0f, static_cast<float>(i % 7)},
                {0, 0, 1}, {0, 1, 0});
            if (i % (kObjects / kTransparent) == 0) {
                auto& binding = object->FirstChild()->MakeBinding();
                binding.ownColours = std::make_unique<fx::ColourSet>();
                binding.ownColours->diffuse = {0.2f, 0.6f, 1.0f, 0.5f};
            }
        }
    }
    ~BenchScene() {
        scene.reset();
        scene::GetSceneRuntime().Reset();
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }

    std::unique_ptr<scene::Scene> scene;

private:
    std::filesystem::path m_folder;
};

gfx::PresentParameters Params() {
    gfx::PresentParameters params;
    params.backBufferWidth = 640;
    params.backBufferHeight = 480;
    return params;
}

void BM_FrameEngineOnly(benchmark::State& state) {
    BenchScene bench;
    NullDevice device(Params());
    for (auto _ : state) {
        scene::RenderSceneFrame(device, *bench.scene);
    }
    state.counters["objects"] = kObjects;
}
BENCHMARK(BM_FrameEngineOnly)->Unit(benchmark::kMillisecond);

void BM_FrameGl(benchmark::State& state) {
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
    std::unique_ptr<gfx::GlDevice> device = gfx::GlDevice::Create(context.get(), Params(), &error);
    if (device == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    BenchScene bench;
    std::vector<uint32_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    for (auto _ : state) {
        scene::RenderSceneFrame(*device, *bench.scene);
        device->ReadTarget(&pixels, &width, &height);
        benchmark::DoNotOptimize(pixels.data());
    }
    bench.scene->InvalidateDeviceObjects();
    state.counters["objects"] = kObjects;
}
BENCHMARK(BM_FrameGl)->Unit(benchmark::kMillisecond);

void BM_LineOfSight(benchmark::State& state) {
    BenchScene bench;
    bench.scene->UpdateCameras(0.0f);
    bench.scene->UpdateObjects(gfx::Matrix::Identity(), 0.0f, true);
    const bool clear = state.range(0) == 1;
    const gfx::Vec3 point = clear ? gfx::Vec3{0, 65, 50} : gfx::Vec3{5, 0, 50};
    bool unobstructed = false;
    for (auto _ : state) {
        const scene::Scene::SightLine sight = bench.scene->LineOfSight(point, 640.0f, 480.0f);
        unobstructed = sight.unobstructed;
        benchmark::DoNotOptimize(sight);
    }
    if (unobstructed != clear) {
        state.SkipWithError("the point is not where the case wants it");
    }
    state.counters["objects"] = kObjects;
}
BENCHMARK(BM_LineOfSight)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

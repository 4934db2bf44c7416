// One frame of an aquarium tank, as the player draws it: the fixture tank of
// tests/aquarium/FixtureTank.h (variant 6 with all thirteen caustic layers,
// the bubble emitter, a swaying Kupus) with 30 fixture fish, through
// scene::DrawFrame at 30 frames a second.
//   BM_AquariumFrameEngine  on a device that draws nothing: the engine's
//                           own CPU time per frame (clock, aquarium, fish,
//                           particles, decorations, materials, pass)
//   BM_AquariumFrameGl      on the GL device headless (EGL, 1280 x 1024),
//                           each frame finished: the whole frame time, with
//                           the time in the GL device's calls (device_ms)
//                           and the main thread's CPU time for the frame less
//                           the time its calls spent in the device
//                           (engine_cpu_ms)

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "FixtureTank.h"
#include "NullDevice.h"
#include "aquarium/Aquarium.h"
#include "gfx/device/EglHeadlessContext.h"
#include "gfx/device/GlDevice.h"
#include "platform/Runtime.h"
#include "scene/ScenePass.h"
#include "scene/SceneRuntime.h"
#include "scene/StandardKinds.h"
#include "store/TextureLibrary.h"

namespace {

constexpr int kFish = 30;
constexpr double kStep = 1.0 / 30.0;
constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 1024;
// Frames drawn before timing: the set-up, the fish's pre-run on their first
// draw, the particles filling their column.
constexpr int kWarmUpFrames = 90;

class Tank {
public:
    Tank(gfx::Device& device, const std::string& folder) : m_folder(folder) {
        platform::GetRuntime().Reset();
        scene::GetSceneRuntime().Reset();
        m_library.SetDevice(&device);
        platform::GetRuntime().textureLibrary = &m_library;
        scene::RegisterStandardKinds();
        aquarium::AquariumServices services;
        services.fishResources =
            aquarium::FishResources{platform::JoinPath(folder, "data"), folder};
        services.settings = [](int variant, int32_t) {
            saver::TankSettings settings = saver::TankSettings::Defaults(variant);
            settings.aquarium.fish.fill(0);
            return settings;
        };
        aquarium::RegisterAquariumKinds(services);
        std::string error;
        m_ok = tanktest::BuildFixtureTank(m_scene, folder, m_fixture, error);
        if (!m_ok) {
            std::fprintf(stderr, "tank: %s\n", error.c_str());
            return;
        }
        scene::GetSceneRuntime().currentScene = &m_scene;
        scene::GetSceneRuntime().device = &device;
        platform::GetRuntime().sceneChangeGuard = 1;
        Frame(device);  // the set-up makes the school
        aquarium::Aquarium* aquarium = aquarium::FindAquarium(m_scene);
        aquarium::FishSchool* school =
            aquarium != nullptr ? aquarium->Environment().School() : nullptr;
        while (school != nullptr && school->FishCount() < kFish && school->AddFish(4) == 1) {
        }
        m_ok = school != nullptr && school->FishCount() == kFish;
        for (int i = 0; i < kWarmUpFrames; ++i) {
            Frame(device);
        }
    }
    ~Tank() {
        m_scene.Reset();
        m_library.ReleaseAll();
        scene::GetSceneRuntime().Reset();
        platform::GetRuntime().Reset();
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }
    Tank(const Tank&) = delete;
    Tank& operator=(const Tank&) = delete;

    bool Ok() const { return m_ok; }

    void Frame(gfx::Device& device) {
        m_time += kStep;
        scene::FrameInput input;
        input.applicationTime = m_time;
        input.milliseconds = static_cast<int64_t>(m_time * 1000.0);
        input.elapsed = static_cast<float>(kStep);
        scene::DrawFrame(device, m_scene, input);
    }

private:
    std::string m_folder;
    store::TextureLibrary m_library;
    scene::Scene m_scene;
    tanktest::FixtureTank m_fixture;
    bool m_ok = false;
    double m_time = 0.0;
};

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::string TempFolder(const char* name) {
    const std::string folder = (std::filesystem::temp_directory_path() /
                                (std::string(name) + "-" + std::to_string(getpid())))
                                   .string();
    std::filesystem::create_directories(folder);
    return folder;
}

// The null device, counting the draws it is asked for.
class CountingDevice final : public bench::NullDevice {
public:
    using NullDevice::NullDevice;
    gfx::HResult DrawIndexedPrimitive(gfx::PrimitiveType, uint32_t, uint32_t, uint32_t,
                                      uint32_t) override {
        ++draws;
        return gfx::kOk;
    }
    gfx::HResult DrawPrimitiveUP(gfx::PrimitiveType, uint32_t, const void*, uint32_t) override {
        ++draws;
        return gfx::kOk;
    }
    double draws = 0.0;
};

void BM_AquariumFrameEngine(benchmark::State& state) {
    gfx::PresentParameters params;
    params.backBufferWidth = kWidth;
    params.backBufferHeight = kHeight;
    CountingDevice device(params);
    Tank tank(device, TempFolder("bench-tank-null"));
    if (!tank.Ok()) {
        state.SkipWithError("the tank could not be built");
        return;
    }
    device.draws = 0.0;
    double frames = 0.0;
    for (auto _ : state) {
        tank.Frame(device);
        frames += 1.0;
    }
    state.counters["draws"] = benchmark::Counter(device.draws / std::max(frames, 1.0));
}
BENCHMARK(BM_AquariumFrameEngine)->Unit(benchmark::kMillisecond);

void BM_AquariumFrameGl(benchmark::State& state) {
    if (!gfx::EglHeadlessContext::DisplayAvailable()) {
        state.SkipWithError("no EGL display");
        return;
    }
    std::string error;
    std::unique_ptr<gfx::EglHeadlessContext> context = gfx::EglHeadlessContext::Create(&error);
    gfx::PresentParameters params;
    params.backBufferWidth = kWidth;
    params.backBufferHeight = kHeight;
    std::unique_ptr<gfx::GlDevice> device =
        context != nullptr ? gfx::GlDevice::Create(context.get(), params, &error) : nullptr;
    if (device == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    double deviceSeconds = 0.0;
    double engineCpuSeconds = 0.0;
    double frames = 0.0;
    {
        Tank tank(*device, TempFolder("bench-tank-gl"));
        if (!tank.Ok()) {
            state.SkipWithError("the tank could not be built");
            return;
        }
        device->Finish();
        for (auto _ : state) {
            device->ResetCallSeconds();
            const double cpuStart = ThreadCpuSeconds();
            tank.Frame(*device);
            engineCpuSeconds +=
                std::max(0.0, ThreadCpuSeconds() - cpuStart - device->CallSeconds());
            device->Finish();
            deviceSeconds += device->CallSeconds();
            frames += 1.0;
        }
    }
    frames = std::max(frames, 1.0);
    state.counters["device_ms"] = benchmark::Counter(deviceSeconds * 1000.0 / frames);
    state.counters["engine_cpu_ms"] = benchmark::Counter(engineCpuSeconds * 1000.0 / frames);
}
BENCHMARK(BM_AquariumFrameGl)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

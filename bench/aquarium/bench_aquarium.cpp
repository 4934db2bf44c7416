// The engine's CPU time for the fish of one aquarium frame: 30 fish of the
// test fixture model (25 frames, 35 mesh parts each), every fish stepped to
// the fish clock, deformed, and its frame hierarchy placed (FishStep +
// FishDeform + the matrix update), as the aquarium does before drawing.
//   BM_FishFrame            30 fish per iteration (one frame)
//   BM_FishFrameNoModel     the same motion without a model (step and deform
//                           alone)

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FixtureFish.h"
#include "aquarium/Fish.h"
#include "aquarium/FishSpecies.h"
#include "aquarium/FishTypeParams.h"
#include "platform/Files.h"

namespace {

constexpr int kFish = 30;
constexpr float kFrame = 1.0f / 30.0f;

struct School {
    aquarium::AquariumRandom random;
    aquarium::FishTypeTable types;
    aquarium::TankSize tank;
    std::vector<std::unique_ptr<aquarium::Fish>> fish;
    aquarium::FishView view;
    float clock = 0.0f;

    explicit School(bool withModel) {
        random.SetClock([] { return int64_t{1600000000}; });
        std::string path;
        if (withModel) {
            path = (std::filesystem::temp_directory_path() /
                    ("bench-fish-" + std::to_string(getpid()) + ".x"))
                       .string();
            platform::WriteWholeFile(path, fishtest::FixtureFishX());
        }
        for (int i = 0; i < kFish; ++i) {
            // Every species from 2 on: all body types of the table.
            const int32_t species = 2 + i;
            const int32_t type = aquarium::SpeciesAt(species)->bodyType;
            auto f = std::make_unique<aquarium::Fish>(species, type, types.Type(type),
                                                      types.Globals(), random, tank);
            if (withModel) {
                f->Model().Load(path);
            }
            f->GetSwimmer().position = {5.0f + 3.5f * static_cast<float>(i), 17.5f, 17.5f};
            f->Prepare();
            fish.push_back(std::move(f));
        }
        if (withModel) {
            std::filesystem::remove(path);
        }
        view.sceneLevel = 2;
        clock = fish.front()->Motion().lastTime;
    }

    void Frame() {
        clock += 0.2f * kFrame;
        for (auto& f : fish) {
            f->Update(clock, kFrame, view);
        }
    }
};

void BM_FishFrame(benchmark::State& state) {
    School school(true);
    for (auto _ : state) {
        school.Frame();
        benchmark::DoNotOptimize(school.fish.front()->Model().Root()->WorldMatrix());
    }
    state.counters["fish"] = kFish;
    state.counters["nodes per fish"] = school.fish.front()->Model().NodeCount();
}
BENCHMARK(BM_FishFrame)->Unit(benchmark::kMicrosecond);

void BM_FishFrameNoModel(benchmark::State& state) {
    School school(false);
    for (auto _ : state) {
        school.Frame();
        benchmark::DoNotOptimize(school.fish.front()->Pose().root);
    }
}
BENCHMARK(BM_FishFrameNoModel)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

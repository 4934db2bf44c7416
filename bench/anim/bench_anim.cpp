// Sampling 1000 position channels once per frame, as a scene of 1000 moving
// objects does: while the time creeps between keys (60 frames a second at 6
// keys a second, so the cached window serves) and while it jumps (every
// sample searches the track). The spline alone over the same points is the
// floor both are measured against. Argument: keys per channel.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

#include "anim/AnimChannel.h"
#include "gfx/math/Vector.h"

namespace {

constexpr int kChannels = 1000;
constexpr float kKeysPerFrame = 6.0f / 60.0f;

struct Scene {
    std::vector<std::unique_ptr<anim::AnimChannel>> channels;
    float lastFrame = 0;
};

Scene MakeScene(int keysPerChannel) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-100, 100);
    std::uniform_int_distribution<int> gap(3, 9);
    Scene scene;
    for (int c = 0; c < kChannels; ++c) {
        auto channel = std::make_unique<anim::AnimChannel>(anim::ValueType::Vec3);
        int32_t frame = gap(random) / 3;
        for (int k = 0; k < keysPerChannel; ++k) {
            float v[3] = {value(random), value(random), value(random)};
            channel->SetValueKey(frame, v);
            frame += gap(random);
        }
        scene.lastFrame = std::max(scene.lastFrame, static_cast<float>(channel->LastKeyFrame()));
        scene.channels.push_back(std::move(channel));
    }
    return scene;
}

void Report(benchmark::State& state) {
    int64_t samples = state.iterations() * kChannels;
    state.SetItemsProcessed(samples);
    // Printed as seconds per sample with an SI prefix (n = nanoseconds).
    state.counters["time_per_sample"] = benchmark::Counter(
        static_cast<double>(samples), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SampleCached(benchmark::State& state) {
    Scene scene = MakeScene(static_cast<int>(state.range(0)));
    float k = 0;
    for (auto _ : state) {
        for (auto& channel : scene.channels) {
            benchmark::DoNotOptimize(channel->Sample(k));
        }
        k += kKeysPerFrame;
        if (k > scene.lastFrame) {
            k = 0;
        }
    }
    Report(state);
}
BENCHMARK(BM_SampleCached)->Arg(20)->Arg(100);

void BM_SampleSearch(benchmark::State& state) {
    Scene scene = MakeScene(static_cast<int>(state.range(0)));
    std::mt19937 random(5);
    std::uniform_real_distribution<float> anywhere(0, scene.lastFrame);
    std::vector<float> times(4096);
    for (float& t : times) {
        t = anywhere(random);
    }
    size_t next = 0;
    for (auto _ : state) {
        float k = times[next++ % times.size()];
        for (auto& channel : scene.channels) {
            benchmark::DoNotOptimize(channel->Sample(k));
        }
    }
    Report(state);
}
BENCHMARK(BM_SampleSearch)->Arg(20)->Arg(100);

// The floor: the spline through four fixed points per channel.
void BM_SplineOnly(benchmark::State& state) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-100, 100);
    std::vector<std::array<float, 12>> points(kChannels);
    for (auto& p : points) {
        for (float& v : p) {
            v = value(random);
        }
    }
    float s = 0;
    for (auto _ : state) {
        for (const auto& p : points) {
            gfx::Vec3 out =
                gfx::CatmullRom(gfx::Vec3(p[0], p[1], p[2]), gfx::Vec3(p[3], p[4], p[5]),
                                gfx::Vec3(p[6], p[7], p[8]), gfx::Vec3(p[9], p[10], p[11]), s);
            benchmark::DoNotOptimize(out);
        }
        s = s < 0.99f ? s + 0.01f : 0.0f;
    }
    Report(state);
}
BENCHMARK(BM_SplineOnly);

}  // namespace

BENCHMARK_MAIN();

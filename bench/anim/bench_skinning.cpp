// Software skinning of one frame: a 10,000-vertex mesh (position, normal,
// texture coordinates) moved by 30 bones, each vertex by 4 influences, or by
// 1 to 4 (random, about 2.5 on average). Reported as vertex-influences per
// second (items) on one core. The peer is the plain way: every influence
// transforms the position and the normal by its bone matrix with the
// general matrix functions, and the weighted results are summed.
//
// Argument: 4 for four influences everywhere, 0 for 1 to 4.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "anim/SoftwareSkin.h"
#include "gfx/math/Matrix.h"

namespace {

constexpr uint32_t kVertices = 10000;
constexpr uint32_t kBones = 30;
constexpr uint32_t kStride = 32;  // XYZ | NORMAL | TEX1
constexpr uint32_t kNormal = 12;

struct Skin {
    anim::SkinInfluences influences;
    std::vector<gfx::Matrix> bones;
    std::vector<anim::SkinMatrix> prepared;
    std::vector<uint8_t> source;
    std::vector<uint8_t> target;
};

Skin MakeSkin(int influencesPerVertex) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<uint32_t> bone(0, kBones - 1);
    std::uniform_int_distribution<uint32_t> count(1, 4);
    Skin skin;
    skin.influences.first.push_back(0);
    for (uint32_t v = 0; v < kVertices; ++v) {
        const uint32_t n = influencesPerVertex > 0 ? influencesPerVertex : count(random);
        float total = 0.0f;
        std::vector<float> weights(n);
        for (float& w : weights) {
            w = unit(random) + 1.1f;
            total += w;
        }
        for (uint32_t i = 0; i < n; ++i) {
            skin.influences.bone.push_back(bone(random));
            skin.influences.weight.push_back(weights[i] / total);
        }
        skin.influences.first.push_back(skin.influences.InfluenceCount());
    }
    for (uint32_t b = 0; b < kBones; ++b) {
        skin.bones.push_back(
            gfx::Matrix::RotationYawPitchRoll(unit(random), unit(random), unit(random)) *
            gfx::Matrix::Translation(unit(random), unit(random), unit(random)));
        skin.prepared.push_back(anim::ToSkinMatrix(skin.bones.back()));
    }
    skin.source.resize(kVertices * kStride);
    for (uint32_t v = 0; v < kVertices; ++v) {
        float f[8];
        for (float& x : f) {
            x = unit(random);
        }
        std::memcpy(&skin.source[v * kStride], f, sizeof(f));
    }
    skin.target = skin.source;
    return skin;
}

void Report(benchmark::State& state, const Skin& skin) {
    state.SetItemsProcessed(state.iterations() * skin.influences.InfluenceCount());
    state.counters["influences"] = skin.influences.InfluenceCount();
}

void BM_SkinVertices(benchmark::State& state) {
    Skin skin = MakeSkin(static_cast<int>(state.range(0)));
    const anim::SkinLayout layout{kStride, 0, kNormal};
    for (auto _ : state) {
        // What a frame does: the bone matrices, then the vertices.
        for (uint32_t b = 0; b < kBones; ++b) {
            skin.prepared[b] = anim::ToSkinMatrix(skin.bones[b]);
        }
        anim::SkinVertices(skin.influences, skin.prepared, skin.source.data(), layout,
                           skin.target.data(), layout);
        benchmark::ClobberMemory();
    }
    Report(state, skin);
}
BENCHMARK(BM_SkinVertices)->Arg(4)->Arg(0);

void BM_SkinVerticesPlain(benchmark::State& state) {
    Skin skin = MakeSkin(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (uint32_t v = 0; v < kVertices; ++v) {
            float in[6];
            std::memcpy(in, &skin.source[v * kStride], sizeof(in));
            const gfx::Vec3 p(in[0], in[1], in[2]);
            const gfx::Vec3 n(in[3], in[4], in[5]);
            gfx::Vec3 position;
            gfx::Vec3 normal;
            for (uint32_t i = skin.influences.first[v]; i < skin.influences.first[v + 1]; ++i) {
                const gfx::Matrix& m = skin.bones[skin.influences.bone[i]];
                const float w = skin.influences.weight[i];
                position += gfx::TransformCoord(p, m) * w;
                normal += gfx::TransformNormal(n, m) * w;
            }
            normal = gfx::Normalize(normal);
            std::memcpy(&skin.target[v * kStride], &position, 12);
            std::memcpy(&skin.target[v * kStride + kNormal], &normal, 12);
        }
        benchmark::ClobberMemory();
    }
    Report(state, skin);
}
BENCHMARK(BM_SkinVerticesPlain)->Arg(4)->Arg(0);

}  // namespace

BENCHMARK_MAIN();

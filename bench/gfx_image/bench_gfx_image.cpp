// Image decoding: a 1024×1024 RGBA PNG through gfx::DecodeImage against
// stb_image called directly on the same bytes, and a 1024×1024 DXT5 DDS with
// its full mip chain read (kept compressed) and decoded on the CPU.

#include <benchmark/benchmark.h>
#include <stb_image.h>

#include <cmath>
#include <random>
#include <vector>

#include "gfx/image/Dds.h"
#include "gfx/image/ImageDecode.h"
#include "gfx/image/PixelConvert.h"
#include "gfx/image/PngWriter.h"
#include "gfx/image/Resample.h"

namespace {

constexpr uint32_t kSize = 1024;

// Smooth colour fields with mild noise and a soft alpha edge: compresses
// like a painted texture rather than like flat colour or pure noise.
std::vector<uint32_t> TextureLike() {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> noise(-6, 6);
    std::vector<uint32_t> texels(kSize * kSize);
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            auto channel = [&](double v) {
                int c = static_cast<int>(127.5 + 127.5 * v) + noise(random);
                return static_cast<uint32_t>(c < 0 ? 0 : c > 255 ? 255 : c);
            };
            const double fx = x / 97.0, fy = y / 61.0;
            const uint32_t r = channel(std::sin(fx) * std::cos(fy));
            const uint32_t g = channel(std::sin(fx * 0.7 + fy * 1.3));
            const uint32_t b = channel(std::cos(fx * 1.9 - fy * 0.4));
            const uint32_t a = channel(std::tanh((std::hypot(x - 512.0, y - 512.0) - 400) / 30));
            texels[y * kSize + x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    return texels;
}

const std::vector<uint8_t>& Png() {
    static const std::vector<uint8_t> png = [] {
        auto image = *gfx::Image::Create(gfx::Format::A8R8G8B8, kSize, kSize);
        gfx::ArgbToSurface(TextureLike(), image, 0, 0);
        return gfx::EncodePng(image);
    }();
    return png;
}

const std::vector<uint8_t>& Dxt5Dds() {
    static const std::vector<uint8_t> dds = [] {
        auto image = *gfx::Image::Create(gfx::Format::Dxt5, kSize, kSize);
        gfx::ArgbToSurface(TextureLike(), image, 0, 0);
        gfx::GenerateMips(image, gfx::ImageFilter{});
        return gfx::WriteDds(image);
    }();
    return dds;
}

void BM_PngDecodeOurs(benchmark::State& state) {
    const auto& png = Png();
    for (auto _ : state) {
        auto image = gfx::DecodeImage(png);
        if (!image) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(image->Surface(0, 0).data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize * kSize * 4);
    state.counters["png_bytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_PngDecodeOurs)->Unit(benchmark::kMillisecond);

void BM_PngDecodeStbDirect(benchmark::State& state) {
    const auto& png = Png();
    for (auto _ : state) {
        int w = 0, h = 0, channels = 0;
        stbi_uc* pixels =
            stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 0);
        if (pixels == nullptr) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize * kSize * 4);
}
BENCHMARK(BM_PngDecodeStbDirect)->Unit(benchmark::kMillisecond);

void BM_Dxt5DdsRead(benchmark::State& state) {
    const auto& dds = Dxt5Dds();
    for (auto _ : state) {
        auto image = gfx::DecodeImage(dds);
        if (!image) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(image->Surface(0, 0).data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dds.size()));
    state.counters["dds_bytes"] = static_cast<double>(dds.size());
}
BENCHMARK(BM_Dxt5DdsRead)->Unit(benchmark::kMillisecond);

void BM_Dxt5DdsReadAndDecodeAllLevels(benchmark::State& state) {
    const auto& dds = Dxt5Dds();
    for (auto _ : state) {
        auto image = gfx::DecodeImage(dds);
        if (!image) {
            state.SkipWithError("read failed");
            break;
        }
        for (uint32_t level = 0; level < image->LevelCount(); ++level) {
            auto texels = gfx::SurfaceToArgb(*image, 0, level);
            benchmark::DoNotOptimize(texels.data());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSize * kSize * 4 / 3);
}
BENCHMARK(BM_Dxt5DdsReadAndDecodeAllLevels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

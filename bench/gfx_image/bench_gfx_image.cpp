// Image decoding: a 1024×1024 RGBA PNG through gfx::DecodeImage against
// stb_image called directly on the same bytes; JPEGs (a generated 1024×1024
// baseline one and, where the shared sample files are present, real
// textures) through gfx::DecodeImage against stb_image on the same bytes in
// the same run; and a 1024×1024 DXT5 DDS with its full mip chain read (kept
// compressed) and decoded on the CPU.

#include <benchmark/benchmark.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "gfx/image/Dds.h"
#include "gfx/image/ImageDecode.h"
#include "gfx/image/PixelConvert.h"
#include "gfx/image/PngWriter.h"
#include "gfx/image/Resample.h"
#include "platform/Files.h"

namespace {

// Edge length of every generated image, and also the fixed size behind the PNG and DDS throughput
// figures below, which take the decoded image to be kSize × kSize.
constexpr uint32_t kSize = 1024;

// Smooth colour fields with mild noise and a soft alpha edge: compresses
// like a painted texture rather than like flat colour or pure noise.
std::vector<uint32_t> TextureLike() {
    // The fixed seed makes each call return the same texels, so the PNG, JPEG and DDS inputs all
    // hold the same picture.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> noise(-6, 6);
    std::vector<uint32_t> texels(kSize * kSize);
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            auto channel = [&](double v) {
                // Maps v in [-1, 1] onto [0, 255] and adds noise in [-6, 6]: v = 1 gives 255 plus
                // up to 6, that is 261, which the clamp below brings back to 255.
                int c = static_cast<int>(127.5 + 127.5 * v) + noise(random);
                return static_cast<uint32_t>(c < 0 ? 0 : c > 255 ? 255 : c);
            };
            // Scales pixel coordinates into radians so the waves repeat several times across the
            // image: at x = 1023, fx is about 10.5.
            const double fx = x / 97.0, fy = y / 61.0;
            const uint32_t r = channel(std::sin(fx) * std::cos(fy));
            const uint32_t g = channel(std::sin(fx * 0.7 + fy * 1.3));
            const uint32_t b = channel(std::cos(fx * 1.9 - fy * 0.4));
            // Alpha is near 0 within about 400 pixels of the centre and near 255 beyond it, with
            // tanh over a width of 30 giving the soft edge; at distance 400 the channel is about
            // 127, and at a corner (about 724) it is 255.
            const uint32_t a = channel(std::tanh((std::hypot(x - 512.0, y - 512.0) - 400) / 30));
            // Packs one texel as 0xAARRGGBB; GeneratedJpeg reads the colour bytes back with the
            // same shifts.
            texels[y * kSize + x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    return texels;
}

const std::vector<uint8_t>& Png() {
    // Built once on the first call, so the encoding cost stays out of every timed loop.
    static const std::vector<uint8_t> png = [] {
        auto image = *gfx::Image::Create(gfx::Format::A8R8G8B8, kSize, kSize);
        gfx::ArgbToSurface(TextureLike(), image, 0, 0);
        return gfx::EncodePng(image);
    }();
    return png;
}

// The generated texture as a baseline JPEG of quality 90 (4:2:0).
std::vector<uint8_t> GeneratedJpeg() {
    const std::vector<uint32_t> texels = TextureLike();
    std::vector<uint8_t> rgb(texels.size() * 3);
    // Keeps only the red, green and blue bytes, so the JPEG carries no alpha.
    for (size_t i = 0; i < texels.size(); ++i) {
        rgb[i * 3 + 0] = static_cast<uint8_t>(texels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(texels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(texels[i]);
    }
    std::vector<uint8_t> jpeg;
    // stb hands the encoded JPEG over in chunks through the callback, and each chunk is appended
    // to jpeg through the context pointer.
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            const auto* bytes = static_cast<const uint8_t*>(data);
            out->insert(out->end(), bytes, bytes + size);
        },
        &jpeg, kSize, kSize, 3, rgb.data(), 90);
    return jpeg;
}

void JpegDecodeOurs(benchmark::State& state, const std::vector<uint8_t>& jpeg) {
    uint64_t pixels = 0;
    // pixels is rewritten on every pass and read after the loop; if the first decode fails it
    // stays 0, and so does the item count.
    for (auto _ : state) {
        auto image = gfx::DecodeImage(jpeg);
        if (!image) {
            state.SkipWithError("decode failed");
            break;
        }
        pixels = static_cast<uint64_t>(image->Width()) * image->Height();
        // Touching the decoded top surface keeps the compiler from discarding the decode.
        benchmark::DoNotOptimize(image->Surface(0, 0).data());
    }
    // Items are pixels, so the ours and stb rows for one file report pixels per second on the same
    // scale.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pixels));
    state.counters["jpeg_bytes"] = static_cast<double>(jpeg.size());
}

void JpegDecodeStbDirect(benchmark::State& state, const std::vector<uint8_t>& jpeg) {
    uint64_t pixels = 0;
    for (auto _ : state) {
        int w = 0, h = 0, channels = 0;
        stbi_uc* decoded =
            stbi_load_from_memory(jpeg.data(), static_cast<int>(jpeg.size()), &w, &h, &channels, 0);
        if (decoded == nullptr) {
            state.SkipWithError(stbi_failure_reason());
            break;
        }
        pixels = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
        benchmark::DoNotOptimize(decoded);
        stbi_image_free(decoded);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pixels));
}

// Each JPEG gets both decoders, named JpegDecode/<decoder>/<file>.
void RegisterJpegBenchmarks() {
    // Static, so the file bytes live for the whole program.
    static std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    files.emplace_back("generated-1024.jpg", GeneratedJpeg());
#ifdef QLX_TESTDATA_DIR
    // A progressive 1024×1024 texture, a baseline 256×256 one and the
    // progressive IJG test image.
    for (const char* path : {"x/scpcb-doorcoll/dirtymetal.jpg", "x/blitz3d-makbot/Panels.jpg",
                             "images/jpg/ljt-testimgp.jpg"}) {
        // A sample file that cannot be read is skipped without a message, so only the generated
        // JPEG is sure to be benchmarked.
        if (auto bytes = platform::ReadWholeFile(std::string(QLX_TESTDATA_DIR) + "/" + path)) {
            // Names use just the file name, for example JpegDecode/ours/Panels.jpg.
            files.emplace_back(std::filesystem::path(path).filename().string(), std::move(*bytes));
        }
    }
#endif
    for (const auto& [name, bytes] : files) {
        benchmark::RegisterBenchmark(("JpegDecode/ours/" + name).c_str(), JpegDecodeOurs, bytes)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("JpegDecode/stb/" + name).c_str(), JpegDecodeStbDirect, bytes)
            ->Unit(benchmark::kMicrosecond);
    }
}

const std::vector<uint8_t>& Dxt5Dds() {
    static const std::vector<uint8_t> dds = [] {
        // The surface format is DXT5, so the texels written by ArgbToSurface and the levels built
        // by GenerateMips are stored in that format before WriteDds serialises them.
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
    // Counts decoded RGBA bytes, 1024 × 1024 × 4 = 4,194,304 per pass, whatever size the
    // compressed PNG has.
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
    // Uses the same figure as BM_PngDecodeOurs, so the two rows compare directly.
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
    // Counts the file's own bytes, because this read keeps the data compressed and expands
    // nothing.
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
        // Decodes face 0 of every level into ARGB texels.
        for (uint32_t level = 0; level < image->LevelCount(); ++level) {
            auto texels = gfx::SurfaceToArgb(*image, 0, level);
            benchmark::DoNotOptimize(texels.data());
        }
    }
    // Each pass counts 1024 × 1024 × 4 / 3 = 1,398,101 items, which is exactly the texel count of
    // a full chain from 1024×1024 down to 1×1.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSize * kSize * 4 / 3);
}
BENCHMARK(BM_Dxt5DdsReadAndDecodeAllLevels)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must run before RunSpecifiedBenchmarks, which runs only benchmarks that are already
    // registered.
    RegisterJpegBenchmarks();
    benchmark::Initialize(&argc, argv);
    // An unknown flag ends the program with status 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

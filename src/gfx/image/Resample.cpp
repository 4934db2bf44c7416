/*
 * Resizes images and builds mip chains by separable filtering of A8R8G8B8 words. MakeTaps
 * computes, per axis, which source texels feed each destination texel and with what weight,
 * folding indices outside the source back in with EdgeIndex; Resample applies the vertical taps
 * and then the horizontal ones. GenerateMips and ResizeImage decode surfaces with SurfaceToArgb,
 * resample them and write them back with ArgbToSurface, so any format can be filtered.
 */
#include "gfx/image/Resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/image/PixelConvert.h"

namespace gfx {

namespace {

struct Tap {
    uint32_t index;
    float weight;
};

// Taps of each destination texel along one axis, weights summing to 1.
using AxisTaps = std::vector<std::vector<Tap>>;

// Maps an index outside 0..n-1 back into range: Clamp pins it to an end, Mirror reflects with the
// edge texel repeated (n = 4: -1 → 0, 4 → 3, 5 → 2), and any other mode wraps (-1 → 3).
int64_t EdgeIndex(int64_t i, int64_t n, EdgeMode mode) {
    if (i >= 0 && i < n) {
        return i;
    }
    switch (mode) {
        case EdgeMode::Clamp:
            return i < 0 ? 0 : n - 1;
        case EdgeMode::Mirror: {
            int64_t period = 2 * n;
            int64_t m = ((i % period) + period) % period;
            return m < n ? m : period - 1 - m;
        }
        default:
            return ((i % n) + n) % n;
    }
}

AxisTaps MakeTaps(uint32_t source, uint32_t target, FilterKind kind, EdgeMode edge) {
    AxisTaps taps(target);
    const double scale = static_cast<double>(source) / target;
    for (uint32_t i = 0; i < target; ++i) {
        std::vector<Tap>& list = taps[i];
        if (kind == FilterKind::Box) {
            // Box filter: destination texel i covers the source span from i × scale to (i + 1) ×
            // scale and weights each source texel by its overlap; 5 to 2 gives scale 2.5 and, for
            // texel 0, weights 1, 1, 0.5, normalised to 0.4, 0.4, 0.2.
            const double lo = i * scale, hi = (i + 1) * scale;
            for (int64_t j = static_cast<int64_t>(std::floor(lo)); j < hi; ++j) {
                double overlap = std::min<double>(hi, j + 1) - std::max<double>(lo, j);
                if (overlap > 0) {
                    list.push_back({static_cast<uint32_t>(EdgeIndex(j, source, edge)),
                                    static_cast<float>(overlap)});
                }
            }
        } else {
            const double centre = (i + 0.5) * scale;
            // Triangle filter: the tent reaches at least one source texel to each side and widens
            // with scale when shrinking. Halving (scale 2), texel 0 has centre 1 and radius 2, so
            // source texels -1..2 get 0.25, 0.75, 0.75, 0.25, normalised to 0.125, 0.375, 0.375,
            // 0.125; index -1 goes through EdgeIndex.
            const double radius = std::max(scale, 1.0);
            const int64_t first = static_cast<int64_t>(std::floor(centre - radius));
            const int64_t last = static_cast<int64_t>(std::ceil(centre + radius));
            for (int64_t j = first; j <= last; ++j) {
                double w = 1.0 - std::fabs(j + 0.5 - centre) / radius;
                if (w > 0) {
                    list.push_back(
                        {static_cast<uint32_t>(EdgeIndex(j, source, edge)), static_cast<float>(w)});
                }
            }
        }
        // Dividing by the sum makes the weights add to 1, so a flat colour stays flat.
        float sum = 0;
        for (const Tap& t : list) {
            sum += t.weight;
        }
        for (Tap& t : list) {
            t.weight /= sum;
        }
    }
    return taps;
}

// One resampling pass over A8R8G8B8 words: each destination row is the
// weighted sum of its source rows (one float row of the source width held at
// a time), then filtered along the row.
std::vector<uint32_t> Resample(const std::vector<uint32_t>& in, uint32_t inWidth, uint32_t inHeight,
                               uint32_t width, uint32_t height, const ImageFilter& filter) {
    const AxisTaps across = MakeTaps(inWidth, width, filter.kind, filter.edgeU);
    const AxisTaps down = MakeTaps(inHeight, height, filter.kind, filter.edgeV);
    std::vector<float> rows(static_cast<size_t>(inWidth) * 4);
    std::vector<uint32_t> out(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        std::fill(rows.begin(), rows.end(), 0.0f);
        // Channels are summed in A, R, G, B order, matching the shift 24 − 8c used when packing
        // back.
        for (const Tap& t : down[y]) {
            const uint32_t* row = &in[static_cast<size_t>(t.index) * inWidth];
            for (uint32_t x = 0; x < inWidth; ++x) {
                const uint32_t word = row[x];
                float* sum = &rows[static_cast<size_t>(x) * 4];
                sum[0] += static_cast<float>(word >> 24) * t.weight;
                sum[1] += static_cast<float>((word >> 16) & 255) * t.weight;
                sum[2] += static_cast<float>((word >> 8) & 255) * t.weight;
                sum[3] += static_cast<float>(word & 255) * t.weight;
            }
        }
        uint32_t* outRow = &out[static_cast<size_t>(y) * width];
        for (uint32_t x = 0; x < width; ++x) {
            float sum[4] = {};
            for (const Tap& t : across[x]) {
                for (int c = 0; c < 4; ++c) {
                    sum[c] += rows[static_cast<size_t>(t.index) * 4 + c] * t.weight;
                }
            }
            uint32_t word = 0;
            for (int c = 0; c < 4; ++c) {
                // Adding 0.5 before truncation rounds to nearest; the clamp keeps each channel
                // inside one byte.
                const float v = std::clamp(sum[c] + 0.5f, 0.0f, 255.0f);
                word |= static_cast<uint32_t>(v) << (24 - 8 * c);
            }
            outRow[x] = word;
        }
    }
    return out;
}

}  // namespace

ImageFilter ImageFilterFromFlags(uint32_t flags) {
    ImageFilter filter;
    // A low byte of 4 selects Triangle and any other value Box; bits 16 and 17 select Mirror for U
    // and V, otherwise Wrap, so Clamp never comes from flags.
    filter.kind = (flags & 0xff) == 4 ? FilterKind::Triangle : FilterKind::Box;
    filter.edgeU = (flags & 0x10000) ? EdgeMode::Mirror : EdgeMode::Wrap;
    filter.edgeV = (flags & 0x20000) ? EdgeMode::Mirror : EdgeMode::Wrap;
    return filter;
}

void GenerateMips(Image& image, const ImageFilter& filter, uint32_t levels) {
    if (image.Empty()) {
        return;
    }
    const uint32_t full = FullMipCount(image.Width(), image.Height());
    // Zero, or a count past the full chain, asks for the full chain.
    if (levels == 0 || levels > full) {
        levels = full;
    }
    auto out =
        Image::Create(image.GetFormat(), image.Width(), image.Height(), levels, image.FaceCount());
    if (!out) {
        return;
    }
    for (uint32_t face = 0; face < image.FaceCount(); ++face) {
        std::span<const uint8_t> base = image.Surface(face, 0);
        // Level 0 is copied byte for byte; each later level is resampled from the previous level's
        // words kept in current, not read back from the surface, so a compressed format's encoding
        // loss does not build up down the chain.
        std::copy(base.begin(), base.end(), out->Surface(face, 0).begin());
        std::vector<uint32_t> current = SurfaceToArgb(image, face, 0);
        for (uint32_t level = 1; level < levels; ++level) {
            current = Resample(current, out->LevelWidth(level - 1), out->LevelHeight(level - 1),
                               out->LevelWidth(level), out->LevelHeight(level), filter);
            ArgbToSurface(current, *out, face, level);
        }
    }
    // When Image::Create fails, the function returns earlier and the image stays as it was.
    image = std::move(*out);
}

std::optional<Image> ResizeImage(const Image& image, uint32_t width, uint32_t height,
                                 const ImageFilter& filter) {
    if (image.Empty()) {
        return std::nullopt;
    }
    // Only level 0 of each face is resized, and the result has one level.
    auto out = Image::Create(image.GetFormat(), width, height, 1, image.FaceCount());
    if (!out) {
        return std::nullopt;
    }
    for (uint32_t face = 0; face < image.FaceCount(); ++face) {
        ArgbToSurface(Resample(SurfaceToArgb(image, face, 0), image.Width(), image.Height(), width,
                               height, filter),
                      *out, face, 0);
    }
    return out;
}

}  // namespace gfx

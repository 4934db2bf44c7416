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

// Texels as four float channels (A, R, G, B) in 0..255.
struct Plane {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<float> values;
};

Plane FromArgb(const std::vector<uint32_t>& texels, uint32_t width, uint32_t height) {
    Plane p{width, height, std::vector<float>(texels.size() * 4)};
    for (size_t i = 0; i < texels.size(); ++i) {
        for (int c = 0; c < 4; ++c) {
            p.values[i * 4 + c] = static_cast<float>((texels[i] >> (24 - 8 * c)) & 255);
        }
    }
    return p;
}

std::vector<uint32_t> ToArgb(const Plane& p) {
    std::vector<uint32_t> texels(static_cast<size_t>(p.width) * p.height);
    for (size_t i = 0; i < texels.size(); ++i) {
        uint32_t word = 0;
        for (int c = 0; c < 4; ++c) {
            float v = std::clamp(p.values[i * 4 + c] + 0.5f, 0.0f, 255.0f);
            word |= static_cast<uint32_t>(v) << (24 - 8 * c);
        }
        texels[i] = word;
    }
    return texels;
}

Plane Resample(const Plane& in, uint32_t width, uint32_t height, const ImageFilter& filter) {
    const AxisTaps across = MakeTaps(in.width, width, filter.kind, filter.edgeU);
    const AxisTaps down = MakeTaps(in.height, height, filter.kind, filter.edgeV);
    Plane wide{width, in.height, std::vector<float>(static_cast<size_t>(width) * in.height * 4)};
    for (uint32_t y = 0; y < in.height; ++y) {
        const float* row = &in.values[static_cast<size_t>(y) * in.width * 4];
        float* out = &wide.values[static_cast<size_t>(y) * width * 4];
        for (uint32_t x = 0; x < width; ++x) {
            float sum[4] = {};
            for (const Tap& t : across[x]) {
                for (int c = 0; c < 4; ++c) {
                    sum[c] += row[t.index * 4 + c] * t.weight;
                }
            }
            std::copy(sum, sum + 4, out + x * 4);
        }
    }
    Plane result{width, height, std::vector<float>(static_cast<size_t>(width) * height * 4)};
    for (uint32_t y = 0; y < height; ++y) {
        float* out = &result.values[static_cast<size_t>(y) * width * 4];
        for (const Tap& t : down[y]) {
            const float* row = &wide.values[static_cast<size_t>(t.index) * width * 4];
            for (size_t i = 0; i < static_cast<size_t>(width) * 4; ++i) {
                out[i] += row[i] * t.weight;
            }
        }
    }
    return result;
}

}  // namespace

ImageFilter ImageFilterFromFlags(uint32_t flags) {
    ImageFilter filter;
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
        std::copy(base.begin(), base.end(), out->Surface(face, 0).begin());
        Plane current = FromArgb(SurfaceToArgb(image, face, 0), image.Width(), image.Height());
        for (uint32_t level = 1; level < levels; ++level) {
            current = Resample(current, out->LevelWidth(level), out->LevelHeight(level), filter);
            ArgbToSurface(ToArgb(current), *out, face, level);
        }
    }
    image = std::move(*out);
}

std::optional<Image> ResizeImage(const Image& image, uint32_t width, uint32_t height,
                                 const ImageFilter& filter) {
    if (image.Empty()) {
        return std::nullopt;
    }
    auto out = Image::Create(image.GetFormat(), width, height, 1, image.FaceCount());
    if (!out) {
        return std::nullopt;
    }
    for (uint32_t face = 0; face < image.FaceCount(); ++face) {
        Plane source = FromArgb(SurfaceToArgb(image, face, 0), image.Width(), image.Height());
        ArgbToSurface(ToArgb(Resample(source, width, height, filter)), *out, face, 0);
    }
    return out;
}

}  // namespace gfx

/*
 * Colour helpers, a float canvas, tileable value noise and image writers for the content
 * generator. A canvas is painted once per pixel centre through Paint, then ToImage box-filters it
 * down by a whole factor into an A8R8G8B8 image. WithMips adds a triangle-filtered mip chain and
 * an optional compressed format before WriteDdsFile, WritePngFile or WriteBmpFile put the bytes on
 * disk. Noise comes from an integer hash of lattice corners, so the same seed and position give
 * the same value on every run.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>

#include "gfx/image/Dds.h"
#include "gfx/image/PixelConvert.h"
#include "gfx/image/PngWriter.h"
#include "gfx/image/Resample.h"
#include "platform/ByteIo.h"
#include "platform/Files.h"

namespace content {

// Each byte is divided by 255: Hex(0xff8000) gives r 1, g 128/255 (about 0.502) and b 0.
Rgba Hex(uint32_t rgb, float alpha) {
    return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f,
            static_cast<float>((rgb >> 8) & 0xff) / 255.0f, static_cast<float>(rgb & 0xff) / 255.0f,
            alpha};
}

// t of 0 gives a and t of 1 gives b; t is not clamped, so values outside [0, 1] extrapolate.
Rgba Mix(const Rgba& a, const Rgba& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

Rgba Scale(const Rgba& c, float factor) {
    return {c.r * factor, c.g * factor, c.b * factor, c.a};
}

float Clamp01(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

// The Hermite cubic eases in and out: with edges 0.18 and 0.3, x of 0.24 gives t 0.5 and a result
// of 0.5, and x below 0.18 gives 0.
float SmoothStep(float edge0, float edge1, float x) {
    const float t = Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

// Pixels lie row by row; the count is multiplied in size_t so that large sizes do not wrap in 32
// bits.
Canvas::Canvas(uint32_t width, uint32_t height, Rgba fill)
    : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height, fill) {}

void Canvas::Paint(const std::function<void(float u, float v, Rgba& pixel)>& paint) {
    for (uint32_t y = 0; y < m_height; ++y) {
        // Positions are pixel centres, never exactly 0 or 1: for a height of 8, row 0 gets v
        // 0.0625 and row 7 gets 0.9375.
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(m_height);
        for (uint32_t x = 0; x < m_width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(m_width);
            paint(u, v, At(x, y));
        }
    }
}

gfx::Image Canvas::ToImage(uint32_t shrink) const {
    // A shrink of 0 is treated as 1, which also keeps weight finite.
    shrink = std::max<uint32_t>(shrink, 1);
    // Integer division drops leftover pixels: a width of 100 with shrink 3 gives 33 texels and
    // ignores the last column.
    const uint32_t width = m_width / shrink;
    const uint32_t height = m_height / shrink;
    gfx::Image image = *gfx::Image::Create(gfx::Format::A8R8G8B8, width, height);
    std::vector<uint32_t> texels(static_cast<size_t>(width) * height);
    const float weight = 1.0f / static_cast<float>(shrink * shrink);
    const auto byte = [](float value) {
        return static_cast<uint32_t>(std::lround(Clamp01(value) * 255.0f));
    };
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            Rgba sum{0, 0, 0, 0};
            for (uint32_t sy = 0; sy < shrink; ++sy) {
                for (uint32_t sx = 0; sx < shrink; ++sx) {
                    const Rgba& p = At(x * shrink + sx, y * shrink + sy);
                    // Colours are averaged by their coverage, so transparent
                    // pixels do not darken an edge.
                    sum.r += p.r * p.a;
                    sum.g += p.g * p.a;
                    sum.b += p.b * p.a;
                    sum.a += p.a;
                }
            }
            // Alpha is the plain mean, colour the alpha-weighted mean: with shrink 2, two opaque
            // red and two fully transparent blue pixels give pure red at alpha 0.5, not purple.
            Rgba mean{0, 0, 0, sum.a * weight};
            // A fully transparent block keeps black with zero alpha and skips the division by
            // zero.
            if (sum.a > 0.0f) {
                mean.r = sum.r / sum.a;
                mean.g = sum.g / sum.a;
                mean.b = sum.b / sum.a;
            }
            // Packed with alpha in the top byte; byte clamps and rounds, so 0.5 becomes 128.
            texels[static_cast<size_t>(y) * width + x] =
                byte(mean.a) << 24 | byte(mean.r) << 16 | byte(mean.g) << 8 | byte(mean.b);
        }
    }
    gfx::ArgbToSurface(texels, image, 0, 0);
    return image;
}

namespace {

// Unsigned multiplication wraps by definition, so the hash is the same on every platform.
uint32_t Hash(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// The double modulo maps negatives into range: x of -1 with period 4 gives ((-1 % 4) + 4) % 4 = 3.
// The low 24 bits over 0xffffff give a value in [0, 1] with both ends reachable.
float Lattice(int x, int y, uint32_t seed, int period) {
    if (period > 0) {
        x = ((x % period) + period) % period;
        y = ((y % period) + period) % period;
    }
    return static_cast<float>(Hash(x, y, seed) & 0xffffff) / static_cast<float>(0xffffff);
}

}  // namespace

// Blends the four corners of the cell around (x, y) with eased fractions, so at whole-number
// points the result equals the lattice value there.
float ValueNoise(float x, float y, uint32_t seed, int period) {
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const float tx = x - fx;
    const float ty = y - fy;
    const float sx = tx * tx * (3.0f - 2.0f * tx);
    const float sy = ty * ty * (3.0f - 2.0f * ty);
    const float a = Lattice(ix, iy, seed, period);
    const float b = Lattice(ix + 1, iy, seed, period);
    const float c = Lattice(ix, iy + 1, seed, period);
    const float d = Lattice(ix + 1, iy + 1, seed, period);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Weights run 0.5, 0.25 and so on, and dividing by their total keeps the sum in [0, 1]. The period
// doubles with the coordinates so every octave tiles at the same place, and each octave's seed is
// shifted by 101 so octaves are not copies.
float FractalNoise(float x, float y, uint32_t seed, int octaves, int period) {
    float sum = 0.0f;
    float weight = 0.5f;
    float total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += ValueNoise(x, y, seed + static_cast<uint32_t>(i) * 101u, period) * weight;
        total += weight;
        x *= 2.0f;
        y *= 2.0f;
        period *= 2;
        weight *= 0.5f;
    }
    return sum / total;
}

void BlendOnto(std::vector<uint32_t>& sheet, uint32_t width, const gfx::Image& tile, uint32_t x,
               uint32_t y) {
    const std::vector<uint32_t> texels = gfx::SurfaceToArgb(tile, 0, 0);
    for (uint32_t ty = 0; ty < tile.Height(); ++ty) {
        for (uint32_t tx = 0; tx < tile.Width(); ++tx) {
            const uint32_t p = texels[static_cast<size_t>(ty) * tile.Width() + tx];
            const float a = static_cast<float>(p >> 24) / 255.0f;
            // The tile must lie wholly inside the sheet at (x, y), because the index is not
            // checked against the sheet's size.
            uint32_t& d = sheet[static_cast<size_t>(y + ty) * width + x + tx];
            // The result is always opaque; each channel is src × a + dst × (1 − a), truncated to a
            // whole value.
            uint32_t blended = 0xff000000;
            for (int shift : {16, 8, 0}) {
                const float src = static_cast<float>((p >> shift) & 0xff);
                const float dst = static_cast<float>((d >> shift) & 0xff);
                blended |= static_cast<uint32_t>(src * a + dst * (1.0f - a)) << shift;
            }
            d = blended;
        }
    }
}

gfx::Image WithMips(const gfx::Image& image, gfx::Format format, bool wrap) {
    // Level 0 is copied into a new A8R8G8B8 chain, and the smaller levels are filtered from it
    // before any conversion, so they are made from full colour rather than compressed data.
    gfx::Image chain = *gfx::Image::Create(gfx::Format::A8R8G8B8, image.Width(), image.Height(),
                                           gfx::FullMipCount(image.Width(), image.Height()));
    const auto base = image.Surface(0, 0);
    std::copy(base.begin(), base.end(), chain.Surface(0, 0).begin());
    gfx::ImageFilter filter;
    filter.kind = gfx::FilterKind::Triangle;
    // Wrap lets the filter read across opposite edges, which a tiling texture needs; Clamp keeps
    // the edges of a non-tiling texture from bleeding into each other.
    filter.edgeU = wrap ? gfx::EdgeMode::Wrap : gfx::EdgeMode::Clamp;
    filter.edgeV = filter.edgeU;
    gfx::GenerateMips(chain, filter);
    if (format == gfx::Format::A8R8G8B8) {
        return chain;
    }
    return *gfx::ConvertImage(chain, format);
}

bool WriteDdsFile(const std::string& path, const gfx::Image& image) {
    return platform::WriteWholeFile(path, gfx::WriteDds(image));
}

bool WritePngFile(const std::string& path, const gfx::Image& image) {
    return platform::WriteWholeFile(path, gfx::EncodePng(image));
}

bool WriteBmpFile(const std::string& path, const gfx::Image& image) {
    const std::vector<uint32_t> texels = gfx::SurfaceToArgb(image, 0, 0);
    const uint32_t width = image.Width();
    const uint32_t height = image.Height();
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, rounded to 16.
    const uint32_t rowBytes = (width * 3 + 3) & ~3u;
    std::vector<uint8_t> bytes;
    platform::ByteWriter out(bytes);
    out.Bytes("BM", 2);
    // The file size is the 14-byte file header plus the 40-byte info header, 54 bytes, plus the
    // padded rows.
    out.U32(54 + rowBytes * height);
    out.U32(0);
    out.U32(54);
    out.U32(40);
    out.U32(width);
    out.U32(height);
    out.U16(1);
    out.U16(24);
    // Compression, image size, both resolutions and both palette counts are zero: uncompressed,
    // with no palette.
    for (int i = 0; i < 6; ++i) {
        out.U32(0);
    }
    // A positive height in the header means rows are stored bottom-up.
    for (uint32_t y = height; y-- > 0;) {  // bottom row first
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t argb = texels[static_cast<size_t>(y) * width + x];
            // The bytes go in blue, green, red order, and alpha is dropped.
            const uint8_t bgr[3] = {static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 8),
                                    static_cast<uint8_t>(argb >> 16)};
            out.Bytes(bgr, 3);
        }
        for (uint32_t pad = width * 3; pad < rowBytes; ++pad) {
            const uint8_t zero = 0;
            out.Bytes(&zero, 1);
        }
    }
    return platform::WriteWholeFile(path, bytes);
}

}  // namespace content

#pragma once
// A painting surface for generated textures: RGBA floats in [0, 1], painted
// by functions of the normalised position (u from left 0 to right 1, v from
// top 0 to bottom 1), turned into images with mip chains and written as DDS,
// BMP or PNG. Also the noise the painters share.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gfx/image/Format.h"
#include "gfx/image/Image.h"

namespace content {

struct Rgba {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};

// 0xRRGGBB, opaque.
Rgba Hex(uint32_t rgb, float alpha = 1.0f);
Rgba Mix(const Rgba& a, const Rgba& b, float t);
Rgba Scale(const Rgba& c, float factor);  // colour channels only
float Clamp01(float value);
float SmoothStep(float edge0, float edge1, float x);

class Canvas {
public:
    Canvas(uint32_t width, uint32_t height, Rgba fill = {0, 0, 0, 0});

    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    Rgba& At(uint32_t x, uint32_t y) { return m_pixels[y * m_width + x]; }
    const Rgba& At(uint32_t x, uint32_t y) const { return m_pixels[y * m_width + x]; }

    // Calls paint for every pixel centre with its normalised position.
    void Paint(const std::function<void(float u, float v, Rgba& pixel)>& paint);

    // The canvas as an A8R8G8B8 image of width / shrink × height / shrink
    // (each texel the mean of shrink × shrink pixels: painted at a larger
    // size, edges come out smooth).
    gfx::Image ToImage(uint32_t shrink = 1) const;

private:
    uint32_t m_width;
    uint32_t m_height;
    std::vector<Rgba> m_pixels;
};

// Value noise in [0, 1] on a lattice of unit cells; with a period above 0 it
// repeats every period cells in x and y (tileable textures).
float ValueNoise(float x, float y, uint32_t seed, int period = 0);
// Octaves of value noise, each twice as fine and half as strong.
float FractalNoise(float x, float y, uint32_t seed, int octaves, int period = 0);

// Blends level 0 of an A8R8G8B8 tile over the opaque ARGB pixels of a
// sheet width pixels wide, the tile's top left at (x, y). For contact sheets.
void BlendOnto(std::vector<uint32_t>& sheet, uint32_t width, const gfx::Image& tile, uint32_t x,
               uint32_t y);

// An image with its full mip chain (triangle filter) in the given format
// (A8R8G8B8, DXT1 or DXT5).
gfx::Image WithMips(const gfx::Image& image, gfx::Format format, bool wrap);
bool WriteDdsFile(const std::string& path, const gfx::Image& image);
bool WritePngFile(const std::string& path, const gfx::Image& image);
// An uncompressed 24-bit BMP of level 0.
bool WriteBmpFile(const std::string& path, const gfx::Image& image);

}  // namespace content

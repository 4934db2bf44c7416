/*
 * Generates the tank's procedural textures: each painter fills a Canvas through a per-pixel
 * function of (u, v) on the unit square, then Finish turns it into a DXT image with mips. Tiling
 * painters rely on TileNoise, wrapped Worley cells or integer-cycle sines, so their left and right
 * edges (and top and bottom) match. TankTextures gathers the named images, including the help
 * pictures from HelpTextures. TankTextureSheet lays them out with four caustic frames as a preview
 * grid, and WriteCausticSequence writes a looping 32-frame caustic animation built from two
 * animated Worley grids.
 */
#include "TankTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Canvas.h"
#include "ContentRandom.h"
#include "HelpTextures.h"
#include "gfx/image/PixelConvert.h"
#include "gfx/image/Resample.h"
#include "platform/Files.h"

namespace content {
namespace {

// Angles are in radians, so sin(t * 2 * kPi) completes one cycle per unit of t.
constexpr float kPi = 3.14159265f;

// Feature points of a toroidal grid of cells, each moving on a small circle
// that it completes once over the sequence.
struct CellPoints {
    // The grid is cells x cells; each vector holds cells * cells entries, indexed row-major as y *
    // cells + x.
    int cells = 1;
    std::vector<float> cx, cy, radius, phase, turns;
};

// The draws come in a fixed order per cell, so one seed always yields the same points, and
// reordering them changes every texture built from that seed. A centre at 0.2 to 0.8 plus a radius
// of 0.12 to 0.28 can carry a point up to 0.08 outside its own cell.
CellPoints MakeCells(int cells, uint32_t seed) {
    ContentRandom random(seed);
    CellPoints points;
    points.cells = cells;
    for (int i = 0; i < cells * cells; ++i) {
        points.cx.push_back(random.Range(0.2f, 0.8f));
        points.cy.push_back(random.Range(0.2f, 0.8f));
        points.radius.push_back(random.Range(0.12f, 0.28f));
        points.phase.push_back(random.Range(0.0f, 2.0f * kPi));
        // The orbit direction is random, but the turn count is always whole (plus or minus one).
        // At time 1 each point is back where it was at time 0, so a sequence of frames loops
        // without a jump.
        points.turns.push_back(random.Unit() < 0.5f ? 1.0f : -1.0f);
    }
    return points;
}

// Distance to the nearest and second-nearest feature point (in cells).
void Worley(const CellPoints& p, float u, float v, float time, float& f1, float& f2) {
    const float x = u * static_cast<float>(p.cells);
    const float y = v * static_cast<float>(p.cells);
    const int gx = static_cast<int>(std::floor(x));
    const int gy = static_cast<int>(std::floor(y));
    f1 = 9.0f;
    f2 = 9.0f;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const int cx = gx + dx;
            const int cy = gy + dy;
            // Double modulo keeps negative cells in range: with 5 cells, cx = -1 gives -1 % 5 =
            // -1, then (-1 + 5) % 5 = 4.
            const int wx = ((cx % p.cells) + p.cells) % p.cells;
            const int wy = ((cy % p.cells) + p.cells) % p.cells;
            const size_t i = static_cast<size_t>(wy * p.cells + wx);
            const float a = p.phase[i] + p.turns[i] * time * 2.0f * kPi;
            const float px = static_cast<float>(cx) + p.cx[i] + p.radius[i] * std::cos(a);
            const float py = static_cast<float>(cy) + p.cy[i] + p.radius[i] * std::sin(a);
            const float d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
            // Keeps the two smallest distances seen; f2 - f1 is near zero on a border between
            // cells.
            if (d < f1) {
                f2 = f1;
                f1 = d;
            } else if (d < f2) {
                f2 = d;
            }
        }
    }
}

// Alpha selects DXT5, which keeps the alpha channel, and otherwise DXT1. Wrap is passed on to
// WithMips, and shrink is passed on to Canvas::ToImage.
gfx::Image Finish(const Canvas& canvas, bool alpha, bool wrap, uint32_t shrink = 1) {
    return WithMips(canvas.ToImage(shrink), alpha ? gfx::Format::Dxt5 : gfx::Format::Dxt1, wrap);
}

// Tileable fractal noise on the unit square (period cells of the finest
// lattice fit the tile).
float TileNoise(float u, float v, uint32_t seed, int octaves, int period) {
    // Scales the unit square to period lattice cells: period 64 gives fine grain and period 4
    // gives broad patches, as Sand uses both.
    return FractalNoise(u * static_cast<float>(period), v * static_cast<float>(period), seed,
                        octaves, period);
}

// r is 1 at the edge of the inscribed circle. The rim is a Gaussian ring peaking at r = 0.84, the
// fill is a faint interior that fades between 0.8 and 0.95, and the highlight is a spot at (0.36,
// 0.33). The canvas is painted at 128 and passed with shrink 2, and it is not wrapped.
gfx::Image Bubble() {
    Canvas c(128, 128);
    c.Paint([](float u, float v, Rgba& p) {
        const float dx = u - 0.5f;
        const float dy = v - 0.5f;
        const float r = std::sqrt(dx * dx + dy * dy) * 2.0f;
        const float rim = std::exp(-std::pow((r - 0.84f) / 0.09f, 2.0f));
        const float fill = 0.12f * (1.0f - SmoothStep(0.8f, 0.95f, r));
        const float hx = u - 0.36f;
        const float hy = v - 0.33f;
        const float highlight = std::exp(-(hx * hx + hy * hy) / 0.006f);
        const float a = Clamp01(std::max(rim * 0.85f + fill, highlight));
        p = Mix(Hex(0xbfe6ff), Hex(0xffffff), Clamp01(highlight + rim * 0.3f));
        // Zero alpha beyond the circle leaves the corners fully transparent.
        p.a = r > 1.0f ? 0.0f : a;
    });
    return Finish(c, true, false, 2);
}

// Seed 77 fixes the 60 specks. Only alpha varies, from a Gaussian per speck.
gfx::Image Plankton() {
    Canvas c(256, 256);
    ContentRandom random(77);
    struct Speck {
        float x, y, r, a;
    };
    std::vector<Speck> specks;
    for (int i = 0; i < 60; ++i) {
        specks.push_back({random.Unit(), random.Unit(), random.Range(0.004f, 0.012f),
                          random.Range(0.35f, 0.9f)});
    }
    c.Paint([&](float u, float v, Rgba& p) {
        float a = 0.0f;
        for (const Speck& s : specks) {
            // Each speck is also drawn at its eight copies shifted by one tile, so a speck cut by
            // one edge reappears on the opposite edge and the tile wraps; that costs 540
            // exponentials per pixel.
            for (int oy = -1; oy <= 1; ++oy) {
                for (int ox = -1; ox <= 1; ++ox) {
                    const float dx = u - s.x - static_cast<float>(ox);
                    const float dy = v - s.y - static_cast<float>(oy);
                    a = std::max(a, s.a * std::exp(-(dx * dx + dy * dy) / (s.r * s.r)));
                }
            }
        }
        p = Hex(0xe8f4e8, a);
    });
    return Finish(c, true, true);
}

// Each noise layer has its own seed so the layers don't line up. Ten ripple crests fit the tile
// vertically, and warp bends them sideways.
gfx::Image Sand() {
    Canvas c(256, 256);
    c.Paint([](float u, float v, Rgba& p) {
        const float grain = TileNoise(u, v, 11, 3, 64);
        const float patches = TileNoise(u, v, 12, 3, 4);
        const float warp = TileNoise(u, v, 13, 2, 4) * 6.0f;
        // An integer crest count (10) keeps the ripples continuous across the top and bottom
        // edges.
        const float ripple = 0.5f + 0.5f * std::sin((v * 10.0f + warp) * 2.0f * kPi);
        Rgba sand = Mix(Hex(0xc9b58e), Hex(0xe8dcc0), patches);
        sand = Scale(sand, 0.85f + 0.2f * grain + 0.08f * ripple);
        p = sand;
    });
    return Finish(c, false, true);
}

// The purple tint reaches up to 45% where hue is high, and the green up to 35% where hue is low
// (below 0.4 to 0.2). The fine pits darken the surface to as little as 0.75.
gfx::Image Rock() {
    Canvas c(256, 256);
    c.Paint([](float u, float v, Rgba& p) {
        const float n = TileNoise(u, v, 21, 5, 4);
        const float pits = TileNoise(u, v, 22, 3, 24);
        const float hue = TileNoise(u, v, 23, 2, 3);
        Rgba rock = Mix(Hex(0x6e6258), Hex(0xb3a08a), n);
        rock = Mix(rock, Hex(0x8a5a78), SmoothStep(0.55f, 0.75f, hue) * 0.45f);
        rock = Mix(rock, Hex(0x5e7a52), SmoothStep(0.6f, 0.8f, 1.0f - hue) * 0.35f);
        rock = Scale(rock, 0.75f + 0.35f * SmoothStep(0.3f, 0.7f, pits));
        p = rock;
    });
    return Finish(c, false, true);
}

// The back wall: deep water with soft light rays from above.
gfx::Image FadeBackground() {
    Canvas c(256, 256);
    c.Paint([](float u, float v, Rgba& p) {
        Rgba water = Mix(Hex(0x4f9fc8), Hex(0x0b2a4a), SmoothStep(0.0f, 1.0f, v));
        float rays = 0.0f;
        for (int i = 0; i < 5; ++i) {
            // Five rays start at u = 0.12, 0.31, 0.50, 0.69 and 0.88 and slant right by 0.12
            // toward the bottom. For example, ray 2 runs from 0.50 to 0.62, widening from 0.02 to
            // 0.05 and fading out by (1 - v).
            const float x = 0.12f + 0.19f * static_cast<float>(i) + (v - 0.0f) * 0.12f;
            rays += std::exp(-std::pow((u - x) / (0.02f + 0.03f * v), 2.0f)) * (1.0f - v);
        }
        water = Mix(water, Hex(0xc8ecff), Clamp01(rays * 0.35f));
        p = water;
    });
    return Finish(c, false, false);
}

// The water surface from below: bright cells of the waves.
gfx::Image WaterSurface() {
    // Uses a frozen Worley grid (time 0) of 5 cells per side; edge is 1 on cell borders and falls
    // to 0 once f2 - f1 reaches 0.25.
    const CellPoints cells = MakeCells(5, 31);
    Canvas c(256, 256);
    c.Paint([&](float u, float v, Rgba& p) {
        float f1 = 0.0f;
        float f2 = 0.0f;
        Worley(cells, u, v, 0.0f, f1, f2);
        const float edge = 1.0f - SmoothStep(0.0f, 0.25f, f2 - f1);
        const float n = TileNoise(u, v, 32, 3, 8);
        p = Mix(Hex(0x3d8fc0), Hex(0xd8f4ff), Clamp01(edge * 0.8f + n * 0.25f));
    });
    return Finish(c, false, true);
}

// A blade or frond: colour along its length, transparent at the edges of
// a leaf shape spanning the texture's width.
gfx::Image Leaf(uint32_t base, uint32_t tip, float veins, bool frond) {
    // v = 0 is the tip. A blade narrows from a half-width of 0.45 at the root to 0.09 at the tip.
    // A frond starts near 0.30, peaks at 0.45 around along 0.41, ends at 0.18, and its centreline
    // wanders by up to 0.08. Shading runs from 1.10 on the centreline down to 0.85 at d = 0.5.
    Canvas c(128, 256);
    c.Paint([&](float u, float v, Rgba& p) {
        const float along = 1.0f - v;  // 0 at the root, 1 at the tip
        const float halfWidth =
            frond ? 0.45f * (0.4f + 0.6f * std::sin(kPi * (0.15f + 0.85f * along)))
                  : 0.45f * (1.0f - along * along * 0.8f);
        const float wave = frond ? 0.08f * std::sin(along * 18.0f) : 0.0f;
        const float d = std::fabs(u - 0.5f - wave);
        Rgba leaf = Mix(Hex(base), Hex(tip), along);
        leaf = Scale(leaf, 0.85f + 0.25f * (1.0f - d / 0.5f));
        // veins is a frequency in radians per unit of u: 60 gives about 9.5 vein stripes across
        // the texture. Each stripe darkens by up to 40% toward 0.7 of the colour.
        leaf = Mix(leaf, Scale(leaf, 0.7f), SmoothStep(0.6f, 0.9f, std::sin(u * veins)) * 0.4f);
        // The edge is soft over the outer 0.03 of the half-width.
        leaf.a = 1.0f - SmoothStep(halfWidth - 0.03f, halfWidth, d);
        p = leaf;
    });
    return Finish(c, true, false, 1);
}

// The fine pore layer (period 16) turns dark red where it rises from 0.62 to 0.75.
gfx::Image Growth() {
    Canvas c(256, 256);
    c.Paint([](float u, float v, Rgba& p) {
        const float pores = TileNoise(u, v, 41, 2, 16);
        const float n = TileNoise(u, v, 42, 4, 4);
        Rgba g = Mix(Hex(0xe86a4a), Hex(0xffb070), n);
        g = Mix(g, Hex(0x7a2a2a), SmoothStep(0.62f, 0.75f, pores));
        p = g;
    });
    return Finish(c, false, true);
}

gfx::Image ClamShell() {
    Canvas c(256, 256);
    c.Paint([](float u, float v, Rgba& p) {
        // Ridges fanning out from the hinge (top middle), a blue mantle at
        // the lips (the bottom of the texture).
        const float angle = std::atan2(u - 0.5f, v + 0.05f);
        // The angle is measured from just above the top middle. Forty cycles per radian give
        // narrow ridges spreading toward the lips.
        const float ridge = 0.5f + 0.5f * std::sin(angle * 40.0f);
        const float n = TileNoise(u, v, 51, 3, 4);
        Rgba shell = Mix(Hex(0x8d8070), Hex(0xd8cfc0), ridge * 0.6f + n * 0.4f);
        const float mantle = SmoothStep(0.78f, 0.86f, v);
        const float dots = SmoothStep(0.6f, 0.75f, TileNoise(u, v, 52, 2, 24));
        Rgba lip = Mix(Hex(0x2a5ad0), Hex(0x30d0c0), dots);
        p = Mix(shell, lip, mantle);
    });
    return Finish(c, false, false);
}

// The fine bump layer (period 20) makes pale spots where it passes 0.65 to 0.78.
gfx::Image StarfishSkin() {
    Canvas c(256, 256);
    c.Paint([](float u, float v, Rgba& p) {
        const float bumps = TileNoise(u, v, 61, 2, 20);
        const float n = TileNoise(u, v, 62, 3, 4);
        Rgba s = Mix(Hex(0xd8481c), Hex(0xf08a30), n);
        s = Mix(s, Hex(0xffe0a0), SmoothStep(0.65f, 0.78f, bumps));
        p = s;
    });
    return Finish(c, false, true);
}

// A mushroom coral's disc: radial ridges, green glow in the middle.
gfx::Image MushroomDisc() {
    Canvas c(256, 256);
    c.Paint([](float u, float v, Rgba& p) {
        const float dx = u - 0.5f;
        const float dy = v - 0.5f;
        const float r = std::sqrt(dx * dx + dy * dy) * 2.0f;
        // Thirty is a whole number of cycles around the circle, so the ridges meet without a seam
        // where atan2 jumps from pi to -pi.
        const float ridges = 0.5f + 0.5f * std::sin(std::atan2(dy, dx) * 30.0f);
        Rgba disc = Mix(Hex(0x50d890), Hex(0x7a3ab0), SmoothStep(0.1f, 0.9f, r));
        disc = Scale(disc, 0.8f + 0.3f * ridges);
        disc.a = 1.0f - SmoothStep(0.94f, 1.0f, r);
        p = disc;
    });
    return Finish(c, true, false);
}

}  // namespace

// time runs over [0, 1) as frame / frames. The coarse grid (5 cells) and fine grid (8 cells, seed
// + 1) orbit in opposite directions. Both warp sines use whole cycles across the tile plus the
// loop phase, so they tile in space and repeat after frames frames. The colour is opaque, with red
// at 0.9 for a blue-white tint.
gfx::Image CausticFrame(uint32_t size, int frame, int frames, uint32_t seed, float brightness) {
    const CellPoints coarse = MakeCells(5, seed);
    const CellPoints fine = MakeCells(8, seed + 1);
    const float time = static_cast<float>(frame) / static_cast<float>(frames);
    Canvas c(size, size);
    const float loop = 2.0f * kPi * time;
    c.Paint([&](float u, float v, Rgba& p) {
        // Warped by waves that repeat across the tile and over the sequence,
        // so the cell borders bend into the curved filaments of caustics.
        const float wu = u + 0.035f * std::sin(2.0f * kPi * (2.0f * v) + loop) +
                         0.02f * (TileNoise(u, v, seed + 5, 2, 4) - 0.5f);
        const float wv = v + 0.035f * std::sin(2.0f * kPi * (3.0f * u) - loop) +
                         0.02f * (TileNoise(u, v, seed + 6, 2, 4) - 0.5f);
        float a1 = 0.0f;
        float a2 = 0.0f;
        float b1 = 0.0f;
        float b2 = 0.0f;
        Worley(coarse, wu, wv, time, a1, a2);
        Worley(fine, wu, wv, -time, b1, b2);
        // The fourth power sharpens the borders. With f2 - f1 = 0 the line is 1, and with 0.15 it
        // is 0.5^4, about 0.06.
        const float lines = std::pow(Clamp01(1.0f - (a2 - a1) / 0.3f), 4.0f);
        const float detail = std::pow(Clamp01(1.0f - (b2 - b1) / 0.22f), 4.0f);
        const float glow = Clamp01(1.0f - (a2 - a1) / 0.6f) * 0.15f;
        // The clamp is applied before brightness, so a brightness above 1 can push values past 1.
        const float light = Clamp01(lines * 0.9f + detail * 0.4f + glow) * brightness;
        p = {light * 0.9f, light, light, 1.0f};
    });
    return Finish(c, false, true);
}

// Fixed order of file name and image. Every call repaints all the textures.
std::vector<TankTexture> TankTextures() {
    std::vector<TankTexture> out;
    out.push_back({"bubble.dds", Bubble()});
    out.push_back({"plankton.dds", Plankton()});
    out.push_back({"sand.dds", Sand()});
    out.push_back({"rock.dds", Rock()});
    out.push_back({"fadebg.dds", FadeBackground()});
    out.push_back({"surface.dds", WaterSurface()});
    out.push_back({"seagrass.dds", Leaf(0x2e6a26, 0x9ad060, 60.0f, false)});
    out.push_back({"algae.dds", Leaf(0x7a2a22, 0xe0704a, 30.0f, true)});
    out.push_back({"purpletree.dds", Leaf(0x4a1a6a, 0xd060e0, 20.0f, true)});
    out.push_back({"mushroom.dds", MushroomDisc()});
    out.push_back({"growth.dds", Growth()});
    out.push_back({"clam.dds", ClamShell()});
    out.push_back({"starfish.dds", StarfishSkin()});
    out.push_back({"help1.dds", HelpPanel()});
    out.push_back({"help2.dds", HelpBanner()});
    return out;
}

// Adds frames 0, 8, 16 and 24 of the seed-101 caustic. The 15 textures plus 4 frames make 19
// tiles, which fill 6 columns and (19 + 5) / 6 = 4 rows. Each tile goes to a 96-pixel cell: column
// i % 6, row i / 6.
gfx::Image TankTextureSheet() {
    constexpr uint32_t kCell = 96;
    std::vector<gfx::Image> tiles;
    for (const TankTexture& texture : TankTextures()) {
        tiles.push_back(*gfx::ConvertImage(texture.image, gfx::Format::A8R8G8B8));
    }
    for (int f = 0; f < 32; f += 8) {
        tiles.push_back(*gfx::ConvertImage(CausticFrame(128, f, 32, 101), gfx::Format::A8R8G8B8));
    }
    const uint32_t columns = 6;
    const uint32_t rows = (static_cast<uint32_t>(tiles.size()) + columns - 1) / columns;
    gfx::Image sheet = *gfx::Image::Create(gfx::Format::A8R8G8B8, columns * kCell, rows * kCell);
    // Starts every pixel as opaque dark blue so transparent textures show their shapes when
    // blended on.
    std::vector<uint32_t> out(static_cast<size_t>(sheet.Width()) * sheet.Height(), 0xff1a3550);
    gfx::ImageFilter filter;
    for (size_t i = 0; i < tiles.size(); ++i) {
        const gfx::Image tile = *gfx::ResizeImage(tiles[i], kCell, kCell, filter);
        BlendOnto(out, sheet.Width(), tile, static_cast<uint32_t>(i % columns) * kCell,
                  static_cast<uint32_t>(i / columns) * kCell);
    }
    gfx::ArgbToSurface(out, sheet, 0, 0);
    return sheet;
}

// Writes frames at 128 px named prefix plus a two-digit frame number, such as prefix07.dds. It
// stops at the first failed write and returns false; paths already written stay in files, which is
// appended to and never cleared.
bool WriteCausticSequence(const std::string& folder, const std::string& prefix, uint32_t seed,
                          float brightness, std::vector<std::string>& files) {
    constexpr int kFrames = 32;
    for (int f = 0; f < kFrames; ++f) {
        char name[64];
        std::snprintf(name, sizeof name, "%s%.2d.dds", prefix.c_str(), f);
        const std::string path = platform::JoinPath(folder, name);
        if (!WriteDdsFile(path, CausticFrame(128, f, kFrames, seed, brightness))) {
            return false;
        }
        files.push_back(path);
    }
    return true;
}

}  // namespace content

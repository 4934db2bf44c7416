/*
 * Builds the tanks' decoration and rock models from code: each builder makes a Model under its
 * marker name, adds frames, fills one ShapeBuilder per frame and attaches it with a texture name,
 * then returns the file name, the bytes of Model::Write and the triangle count. Swaying parts are
 * chains of bones, each added to the one before, and the offset given to Model::Add is always the
 * bone's model-space pivot minus its parent's pivot. The random values come from a ContentRandom
 * seeded with a fixed number, so the geometry depends on the seed and on the order of the draws.
 * DecorationModels calls every builder with its seed.
 */
#include "Decorations.h"

#include <cmath>

#include "Canvas.h"
#include "ContentRandom.h"
#include "ModelBuilder.h"

namespace content {
namespace {

using gfx::Vec3;

constexpr float kPi = 3.14159265f;

// Blades of grass in a clump: bone k carries segment k of every blade.
DecorationModel Grass(uint32_t seed) {
    ContentRandom random(seed);
    Model model("grass");
    constexpr int kBones = 5;
    // kHeight only places the bone pivots, at y = 0, 20, 40, 60 and 80; each blade's own height of
    // 70 to 110 scales its vertices.
    constexpr float kHeight = 100.0f;
    struct Blade {
        Vec3 base;
        float height, width, lean, turn;
    };
    std::vector<Blade> blades;
    // A braced list evaluates left to right, so each blade draws angle, radius, height, width,
    // lean and turn in that order; reordering them changes every blade after the first.
    for (int i = 0; i < 11; ++i) {
        const float a = random.Range(0.0f, 2.0f * kPi);
        const float r = random.Range(0.0f, 14.0f);
        blades.push_back({{r * std::cos(a), 0.0f, r * std::sin(a)},
                          random.Range(70.0f, 110.0f),
                          random.Range(3.0f, 5.0f),
                          random.Range(-0.35f, 0.35f),
                          random.Range(0.0f, kPi)});
    }
    Model::Frame* parent = &model.Root();
    for (int k = 0; k < kBones; ++k) {
        const Vec3 pivot{0, kHeight * static_cast<float>(k) / kBones, 0};
        // The offset to Add is the step from the parent's pivot: 0 for b1 on the root, then 20 for
        // each following bone.
        const Vec3 parentPivot{0, k > 0 ? kHeight * static_cast<float>(k - 1) / kBones : 0.0f, 0};
        Model::Frame& bone = model.Add(*parent, "b" + std::to_string(k + 1), pivot - parentPivot);
        ShapeBuilder shape;
        for (const Blade& blade : blades) {
            std::vector<Vec3> left;
            std::vector<Vec3> right;
            for (int s = 0; s <= 2; ++s) {
                // For s = 0, 1, 2, t is k/5, (k + 0.5)/5 and (k + 1)/5, so segment k's last row
                // lies exactly on segment k+1's first row and each blade stays joined across
                // bones.
                const float t = (static_cast<float>(k) + static_cast<float>(s) * 0.5f) / kBones;
                const float y = t * blade.height;
                // The bend grows with y * t: lean 0.3 and height 100 give 7.5 sideways at t = 0.5
                // and 30 at the tip.
                const float bend = blade.lean * y * t;
                const Vec3 centre =
                    blade.base + Vec3{bend * std::cos(blade.turn), y, bend * std::sin(blade.turn)};
                // The width narrows to 30% at the tip, and across stays at right angles to the
                // bend direction, since (sin, 0, -cos) · (cos, 0, sin) = 0.
                const float w = blade.width * (1.0f - 0.7f * t);
                const Vec3 across{w * std::sin(blade.turn), 0, -w * std::cos(blade.turn)};
                left.push_back(centre - across);
                right.push_back(centre + across);
            }
            shape.Ribbon(left, right);
        }
        model.Attach(bone, shape, "blades" + std::to_string(k + 1), "seagrass.dds", pivot);
        parent = &bone;
    }
    return {"grass.x", model.Write(), model.TriangleCount()};
}

// A frond as two crossed ribbons along a path, from width w0 to w1.
void Frond(ShapeBuilder& shape, const std::vector<Vec3>& path, float w0, float w1) {
    std::vector<Vec3> l1, r1, l2, r2;
    for (size_t i = 0; i < path.size(); ++i) {
        // Needs at least two path points, or this divides by zero; with the three points every
        // caller passes, t is 0, 0.5 and 1.
        const float t = static_cast<float>(i) / static_cast<float>(path.size() - 1);
        const float w = w0 + (w1 - w0) * t;
        // The two ribbons spread along the fixed x and z axes whatever the path's direction.
        l1.push_back(path[i] + Vec3{-w, 0, 0});
        r1.push_back(path[i] + Vec3{w, 0, 0});
        l2.push_back(path[i] + Vec3{0, 0, -w});
        r2.push_back(path[i] + Vec3{0, 0, w});
    }
    shape.Ribbon(l1, r1);
    shape.Ribbon(l2, r2);
}

// A chain of five bones with a frond segment each, and two side fronds on
// b2 and b3 (b6, b7).
DecorationModel ChainPlant(const std::string& file, const std::string& marker,
                           const std::string& texture, uint32_t seed, float height, float width,
                           bool trunk) {
    ContentRandom random(seed);
    Model model(marker);
    constexpr int kBones = 5;
    Model::Frame* bones[kBones] = {};
    Vec3 pivots[kBones];
    Model::Frame* parent = &model.Root();
    Vec3 parentPivot{};
    for (int k = 0; k < kBones; ++k) {
        const float t0 = static_cast<float>(k) / kBones;
        const float t1 = static_cast<float>(k + 1) / kBones;
        // The pivots are kept in model space so the side branches can measure their offsets from
        // b2 and b3.
        pivots[k] = {0, height * t0, 0};
        bones[k] = &model.Add(*parent, "b" + std::to_string(k + 1), pivots[k] - parentPivot);
        ShapeBuilder shape;
        const std::vector<Vec3> path = {
            {0, height * t0, 0}, {0, height * (t0 + t1) * 0.5f, 0}, {0, height * t1, 0}};
        if (trunk) {
            // The trunk's radius tapers to 40% at the top: with width 22 it runs from 5.5 at the
            // base to 2.2.
            const float r0 = width * 0.25f * (1.0f - 0.6f * t0);
            const float r1 = width * 0.25f * (1.0f - 0.6f * t1);
            // Only the last bone passes true as Tube's final argument.
            shape.Tube(path, {r0, (r0 + r1) * 0.5f, r1}, 7, t0, t1, k == kBones - 1);
            // Fans of small fronds along the trunk.
            for (int f = 0; f < 3; ++f) {
                const float a = random.Range(0.0f, 2.0f * kPi);
                // Each frond starts at a random height inside this bone's segment and points
                // outward and upward.
                const float y = height * (t0 + (t1 - t0) * random.Unit());
                const Vec3 start{0, y, 0};
                const Vec3 dir{std::cos(a), 0.6f, std::sin(a)};
                Frond(shape, {start, start + dir * (width * 0.6f), start + dir * (width * 1.2f)},
                      width * 0.18f, width * 0.06f);
            }
        } else {
            // Without a trunk, the frond narrows from width to half of it: with width 16, bone b1
            // spans 16 to 14.4 and b5 spans 9.6 to 8.
            Frond(shape, path, width * (1.0f - 0.5f * t0), width * (1.0f - 0.5f * t1));
        }
        model.Attach(*bones[k], shape, "part" + std::to_string(k + 1), texture, pivots[k]);
        parent = bones[k];
        parentPivot = pivots[k];
    }
    // Side branches b6 (on b2) and b7 (on b3).
    for (int side = 0; side < 2; ++side) {
        const int on = side + 1;
        // The branch leaves at the middle of its bone's segment: with height 110 on b2, y = 33 and
        // the offset from b2's pivot at 22 is 11.
        const float y = height * (static_cast<float>(on) + 0.5f) / kBones;
        const Vec3 at{0, y, 0};
        Model::Frame& branch =
            model.Add(*bones[on], "b" + std::to_string(6 + side), at - pivots[on]);
        // The angles 0.6 and 3.8 radians differ by 3.2, so the two branches leave on nearly
        // opposite sides.
        const float a = side == 0 ? 0.6f : 3.8f;
        const Vec3 dir{std::cos(a) * 0.8f, 0.6f, std::sin(a) * 0.8f};
        ShapeBuilder shape;
        const std::vector<Vec3> path = {at, at + dir * (height * 0.2f),
                                        at + dir * (height * 0.4f) + Vec3{0, height * 0.1f, 0}};
        if (trunk) {
            shape.Tube(path, {width * 0.12f, width * 0.09f, width * 0.06f}, 6, 0.0f, 1.0f, true);
            // The frond starts at the tube's middle point and reaches past its end.
            Frond(shape, {path[1], path[2], path[2] + dir * (width * 0.8f)}, width * 0.2f,
                  width * 0.08f);
        } else {
            Frond(shape, path, width * 0.6f, width * 0.3f);
        }
        model.Attach(branch, shape, "branch" + std::to_string(side + 1), texture, at);
    }
    return {file, model.Write(), model.TriangleCount()};
}

// Mushroom corals: discs on short stalks spread over a patch; disc k on
// bone k (each the child of the one before, so the outer ones sway most).
DecorationModel Mushrooms(uint32_t seed) {
    ContentRandom random(seed);
    Model model("mushroom");
    Model::Frame* parent = &model.Root();
    Vec3 parentPivot{};
    for (int k = 0; k < 5; ++k) {
        // Every disc draws its angle jitter, but the ternary draws a radius only for k > 0, so
        // disc 1 sits at the centre. The draws then continue with size and stalk, and that order
        // fixes all later discs.
        const float a = 2.0f * kPi * static_cast<float>(k) / 5.0f + random.Range(-0.3f, 0.3f);
        const float r = k == 0 ? 0.0f : random.Range(22.0f, 34.0f);
        const Vec3 pivot{r * std::cos(a), 0.0f, r * std::sin(a)};
        Model::Frame& bone = model.Add(*parent, "b" + std::to_string(k + 1), pivot - parentPivot);
        ShapeBuilder shape;
        const float size = random.Range(16.0f, 24.0f);
        const float stalk = random.Range(8.0f, 18.0f);
        // The stalk runs from the disc's pivot up to the dome, which sits on top of it with radius
        // size and height 0.3 * size.
        shape.Tube({pivot, pivot + Vec3{0, stalk, 0}}, {size * 0.3f, size * 0.35f}, 8, 0.45f, 0.5f,
                   false);
        shape.Dome(pivot + Vec3{0, stalk, 0}, size, size * 0.3f, 4, 16);
        model.Attach(bone, shape, "disc" + std::to_string(k + 1), "mushroom.dds", pivot);
        parent = &bone;
        parentPivot = pivot;
    }
    return {"mushroom.x", model.Write(), model.TriangleCount()};
}

// A growth: three lobes of stacked blobs.
DecorationModel Growth(uint32_t seed) {
    ContentRandom random(seed);
    Model model("growth");
    // Lobe lengths of 4, 2 and 4 give the frames m1b1..m1b4, m2b1..m2b2 and m3b1..m3b4.
    const int segments[3] = {4, 2, 4};
    for (int lobe = 0; lobe < 3; ++lobe) {
        const float a = 2.0f * kPi * static_cast<float>(lobe) / 3.0f;
        // Each lobe starts its own chain at the root, so the lobes sway independently.
        Model::Frame* parent = &model.Root();
        Vec3 parentPivot{};
        float y = 0.0f;
        for (int s = 0; s < segments[lobe]; ++s) {
            const float lean = 4.0f * static_cast<float>(s);
            // Each segment lies 4 further out along the lobe's direction: 8, 12, 16, 20.
            const Vec3 pivot{(8.0f + lean) * std::cos(a), y, (8.0f + lean) * std::sin(a)};
            const std::string name = "m" + std::to_string(lobe + 1) + "b" + std::to_string(s + 1);
            Model::Frame& frame = model.Add(*parent, name, pivot - parentPivot);
            // The radius shrinks by 12% per segment, to 64% at the fourth.
            const float r = random.Range(9.0f, 12.0f) * (1.0f - 0.12f * static_cast<float>(s));
            ShapeBuilder shape;
            shape.Ellipsoid(pivot + Vec3{0, r * 0.8f, 0}, {r, r * 1.0f, r}, 7, 10);
            model.Attach(frame, shape, name + "Mesh", "growth.dds", pivot);
            parent = &frame;
            parentPivot = pivot;
            // The blob reaches 1.8r above its pivot but the next pivot is only 1.4r higher, so
            // stacked blobs overlap by 0.4r.
            y += r * 1.4f;
        }
    }
    return {"growth.x", model.Write(), model.TriangleCount()};
}

// A clam: two ribbed half domes hinged on the x axis at the back, lips
// towards +y, each turned 0.25 away from the middle at rest.
DecorationModel Clam() {
    Model model("clam");
    for (const auto& [name, side] : {std::pair{"front", -1.0f}, std::pair{"back", 1.0f}}) {
        // side is -1 for the front and +1 for the back, so the shells turn by +0.25 and -0.25
        // radians about x, in opposite directions.
        const gfx::Matrix open = gfx::Matrix::RotationX(-side * 0.25f);
        Model::Frame& shell = model.Add(model.Root(), name, {0, 0, 0}, &open);
        ShapeBuilder shape;
        constexpr int kRows = 6;
        constexpr int kColumns = 12;
        std::vector<std::vector<uint32_t>> grid;
        for (int i = 0; i <= kRows; ++i) {
            const float t = static_cast<float>(i) / kRows;  // hinge 0 .. lip 1
            std::vector<uint32_t> row;
            for (int j = 0; j <= kColumns; ++j) {
                const float s = static_cast<float>(j) / kColumns;  // across
                // The shell is 60 * sin(0.15π) ≈ 27 wide at the hinge, about 58 at t = 0.5, and
                // narrows to a point at the lip, where sin(π) = 0.
                const float x = (s - 0.5f) * 60.0f * std::sin(kPi * (0.15f + 0.85f * t));
                // sin(14πs) makes seven ripples across the shell, changing the bulge by up to 6%.
                const float ribs = 1.0f + 0.06f * std::sin(s * kPi * 14.0f);
                const float bulge = 14.0f * std::sin(kPi * t) * std::sin(kPi * s) * ribs;
                // The bulge is zero along all four edges and 14 in the middle; side sets its z
                // sign, so the shells bulge away from each other.
                row.push_back(shape.Vertex({x, 40.0f * t, side * bulge}, {s, t}));
            }
            grid.push_back(std::move(row));
        }
        for (int i = 0; i < kRows; ++i) {
            for (int j = 0; j < kColumns; ++j) {
                const uint32_t a = grid[i][j];
                const uint32_t b = grid[i][j + 1];
                const uint32_t c = grid[i + 1][j + 1];
                const uint32_t d = grid[i + 1][j];
                // The outside faces away from the middle; the inside too
                // (both sides drawn).
                shape.Quad(a, b, c, d);
                // The same cell with the opposite winding, so the shell has a face on both sides.
                shape.Quad(a, d, c, b);
            }
        }
        model.Attach(shell, shape, std::string(name) + "Shell", "clam.dds");
    }
    return {"clam.x", model.Write(), model.TriangleCount()};
}

// A starfish lying in the x-y plane, its top towards -z.
DecorationModel Starfish() {
    Model model("starfish");
    Model::Frame& root = model.Add(model.Root(), "root", {0, 0, 0});
    {
        ShapeBuilder body;
        body.Ellipsoid({0, 0, 0}, {14, 14, 6}, 5, 10);
        model.Attach(root, body, "disc", "starfish.dds");
    }
    for (int arm = 1; arm <= 5; ++arm) {
        // The first arm points along +y, and the arms are 72° apart.
        const float a = kPi * 0.5f + 2.0f * kPi * static_cast<float>(arm - 1) / 5.0f;
        const Vec3 dir{std::cos(a), std::sin(a), 0};
        const Vec3 start = dir * 8.0f;
        const Vec3 middle = dir * 32.0f;
        const Vec3 end = dir * 58.0f;
        const std::string first = "t" + std::to_string(arm) + "1";
        const std::string second = "t" + std::to_string(arm) + "2";
        // Each arm's first segment hangs from the root at 8 units out and carries the tube from 8
        // to 32; its second segment is placed at middle - start relative to it.
        Model::Frame& segment1 = model.Add(root, first, start);
        ShapeBuilder inner;
        inner.Tube({start, (start + middle) * 0.5f, middle}, {9.0f, 7.5f, 6.0f}, 7, 0.0f, 0.5f,
                   false);
        model.Attach(segment1, inner, first + "Mesh", "starfish.dds", start);
        Model::Frame& segment2 = model.Add(segment1, second, middle - start);
        ShapeBuilder outer;
        // The outer tube tapers from 6 to 1.8, and only it passes true as Tube's final argument.
        outer.Tube({middle, (middle + end) * 0.5f, end}, {6.0f, 4.0f, 1.8f}, 7, 0.5f, 1.0f, true);
        model.Attach(segment2, outer, second + "Mesh", "starfish.dds", middle);
    }
    return {"starfish.x", model.Write(), model.TriangleCount()};
}

// A lump of rock: an ellipsoid pushed in and out by noise, flat below.
void RockShape(ShapeBuilder& shape, const Vec3& centre, const Vec3& radii, uint32_t seed,
               int stacks, int slices) {
    std::vector<std::vector<uint32_t>> rows;
    for (int i = 0; i <= stacks; ++i) {
        const float polar = kPi * static_cast<float>(i) / static_cast<float>(stacks);
        std::vector<uint32_t> row;
        for (int j = 0; j <= slices; ++j) {
            const float azimuth =
                2.0f * kPi * static_cast<float>(j % slices) / static_cast<float>(slices);
            // At the two poles sin(polar) is 0, so every point of that row falls on one spot and
            // its quads become fans of triangles.
            Vec3 unit{std::sin(polar) * std::cos(azimuth), std::cos(polar),
                      std::sin(polar) * std::sin(azimuth)};
            const float n =
                FractalNoise(unit.x * 2.2f + 5.0f, unit.y * 2.2f + unit.z * 1.7f + 5.0f, seed, 4);
            // The radius along each direction is scaled by 0.7 + 0.6n.
            float r = 0.7f + 0.6f * n;
            Vec3 p{centre.x + unit.x * radii.x * r, centre.y + unit.y * radii.y * r,
                   centre.z + unit.z * radii.z * r};
            // Points below y = 0 are raised onto it, which gives the flat base.
            p.y = std::max(p.y, 0.0f);
            // The texture repeats three times around and 1.5 times from top to bottom.
            const float u = static_cast<float>(j) / static_cast<float>(slices) * 3.0f;
            row.push_back(
                shape.Vertex(p, {u, static_cast<float>(i) / static_cast<float>(stacks) * 1.5f}));
        }
        rows.push_back(std::move(row));
    }
    for (int i = 0; i < stacks; ++i) {
        for (int j = 0; j < slices; ++j) {
            shape.Quad(rows[i][j], rows[i][j + 1], rows[i + 1][j + 1], rows[i + 1][j]);
        }
    }
}

DecorationModel Rock(int number, uint32_t seed, const Vec3& radii) {
    Model model("rock" + std::to_string(number));
    ShapeBuilder shape;
    // The centre sits at 0.35 of the y radius, so the lower part of the lump is cut flat at y = 0:
    // with radius 40 the centre is at 14.
    RockShape(shape, {0, radii.y * 0.35f, 0}, radii, seed, 12, 18);
    model.Attach(model.Root(), shape, "stone", "rock.dds");
    return {"rock" + std::to_string(number) + ".x", model.Write(), model.TriangleCount()};
}

// A long wall of rock lumps along x, for the back of a tank.
DecorationModel ReefWall(uint32_t seed) {
    ContentRandom random(seed);
    Model model("reefwall");
    ShapeBuilder shape;
    for (int i = 0; i < 9; ++i) {
        // Nine lumps spaced 120 apart, from -480 to 480, each jittered by up to 20.
        const float x = -480.0f + 120.0f * static_cast<float>(i) + random.Range(-20.0f, 20.0f);
        RockShape(
            shape, {x, random.Range(20.0f, 60.0f), random.Range(-20.0f, 20.0f)},
            {random.Range(80.0f, 110.0f), random.Range(80.0f, 160.0f), random.Range(40.0f, 70.0f)},
            seed + static_cast<uint32_t>(i), 10, 14);
    }
    model.Attach(model.Root(), shape, "wall", "rock.dds");
    return {"reefwall.x", model.Write(), model.TriangleCount()};
}

}  // namespace

// The models are returned in the order pushed, each built from the fixed seed and sizes given
// here.
std::vector<DecorationModel> DecorationModels() {
    std::vector<DecorationModel> models;
    models.push_back(Grass(3));
    models.push_back(Mushrooms(5));
    models.push_back(ChainPlant("algae.x", "algae", "algae.dds", 7, 110.0f, 16.0f, false));
    models.push_back(
        ChainPlant("purpletree.x", "purple-tree", "purpletree.dds", 9, 120.0f, 22.0f, true));
    models.push_back(Growth(11));
    models.push_back(Clam());
    models.push_back(Starfish());
    models.push_back(Rock(1, 21, {60, 40, 45}));
    models.push_back(Rock(2, 22, {40, 55, 40}));
    models.push_back(Rock(3, 23, {80, 30, 50}));
    models.push_back(Rock(4, 24, {35, 28, 30}));
    models.push_back(ReefWall(31));
    return models;
}

}  // namespace content

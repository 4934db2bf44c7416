#pragma once
// A small fish model written with the project's .x writer, following the
// fish model convention of docs/aquarium.md, and a side-view texture for it.
// Used by the aquarium tests and benchmarks.
//
// The model is built in fish space (x towards the tail, y towards the back,
// z to the fish's right; snout at x = -20, tail tip at x = 28) under one top
// frame "_body" whose matrix turns fish space into model space. Below it
// every frame is a translation (the right pectoral rays excepted, see
// FixtureFishX): the body bones "b1" .. "b5" each the child of the one
// before with its pivot at the front of its segment, the fins on the bones
// they sit on, pectoral fins sticking out sideways.

#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "gfx/image/Image.h"
#include "gfx/image/PixelConvert.h"
#include "gfx/math/Matrix.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/xfile/XSceneWriter.h"

namespace fishtest {

using gfx::Matrix;
using gfx::Vec3;

inline constexpr uint32_t kFvf = gfx::Fvf::kXyz | gfx::Fvf::kNormal | gfx::Fvf::Tex(1);

// Fish space into model space: x -> -y, y -> -x, z -> -z.
inline const Matrix kFishToModel{0, -1, 0, 0, -1, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};

// Side-view texture coordinates of a fish-space point: u from the snout (0)
// to the tail tip (1), v from the top (0) to the bottom (1).
inline gfx::Vec2 SideUv(const Vec3& p) {
    return {(p.x + 20.0f) / 48.0f, (13.0f - p.y) / 26.0f};
}

// Builds meshes from triangles given in fish space; positions are stored
// relative to the frame's origin (origin, in fish space).
class MeshBuilder {
public:
    explicit MeshBuilder(const Vec3& origin) : m_origin(origin) {}

    // A triangle seen clockwise from the side its normal points to.
    void Triangle(const Vec3& a, const Vec3& b, const Vec3& c) {
        for (const Vec3* p : {&a, &b, &c}) {
            m_points.push_back(*p);
        }
    }
    // Both faces of the quad a b c d (a flat fin).
    void Sheet(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
        Triangle(a, c, b);
        Triangle(a, d, c);
    }
    // A closed tapered box from x0 to x1 (fish space), each end a rectangle
    // of the given half height and half width around its centre line y,
    // faces wound to face outwards.
    void Segment(float x0, float x1, float y0, float y1, float h0, float h1, float w0, float w1) {
        const Vec3 c[8] = {{x0, y0 - h0, -w0}, {x0, y0 + h0, -w0}, {x0, y0 + h0, w0},
                           {x0, y0 - h0, w0},  {x1, y1 - h1, -w1}, {x1, y1 + h1, -w1},
                           {x1, y1 + h1, w1},  {x1, y1 - h1, w1}};
        const Vec3 centre{(x0 + x1) * 0.5f, (y0 + y1) * 0.5f, 0.0f};
        const int quads[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                 {3, 2, 6, 7}, {1, 2, 6, 5}, {0, 3, 7, 4}};
        for (const auto& q : quads) {
            OutwardTriangle(c[q[0]], c[q[1]], c[q[2]], centre);
            OutwardTriangle(c[q[0]], c[q[2]], c[q[3]], centre);
        }
    }

    gfx::Mesh Build() const {
        const uint32_t count = static_cast<uint32_t>(m_points.size());
        std::vector<uint32_t> indices(count);
        for (uint32_t i = 0; i < count; ++i) {
            indices[i] = i;
        }
        std::vector<uint32_t> attributes(count / 3, 0);
        gfx::Mesh mesh =
            *gfx::Mesh::CreateWithFaces(count, std::move(indices), std::move(attributes), 0, kFvf);
        for (uint32_t i = 0; i < count; ++i) {
            mesh.SetPosition(i, m_points[i] - m_origin);
            mesh.SetTexCoord(i, 0, SideUv(m_points[i]));
        }
        mesh.ComputeNormals();
        return mesh;
    }

private:
    void OutwardTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& centre) {
        const Vec3 normal = gfx::Cross(b - a, c - a);
        if (gfx::Dot(normal, (a + b + c) * (1.0f / 3.0f) - centre) >= 0.0f) {
            Triangle(a, b, c);
        } else {
            Triangle(a, c, b);
        }
    }

    Vec3 m_origin;
    std::vector<Vec3> m_points;
};

// The written fish: frames own their meshes through this holder.
struct FixtureFish {
    std::vector<std::unique_ptr<gfx::Mesh>> meshes;
    gfx::XFrameNode top;

    gfx::XFrameNode& Frame(gfx::XFrameNode& parent, const std::string& name, const Vec3& at,
                           const Vec3& parentAt, const Matrix* turn = nullptr) {
        gfx::XFrameNode frame;
        frame.name = name;
        Matrix local = Matrix::Translation(at - parentAt);
        if (turn != nullptr) {
            local = *turn * local;
        }
        frame.matrix = local;
        parent.children.push_back(std::move(frame));
        return parent.children.back();
    }
    void Mesh(gfx::XFrameNode& frame, const MeshBuilder& builder, const std::string& name) {
        meshes.push_back(std::make_unique<gfx::Mesh>(builder.Build()));
        frame.meshes.push_back({name, meshes.back().get(), {}});
    }
};

// Fish-space pivots of the fixture's frames.
inline constexpr Vec3 kB1{-20, 0, 0};
inline constexpr Vec3 kB2{-10, 0, 0};
inline constexpr Vec3 kB3{-2, 0, 0};
inline constexpr Vec3 kB4{6, 0, 0};
inline constexpr Vec3 kB5{13, 0, 0};
inline constexpr Vec3 kTailBase{19, 0, 0};

// The fixture fish as .x bytes. turnRightRays: the right pectoral rays carry
// a half turn about their outward axis (the convention for types whose
// pectoral sign word is 0 and whose pectoral timer is off).
inline std::vector<uint8_t> FixtureFishX(bool turnRightRays = true) {
    FixtureFish fish;
    fish.top.name = "_body";
    fish.top.matrix = kFishToModel;
    const Vec3 origin{0, 0, 0};

    // Body bones with their segments: heights 7 at the widest, 2 at the tail.
    gfx::XFrameNode& b1 = fish.Frame(fish.top, "b1", kB1, origin);
    {
        MeshBuilder m(kB1);
        m.Segment(-20, -10, -0.5f, 0, 1.5f, 6.5f, 1.0f, 3.0f);
        fish.Mesh(b1, m, "seg1");
    }
    gfx::XFrameNode& mouthTop = fish.Frame(b1, "m_top", {-20, 0.5f, 0}, kB1);
    {
        MeshBuilder m({-20, 0.5f, 0});
        m.Sheet({-21, 0.5f, -0.8f}, {-19, 0.5f, -0.8f}, {-19, 0.5f, 0.8f}, {-21, 0.5f, 0.8f});
        fish.Mesh(mouthTop, m, "jawTop");
    }
    gfx::XFrameNode& mouthBottom = fish.Frame(b1, "m_bot", {-20, -1.5f, 0}, kB1);
    {
        MeshBuilder m({-20, -1.5f, 0});
        m.Sheet({-21, -1.5f, -0.8f}, {-19, -1.5f, -0.8f}, {-19, -1.5f, 0.8f}, {-21, -1.5f, 0.8f});
        fish.Mesh(mouthBottom, m, "jawBottom");
    }
    for (const auto& [name, side] : {std::pair{"l_eye", -1.0f}, std::pair{"r_eye", 1.0f}}) {
        const Vec3 eye{-15, 2.5f, side * 2.4f};
        gfx::XFrameNode& socket = fish.Frame(b1, name, eye, kB1);
        gfx::XFrameNode& ball = fish.Frame(socket, std::string(name) + "ball", eye, eye);
        MeshBuilder m(eye);
        m.Segment(-16, -14, 2.5f, 2.5f, 1.0f, 1.0f, 0.6f, 0.6f);
        fish.Mesh(ball, m, std::string(name) + "Mesh");
    }

    gfx::XFrameNode& b2 = fish.Frame(b1, "b2", kB2, kB1);
    {
        MeshBuilder m(kB2);
        m.Segment(-10, -2, 0, 0, 6.5f, 7.0f, 3.0f, 3.2f);
        fish.Mesh(b2, m, "seg2");
    }
    gfx::XFrameNode& dorsal1 = fish.Frame(b2, "p2", {-8, 6.5f, 0}, kB2);
    {
        MeshBuilder m({-8, 6.5f, 0});
        m.Sheet({-8, 6.5f, 0}, {-6, 12.5f, 0}, {-1, 12.0f, 0}, {-2, 6.8f, 0});
        fish.Mesh(dorsal1, m, "dorsal1");
    }
    // Pectoral fins: rays sticking out sideways from the fin root.
    const Matrix halfTurn = Matrix::RotationZ(3.14159265f);
    for (const auto& [part, side, prefix] :
         {std::tuple{"_pr", 1.0f, "pr_"}, std::tuple{"_pl", -1.0f, "pl_"}}) {
        const Vec3 root{-7, -2, side * 3.0f};
        gfx::XFrameNode& fin = fish.Frame(b2, part, root, kB2);
        const char* rays[] = {"top", "mid", "bot"};
        for (int i = 0; i < 3; ++i) {
            const Vec3 at{-7, -1.0f - static_cast<float>(i), side * 3.0f};
            const bool turned = side > 0 && turnRightRays;
            gfx::XFrameNode& ray = fish.Frame(fin, std::string(prefix) + rays[i], at, root,
                                              turned ? &halfTurn : nullptr);
            MeshBuilder m(at);
            m.Sheet(at + Vec3{-0.8f, 0.4f, 0}, at + Vec3{0.8f, 0.4f, 0},
                    at + Vec3{1.5f, -0.4f, side * 5.0f}, at + Vec3{-0.5f, 0.4f, side * 5.0f});
            gfx::Mesh built = m.Build();
            if (turned) {
                // The frame's half turn about z is undone in the vertices,
                // so the ray sits where the unturned one would.
                for (uint32_t v = 0; v < built.VertexCount(); ++v) {
                    const Vec3 p = built.Position(v);
                    built.SetPosition(v, {-p.x, -p.y, p.z});
                    const Vec3 n = built.Normal(v);
                    built.SetNormal(v, {-n.x, -n.y, n.z});
                }
            }
            fish.meshes.push_back(std::make_unique<gfx::Mesh>(std::move(built)));
            ray.meshes.push_back(
                {std::string(prefix) + rays[i] + "Mesh", fish.meshes.back().get(), {}});
        }
    }
    // Pelvic fins below the belly, pointing down and back.
    for (const auto& [part, side, prefix] :
         {std::tuple{"_pbr", 1.0f, "pbr"}, std::tuple{"_pbl", -1.0f, "pbl"}}) {
        const Vec3 root{-5, -6.5f, side * 1.5f};
        gfx::XFrameNode& fin = fish.Frame(b2, part, root, kB2);
        for (int i = 1; i <= 2; ++i) {
            const Vec3 at = root + Vec3{static_cast<float>(i - 1) * 1.5f, 0, 0};
            gfx::XFrameNode& ray = fish.Frame(fin, prefix + std::to_string(i), at, root);
            MeshBuilder m(at);
            m.Sheet(at, at + Vec3{1.0f, 0, 0}, at + Vec3{4.0f, -4.0f, side * 0.5f},
                    at + Vec3{3.0f, -4.0f, side * 0.5f});
            fish.Mesh(ray, m, prefix + std::to_string(i) + "Mesh");
        }
    }

    gfx::XFrameNode& b3 = fish.Frame(b2, "b3", kB3, kB2);
    {
        MeshBuilder m(kB3);
        m.Segment(-2, 6, 0, 0, 7.0f, 5.5f, 3.2f, 2.6f);
        fish.Mesh(b3, m, "seg3");
    }
    gfx::XFrameNode& dorsal2 = fish.Frame(b3, "p2_2", {-1, 7.0f, 0}, kB3);
    {
        MeshBuilder m({-1, 7.0f, 0});
        m.Sheet({-1, 7.0f, 0}, {0, 12.0f, 0}, {5, 10.0f, 0}, {5, 5.7f, 0});
        fish.Mesh(dorsal2, m, "dorsal2");
    }
    gfx::XFrameNode& anal1 = fish.Frame(b3, "p3_1", {0, -7.0f, 0}, kB3);
    {
        MeshBuilder m({0, -7.0f, 0});
        m.Sheet({0, -7.0f, 0}, {5, -5.7f, 0}, {6, -10.0f, 0}, {2, -11.0f, 0});
        fish.Mesh(anal1, m, "anal1");
    }

    gfx::XFrameNode& b4 = fish.Frame(b3, "b4", kB4, kB3);
    {
        MeshBuilder m(kB4);
        m.Segment(6, 13, 0, 0, 5.5f, 3.0f, 2.6f, 1.6f);
        fish.Mesh(b4, m, "seg4");
    }
    gfx::XFrameNode& dorsal3 = fish.Frame(b4, "p2_3", {6, 5.5f, 0}, kB4);
    {
        MeshBuilder m({6, 5.5f, 0});
        m.Sheet({6, 5.5f, 0}, {7, 9.5f, 0}, {12, 6.0f, 0}, {12, 3.2f, 0});
        fish.Mesh(dorsal3, m, "dorsal3");
    }
    gfx::XFrameNode& anal2 = fish.Frame(b4, "p3_2", {7, -5.2f, 0}, kB4);
    {
        MeshBuilder m({7, -5.2f, 0});
        m.Sheet({7, -5.2f, 0}, {12, -3.2f, 0}, {12, -6.5f, 0}, {8, -9.0f, 0});
        fish.Mesh(anal2, m, "anal2");
    }

    gfx::XFrameNode& b5 = fish.Frame(b4, "b5", kB5, kB4);
    {
        MeshBuilder m(kB5);
        m.Segment(13, 19, 0, 0, 3.0f, 1.2f, 1.6f, 0.6f);
        fish.Mesh(b5, m, "seg5");
    }
    // Tail fin: upper lobe, centre, lower lobe.
    gfx::XFrameNode& top = fish.Frame(b5, "p1_top", {19, 0.3f, 0}, kB5);
    {
        MeshBuilder m({19, 0.3f, 0});
        m.Sheet({19, 0.3f, 0}, {19, 1.2f, 0}, {27, 8.5f, 0}, {28, 6.0f, 0});
        fish.Mesh(top, m, "tailTop");
    }
    gfx::XFrameNode& mid = fish.Frame(b5, "p1_mid", kTailBase, kB5);
    {
        MeshBuilder m(kTailBase);
        m.Sheet({19, -0.6f, 0}, {19, 0.6f, 0}, {25, 2.0f, 0}, {25, -2.0f, 0});
        fish.Mesh(mid, m, "tailMid");
    }
    gfx::XFrameNode& bottom = fish.Frame(b5, "p1_bot", {19, -0.3f, 0}, kB5);
    {
        MeshBuilder m({19, -0.3f, 0});
        m.Sheet({19, -0.3f, 0}, {28, -6.0f, 0}, {27, -8.5f, 0}, {19, -1.2f, 0});
        fish.Mesh(bottom, m, "tailBottom");
    }

    return gfx::WriteFramesToX(std::vector<gfx::XFrameNode>{fish.top});
}

// A side-view texture for the fixture (64 x 32): an orange body with two
// white bands inside the body outline, yellow fins with clear gaps between
// the fin rays.
inline gfx::Image FixtureTexture() {
    constexpr uint32_t kW = 64;
    constexpr uint32_t kH = 32;
    gfx::Image image = *gfx::Image::Create(gfx::Format::A8R8G8B8, kW, kH);
    std::span<uint8_t> texels = image.Surface(0, 0);
    for (uint32_t y = 0; y < kH; ++y) {
        for (uint32_t x = 0; x < kW; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / kW;
            const float v = (static_cast<float>(y) + 0.5f) / kH;
            // Back in fish space.
            const float fx = u * 48.0f - 20.0f;
            const float fy = 13.0f - v * 26.0f;
            const float halfHeight = fx < -10.0f  ? 1.5f + (fx + 20.0f) * 0.5f
                                     : fx < 6.0f  ? 7.0f
                                     : fx < 19.0f ? 7.0f - (fx - 6.0f) * 0.45f
                                                  : 0.0f;
            uint32_t argb = 0;
            if (std::fabs(fy) <= halfHeight + 0.5f) {
                const bool band = (fx > -13.0f && fx < -10.5f) || (fx > 2.0f && fx < 4.5f);
                argb = band ? 0xfff4f4f4u : 0xffff8c00u;
            } else {
                const bool ray = (x % 3) != 2;
                argb = ray ? 0xd0ffd020u : 0x00000000u;
            }
            gfx::WriteTexel(gfx::Format::A8R8G8B8, argb, &texels[(y * kW + x) * 4]);
        }
    }
    return image;
}

}  // namespace fishtest

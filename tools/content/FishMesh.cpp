#include "FishMesh.h"

#include <cmath>
#include <memory>
#include <tuple>

#include "Canvas.h"
#include "FishPlan.h"
#include "gfx/math/Matrix.h"
#include "gfx/mesh/Fvf.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/xfile/XSceneWriter.h"

namespace content {
namespace {

using gfx::Matrix;
using gfx::Vec3;

constexpr float kPi = 3.14159265f;
constexpr float kLength = 48.0f;
constexpr float kSnout = -20.0f;
constexpr int kRingSides = 14;
constexpr uint32_t kFvf = gfx::Fvf::kXyz | gfx::Fvf::kNormal | gfx::Fvf::Tex(1);

// Fish space into model space: x -> -y, y -> -x, z -> -z.
const Matrix kFishToModel{0, -1, 0, 0, -1, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};

// Plan units (0..1 along the fish) to fish space.
float X(float x) {
    return kSnout + x * kLength;
}
float U(float v) {
    return v * kLength;
}

// Triangles in fish space, stored relative to their frame's origin, with the
// side view of the plan as texture coordinates.
class MeshBuilder {
public:
    MeshBuilder(const FishPlan& plan, const Vec3& origin) : m_plan(plan), m_origin(origin) {}

    // Seen clockwise from outside: the normal (b - a) x (c - a) points out.
    void Triangle(const Vec3& a, const Vec3& b, const Vec3& c) {
        m_points.insert(m_points.end(), {a, b, c});
    }
    void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    // A thin sheet seen from both sides.
    void Sheet(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
        Quad(a, b, c, d);
        Quad(a, d, c, b);
    }
    bool Empty() const { return m_points.empty(); }
    uint32_t TriangleCount() const { return static_cast<uint32_t>(m_points.size() / 3); }

    gfx::Mesh Build() const {
        const auto count = static_cast<uint32_t>(m_points.size());
        std::vector<uint32_t> indices(count);
        for (uint32_t i = 0; i < count; ++i) {
            indices[i] = i;
        }
        std::vector<uint32_t> attributes(count / 3, 0);
        gfx::Mesh mesh =
            *gfx::Mesh::CreateWithFaces(count, std::move(indices), std::move(attributes), 0, kFvf);
        for (uint32_t i = 0; i < count; ++i) {
            const Vec3& p = m_points[i];
            mesh.SetPosition(i, p - m_origin);
            mesh.SetTexCoord(
                i, 0,
                {Clamp01((p.x - kSnout) / kLength), Clamp01(0.5f - p.y / (kLength * m_plan.span))});
        }
        mesh.ComputeNormals();
        return mesh;
    }

private:
    const FishPlan& m_plan;
    Vec3 m_origin;
    std::vector<Vec3> m_points;
};

// A frame while the model is built: children stay where they are when
// siblings are added (the writer's own nodes are values in vectors).
struct Node {
    gfx::XFrameNode frame;  // name, matrix and meshes; children below
    std::vector<std::unique_ptr<Node>> children;

    gfx::XFrameNode Flatten() const {
        gfx::XFrameNode out = frame;
        for (const auto& child : children) {
            out.children.push_back(child->Flatten());
        }
        return out;
    }
};

class ModelWriter {
public:
    ModelWriter(const FishPlan& plan, std::string texture)
        : m_plan(plan), m_texture(std::move(texture)) {
        m_top.frame.name = "_body";
        m_top.frame.matrix = kFishToModel;
        m_stats.frames.push_back("_body");
    }

    // A child frame at a fish-space pivot (parentAt: the parent's pivot).
    Node& Frame(Node& parent, const std::string& name, const Vec3& at, const Vec3& parentAt,
                const Matrix* turn = nullptr) {
        auto node = std::make_unique<Node>();
        node->frame.name = name;
        Matrix local = Matrix::Translation(at - parentAt);
        if (turn != nullptr) {
            local = *turn * local;
        }
        node->frame.matrix = local;
        parent.children.push_back(std::move(node));
        m_stats.frames.push_back(name);
        return *parent.children.back();
    }
    void Attach(Node& node, const MeshBuilder& builder, const std::string& name,
                bool halfTurned = false) {
        gfx::XFrameNode& frame = node.frame;
        if (builder.Empty()) {
            return;
        }
        gfx::Mesh mesh = builder.Build();
        if (halfTurned) {
            // The frame turns half about its z axis: the vertices turn back.
            for (uint32_t v = 0; v < mesh.VertexCount(); ++v) {
                const Vec3 p = mesh.Position(v);
                mesh.SetPosition(v, {-p.x, -p.y, p.z});
                const Vec3 n = mesh.Normal(v);
                mesh.SetNormal(v, {-n.x, -n.y, n.z});
            }
        }
        m_stats.triangles += builder.TriangleCount();
        m_meshes.push_back(std::make_unique<gfx::Mesh>(std::move(mesh)));
        gfx::MeshMaterial white;
        white.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        white.power = 10.0f;
        white.textureFile = m_texture;
        frame.meshes.push_back({name, m_meshes.back().get(), {white}});
    }

    Node& Top() { return m_top; }
    FishMeshStats& Stats() { return m_stats; }

private:
    const FishPlan& m_plan;
    std::string m_texture;
    Node m_top;
    std::vector<std::unique_ptr<gfx::Mesh>> m_meshes;
    FishMeshStats m_stats;
};

// A ring of the body at plan x: points around the outline, from the top
// over the right side (+z) to the belly and back over the left.
std::vector<Vec3> Ring(const FishPlan& p, float x) {
    std::vector<Vec3> ring;
    const float top = std::max(p.Top(x), 0.002f);
    const float bottom = std::max(p.Bottom(x), 0.002f);
    const float width = std::max(p.HalfWidth(x), 0.002f);
    for (int i = 0; i < kRingSides; ++i) {
        const float angle = 2.0f * kPi * static_cast<float>(i) / kRingSides;
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        ring.push_back({X(x), U((c >= 0.0f ? top : bottom) * c), U(width * s)});
    }
    return ring;
}

// The body surface between two rings, faces outwards.
void Loft(MeshBuilder& m, const std::vector<Vec3>& front, const std::vector<Vec3>& back) {
    for (int i = 0; i < kRingSides; ++i) {
        const int j = (i + 1) % kRingSides;
        // Around the ring the points turn from +y towards +z and x runs
        // back: this order puts (b - a) x (c - a) outwards.
        m.Quad(front[i], front[j], back[j], back[i]);
    }
}

// Closes a ring with a cone to a tip (front: the tip lies ahead).
void Cap(MeshBuilder& m, const std::vector<Vec3>& ring, const Vec3& tip, bool front) {
    for (int i = 0; i < kRingSides; ++i) {
        const int j = (i + 1) % kRingSides;
        if (front) {
            m.Triangle(tip, ring[j], ring[i]);
        } else {
            m.Triangle(tip, ring[i], ring[j]);
        }
    }
}

// A fin row's sheet over plan x from x0 to x1: from the body edge to the
// fin's outer edge (up for a dorsal, down for an anal fin), in the plane z = 0.
void FinSheet(const FishPlan& p, const FinPlan& fin, bool up, float x0, float x1, MeshBuilder& m) {
    constexpr int kSteps = 6;
    const auto edges = [&](float x, float& inner, float& outer) {
        const float base = x <= p.bodyEnd ? (up ? p.Top(x) : p.Bottom(x)) : p.peduncle;
        // Rooted a little inside the body so no gap shows.
        inner = base * 0.85f + p.FinInner(fin, x);
        outer = base + p.FinOuter(fin, x);
    };
    const float sign = up ? 1.0f : -1.0f;
    for (int i = 0; i < kSteps; ++i) {
        const float xa = x0 + (x1 - x0) * static_cast<float>(i) / kSteps;
        const float xb = x0 + (x1 - x0) * static_cast<float>(i + 1) / kSteps;
        float ia = 0.0f;
        float oa = 0.0f;
        float ib = 0.0f;
        float ob = 0.0f;
        edges(xa, ia, oa);
        edges(xb, ib, ob);
        if (oa <= ia && ob <= ib) {
            continue;
        }
        m.Sheet({X(xa), U(sign * ia), 0.0f}, {X(xb), U(sign * ib), 0.0f},
                {X(xb), U(sign * std::max(ob, ib)), 0.0f},
                {X(xa), U(sign * std::max(oa, ia)), 0.0f});
    }
}

// The body bone a plan x belongs to.
int BoneAt(const float (&bounds)[6], float x) {
    for (int b = 4; b >= 0; --b) {
        if (x >= bounds[b]) {
            return b;
        }
    }
    return 0;
}

}  // namespace

std::vector<uint8_t> BuildFishModel(const FishPlan& p, FishMeshStats* stats,
                                    const std::string& texture) {
    ModelWriter model(p, texture);
    const Vec3 origin{0, 0, 0};
    // Segment bounds along the body (plan x): the snout, four joints and the
    // peduncle.
    const float bounds[6] = {
        0.0f,     p.bodyEnd * 0.24f, p.bodyEnd * 0.46f, p.bodyEnd * 0.64f, p.bodyEnd * 0.82f,
        p.bodyEnd};
    const char* boneNames[5] = {"b1", "b2", "b3", "b4", "b5"};
    Node* bones[5] = {};
    Vec3 pivots[5];
    Node* parent = &model.Top();
    Vec3 parentAt = origin;
    for (int b = 0; b < 5; ++b) {
        pivots[b] = {X(bounds[b]), 0.0f, 0.0f};
        bones[b] = &model.Frame(*parent, boneNames[b], pivots[b], parentAt);
        parent = bones[b];
        parentAt = pivots[b];
    }

    // Body segments: three rings each, the joint rings shared.
    for (int b = 0; b < 5; ++b) {
        MeshBuilder m(p, pivots[b]);
        const float x0 = std::max(bounds[b], 0.006f);
        const float x1 = bounds[b + 1];
        std::vector<Vec3> previous = Ring(p, x0);
        if (b == 0) {
            const float tipX = p.beak > 0.0f ? 0.0f : 0.0f;
            Cap(m, previous, {X(tipX), U(p.beak > 0.0f ? 0.0f : -p.Bottom(x0) * 0.2f), 0.0f}, true);
        }
        for (int k = 1; k <= 3; ++k) {
            const float x = x0 + (x1 - x0) * static_cast<float>(k) / 3.0f;
            std::vector<Vec3> ring = Ring(p, x);
            Loft(m, previous, ring);
            previous = std::move(ring);
        }
        if (b == 4) {
            Cap(m, previous, {X(p.bodyEnd + 0.01f), 0.0f, 0.0f}, false);
        }
        model.Attach(*bones[b], m, std::string("seg") + boneNames[b]);
    }

    // Jaws at the snout, pivots at the joint just behind it.
    {
        const float mouthX = p.beak > 0.0f ? 0.0f : 0.01f;
        const float jaw = std::max(p.beak > 0.0f ? p.beakHeight : p.Bottom(0.03f) * 0.5f, 0.008f);
        const Vec3 joint{X(mouthX + 0.03f), 0.0f, 0.0f};
        for (const auto& [name, sign] : {std::pair{"m_top", 1.0f}, std::pair{"m_bot", -1.0f}}) {
            const Vec3 at = joint + Vec3{0, U(sign * jaw * 0.4f), 0};
            Node& frame = model.Frame(*bones[0], name, at, pivots[0]);
            MeshBuilder m(p, at);
            const float w = U(std::max(p.HalfWidth(0.03f), 0.006f)) * 0.7f;
            const Vec3 lip{X(mouthX) - 0.3f, U(sign * jaw * 0.4f), 0.0f};
            m.Sheet(lip + Vec3{0, 0, -w}, at + Vec3{0, 0, -w}, at + Vec3{0, 0, w},
                    lip + Vec3{0, 0, w});
            model.Attach(frame, m, std::string(name) + "Mesh");
        }
    }

    // Eyes: a socket on the flank with the eyeball below it, a flat disc
    // facing out.
    for (const auto& [name, side] : {std::pair{"l_eye", -1.0f}, std::pair{"r_eye", 1.0f}}) {
        const float surface = U(p.HalfWidth(p.eyeX)) * 0.92f;
        const Vec3 centre{X(p.eyeX), U(p.eyeY), side * surface};
        Node& socket = model.Frame(*bones[0], name, centre, pivots[0]);
        Node& ball = model.Frame(socket, std::string(name) + "ball", centre, centre);
        MeshBuilder m(p, centre);
        const float r = U(p.eyeRadius) * 1.05f;
        const Vec3 bulge = centre + Vec3{0, 0, side * r * 0.35f};
        constexpr int kSides = 10;
        for (int i = 0; i < kSides; ++i) {
            const float a0 = 2.0f * kPi * static_cast<float>(i) / kSides;
            const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / kSides;
            const Vec3 e0 = centre + Vec3{r * std::cos(a0), r * std::sin(a0), 0};
            const Vec3 e1 = centre + Vec3{r * std::cos(a1), r * std::sin(a1), 0};
            if (side > 0.0f) {
                m.Triangle(bulge, e0, e1);
            } else {
                m.Triangle(bulge, e1, e0);
            }
        }
        model.Attach(ball, m, std::string(name) + "Mesh");
    }

    // Tail fin: three horizontal parts on b5, rooted at the peduncle.
    {
        constexpr int kSteps = 8;
        const float third = p.tailHeight / 3.0f;
        const struct {
            const char* name;
            float low;
            float high;
        } parts[] = {{"p1_top", third * 0.5f, p.tailHeight * 1.05f},
                     {"p1_mid", -third * 0.5f, third * 0.5f},
                     {"p1_bot", -p.tailHeight * 1.05f, -third * 0.5f}};
        const float start = p.bodyEnd - 0.02f;
        for (const auto& part : parts) {
            const Vec3 root{X(start), U((part.low + part.high) * 0.25f), 0.0f};
            Node& frame = model.Frame(*bones[4], part.name, root, pivots[4]);
            MeshBuilder m(p, root);
            for (int i = 0; i < kSteps; ++i) {
                const float xa = start + (1.0f - start) * static_cast<float>(i) / kSteps;
                const float xb = start + (1.0f - start) * static_cast<float>(i + 1) / kSteps;
                const auto span = [&](float x, float& low, float& high) {
                    // The outline at x limited to this part's band; the notch
                    // of a crescent tail is left to the texture's alpha.
                    const float h = std::max(
                        p.TailHalfHeight(std::max(x, p.bodyEnd), 0.99f * p.tailHeight),
                        std::max(p.TailHalfHeight(std::max(x, p.bodyEnd), 0.0f), p.peduncle));
                    low = std::max(part.low, -h);
                    high = std::min(part.high, h);
                };
                float la = 0.0f;
                float ha = 0.0f;
                float lb = 0.0f;
                float hb = 0.0f;
                span(xa, la, ha);
                span(xb, lb, hb);
                if (ha <= la && hb <= lb) {
                    continue;
                }
                m.Sheet({X(xa), U(la), 0.0f}, {X(xb), U(lb), 0.0f},
                        {X(xb), U(std::max(hb, lb)), 0.0f}, {X(xa), U(std::max(ha, la)), 0.0f});
            }
            model.Attach(frame, m, std::string(part.name) + "Mesh");
        }
    }

    // Fin rows in three parts each, on the bones they sit over.
    const auto finRow = [&](const FinPlan& fin, bool up, const char* const(&names)[3]) {
        if (!fin.Present()) {
            return;
        }
        const float end = fin.end + fin.trail;
        for (int i = 0; i < 3; ++i) {
            const float x0 = fin.start + (end - fin.start) * static_cast<float>(i) / 3.0f;
            const float x1 = fin.start + (end - fin.start) * static_cast<float>(i + 1) / 3.0f;
            const int bone = BoneAt(bounds, std::min(x0, p.bodyEnd));
            const float base = x0 <= p.bodyEnd ? (up ? p.Top(x0) : p.Bottom(x0)) : p.peduncle;
            const Vec3 root{X(x0), U(up ? base : -base), 0.0f};
            Node& frame = model.Frame(*bones[bone], names[i], root, pivots[bone]);
            MeshBuilder m(p, root);
            FinSheet(p, fin, up, x0, x1, m);
            model.Attach(frame, m, std::string(names[i]) + "Mesh");
        }
    };
    finRow(p.dorsal, true, {"p2", "p2_2", "p2_3"});
    finRow(p.anal, false, {"p3_1", "p3_2", "p3_3"});
    finRow(p.dorsal2, true, {"p4_1", "p4_2", "p4_3"});

    // Pectoral fins: three rays a side, each a sheet from the root going
    // out and back. The right rays of most body plans carry a half turn
    // about their outward axis, so that both fins beat as mirror images.
    const bool turnRight =
        !(p.mesh == "butterfly.x" || p.mesh == "triggerfish.X" || p.mesh == "lionfish.X");
    const Matrix halfTurn = Matrix::RotationZ(kPi);
    for (const auto& [part, side, prefix] :
         {std::tuple{"_pr", 1.0f, "pr_"}, std::tuple{"_pl", -1.0f, "pl_"}}) {
        const float surface = U(p.HalfWidth(p.pectoral.x)) * 0.9f;
        const Vec3 root{X(p.pectoral.x), U(p.pectoral.y), side * surface};
        const int bone = BoneAt(bounds, p.pectoral.x);
        Node& fin = model.Frame(*bones[bone], part, root, pivots[bone]);
        const char* rays[3] = {"top", "mid", "bot"};
        const float length = U(p.pectoral.length);
        for (int i = 0; i < 3; ++i) {
            const float fraction = static_cast<float>(i) / 2.0f;  // 0 top .. 1 bottom
            const float angle = p.pectoral.angle + p.pectoral.spread * (0.6f - 1.2f * fraction);
            const Vec3 at = root + Vec3{0, U(0.012f) * (1.0f - 2.0f * fraction), 0};
            const bool turned = side > 0.0f && turnRight;
            Node& ray = model.Frame(fin, std::string(prefix) + rays[i], at, root,
                                    turned ? &halfTurn : nullptr);
            MeshBuilder m(p, at);
            // Out to the side and back along the ray's angle in the side view.
            const Vec3 along{std::cos(angle) * 0.75f, std::sin(angle) * 0.75f, side * 0.66f};
            const float width = length * (p.pectoral.separateRays ? 0.08f : 0.22f);
            const Vec3 tip = at + along * length;
            const Vec3 across{-std::sin(angle) * width, std::cos(angle) * width, 0.0f};
            m.Sheet(at + across * 0.3f, tip + across, tip - across, at - across * 0.3f);
            model.Attach(ray, m, std::string(prefix) + rays[i] + "Mesh", turned);
        }
    }

    // Pelvic fins: two rays a side hanging down and back from the belly.
    if (p.pelvicLength > 0.0f) {
        for (const auto& [part, side, prefix] :
             {std::tuple{"_pbr", 1.0f, "pbr"}, std::tuple{"_pbl", -1.0f, "pbl"}}) {
            const float belly = p.Bottom(p.pelvicX);
            const Vec3 root{X(p.pelvicX), -U(belly) * 0.95f,
                            side * U(p.HalfWidth(p.pelvicX)) * 0.4f};
            const int bone = BoneAt(bounds, p.pelvicX);
            Node& fin = model.Frame(*bones[bone], part, root, pivots[bone]);
            const float length = U(p.pelvicLength);
            for (int i = 1; i <= 2; ++i) {
                const Vec3 at = root + Vec3{length * 0.25f * static_cast<float>(i - 1), 0, 0};
                Node& ray = model.Frame(fin, prefix + std::to_string(i), at, root);
                MeshBuilder m(p, at);
                m.Sheet(at, at + Vec3{length * 0.3f, 0, 0},
                        at + Vec3{length * 0.9f, -length * 0.6f, side * length * 0.1f},
                        at + Vec3{length * 0.55f, -length * 0.65f, side * length * 0.1f});
                model.Attach(ray, m, prefix + std::to_string(i) + "Mesh");
            }
        }
    }

    if (stats != nullptr) {
        *stats = model.Stats();
    }
    const gfx::XFrameNode roots[] = {model.Top().Flatten()};
    return gfx::WriteFramesToX(roots, {gfx::XFormat::Binary, 32});
}

}  // namespace content

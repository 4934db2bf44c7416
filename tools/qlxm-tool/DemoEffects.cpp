/*
 * Adds the demo objects drawn by the vertex-shader passes. It writes the toon textures and two
 * generated PNGs, then builds a sphere, a textured box and a skinned stalk with a sway animation
 * in memory and writes them as .x files. Next it creates the toon, fur and bump materials and
 * places objects that load those files. The path of every file it writes is appended to the
 * DemoScene lists. Texture ids come from the global texture library, and a stage gets id 0 when
 * there is no library or no valid id.
 */
#include "DemoEffects.h"

#include <cmath>
#include <deque>
#include <optional>

#include "fx/Material.h"
#include "fx/ToonTextures.h"
#include "fx/VertexShaderPass.h"
#include "gfx/image/PngWriter.h"
#include "gfx/mesh/Fvf.h"
#include "gfx/xfile/XSceneWriter.h"
#include "platform/Files.h"
#include "scene/ObjectKinds.h"
#include "scene/Scene.h"
#include "scene/SceneObject.h"
#include "scene/SkinnedMesh.h"
#include "store/TextureLibrary.h"

namespace tool {
namespace {

using gfx::Vec3;

// Depth of the row that every object added here stands in.
constexpr float kPi = 3.14159265f;
constexpr float kRowZ = 8.0f;
// Side length of the generated PNGs, in texels.
constexpr uint32_t kTextureSize = 64;
constexpr float kBallRadius = 0.4f;
// A radius of 0.4 scaled 6x shows a ball of radius 2.4 in the scene.
constexpr float kBallScale = 6.0f;
// The stalk: 8 sides, rings one unit apart up to 6, bones at 0, 2 and 4.
constexpr uint32_t kSides = 8;
// Seven rings of vertices at y = 0 to 6 give six bands of quads, plus the cap.
constexpr uint32_t kRings = 7;
constexpr float kStalkRadius = 0.5f;
// Its sway: a turn about z at these key times (ticks, 4800 a second).
constexpr int32_t kSwayTimes[5] = {0, 3600, 7200, 10800, 14400};
// The stalk swings 0.5 one way, back through 0, 0.5 the other way and back; 14400 ticks at 4800 a
// second make a 3 s cycle.
constexpr float kSwayAngles[5] = {0.0f, 0.5f, 0.0f, -0.5f, 0.0f};

// Orders each face so that it is clockwise seen from outside: its normal
// must point the way out says.
void FaceOutward(gfx::Mesh& mesh, uint32_t face, uint32_t a, uint32_t b, uint32_t c,
                 const Vec3& out) {
    // The cross product of the edges a->b and a->c is the normal for the order a, b, c. When it
    // points against out, swapping b and c flips it.
    const Vec3 pa = mesh.Position(a);
    const Vec3 normal = gfx::Cross(mesh.Position(b) - pa, mesh.Position(c) - pa);
    if (gfx::Dot(normal, out) < 0.0f) {
        mesh.SetFace(face, a, c, b);
    } else {
        mesh.SetFace(face, a, b, c);
    }
}

// A sphere with normals and texture coordinates (u around, v down).
std::optional<gfx::Mesh> Ball(float radius, uint32_t rings, uint32_t segments) {
    // Each ring holds segments + 1 vertices; the last one repeats the first position with u = 1 so
    // the texture wraps without a seam (24 segments give 25 per row).
    const uint32_t row = segments + 1;
    // For 16 rings and 24 segments this makes 16 * 24 * 2 = 768 faces and 17 * 25 = 425 vertices.
    auto mesh = gfx::Mesh::Create(rings * segments * 2, (rings + 1) * row, gfx::kMeshSystemMem,
                                  gfx::Fvf::kXyz | gfx::Fvf::kNormal | gfx::Fvf::kTex1);
    if (!mesh) {
        return std::nullopt;
    }
    for (uint32_t r = 0; r <= rings; ++r) {
        // theta runs from 0 at the top pole to pi at the bottom, so y = cos(theta) falls from 1 to
        // -1 while v rises from 0 to 1.
        const float theta = kPi * static_cast<float>(r) / static_cast<float>(rings);
        for (uint32_t s = 0; s <= segments; ++s) {
            const float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            // A unit vector from the centre, used as the normal and, times the radius, as the
            // position.
            const Vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta),
                         std::sin(theta) * std::sin(phi));
            const uint32_t v = r * row + s;
            mesh->SetPosition(v, n * radius);
            mesh->SetNormal(v, n);
            mesh->SetTexCoord(v, 0,
                              gfx::Vec2(static_cast<float>(s) / static_cast<float>(segments),
                                        static_cast<float>(r) / static_cast<float>(rings)));
        }
    }
    uint32_t face = 0;
    for (uint32_t r = 0; r < rings; ++r) {
        for (uint32_t s = 0; s < segments; ++s) {
            const uint32_t a = r * row + s;
            const uint32_t c = a + row;
            // The sum of two opposite corners of the quad points away from the sphere's centre at
            // the origin, so it serves as the outward hint for both triangles.
            const Vec3 out = mesh->Position(a) + mesh->Position(c + 1);
            FaceOutward(*mesh, face++, a, a + 1, c, out);
            FaceOutward(*mesh, face++, a + 1, c + 1, c, out);
        }
    }
    return mesh;
}

// The stalk's tube (open at the foot, capped at the top) with its skin.
struct Stalk {
    gfx::Mesh mesh;
    std::vector<gfx::XBoneWeights> bones;
};

std::optional<Stalk> MakeStalk() {
    const uint32_t row = kSides + 1;
    // With 9 vertices per ring, top = 7 * 9 = 63, so the mesh holds 64 vertices.
    const uint32_t top = kRings * row;  // the cap's centre
    // There are (7 - 1) * 8 * 2 = 96 side triangles plus 8 cap triangles, 104 in all.
    auto mesh = gfx::Mesh::Create((kRings - 1) * kSides * 2 + kSides, top + 1, gfx::kMeshSystemMem,
                                  gfx::Fvf::kXyz | gfx::Fvf::kNormal | gfx::Fvf::kTex1);
    if (!mesh) {
        return std::nullopt;
    }
    Stalk stalk{std::move(*mesh), {}};
    const char* names[3] = {"Base", "Middle", "Tip"};
    for (int b = 0; b < 3; ++b) {
        // Bone b's matrix moves height 2b down to 0: (0, -2, 0) for Middle and (0, -4, 0) for Tip,
        // matching where the Middle and Tip frames sit in walker.x.
        stalk.bones.push_back(
            {names[b], {}, {}, gfx::Matrix::Translation(0, -2.0f * static_cast<float>(b), 0)});
    }
    // Height y belongs to bone y / 2, shared half and half at the joints.
    auto weigh = [&stalk](uint32_t v, float y) {
        // Rings at y 0 and 1 go to bone 0, 2 and 3 to bone 1, and 4, 5 and 6 to bone 2; the min
        // keeps y = 6 on bone 2.
        const int bone = std::min(static_cast<int>(y / 2.0f), 2);
        // Only y = 2 and y = 4 are joints, where the weight is split 0.5/0.5 with the bone below.
        // For example, y = 2 gives 0.5 to Base and 0.5 to Middle. fmod is exact here because y is
        // always a whole number.
        const bool joint = y > 0.0f && y < 5.0f && std::fmod(y, 2.0f) == 0.0f;
        if (joint) {
            stalk.bones[static_cast<size_t>(bone - 1)].vertices.push_back(v);
            stalk.bones[static_cast<size_t>(bone - 1)].weights.push_back(0.5f);
        }
        stalk.bones[static_cast<size_t>(bone)].vertices.push_back(v);
        stalk.bones[static_cast<size_t>(bone)].weights.push_back(joint ? 0.5f : 1.0f);
    };
    gfx::Mesh& m = stalk.mesh;
    for (uint32_t r = 0; r < kRings; ++r) {
        const float y = static_cast<float>(r);
        // s runs to kSides inclusive: 9 vertices per ring, the last one duplicating the first with
        // u = 1.
        for (uint32_t s = 0; s <= kSides; ++s) {
            const float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(kSides);
            const Vec3 n(std::cos(phi), 0.0f, std::sin(phi));
            const uint32_t v = r * row + s;
            m.SetPosition(v, Vec3(n.x * kStalkRadius, y, n.z * kStalkRadius));
            m.SetNormal(v, n);
            // v = y / 6, so the tube spans the texture from foot to top.
            m.SetTexCoord(v, 0, gfx::Vec2(static_cast<float>(s) / kSides, y / (kRings - 1)));
            weigh(v, y);
        }
    }
    // The cap's centre sits at y = 6 and, not being a joint, is weighted fully to Tip.
    m.SetPosition(top, Vec3(0, static_cast<float>(kRings - 1), 0));
    m.SetNormal(top, Vec3(0, 1, 0));
    m.SetTexCoord(top, 0, gfx::Vec2(0.5f, 1.0f));
    weigh(top, static_cast<float>(kRings - 1));
    uint32_t face = 0;
    for (uint32_t r = 0; r + 1 < kRings; ++r) {
        for (uint32_t s = 0; s < kSides; ++s) {
            const uint32_t a = r * row + s;
            const uint32_t c = a + row;
            Vec3 out = m.Position(a) + m.Position(c + 1);
            // Zeroing y makes the hint purely radial, so every band of the tube faces away from
            // its axis.
            out.y = 0.0f;
            FaceOutward(m, face++, a, a + 1, c, out);
            FaceOutward(m, face++, a + 1, c + 1, c, out);
        }
    }
    // The cap is a fan of 8 triangles from the top ring to its centre, turned to face +y.
    for (uint32_t s = 0; s < kSides; ++s) {
        const uint32_t a = (kRings - 1) * row + s;
        FaceOutward(m, face++, a, a + 1, top, Vec3(0, 1, 0));
    }
    return stalk;
}

// A box whose every side spans the whole texture.
std::optional<gfx::Mesh> Slab(float width, float height, float depth) {
    std::optional<gfx::Mesh> box = gfx::CreateBox(width, height, depth);
    std::optional<gfx::Mesh> slab =
        box ? box->CloneFvf(gfx::kMeshSystemMem,
                            gfx::Fvf::kXyz | gfx::Fvf::kNormal | gfx::Fvf::kTex1)
            : std::nullopt;
    if (slab) {
        const gfx::Vec2 corners[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
        for (uint32_t v = 0; v < slab->VertexCount(); ++v) {
            slab->SetTexCoord(v, 0, corners[v % 4]);
        }
    }
    return slab;
}

// Only Middle and Tip get keys, so Base stays still. Because Tip is Middle's child in walkerFile,
// its turn adds to Middle's and the top bends twice as far.
gfx::XAnimationSet Sway() {
    gfx::XAnimationSet set;
    set.name = "Sway";
    for (const char* bone : {"Middle", "Tip"}) {
        gfx::XAnimation animation;
        animation.frameName = bone;
        for (size_t k = 0; k < 5; ++k) {
            animation.rotationKeys.push_back(
                {kSwayTimes[k], gfx::Quaternion::RotationAxis(Vec3(0, 0, 1), kSwayAngles[k])});
        }
        set.animations.push_back(std::move(animation));
    }
    return set;
}

// A 64 x 64 PNG, texel by texel.
template <class Texel>
bool WritePng(const std::string& path, Texel texel, std::string& error) {
    // 64 * 64 * 4 = 16384 bytes, with 256 bytes per row.
    std::vector<uint8_t> rgba(kTextureSize * kTextureSize * 4);
    for (uint32_t y = 0; y < kTextureSize; ++y) {
        for (uint32_t x = 0; x < kTextureSize; ++x) {
            // The callback fills the four RGBA bytes of texel (x, y).
            texel(x, y, &rgba[(y * kTextureSize + x) * 4]);
        }
    }
    const std::vector<uint8_t> png =
        gfx::EncodePngRgba(rgba.data(), kTextureSize, kTextureSize, kTextureSize * 4);
    // An empty encoding is treated as a failed write.
    if (png.empty() || !platform::WriteWholeFile(path, png)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// Fur: one colour, strands (opaque texels) scattered by a fixed hash.
void FurTexel(uint32_t x, uint32_t y, uint8_t* texel) {
    // shade falls in 0..47, so red ranges over 200..223, green over 150..197 and blue over
    // 90..137. A texel is opaque when (hash >> 16) % 100 is below 40, and clear otherwise.
    const uint32_t hash = (x * 73856093u) ^ (y * 19349663u) ^ 0x5bd1e995u;
    const uint32_t shade = (hash >> 8) % 48;
    texel[0] = static_cast<uint8_t>(200 + shade / 2);
    texel[1] = static_cast<uint8_t>(150 + shade);
    texel[2] = static_cast<uint8_t>(90 + shade);
    texel[3] = (hash >> 16) % 100 < 40 ? 255 : 0;
}

// A normal map of crossing ridges: n = normalise(-dh/dx, -dh/dy, 1) for
// h = sin(x / 16 turns) + sin(y / 16 turns), packed as (n + 1) / 2.
void BumpTexel(uint32_t x, uint32_t y, uint8_t* texel) {
    // w = 2pi / 16 gives one ridge every 16 texels, four each way across 64. cos is the slope of
    // sin, and 1.5 steepens it. At (0, 0) the vector (-1.5, -1.5, 1) normalises to about (-0.64,
    // -0.64, 0.43) and packs to about (45, 45, 181).
    const float w = 2.0f * kPi / 16.0f;
    const Vec3 n = gfx::Normalize(Vec3(-std::cos(w * static_cast<float>(x)) * 1.5f,
                                       -std::cos(w * static_cast<float>(y)) * 1.5f, 1.0f));
    texel[0] = static_cast<uint8_t>((n.x + 1.0f) * 127.5f);
    texel[1] = static_cast<uint8_t>((n.y + 1.0f) * 127.5f);
    texel[2] = static_cast<uint8_t>((n.z + 1.0f) * 127.5f);
    texel[3] = 255;
}

// A copy of the path is passed so the caller's string is unaffected. The result is 0 when there is
// no library or the library returns no positive id.
int32_t AddTexture(const std::string& path) {
    store::TextureLibrary* library = store::GetTextureLibrary();
    std::string found = path;
    const int32_t id = library != nullptr ? library->AddTexture(found) : 0;
    return id > 0 ? id : 0;
}

// Colour and alpha get the same operation and arguments.
fx::TextureStage Stage(int32_t textureId, gfx::TextureOp op, uint32_t arg1, uint32_t arg2) {
    fx::TextureStage stage;
    stage.enabled = 1;
    stage.textureId = textureId;
    stage.colorOp = stage.alphaOp = static_cast<int32_t>(op);
    stage.colorArg1 = stage.alphaArg1 = static_cast<int32_t>(arg1);
    stage.colorArg2 = stage.alphaArg2 = static_cast<int32_t>(arg2);
    return stage;
}

// A loaded object at a position, scale s, its mesh node drawn with a material.
bool PlaceWithMaterial(scene::Scene& scene, int32_t slot, const std::string& path,
                       const Vec3& position, float s, int32_t material, std::string& error) {
    // Any slot other than the one requested counts as a failed load.
    if (scene.AddObjectFromFile(path, slot) != slot) {
        error = "cannot load " + path;
        return false;
    }
    scene::SceneObject* object = scene.Object(slot);
    object->Block().AssignScale({s, s, s});
    object->Block().Assign(position, {0, 0, 1}, {0, 1, 0});
    // The binding goes on the object's first child, the mesh frame loaded from the file.
    scene::MaterialBinding& binding = object->FirstChild()->MakeBinding();
    binding.use = 1;
    binding.materialNumber = material;
    return true;
}

}  // namespace

bool AddDemoEffects(scene::Scene& scene, const std::string& folder, DemoScene& files,
                    std::string& error) {
    // The toon pass's textures are written first, into the same folder as everything else.
    if (!fx::WriteToonTextures(folder, error)) {
        return false;
    }
    const std::string furPath = platform::JoinPath(folder, "fur.png");
    const std::string bumpsPath = platform::JoinPath(folder, "bumps.png");
    if (!WritePng(furPath, FurTexel, error) || !WritePng(bumpsPath, BumpTexel, error)) {
        return false;
    }
    files.textureFiles.insert(files.textureFiles.end(),
                              {platform::JoinPath(folder, fx::kToonShadeFile),
                               platform::JoinPath(folder, fx::kToonEdgeFile), furPath, bumpsPath});

    // 16 rings and 24 segments: 768 faces.
    std::optional<gfx::Mesh> ball = Ball(kBallRadius, 16, 24);
    std::optional<gfx::Mesh> slab = Slab(4.0f, 4.0f, 1.0f);
    std::optional<Stalk> stalk = MakeStalk();
    if (!ball || !slab || !stalk) {
        error = "cannot build the meshes";
        return false;
    }
    gfx::MeshMaterial white;
    white.diffuse = {1, 1, 1, 1};
    gfx::MeshMaterial striped;
    striped.diffuse = {0.4f, 0.9f, 0.4f, 1};
    // Named without a folder: BuildDemoScene writes stripes.png into the same folder before it
    // calls this function.
    striped.textureFile = "stripes.png";
    const std::string ballPath = platform::JoinPath(folder, "ball.x");
    const std::string slabPath = platform::JoinPath(folder, "slab.x");
    const std::string walkerPath = platform::JoinPath(folder, "walker.x");
    // The frame nodes keep pointers to the meshes, which stay alive until this function returns,
    // after the files are written.
    const std::vector<gfx::XFrameNode> ballFile = {
        {"Ball", {}, {{"BallMesh", &*ball, {white}}}, {}}};
    const std::vector<gfx::XFrameNode> slabFile = {
        {"Slab", {}, {{"SlabMesh", &*slab, {white}}}, {}}};
    // Tip sits 2 above Middle, and Middle 2 above Base, so the frames stand at heights 0, 2 and 4,
    // matching the stalk's bones.
    gfx::XFrameNode tip{"Tip", gfx::Matrix::Translation(0, 2, 0), {}, {}};
    gfx::XFrameNode middle{"Middle", gfx::Matrix::Translation(0, 2, 0), {}, {tip}};
    const std::vector<gfx::XFrameNode> walkerFile = {
        {"Base",
         gfx::Matrix::Identity(),
         {{"Stalk", &stalk->mesh, {striped}, stalk->bones}},
         {middle}}};
    // The sway is written only into walker.x.
    const std::vector<gfx::XAnimationSet> sway = {Sway()};
    if (!platform::WriteWholeFile(ballPath, gfx::WriteFramesToX(ballFile)) ||
        !platform::WriteWholeFile(slabPath, gfx::WriteFramesToX(slabFile)) ||
        !platform::WriteWholeFile(walkerPath, gfx::WriteFramesToX(walkerFile, sway))) {
        error = "cannot write the effect meshes";
        return false;
    }
    files.meshFiles.insert(files.meshFiles.end(), {ballPath, slabPath, walkerPath});

    // The toon, fur and bump materials in the next free slots.
    const int32_t toonNumber = scene.Materials().LowestFreeSlot();
    // Each number is read just before its CreateMaterial call, while that slot is still the lowest
    // free one, so each read/create pair must stay together in this order.
    fx::Material* toon = scene.Materials().CreateMaterial();
    const int32_t furNumber = scene.Materials().LowestFreeSlot();
    fx::Material* fur = scene.Materials().CreateMaterial();
    const int32_t bumpNumber = scene.Materials().LowestFreeSlot();
    fx::Material* bump = scene.Materials().CreateMaterial();
    // Checked only after all three creates, so a failure returns with any material already created
    // left in the scene.
    if (toon == nullptr || fur == nullptr || bump == nullptr) {
        error = "cannot make the materials";
        return false;
    }
    toon->SetName("Toon");
    auto* toonPass = static_cast<fx::VertexShaderPass*>(toon->AddPass(fx::kToonPassKind));
    // Light 0 is the directional light that BuildDemoScene adds.
    toonPass->lightIndex = 0;
    toonPass->Inner().colours.diffuse = {1.0f, 0.55f, 0.1f, 1.0f};
    fur->SetName("Fur");
    auto* furPass = static_cast<fx::VertexShaderPass*>(fur->AddPass(fx::kFurGrassPassKind));
    furPass->lightIndex = 0;
    furPass->Inner().stages[0] = Stage(AddTexture(furPath), gfx::TextureOp::Modulate,
                                       gfx::TextureArg::kTexture, gfx::TextureArg::kDiffuse);
    bump->SetName("Bump");
    auto* bumpPass = static_cast<fx::VertexShaderPass*>(bump->AddPass(fx::kBumpMapPassKind));
    // Light 1 is the point light that BuildDemoScene adds.
    bumpPass->lightIndex = 1;
    bumpPass->Inner().stages[0] = Stage(AddTexture(bumpsPath), gfx::TextureOp::DotProduct3,
                                        gfx::TextureArg::kTexture, gfx::TextureArg::kDiffuse);
    // Stage 1 multiplies the result of stage 0 (kCurrent) by the checker written by
    // BuildDemoScene.
    bumpPass->Inner().stages[1] =
        Stage(AddTexture(platform::JoinPath(folder, "checker.png")), gfx::TextureOp::Modulate,
              gfx::TextureArg::kTexture, gfx::TextureArg::kCurrent);

    // Slots 7 to 9 (the special kinds before them take 4 to 6).
    if (!PlaceWithMaterial(scene, 7, ballPath, {-15.0f, 0.9f, kRowZ}, kBallScale, toonNumber,
                           error) ||
        !PlaceWithMaterial(scene, 8, ballPath, {-4.5f, 0.9f, kRowZ}, kBallScale, furNumber,
                           error) ||
        !PlaceWithMaterial(scene, 9, slabPath, {4.0f, 1.5f, kRowZ}, 1.25f, bumpNumber, error)) {
        return false;
    }

    // Unlike the three objects above, the skinned mesh takes whatever slot the scene hands out,
    // and a negative slot means failure.
    const int32_t slot = scene.AddObjectOfKind(scene::KindCode::kSkinnedMesh);
    auto* walker =
        slot >= 0 ? dynamic_cast<scene::SkinnedMesh*>(scene.Object(slot)->Extension()) : nullptr;
    if (walker == nullptr) {
        error = "cannot add the skinned mesh";
        return false;
    }
    scene.Object(slot)->Block().AssignScale({1.3f, 1.3f, 1.3f});
    scene.Object(slot)->Block().Assign({14.0f, 2.5f, kRowZ}, {0, 0, 1}, {0, 1, 0});
    walker->SetPath(walkerPath);
    // Two keys map scene time to animation time one to one. For example, at 6 keys a second with a
    // 4 s length, the end key is frame 24 and holds 4.
    walker->SetTimeMode(0);
    const float start[2] = {0.0f, 0.0f};
    const float end[2] = {kDemoLength, 0.0f};
    walker->KeyChannel().SetValueKey(0, start);
    walker->KeyChannel().SetValueKey(static_cast<int32_t>(kDemoLength * scene.KeysPerSecond()),
                                     end);
    return true;
}

}  // namespace tool

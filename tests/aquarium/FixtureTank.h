#pragma once
// A small aquarium tank built with the scene API for the aquarium's frame
// tests, `qlxm-tool play` tests and benchmarks. Its meshes (.x), textures
// (PNG) and the fixture fish (FixtureFish.h, as species 4 "percula.X" /
// "percula.dds" in the data folder) are written into a folder; the scene
// uses the agreed names of a variant-6 tank:
//
//   materials  "BlueGrass" and "LCaust!" (variant 6, scene level 2), every
//              caustic layer of variant 6 ("LCaust!", "LCaust!2", "RCaust!",
//              "RCaust!2", "MCaust!", "CaustBg", "Mmorcaust1", "Mmorcaust2",
//              "BgCaust", "fog-bg", "fog-left", "fog-right", "caustSand"),
//              "caust", "water", "Boubles1"
//   objects    a back wall, sand, rocks, blue grass, caustic planes (their
//              textures scroll at the water flow speed), the water surface,
//              a bubble emitter "Boubles1", a swaying Kupus grass, the fade
//              plane "black" in front of the camera, and the aquarium
//
// Cameras: slot 1 (current) at (0, 0, -6) looking along +z; slot 0 at the
// same place (its projection draws the fish). The tank's fish swim in front
// of the back wall, between x = -2.9 and 2.9.

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "FixtureFish.h"
#include "aquarium/Decoration.h"
#include "fx/ColourSet.h"
#include "fx/Material.h"
#include "fx/MaterialTable.h"
#include "fx/TexturePass.h"
#include "fx/TextureWrap.h"
#include "gfx/image/PngWriter.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/xfile/XSceneWriter.h"
#include "platform/Files.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/MaterialBinding.h"
#include "scene/ObjectKinds.h"
#include "scene/ParticleSystem.h"
#include "scene/Scene.h"
#include "scene/SceneObject.h"
#include "store/TextureLibrary.h"

namespace tanktest {

struct FixtureTank {
    std::string folder;
    std::string dataFolder;  // the fish models and textures
    int32_t aquariumSlot = -1;
    int32_t blackSlot = -1;
    int32_t bubbleSlot = -1;
    int32_t kupusSlot = -1;
};

namespace detail {

using gfx::Vec3;

constexpr uint32_t kFvf = gfx::Fvf::kXyz | gfx::Fvf::kNormal | gfx::Fvf::Tex(1);
constexpr uint32_t kTextureSide = 64;

// A quad of two triangles from corners a b c d (clockwise from its front),
// texture coordinates (0, 0) at a to (tile, tile) at c.
inline gfx::Mesh Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, float tile) {
    std::vector<uint32_t> indices = {0, 1, 2, 0, 2, 3};
    gfx::Mesh mesh = *gfx::Mesh::CreateWithFaces(4, std::move(indices), {0, 0}, 0, kFvf);
    const Vec3 corners[4] = {a, b, c, d};
    const gfx::Vec2 uv[4] = {{0, 0}, {tile, 0}, {tile, tile}, {0, tile}};
    for (uint32_t i = 0; i < 4; ++i) {
        mesh.SetPosition(i, corners[i]);
        mesh.SetTexCoord(i, 0, uv[i]);
    }
    mesh.ComputeNormals();
    return mesh;
}

// An upright panel in the x-y plane facing -z (towards the camera).
inline gfx::Mesh Panel(float width, float height, float tile = 1.0f) {
    const float w = width * 0.5f;
    const float h = height * 0.5f;
    return Quad({-w, h, 0}, {w, h, 0}, {w, -h, 0}, {-w, -h, 0}, tile);
}

// A level panel in the x-z plane facing +y.
inline gfx::Mesh Floor(float width, float depth, float tile = 1.0f) {
    const float w = width * 0.5f;
    const float d = depth * 0.5f;
    return Quad({-w, 0, d}, {w, 0, d}, {w, 0, -d}, {-w, 0, -d}, tile);
}

inline gfx::Mesh Block(float width, float height, float depth) {
    return *gfx::CreateBox(width, height, depth);
}

inline bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba) {
    const std::vector<uint8_t> png =
        gfx::EncodePngRgba(rgba.data(), kTextureSide, kTextureSide, kTextureSide * 4);
    return !png.empty() && platform::WriteWholeFile(path, png);
}

// Texels from a function of (u, v) in [0, 1) giving RGBA bytes.
template <typename F>
std::vector<uint8_t> Texels(F texel) {
    std::vector<uint8_t> rgba(kTextureSide * kTextureSide * 4);
    for (uint32_t y = 0; y < kTextureSide; ++y) {
        for (uint32_t x = 0; x < kTextureSide; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / kTextureSide;
            const float v = (static_cast<float>(y) + 0.5f) / kTextureSide;
            const std::array<uint8_t, 4> c = texel(u, v);
            for (int i = 0; i < 4; ++i) {
                rgba[(y * kTextureSide + x) * 4 + static_cast<uint32_t>(i)] =
                    c[static_cast<size_t>(i)];
            }
        }
    }
    return rgba;
}

inline uint8_t Byte(float value) {
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Bright wavy lines: a caustic pattern, tiling seamlessly.
inline std::array<uint8_t, 4> Caustic(float u, float v) {
    constexpr float kTau = 6.2831853f;
    const float a = std::sin(kTau * (u * 2.0f + 0.3f * std::sin(kTau * v * 2.0f)));
    const float b = std::sin(kTau * (v * 2.0f + 0.3f * std::sin(kTau * u * 3.0f)));
    const float line = std::max(0.0f, 1.0f - 4.0f * std::min(std::fabs(a), std::fabs(b)));
    const uint8_t c = Byte(line);
    return {c, c, c, c};
}

inline int32_t AddTexture(const std::string& path) {
    store::TextureLibrary* library = store::GetTextureLibrary();
    if (library == nullptr) {
        return 0;
    }
    std::string found = path;
    const int32_t id = library->AddTexture(found);
    return id > 0 ? id : 0;
}

struct PassSpec {
    int32_t texture = 0;
    bool additive = false;       // SRCALPHA + ONE, no depth writes
    bool transparent = false;    // SRCALPHA + INVSRCALPHA, no depth writes
    bool textureFactor = false;  // texture x the texture factor
    uint32_t factor = 0xffffffff;
    platform::ColourF diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    platform::ColourF ambient{0.3f, 0.3f, 0.3f, 1.0f};
};

inline int32_t AddMaterial(scene::Scene& scene, const std::string& name, const PassSpec& spec) {
    const int32_t slot = scene.Materials().LowestFreeSlot();
    fx::Material* material = scene.Materials().CreateMaterial();
    material->SetName(name);
    auto* pass = static_cast<fx::TexturePass*>(material->AddPass(fx::kTexturePassKind));
    pass->cullMode = 1;
    pass->colours.use = 1;
    pass->colours.diffuse = spec.diffuse;
    pass->colours.ambient = spec.ambient;
    if (spec.texture > 0) {
        pass->stages[0].enabled = 1;
        pass->stages[0].textureId = spec.texture;
        if (spec.textureFactor) {
            pass->stages[0].colorArg2 = 3;  // TFACTOR
            pass->textureFactor = spec.factor;
        }
    }
    if (spec.additive || spec.transparent) {
        pass->alphaBlend = 1;
        pass->srcBlend = 5;                       // SRCALPHA
        pass->destBlend = spec.additive ? 2 : 6;  // ONE : INVSRCALPHA
        pass->zWrite = 0;
    }
    return slot;
}

// Loads a one-mesh .x file written from mesh and places it.
inline scene::SceneObject* Place(scene::Scene& scene, const std::string& folder,
                                 const std::string& name, const gfx::Mesh& mesh,
                                 const Vec3& position, int32_t material, std::string& error) {
    gfx::MeshMaterial white;
    white.diffuse = {1, 1, 1, 1};
    white.ambient = {1, 1, 1, 1};
    gfx::XFrameNode frame{name, gfx::Matrix::Identity(), {{name + "Mesh", &mesh, {white}}}, {}};
    const std::string path = platform::JoinPath(folder, name + ".x");
    if (!platform::WriteWholeFile(path, gfx::WriteFramesToX(std::vector<gfx::XFrameNode>{frame}))) {
        error = "cannot write " + path;
        return nullptr;
    }
    const int32_t slot = scene.AddObjectFromFile(path);
    if (slot < 0) {
        error = "cannot load " + path;
        return nullptr;
    }
    scene::SceneObject* object = scene.Object(slot);
    object->Block().SetDisplayName(name);
    object->Block().AssignScale({1.0f, 1.0f, 1.0f});
    object->Block().Assign(position, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    if (material > 0) {
        object->ForEachMeshNode([material](scene::SceneObject& node) {
            scene::MaterialBinding& binding = node.MakeBinding();
            binding.use = 1;
            binding.materialNumber = material;
        });
    }
    return object;
}

// The object's first mesh node's wrap of pass row 0, stage 0: projected onto
// its x-y plane, tiled, scrolling with the water flow (origin x 69).
inline void Scroll(scene::SceneObject& object, const Vec3& size, float tile, float vx, float vy) {
    object.ForEachMeshNode([&](scene::SceneObject& node) {
        fx::TextureWrap* wrap = node.MakeBinding().MakeWrap(0, 0);
        wrap->SetMode(3);
        wrap->SetSize(size);
        wrap->SetTile(tile, tile);
        wrap->SetOrigin(fx::TextureWrap::kWaterFlowOrigin, 0.0f);
        wrap->SetVelocity(vx, vy);
    });
}

}  // namespace detail

// Writes the tank's files into folder (fish into folder/data) and builds it
// into scene (which is reset first). The aquarium, particle-system and
// decoration kinds must be registered, and the texture library installed
// with a device (it reads the textures). False with a reason in error.
inline bool BuildFixtureTank(scene::Scene& scene, const std::string& folder, FixtureTank& tank,
                             std::string& error) {
    using detail::AddMaterial;
    using detail::PassSpec;
    using detail::Place;
    using gfx::Vec3;
    tank = {};
    tank.folder = folder;
    tank.dataFolder = platform::JoinPath(folder, "data");
    platform::MakeFolders(tank.dataFolder);
    if (!platform::WriteWholeFile(platform::JoinPath(tank.dataFolder, "percula.X"),
                                  fishtest::FixtureFishX()) ||
        !gfx::WritePng(platform::JoinPath(tank.dataFolder, "percula.dds"),
                       fishtest::FixtureTexture())) {
        error = "cannot write the fish";
        return false;
    }

    // Textures.
    const std::string causticPng = platform::JoinPath(folder, "caustics.png");
    const std::string sandPng = platform::JoinPath(folder, "sand.png");
    const std::string backPng = platform::JoinPath(folder, "back.png");
    const std::string rockPng = platform::JoinPath(folder, "rock.png");
    const std::string bubblePng = platform::JoinPath(folder, "bubble.png");
    const std::string waterPng = platform::JoinPath(folder, "water.png");
    bool written = detail::WritePng(causticPng, detail::Texels(detail::Caustic));
    written = written && detail::WritePng(
                             sandPng, detail::Texels([](float u, float v) {
                                 const float n = 0.5f + 0.25f * std::sin(91.0f * u + 37.0f * v) *
                                                            std::sin(53.0f * v - 29.0f * u);
                                 return std::array<uint8_t, 4>{detail::Byte(0.85f * n + 0.3f),
                                                               detail::Byte(0.75f * n + 0.25f),
                                                               detail::Byte(0.5f * n + 0.15f), 255};
                             }));
    written = written && detail::WritePng(backPng, detail::Texels([](float, float v) {
                                              return std::array<uint8_t, 4>{
                                                  detail::Byte(0.1f + 0.1f * (1 - v)),
                                                  detail::Byte(0.35f + 0.3f * (1 - v)),
                                                  detail::Byte(0.55f + 0.4f * (1 - v)), 255};
                                          }));
    written =
        written && detail::WritePng(
                       rockPng, detail::Texels([](float u, float v) {
                           const float n = 0.45f + 0.2f * std::sin(23.0f * u) * std::cos(19.0f * v);
                           return std::array<uint8_t, 4>{detail::Byte(n), detail::Byte(n * 0.95f),
                                                         detail::Byte(n * 0.85f), 255};
                       }));
    written =
        written &&
        detail::WritePng(
            bubblePng, detail::Texels([](float u, float v) {
                const float r = std::hypot(u - 0.5f, v - 0.5f) * 2.0f;
                const float ring = r < 1.0f ? std::max(0.15f, std::pow(r, 6.0f)) : 0.0f;
                const float shine = std::hypot(u - 0.35f, v - 0.35f) < 0.12f ? 1.0f : 0.0f;
                return std::array<uint8_t, 4>{255, 255, 255, detail::Byte(std::max(ring, shine))};
            }));
    written = written && detail::WritePng(
                             waterPng, detail::Texels([](float u, float v) {
                                 const float w =
                                     0.5f + 0.5f * std::sin(6.2831853f *
                                                            (u + 0.2f * std::sin(6.2831853f * v)));
                                 return std::array<uint8_t, 4>{detail::Byte(0.5f + 0.3f * w),
                                                               detail::Byte(0.75f + 0.2f * w), 255,
                                                               detail::Byte(0.25f + 0.2f * w)};
                             }));
    if (!written) {
        error = "cannot write the textures";
        return false;
    }

    scene.Reset();
    scene.SetKeysPerSecond(6.0f);
    scene.Clock().SetLength(600.0f);
    scene.Play(anim::PlayMode::Loop);
    scene.SetBackground({0.02f, 0.06f, 0.12f, 1.0f});
    scene.SetAmbient({0.5f, 0.5f, 0.5f, 1.0f});
    scene.SetFogColour({0.1f, 0.3f, 0.4f, 1.0f});
    scene.SetFogEnabled(true);
    scene.SetFogBegin(15.0f);
    scene.SetFogEnd(40.0f);

    const int32_t caustic = detail::AddTexture(causticPng);
    const int32_t sand = detail::AddTexture(sandPng);
    const int32_t back = detail::AddTexture(backPng);
    const int32_t rock = detail::AddTexture(rockPng);
    const int32_t bubble = detail::AddTexture(bubblePng);
    const int32_t water = detail::AddTexture(waterPng);

    // Slots 1 and 2 first, so that "BlueGrass" and "LCaust!" lie above 2.
    const PassSpec plain;
    PassSpec rockSpec;
    rockSpec.texture = rock;
    AddMaterial(scene, "Rock", rockSpec);
    AddMaterial(scene, "Plain", plain);
    PassSpec grass;
    grass.diffuse = {0.2f, 0.5f, 0.9f, 1.0f};
    grass.ambient = {0.1f, 0.3f, 0.6f, 1.0f};
    const int32_t blueGrass = AddMaterial(scene, "BlueGrass", grass);
    PassSpec layer;
    layer.texture = caustic;
    layer.additive = true;
    layer.diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
    layer.ambient = {0.35f, 0.35f, 0.35f, 1.0f};
    const char* layerNames[] = {"LCaust!", "LCaust!2", "RCaust!", "RCaust!2", "MCaust!", "CaustBg"};
    int32_t layers[6] = {};
    for (int i = 0; i < 6; ++i) {
        layers[i] = AddMaterial(scene, layerNames[i], layer);
    }
    const int32_t mmor1 = AddMaterial(scene, "Mmorcaust1", rockSpec);
    const int32_t mmor2 = AddMaterial(scene, "Mmorcaust2", rockSpec);
    PassSpec backSpec;
    backSpec.texture = back;
    const int32_t bgCaust = AddMaterial(scene, "BgCaust", backSpec);
    PassSpec fogSpec;
    fogSpec.transparent = true;
    fogSpec.diffuse = {0.0f, 0.0f, 0.0f, 0.0f};
    const int32_t fogBack = AddMaterial(scene, "fog-bg", fogSpec);
    const int32_t fogLeft = AddMaterial(scene, "fog-left", fogSpec);
    const int32_t fogRight = AddMaterial(scene, "fog-right", fogSpec);
    PassSpec sandSpec;
    sandSpec.texture = sand;
    const int32_t caustSand = AddMaterial(scene, "caustSand", sandSpec);
    AddMaterial(scene, "caust", layer);
    PassSpec waterSpec;
    waterSpec.texture = water;
    waterSpec.transparent = true;
    waterSpec.diffuse = {0.6f, 0.8f, 1.0f, 0.6f};
    waterSpec.ambient = {0.3f, 0.4f, 0.5f, 0.6f};
    const int32_t waterMat = AddMaterial(scene, "water", waterSpec);
    PassSpec bubbleSpec;
    bubbleSpec.texture = bubble;
    bubbleSpec.additive = true;
    bubbleSpec.textureFactor = true;
    bubbleSpec.factor = 0xffc8e8ff;
    const int32_t boubles = AddMaterial(scene, "Boubles1", bubbleSpec);

    // The tank.
    using detail::Block;
    using detail::Floor;
    using detail::Panel;
    struct Item {
        std::string name;
        gfx::Mesh mesh;
        Vec3 at;
        int32_t material;
        bool scroll;
        float vx;
        float vy;
    };
    std::vector<Item> items;
    items.push_back({"backwall", Panel(16, 9), {0, 0.5f, 7.0f}, bgCaust, false, 0, 0});
    items.push_back({"caustback", Panel(16, 9), {0, 0.5f, 6.9f}, layers[5], true, 0.004f, 0.002f});
    items.push_back(
        {"caustleft", Panel(7, 8), {-4.0f, 0.5f, 4.8f}, layers[0], true, 0.003f, -0.002f});
    items.push_back(
        {"caustleft2", Panel(7, 8), {-3.5f, 0.5f, 5.2f}, layers[1], true, -0.002f, 0.003f});
    items.push_back(
        {"caustright", Panel(7, 8), {4.0f, 0.5f, 4.8f}, layers[2], true, -0.003f, -0.002f});
    items.push_back(
        {"caustright2", Panel(7, 8), {3.5f, 0.5f, 5.2f}, layers[3], true, 0.002f, 0.003f});
    items.push_back(
        {"caustmid", Panel(6, 8), {0.0f, 0.5f, 5.6f}, layers[4], true, 0.0025f, 0.0025f});
    items.push_back({"fogback", Panel(16, 9), {0, 0.5f, 6.5f}, fogBack, false, 0, 0});
    items.push_back({"fogleft", Panel(6, 9), {-5.0f, 0.5f, 3.0f}, fogLeft, false, 0, 0});
    items.push_back({"fogright", Panel(6, 9), {5.0f, 0.5f, 3.0f}, fogRight, false, 0, 0});
    items.push_back({"sand", Floor(16, 9, 4), {0, -1.8f, 3.5f}, caustSand, false, 0, 0});
    items.push_back(
        {"rockleft", Block(1.8f, 1.2f, 1.2f), {-3.2f, -1.3f, 4.5f}, mmor1, false, 0, 0});
    items.push_back(
        {"rockright", Block(1.4f, 0.9f, 1.0f), {3.0f, -1.4f, 4.0f}, mmor2, false, 0, 0});
    items.push_back({"water", Floor(16, 9, 3), {0, 2.3f, 3.5f}, waterMat, false, 0, 0});
    for (int i = 0; i < 5; ++i) {
        items.push_back({"blade" + std::to_string(i),
                         Panel(0.12f, 1.0f + 0.2f * static_cast<float>(i % 3)),
                         {-1.8f + 0.25f * static_cast<float>(i), -1.3f, 5.5f},
                         blueGrass,
                         false,
                         0,
                         0});
    }
    for (Item& item : items) {
        scene::SceneObject* object =
            Place(scene, folder, item.name, item.mesh, item.at, item.material, error);
        if (object == nullptr) {
            return false;
        }
        if (item.scroll) {
            detail::Scroll(*object, {4.0f, 4.0f, 1.0f}, 1.0f, item.vx, item.vy);
        }
    }

    // The fade plane: black, transparent until a fade runs; drawn last.
    scene::SceneObject* black =
        Place(scene, folder, "black", Panel(30, 30), {0.0f, 0.0f, -4.5f}, 0, error);
    if (black == nullptr) {
        return false;
    }
    black->SetRenderGroup(2);
    black->ForEachMeshNode([](scene::SceneObject& node) {
        auto colours = std::make_unique<fx::ColourSet>();
        colours->diffuse = {0.0f, 0.0f, 0.0f, 0.0f};
        colours->ambient = {0.0f, 0.0f, 0.0f, 0.0f};
        node.MakeBinding().ownColours = std::move(colours);
    });
    for (int32_t slot = 0; slot < scene::Scene::kObjectSlots; ++slot) {
        if (scene.Object(slot) == black) {
            tank.blackSlot = slot;
        }
    }

    // Bubbles rising from the sand on the right.
    tank.bubbleSlot = scene.AddObjectOfKind(scene::KindCode::kParticleSystem);
    if (tank.bubbleSlot < 0) {
        error = "cannot add the bubble emitter";
        return false;
    }
    scene::SceneObject* emitter = scene.Object(tank.bubbleSlot);
    emitter->Block().SetDisplayName("Boubles1");
    emitter->Block().Assign({1.6f, -1.7f, 3.8f}, {0, 0, 1}, {0, 1, 0});
    scene::MaterialBinding& bubbleBinding = emitter->MakeBinding();
    bubbleBinding.use = 1;
    bubbleBinding.materialNumber = boubles;
    fx::ParticleParams& p =
        static_cast<scene::ParticleSystem*>(emitter->Extension())->Emitter().Params();
    p.boxSize = {0.15f, 0.0f, 0.15f};
    p.endSize = fx::ParticleEmitter::kBubbleEndSize;
    p.speed = 9.0f;
    p.speedVariability = 1.5f;
    p.spread = 6.0f;
    p.lifetime = 0.5f;
    p.emissionRate = 60;
    p.startColour = {0.8f, 0.9f, 1.0f, 0.9f};
    p.middleColour = {0.8f, 0.9f, 1.0f, 0.9f};
    p.endColour = {0.8f, 0.9f, 1.0f, 0.6f};
    p.wobbleRateVariability = 2.0f;
    p.wobbleAmplitude = 0.3f;

    // A swaying grass tuft (Kupus type 4): a stalk of five bones, modelled
    // at the size the sway's offsets of a few units suit (50 units tall).
    {
        const gfx::Mesh segment = detail::Block(2.0f, 10.0f, 2.0f);
        // Glowing green rather than lit: at this object scale the lights
        // would meet normals scaled up 33 times (they are not renormalised).
        gfx::MeshMaterial green;
        green.diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
        green.emissive = {0.25f, 0.6f, 0.3f, 1.0f};
        gfx::XFrameNode stalk;
        stalk.name = "tuft";
        gfx::XFrameNode* parent = &stalk;
        for (int i = 1; i <= 5; ++i) {
            gfx::XFrameNode bone;
            bone.name = "b" + std::to_string(i);
            bone.matrix = gfx::Matrix::Translation(0.0f, i == 1 ? 5.0f : 10.0f, 0.0f);
            bone.meshes.push_back({"seg" + std::to_string(i), &segment, {green}});
            parent->children.push_back(bone);
            parent = &parent->children.back();
        }
        gfx::XFrameNode grassMark;
        grassMark.name = "grass";
        stalk.children.push_back(grassMark);
        const std::string path = platform::JoinPath(folder, "tuft.x");
        if (!platform::WriteWholeFile(path,
                                      gfx::WriteFramesToX(std::vector<gfx::XFrameNode>{stalk}))) {
            error = "cannot write " + path;
            return false;
        }
        tank.kupusSlot = scene.AddObjectOfKind(scene::KindCode::kKupus);
        if (tank.kupusSlot < 0) {
            error = "cannot add the Kupus";
            return false;
        }
        scene::SceneObject* kupus = scene.Object(tank.kupusSlot);
        kupus->Block().SetDisplayName("tuft");
        kupus->Block().Assign({-1.9f, -1.8f, 3.6f}, {0, 0, 1}, {0, 1, 0});
        kupus->Block().AssignScale({0.03f, 0.03f, 0.03f});
        static_cast<aquarium::Decoration*>(kupus->Extension())->SetPath(path);
    }

    // The aquarium: the tank's fish space (115 x 35 x 35 at one tenth) at
    // half size, in front of the back wall.
    tank.aquariumSlot = scene.AddObjectOfKind(scene::KindCode::kAquarium);
    if (tank.aquariumSlot < 0) {
        error = "cannot add the aquarium";
        return false;
    }
    scene::SceneObject* aquarium = scene.Object(tank.aquariumSlot);
    aquarium->Block().Assign({-2.875f, -1.4f, 2.0f}, {0, 0, 1}, {0, 1, 0});
    aquarium->Block().AssignScale({0.5f, 0.5f, 0.5f});

    // Lights: slot 1 is the aquarium's second light.
    if (scene.AddLight(gfx::LightType::Directional, 0) != 0 ||
        scene.AddLight(gfx::LightType::Directional, 1) != 1) {
        error = "cannot add the lights";
        return false;
    }
    scene.LightAt(0)->SetDiffuse(0.3f, 0.3f, 0.3f, 1.0f);
    scene.LightAt(0)->Block().Assign({0, 10, -10}, {0.2f, -1.0f, 0.4f}, {0, 0, 1});
    scene.LightAt(1)->Block().Assign({0, 10, 0}, {0.0f, -1.0f, 0.2f}, {0, 0, 1});

    // Cameras: slot 0 draws the fish, slot 1 the scene.
    if (scene.CameraAt(0) == nullptr) {
        scene.AddCamera(0);
    }
    if (scene.AddCamera(1) != 1) {
        error = "cannot add the cameras";
        return false;
    }
    for (int32_t slot : {0, 1}) {
        scene::Camera* camera = scene.CameraAt(slot);
        camera->Block().Assign({0.0f, 0.0f, -6.0f}, {0, 0, 1}, {0, 1, 0});
        camera->SetProjection(0.7975f, 1.3333f, 0.5f, 100.0f);
    }
    scene.SetCurrentCameraIndex(1);
    return true;
}

}  // namespace tanktest

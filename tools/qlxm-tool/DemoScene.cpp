/*
 * Builds the whole demo scene from scratch. It resets the scene, sets its key rate and looping
 * clock, writes two generated textures and four box meshes as .x files, creates the Ground and
 * Glass materials and loads the meshes into object slots 0 to 3. It then keys the tower's movement
 * and the colour of its top, and adds two lights, two cameras, fog and a keyed ambient colour.
 * AddKinds and AddDemoEffects add the rest in that order. Every file written is recorded in the
 * DemoScene lists, and the first failure stops the build with its reason in error.
 */
#include "DemoScene.h"

#include <cmath>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include "DemoEffects.h"

#include "fx/ColourSet.h"
#include "fx/LensFlare.h"
#include "fx/Material.h"
#include "fx/ShaderPass.h"
#include "fx/TexturePass.h"
#include "gfx/image/PngWriter.h"
#include "gfx/math/Matrix.h"
#include "gfx/mesh/Fvf.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/xfile/XSceneWriter.h"
#include "platform/Files.h"
#include "scene/Camera.h"
#include "scene/LensFlareObject.h"
#include "scene/Light.h"
#include "scene/ObjectKinds.h"
#include "scene/ParticleSystem.h"
#include "scene/Scene.h"
#include "scene/SceneObject.h"
#include "scene/StandardKinds.h"
#include "scene/Text3D.h"
#include "store/TextureLibrary.h"

namespace tool {
namespace {

using gfx::Vec3;

constexpr float kKeysPerSecond = 6.0f;
// Keys at frame 0 and kLastKey span the whole clock; a 4 s length, for example, gives 24.
constexpr int32_t kLastKey = static_cast<int32_t>(kDemoLength * kKeysPerSecond);
constexpr uint32_t kTextureSize = 64;

// A box like gfx::CreateBox with texture coordinates: each side spans the
// whole texture.
std::optional<gfx::Mesh> TexturedBox(float width, float height, float depth) {
    std::optional<gfx::Mesh> box = gfx::CreateBox(width, height, depth);
    if (!box) {
        return std::nullopt;
    }
    // A fresh mesh with room for texture coordinates; positions, normals and faces are copied from
    // the box index by index.
    auto mesh = gfx::Mesh::Create(box->FaceCount(), box->VertexCount(), gfx::kMeshSystemMem,
                                  gfx::Fvf::kXyz | gfx::Fvf::kNormal | gfx::Fvf::kTex1);
    if (!mesh) {
        return std::nullopt;
    }
    // The vertex at index v gets corner v % 4, as in Slab in DemoEffects.cpp.
    const gfx::Vec2 corners[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (uint32_t v = 0; v < box->VertexCount(); ++v) {
        mesh->SetPosition(v, box->Position(v));
        mesh->SetNormal(v, box->Normal(v));
        mesh->SetTexCoord(v, 0, corners[v % 4]);
    }
    for (uint32_t face = 0; face < box->FaceCount(); ++face) {
        mesh->SetFace(face, box->Index(face, 0), box->Index(face, 1), box->Index(face, 2));
    }
    mesh->AttributeSort();
    return mesh;
}

// Every part gets the same faint grey specular at power 8. An empty texture leaves the material
// untextured.
gfx::MeshMaterial Coloured(float r, float g, float b, const std::string& texture = {}) {
    gfx::MeshMaterial material;
    material.diffuse = {r, g, b, 1.0f};
    material.specular = {0.2f, 0.2f, 0.2f, 1.0f};
    material.power = 8.0f;
    material.textureFile = texture;
    return material;
}

bool WriteTexture(const std::string& path, bool stripes, std::string& error) {
    std::vector<uint8_t> rgba(kTextureSize * kTextureSize * 4);
    for (uint32_t y = 0; y < kTextureSize; ++y) {
        for (uint32_t x = 0; x < kTextureSize; ++x) {
            uint8_t* texel = &rgba[(y * kTextureSize + x) * 4];
            // Stripes are columns 8 texels wide; the checker uses 16 x 16 squares. At (20, 5) the
            // checker is off and gives 90, while the stripes are on (20 / 8 = 2) and give white.
            const bool on = stripes ? (x / 8) % 2 == 0 : ((x / 16) + (y / 16)) % 2 == 0;
            // Off stripes come out (160, 160, 255), off checker squares (90, 90, 90).
            const uint8_t value = on ? 255 : (stripes ? 160 : 90);
            texel[0] = value;
            texel[1] = value;
            texel[2] = stripes ? 255 : value;
            texel[3] = 255;
        }
    }
    const std::vector<uint8_t> png =
        gfx::EncodePngRgba(rgba.data(), kTextureSize, kTextureSize, kTextureSize * 4);
    if (png.empty() || !platform::WriteWholeFile(path, png)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool WriteMesh(const std::string& path, const std::vector<gfx::XFrameNode>& roots,
               std::string& error) {
    if (!platform::WriteWholeFile(path, gfx::WriteFramesToX(roots))) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

int32_t AddTexture(const std::string& path) {
    store::TextureLibrary* library = store::GetTextureLibrary();
    if (library == nullptr) {
        return 0;
    }
    std::string found = path;
    const int32_t id = library->AddTexture(found);
    return id > 0 ? id : 0;
}

// SetValueKey receives only a pointer, so the array must hold as many floats as the channel has
// values: 3 here, 4 in Key4.
void Key3(anim::AnimChannel& channel, int32_t frame, const Vec3& v) {
    const float values[3] = {v.x, v.y, v.z};
    channel.SetValueKey(frame, values);
}

void Key4(anim::AnimChannel& channel, int32_t frame, const platform::ColourF& c) {
    const float values[4] = {c.r, c.g, c.b, c.a};
    channel.SetValueKey(frame, values);
}

// Places a loaded object: unit scale, facing +z.
scene::SceneObject* Place(scene::Scene& scene, int32_t slot, const std::string& path,
                          const Vec3& position, std::string& error) {
    // On failure error is set and null is returned, which the caller checks after all four
    // placements.
    if (scene.AddObjectFromFile(path, slot) != slot) {
        error = "cannot load " + path;
        return nullptr;
    }
    scene::SceneObject* object = scene.Object(slot);
    object->Block().AssignScale({1.0f, 1.0f, 1.0f});
    object->Block().Assign(position, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    return object;
}

// A white spot whose alpha falls off from its centre: particles and flares.
bool WriteGlow(const std::string& path, std::string& error) {
    // The buffer starts at 255, so every texel stays white and only alpha is written below.
    std::vector<uint8_t> rgba(kTextureSize * kTextureSize * 4, 255);
    const float half = kTextureSize * 0.5f;
    for (uint32_t y = 0; y < kTextureSize; ++y) {
        for (uint32_t x = 0; x < kTextureSize; ++x) {
            // r is the distance from the texel's centre to the image's centre, in half-widths.
            // Texel (32, 32) gives about 0.022 and alpha 244, while corner (0, 0) gives about 1.39
            // and alpha 0.
            const float r = std::hypot(x + 0.5f - half, y + 0.5f - half) / half;
            const float a = r < 1.0f ? (1.0f - r) * (1.0f - r) : 0.0f;
            rgba[(y * kTextureSize + x) * 4 + 3] = static_cast<uint8_t>(a * 255.0f + 0.5f);
        }
    }
    const std::vector<uint8_t> png =
        gfx::EncodePngRgba(rgba.data(), kTextureSize, kTextureSize, kTextureSize * 4);
    if (png.empty() || !platform::WriteWholeFile(path, png)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// A material of one pass that adds its texture's colour times the texture
// factor, weighted by the texture's alpha and the material's (SRCALPHA +
// ONE), without fog or depth writes.
fx::Material* GlowMaterial(scene::Scene& scene, const char* name, int32_t textureId,
                           uint32_t colour, int32_t& number) {
    // The number is read before the create, while that slot is still the lowest free one.
    number = scene.Materials().LowestFreeSlot();
    fx::Material* material = scene.Materials().CreateMaterial();
    if (material == nullptr) {
        return nullptr;
    }
    material->SetName(name);
    auto* pass = static_cast<fx::TexturePass*>(material->AddPass(fx::kTexturePassKind));
    pass->alphaBlend = 1;
    pass->srcBlend = 5;   // SRCALPHA
    pass->destBlend = 2;  // ONE
    pass->zWrite = 0;
    pass->fogOff = 1;
    // The packed colour reaches the stage through its TFACTOR argument below.
    pass->textureFactor = colour;
    pass->stages[0].enabled = 1;
    pass->stages[0].textureId = textureId;
    pass->stages[0].colorArg2 = 3;  // TFACTOR
    return material;
}

void Bind(scene::SceneObject& node, int32_t materialNumber) {
    scene::MaterialBinding& binding = node.MakeBinding();
    binding.use = 1;
    binding.materialNumber = materialNumber;
}

// The special kinds: a fountain of particles, a lens flare and a 3D text.
bool AddKinds(scene::Scene& scene, const std::string& folder, DemoScene& files,
              std::string& error) {
    // Registered before the AddObjectOfKind calls below, which ask for these kinds.
    scene::RegisterStandardKinds();
    const std::string glow = platform::JoinPath(folder, "glow.png");
    if (!WriteGlow(glow, error)) {
        return false;
    }
    files.textureFiles.push_back(glow);
    const int32_t glowId = AddTexture(glow);
    int32_t spray = 0;
    int32_t shine = 0;
    // Gold is created before the two glow materials, so its number is taken first.
    const int32_t goldNumber = scene.Materials().LowestFreeSlot();
    fx::Material* gold = scene.Materials().CreateMaterial();
    // Spray and Shine share the glow texture and differ only in their colour.
    if (GlowMaterial(scene, "Spray", glowId, 0xff80c0ff, spray) == nullptr ||
        GlowMaterial(scene, "Shine", glowId, 0xffffe0a0, shine) == nullptr || gold == nullptr) {
        error = "cannot make the materials";
        return false;
    }
    gold->SetName("Gold");
    auto* goldPass = static_cast<fx::TexturePass*>(gold->AddPass(fx::kTexturePassKind));
    goldPass->colours.use = 1;
    goldPass->colours.diffuse = {1.0f, 0.8f, 0.2f, 1.0f};
    goldPass->colours.ambient = {0.6f, 0.45f, 0.1f, 1.0f};

    const int32_t fountainSlot = scene.AddObjectOfKind(scene::KindCode::kParticleSystem);
    const int32_t flareSlot = scene.AddObjectOfKind(scene::KindCode::kLensFlare);
    const int32_t textSlot = scene.AddObjectOfKind(scene::KindCode::kText3D);
    if (fountainSlot < 0 || flareSlot < 0 || textSlot < 0) {
        error = "cannot add the particle system, the lens flare and the 3D text";
        return false;
    }
    scene::SceneObject* fountain = scene.Object(fountainSlot);
    fountain->Block().Assign({-1.5f, -1.5f, -16.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    Bind(*fountain, spray);
    fx::ParticleEmitter& emitter =
        static_cast<scene::ParticleSystem*>(fountain->Extension())->Emitter();
    fx::ParticleParams& p = emitter.Params();
    // A zero height makes particles start from a flat 0.1 x 0.1 square.
    p.boxSize = {0.1f, 0.0f, 0.1f};
    p.speed = 28.0f;
    p.speedVariability = 3.0f;
    p.spread = 14.0f;
    p.lifetime = 0.55f;
    // At 300 a second with a 0.55 s life, about 165 particles are alive at once.
    p.emissionRate = 300;
    p.startSize = 0.15f;
    p.middleSize = 0.25f;
    p.endSize = 0.4f;
    p.startColour = {0.7f, 0.9f, 1.0f, 1.0f};
    p.middleColour = {0.4f, 0.7f, 1.0f, 0.9f};
    // Particles fade to alpha 0, so under SRCALPHA + ONE they vanish as they die.
    p.endColour = {0.2f, 0.4f, 1.0f, 0.0f};
    emitter.SetStartStrength(1.0f);
    emitter.SetEndStrength(1.0f);

    scene::SceneObject* flare = scene.Object(flareSlot);
    flare->Block().Assign({14.0f, 14.0f, 30.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    Bind(*flare, shine);

    scene::SceneObject* text = scene.Object(textSlot);
    auto* words = static_cast<scene::Text3D*>(text->Extension());
    words->SetText("Quillax");
    words->SetFaceName("DejaVu Sans");
    words->SetWeight(700);
    words->SetExtrusion(0.3f);
    // Build comes after every setter so the built text uses the chosen text, face, weight and
    // extrusion.
    words->Build();
    text->Block().Assign({-19.0f, 8.0f, 12.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    text->Block().AssignScale({2.5f, 2.5f, 2.5f});
    Bind(*text, goldNumber);
    return true;
}

}  // namespace

bool BuildDemoScene(scene::Scene& scene, const std::string& folder, DemoScene& files,
                    std::string& error) {
    // Both the lists and the scene start empty, so a repeated call does not keep earlier state.
    files = {};
    scene.Reset();
    scene.SetKeysPerSecond(kKeysPerSecond);
    scene.Clock().SetLength(kDemoLength);
    scene.Clock().SetMode(static_cast<int32_t>(anim::PlayMode::Loop));

    const std::string checker = platform::JoinPath(folder, "checker.png");
    const std::string stripes = platform::JoinPath(folder, "stripes.png");
    if (!WriteTexture(checker, false, error) || !WriteTexture(stripes, true, error)) {
        return false;
    }
    files.textureFiles = {checker, stripes};

    // A deque keeps pointers to earlier meshes valid as more are pushed, which the frame nodes
    // below rely on.
    std::deque<gfx::Mesh> meshes;
    // A failed mesh yields null, and all five are checked together below.
    auto keep = [&meshes](std::optional<gfx::Mesh> mesh) -> const gfx::Mesh* {
        if (!mesh) {
            return nullptr;
        }
        meshes.push_back(std::move(*mesh));
        return &meshes.back();
    };
    const gfx::Mesh* slab = keep(TexturedBox(40.0f, 1.0f, 40.0f));
    const gfx::Mesh* body = keep(gfx::CreateBox(3.0f, 4.0f, 3.0f));
    const gfx::Mesh* top = keep(gfx::CreateBox(2.0f, 2.0f, 2.0f));
    const gfx::Mesh* pane = keep(gfx::CreateBox(10.0f, 8.0f, 0.2f));
    // The wall stands at z = 150, 180 units from the front camera at z = -30 and so past the fog
    // end of 90.
    const gfx::Mesh* wall = keep(gfx::CreateBox(400.0f, 200.0f, 1.0f));
    if (!slab || !body || !top || !pane || !wall) {
        error = "cannot build the meshes";
        return false;
    }

    gfx::XFrameNode floorFrame{
        "Floor", {}, {{"FloorMesh", slab, {Coloured(1, 1, 1, "checker.png")}}}, {}};
    // The Top frame sits 4 above the Tower frame, whose body is 4 tall.
    gfx::XFrameNode topFrame{"Top",
                             gfx::Matrix::Translation(0.0f, 4.0f, 0.0f),
                             {{"TopMesh", top, {Coloured(0, 1, 0)}}},
                             {}};
    gfx::XFrameNode towerFrame{"Tower", {}, {{"TowerMesh", body, {Coloured(1, 0, 0)}}}, {topFrame}};
    gfx::XFrameNode paneFrame{"Pane", {}, {{"PaneMesh", pane, {Coloured(0.2f, 0.6f, 1.0f)}}}, {}};
    gfx::XFrameNode wallFrame{"Wall", {}, {{"WallMesh", wall, {Coloured(1, 0, 0)}}}, {}};
    const std::string floorPath = platform::JoinPath(folder, "floor.x");
    const std::string towerPath = platform::JoinPath(folder, "tower.x");
    const std::string panePath = platform::JoinPath(folder, "pane.x");
    const std::string wallPath = platform::JoinPath(folder, "wall.x");
    // Short-circuiting stops at the first failed write, whose reason is already in error.
    if (!WriteMesh(floorPath, {floorFrame}, error) || !WriteMesh(towerPath, {towerFrame}, error) ||
        !WriteMesh(panePath, {paneFrame}, error) || !WriteMesh(wallPath, {wallFrame}, error)) {
        return false;
    }
    files.meshFiles = {floorPath, towerPath, panePath, wallPath};

    // Materials: 1 two texture stages, 2 a blending glass.
    const int32_t checkerId = AddTexture(checker);
    const int32_t stripesId = AddTexture(stripes);
    // Ground and Glass are bound below by the numbers 1 and 2, so they must be the first materials
    // created after the reset.
    fx::Material* ground = scene.Materials().CreateMaterial();
    fx::Material* glass = scene.Materials().CreateMaterial();
    if (ground == nullptr || glass == nullptr) {
        error = "cannot make the materials";
        return false;
    }
    ground->SetName("Ground");
    auto* groundPass = static_cast<fx::TexturePass*>(ground->AddPass(fx::kTexturePassKind));
    groundPass->stages[0].enabled = 1;
    groundPass->stages[0].textureId = checkerId;
    groundPass->stages[1].enabled = 1;
    groundPass->stages[1].textureId = stripesId;
    groundPass->stages[1].colorArg2 = 1;
    glass->SetName("Glass");
    auto* glassPass = static_cast<fx::TexturePass*>(glass->AddPass(fx::kTexturePassKind));
    glassPass->alphaBlend = 1;
    glassPass->srcBlend = 5;   // SRCALPHA
    glassPass->destBlend = 6;  // INVSRCALPHA
    glassPass->zWrite = 0;
    glassPass->colours.use = 1;
    glassPass->colours.diffuse = {0.2f, 0.6f, 1.0f, 0.5f};
    glassPass->colours.ambient = {0.1f, 0.3f, 0.5f, 0.5f};

    scene::SceneObject* floor = Place(scene, 0, floorPath, {0.0f, -2.0f, 0.0f}, error);
    scene::SceneObject* tower = Place(scene, 1, towerPath, {-8.0f, 0.0f, 0.0f}, error);
    scene::SceneObject* glassPane = Place(scene, 2, panePath, {4.0f, 1.0f, -6.0f}, error);
    scene::SceneObject* farWall = Place(scene, 3, wallPath, {0.0f, 0.0f, 150.0f}, error);
    if (!floor || !tower || !glassPane || !farWall) {
        return false;
    }
    floor->SetRenderGroup(1);
    scene::SceneObject* floorNode = floor->FirstChild();
    scene::MaterialBinding& floorBinding = floorNode->MakeBinding();
    floorBinding.use = 1;
    floorBinding.materialNumber = 1;
    fx::TextureWrap* projected = floorBinding.MakeWrap(0, 1);
    projected->SetMode(3);
    // The wrap's size matches the 40 x 1 x 40 floor box.
    projected->SetSize({40.0f, 1.0f, 40.0f});
    projected->SetTile(4.0f, 4.0f);

    // The first key repeats the position Place gave, and the tower slides from x = -8 to 8 over
    // the clock.
    Key3(tower->Block().PositionChannel(), 0, {-8.0f, 0.0f, 0.0f});
    Key3(tower->Block().PositionChannel(), kLastKey, {8.0f, 0.0f, 0.0f});
    // The tower's first child is the Tower frame, and its first child is the Top frame written in
    // tower.x.
    scene::SceneObject* towerTop = tower->FirstChild()->FirstChild();
    auto colours = std::make_unique<fx::ColourSet>();
    colours->diffuse = {0.0f, 0.0f, 1.0f, 1.0f};
    colours->ambient = {0.0f, 0.0f, 0.5f, 1.0f};
    Key4(colours->DiffuseTrack(), 0, {0.0f, 0.0f, 1.0f, 1.0f});
    Key4(colours->DiffuseTrack(), kLastKey, {1.0f, 1.0f, 0.0f, 1.0f});
    // The binding takes ownership of the colour set, which keys the top from blue to yellow over
    // the clock.
    towerTop->MakeBinding().ownColours = std::move(colours);

    glassPane->SetRenderGroup(2);
    scene::MaterialBinding& glassBinding = glassPane->FirstChild()->MakeBinding();
    glassBinding.use = 1;
    glassBinding.materialNumber = 2;

    // Lights: slot 0 lights the scene.
    if (scene.AddLight(gfx::LightType::Directional, 0) != 0 ||
        scene.AddLight(gfx::LightType::Point, 1) != 1) {
        error = "cannot add the lights";
        return false;
    }
    scene::Light* sun = scene.LightAt(0);
    sun->SetDiffuse(0.1f, 0.1f, 0.1f, 1.0f);
    // Assign takes a position, a direction and an up vector, as it does for the objects.
    sun->Block().Assign({0.0f, 20.0f, -20.0f}, {0.3f, -1.0f, 0.6f}, {0.0f, 0.0f, 1.0f});
    scene::Light* lamp = scene.LightAt(1);
    lamp->SetSpecular(1.0f, 0.5f, 0.25f, 1.0f);
    lamp->Block().Assign({5.0f, 5.0f, -5.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});

    // Cameras: 1 looks at the scene, 2 renders into a texture from above.
    if (scene.AddCamera(1) != 1 || scene.AddCamera(2) != 2) {
        error = "cannot add the cameras";
        return false;
    }
    scene::Camera* front = scene.CameraAt(1);
    front->Block().SetDisplayName("Front");
    front->Block().Assign({0.0f, 6.0f, -30.0f}, {0.0f, -0.2f, 1.0f}, {0.0f, 1.0f, 0.0f});
    scene::Camera* above = scene.CameraAt(2);
    above->Block().SetDisplayName("Top");
    above->Block().Assign({0.0f, 40.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    // Camera 2 renders into one 128-texel texture.
    above->SetRenderToTexture(true);
    above->SetTextureSize(128);
    above->SetTextureCount(1);
    // Camera 1 is the view used.
    scene.SetCurrentCameraIndex(1);

    // Fog, colours and the keyed ambient light.
    scene.SetBackground({0.05f, 0.05f, 0.2f, 1.0f});
    scene.SetFogColour({0.6f, 0.6f, 0.7f, 1.0f});
    scene.SetFogEnabled(true);
    scene.SetFogBegin(30.0f);
    scene.SetFogEnd(90.0f);
    scene.SetAmbient({0.3f, 0.3f, 0.3f, 1.0f});
    // SetAmbient gives the value the first key repeats; the ambient then warms toward (0.6, 0.5,
    // 0.4) at the last key.
    Key4(scene.AmbientChannel(), 0, {0.3f, 0.3f, 0.3f, 1.0f});
    Key4(scene.AmbientChannel(), kLastKey, {0.6f, 0.5f, 0.4f, 1.0f});
    // Runs before AddDemoEffects, whose fixed object slots follow the ones taken by these kinds.
    if (!AddKinds(scene, folder, files, error)) {
        return false;
    }
    // The result, any extra file paths and any reason come from AddDemoEffects.
    return AddDemoEffects(scene, folder, files, error);
}

}  // namespace tool

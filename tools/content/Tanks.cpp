/*
 * Builds the two default aquarium tank scenes, Coral Reef and Lagoon, and writes each as a scene
 * file plus a project record. BuildTankScene resets the scene and hands it to BuildCoralReef or
 * BuildLagoon. Each builder registers its textures, creates its materials with AddMaterial and
 * keeps the returned slot numbers. It then uses a TankBuilder to place meshes, model files,
 * decorations and bubble emitters, binding each to one of those materials. Meshes generated here
 * are first written as .x files into the tank's own folder and then loaded back like any other
 * model. WriteTankProject must run after a successful build, since it saves into the folder
 * BuildTankScene created.
 */
#include "Tanks.h"

#include <cmath>
#include <memory>

#include "aquarium/Decoration.h"
#include "fx/ColourSet.h"
#include "fx/Material.h"
#include "fx/MaterialTable.h"
#include "fx/ParticleEmitter.h"
#include "fx/TexturePass.h"
#include "fx/TextureWrap.h"
#include "gfx/mesh/Fvf.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/xfile/XSceneWriter.h"
#include "platform/Files.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/MaterialBinding.h"
#include "scene/ObjectKinds.h"
#include "scene/ParticleSystem.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/SceneObject.h"
#include "store/ProjectRecord.h"
#include "store/TextureLibrary.h"

namespace content {
namespace {

using gfx::Vec3;

// Vertex layout for every mesh built here: a position, a normal and one set of texture
// coordinates. Quad fills exactly these through SetPosition and SetTexCoord, and ComputeNormals
// derives the normals.
constexpr uint32_t kFvf = gfx::Fvf::kXyz | gfx::Fvf::kNormal | gfx::Fvf::Tex(1);

// --- Geometry ------------------------------------------------------------

// A quad from corners a b c d (clockwise seen from its front), texture
// coordinates (0, 0) at a to (u, v) at c.
gfx::Mesh Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, float u, float v) {
    // Two triangles share the diagonal a-c: (a, b, c) and (a, c, d). Both wind the same way as the
    // corners, so both face the same side.
    std::vector<uint32_t> indices = {0, 1, 2, 0, 2, 3};
    gfx::Mesh mesh = *gfx::Mesh::CreateWithFaces(4, std::move(indices), {0, 0}, 0, kFvf);
    const Vec3 corners[4] = {a, b, c, d};
    // Texture coordinates run from 0 to u across and 0 to v down, so u and v are repeat counts.
    // Panel(14, 6, 3, 1.3f) shows the texture 3 times across and 1.3 times down.
    const gfx::Vec2 uv[4] = {{0, 0}, {u, 0}, {u, v}, {0, v}};
    for (uint32_t i = 0; i < 4; ++i) {
        mesh.SetPosition(i, corners[i]);
        mesh.SetTexCoord(i, 0, uv[i]);
    }
    // Normals are derived from the positions just set, so the corner order chosen by Panel, Floor
    // and Ceiling decides which way the quad faces.
    mesh.ComputeNormals();
    return mesh;
}

// Upright in the x-y plane, facing -z (the camera).
gfx::Mesh Panel(float width, float height, float u = 1.0f, float v = 1.0f) {
    // Centred on the origin: Panel(40, 30) spans x -20..20 and y -15..15 at z = 0.
    const float w = width * 0.5f;
    const float h = height * 0.5f;
    return Quad({-w, h, 0}, {w, h, 0}, {w, -h, 0}, {-w, -h, 0}, u, v);
}

// Level in the x-z plane, facing up (+y).
gfx::Mesh Floor(float width, float depth, float u = 1.0f, float v = 1.0f) {
    const float w = width * 0.5f;
    const float d = depth * 0.5f;
    // Same corners as Ceiling but in the opposite order, which flips the computed normal to +y.
    return Quad({-w, 0, d}, {w, 0, d}, {w, 0, -d}, {-w, 0, -d}, u, v);
}

// Level in the x-z plane, facing down (-y): the water surface from below.
gfx::Mesh Ceiling(float width, float depth, float u = 1.0f, float v = 1.0f) {
    const float w = width * 0.5f;
    const float d = depth * 0.5f;
    // Near and far edges are swapped compared with Floor, so the winding and the normal point down
    // and the surface is seen from beneath.
    return Quad({-w, 0, -d}, {w, 0, -d}, {w, 0, d}, {-w, 0, d}, u, v);
}

// --- Materials -----------------------------------------------------------

enum class Blend { None, Additive, Transparent };

// Recipe for one single-pass material. A texture or overlay of 0 leaves that stage unused, because
// AddMaterial enables a stage only for ids above 0. Defaults give an opaque material with black
// diffuse and white ambient, so ambient light alone sets the colour.
struct PassSpec {
    int32_t texture = 0;
    // Only used when above 0; it goes into stage 1 and is added to the result of stage 0.
    int32_t overlay = 0;  // a second stage added on top (caustic light)
    Blend blend = Blend::None;
    platform::ColourF diffuse{0.0f, 0.0f, 0.0f, 1.0f};
    platform::ColourF ambient{1.0f, 1.0f, 1.0f, 1.0f};
    bool alphaTest = false;
    bool twoSided = false;
    bool noFog = false;
};

// Returns the slot number that the objects' bindings use, or -1 when no material could be created.
// The number is the lowest free slot read just before CreateMaterial, so material numbers follow
// creation order in a fresh scene. Bind ignores numbers of 0 and below, so objects given a failed
// material stay unbound instead of failing the build.
int32_t AddMaterial(scene::Scene& scene, const std::string& name, const PassSpec& spec) {
    const int32_t slot = scene.Materials().LowestFreeSlot();
    fx::Material* material = scene.Materials().CreateMaterial();
    if (material == nullptr) {
        return -1;
    }
    material->SetName(name);
    auto* pass = static_cast<fx::TexturePass*>(material->AddPass(fx::kTexturePassKind));
    // Two-sided materials get cull mode 1 and all others cull mode 3. Two-sided is used for the
    // panels seen from both sides, such as water, sheets and plankton.
    pass->cullMode = spec.twoSided ? 1 : 3;
    pass->mipFilter = 2;  // linear between mip levels
    pass->colours.use = 1;
    pass->colours.diffuse = spec.diffuse;
    pass->colours.ambient = spec.ambient;
    if (spec.texture > 0) {
        fx::TextureStage& stage = pass->stages[0];
        stage.enabled = 1;
        stage.textureId = spec.texture;
    }
    if (spec.overlay > 0) {
        fx::TextureStage& stage = pass->stages[1];
        stage.enabled = 1;
        stage.textureId = spec.overlay;
        // Stage 1 adds the overlay texture to the colour from stage 0 and keeps the alpha from
        // stage 0. Caustic light therefore brightens sand and rock without changing their
        // transparency.
        stage.colorOp = 7;    // ADD
        stage.colorArg1 = 2;  // TEXTURE
        stage.colorArg2 = 1;  // CURRENT
        stage.alphaOp = 2;    // SELECTARG1
        stage.alphaArg1 = 1;  // CURRENT
    }
    // Both blended kinds stop writing depth so things behind them still draw. Additive ones also
    // set noSort, since adding light gives the same result in any draw order.
    if (spec.blend != Blend::None) {
        pass->alphaBlend = 1;
        pass->srcBlend = 5;                                       // SRCALPHA
        pass->destBlend = spec.blend == Blend::Additive ? 2 : 6;  // ONE : INVSRCALPHA
        pass->zWrite = 0;
        pass->noSort = spec.blend == Blend::Additive ? 1 : 0;
    }
    if (spec.alphaTest) {
        pass->alphaTest = 1;
        // Pixels whose alpha falls below this reference are discarded. Plants use it to cut leaf
        // outlines out of their textures without blending.
        pass->alphaRef = 96.0f;
    }
    pass->fogOff = spec.noFog ? 1 : 0;
    return slot;
}

// Registers a texture file with the library and returns its id, or 0 when there is no library or
// the add fails. Returning 0 means AddMaterial leaves that stage off, so a missing texture yields
// an untextured material rather than an error. A local copy is passed, so the caller's path stays
// unchanged whatever AddTexture does with its argument.
int32_t Texture(const std::string& path) {
    store::TextureLibrary* library = store::GetTextureLibrary();
    if (library == nullptr) {
        return 0;
    }
    std::string found = path;
    const int32_t id = library->AddTexture(found);
    return id > 0 ? id : 0;
}

// --- Objects -------------------------------------------------------------

class TankBuilder {
public:
    // Holds references to the scene, folders and error string, so it must not outlive them. Every
    // failing method writes its message into the caller's error string and returns nullptr.
    TankBuilder(scene::Scene& scene, const ContentFolders& folders, const std::string& own,
                std::string& error)
        : m_scene(scene), m_folders(folders), m_own(own), m_error(error) {}

    // A one-mesh model of the tank's own, written as name.x in its folder.
    scene::SceneObject* Mesh(const std::string& name, const gfx::Mesh& mesh, const Vec3& at,
                             int32_t material, int32_t group = 0) {
        // One white material for the written mesh, so the look is decided entirely by the scene
        // material bound afterwards.
        gfx::MeshMaterial white;
        white.diffuse = {1, 1, 1, 1};
        white.ambient = {1, 1, 1, 1};
        const gfx::XFrameNode frame{
            name, gfx::Matrix::Identity(), {{name + "Mesh", &mesh, {white}}}, {}};
        // The file lands in the tank's own folder, so for the name "black" the path is
        // <own>/black.x. Writing the same name twice overwrites the earlier file.
        const std::string path = platform::JoinPath(m_own, name + ".x");
        if (!platform::WriteWholeFile(path, gfx::WriteFramesToX(std::vector<gfx::XFrameNode>{frame},
                                                                {gfx::XFormat::Binary, 32}))) {
            m_error = "cannot write " + path;
            return nullptr;
        }
        // Generated meshes are already at their final size, so they load at scale 1.
        return File(path, name, at, 1.0f, material, group);
    }

    // A model file placed with its display name, uniform scale and material.
    scene::SceneObject* File(const std::string& path, const std::string& name, const Vec3& at,
                             float scale, int32_t material, int32_t group = 0) {
        const int32_t slot = m_scene.AddObjectFromFile(path);
        if (slot < 0) {
            m_error = "cannot load " + path;
            return nullptr;
        }
        scene::SceneObject* object = m_scene.Object(slot);
        object->Block().SetDisplayName(name);
        object->Block().AssignScale({scale, scale, scale});
        // Every file object faces +z with +y up. Only its position varies here; rotation is never
        // set.
        object->Block().Assign(at, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
        object->SetRenderGroup(group);
        Bind(*object, material);
        return object;
    }

    // A decoration kind with its model.
    scene::SceneObject* Decoration(int32_t kind, const std::string& model, const std::string& name,
                                   const Vec3& at, float scale, float turn, int32_t material) {
        const int32_t slot = m_scene.AddObjectOfKind(kind);
        if (slot < 0) {
            m_error = "cannot add the decoration " + name;
            return nullptr;
        }
        scene::SceneObject* object = m_scene.Object(slot);
        object->Block().SetDisplayName(name);
        object->Block().AssignScale({scale, scale, scale});
        // The turn angle is in radians and points the decoration along (sin turn, 0, cos turn).
        // Turn 0 faces +z, and turn 1.3 gives about (0.964, 0, 0.267), nearly facing +x.
        object->Block().Assign(at, {std::sin(turn), 0.0f, std::cos(turn)}, {0.0f, 1.0f, 0.0f});
        // Assumes objects of these kinds carry an aquarium::Decoration extension. The model path
        // is resolved in the shared tank folder, not the tank's own folder.
        static_cast<aquarium::Decoration*>(object->Extension())
            ->SetPath(platform::JoinPath(m_folders.tank(), model));
        Bind(*object, material);
        return object;
    }

    // Adds a particle system whose emitter is set up for rising bubbles. Rate goes straight into
    // emissionRate: the reef uses 22, 15 and 12 and the lagoon uses 18 and 12. The emitter binds
    // to the material on itself rather than through Bind.
    scene::SceneObject* Bubbles(const std::string& name, const Vec3& at, int32_t material,
                                int32_t rate) {
        const int32_t slot = m_scene.AddObjectOfKind(scene::KindCode::kParticleSystem);
        if (slot < 0) {
            m_error = "cannot add the bubbles " + name;
            return nullptr;
        }
        scene::SceneObject* emitter = m_scene.Object(slot);
        emitter->Block().SetDisplayName(name);
        emitter->Block().Assign(at, {0, 0, 1}, {0, 1, 0});
        emitter->Block().AssignScale({0.45f, 0.45f, 0.45f});
        scene::MaterialBinding& binding = emitter->MakeBinding();
        binding.use = 1;
        binding.materialNumber = material;
        fx::ParticleParams& p =
            static_cast<scene::ParticleSystem*>(emitter->Extension())->Emitter().Params();
        // The emission box is flat in y, so bubbles start anywhere on a small horizontal square.
        p.boxSize = {0.12f, 0.0f, 0.12f};
        p.endSize = fx::ParticleEmitter::kBubbleEndSize;
        p.speed = 8.0f;
        p.speedVariability = 2.0f;
        p.spread = 5.0f;
        p.lifetime = 0.6f;
        p.emissionRate = rate;
        // Colour stays the same pale blue throughout while alpha falls from 0.85 to 0.5, so
        // bubbles fade as they age.
        p.startColour = {0.85f, 0.95f, 1.0f, 0.85f};
        p.middleColour = {0.85f, 0.95f, 1.0f, 0.8f};
        p.endColour = {0.85f, 0.95f, 1.0f, 0.5f};
        p.wobbleRateVariability = 2.0f;
        p.wobbleAmplitude = 0.3f;
        return emitter;
    }

    // The texture wrap of pass row 0, stage 0 (or 1 for an overlay): the
    // texture projected over the object's x-y plane, tiled, scrolling at the
    // water flow speed. Level planes keep their own coordinates (their
    // caustic sequences move by themselves).
    static void Scroll(scene::SceneObject& object, int stage, const Vec3& size, float tile,
                       float vx, float vy) {
        // Applies to every mesh node of the object, so a model with several meshes scrolls the
        // same way on each.
        object.ForEachMeshNode([&](scene::SceneObject& node) {
            // Wrap for pass row 0 and the given stage. Stage 1 moves only the overlay, such as the
            // caustics on rock, while the base texture stays in place.
            fx::TextureWrap* wrap = node.MakeBinding().MakeWrap(0, stage);
            wrap->SetMode(3);
            wrap->SetSize(size);
            wrap->SetTile(tile, tile);
            wrap->SetOrigin(fx::TextureWrap::kWaterFlowOrigin, 0.0f);
            wrap->SetVelocity(vx, vy);
        });
    }

    // Material 0 or below, including AddMaterial's -1, leaves the object's own materials in place.
    static void Bind(scene::SceneObject& object, int32_t material) {
        if (material <= 0) {
            return;
        }
        object.ForEachMeshNode([material](scene::SceneObject& node) {
            scene::MaterialBinding& binding = node.MakeBinding();
            binding.use = 1;
            binding.materialNumber = material;
        });
    }

private:
    scene::Scene& m_scene;
    const ContentFolders& m_folders;
    // Held as a copy, unlike the other members, which are references into the caller.
    std::string m_own;
    std::string& m_error;
};

// The fade plane, black and clear until a fade runs; drawn last.
bool AddBlack(TankBuilder& b, scene::Scene& scene) {
    // A 40 x 30 panel 4.5 units in front of the origin, in render group 2 with no material bound.
    // It sits between the cameras at z = -6 and the scene, so it covers the whole view.
    scene::SceneObject* black = b.Mesh("black", Panel(40, 30), {0.0f, 0.0f, -4.5f}, 0, 2);
    if (black == nullptr) {
        return false;
    }
    // Own colours with zero alpha, applied to each mesh node, keep the panel clear until the
    // colours are changed.
    black->ForEachMeshNode([](scene::SceneObject& node) {
        auto colours = std::make_unique<fx::ColourSet>();
        colours->diffuse = {0.0f, 0.0f, 0.0f, 0.0f};
        colours->ambient = {0.0f, 0.0f, 0.0f, 0.0f};
        node.MakeBinding().ownColours = std::move(colours);
    });
    (void)scene;
    return true;
}

// The help overlay's two panels; the aquarium slides them in front of the
// camera (their size is the aquarium's scale 0.045 of them).
bool AddHelp(TankBuilder& b, scene::Scene& scene, const ContentFolders& f) {
    // Both help materials share this spec; only the texture changes between them.
    PassSpec spec;
    spec.blend = Blend::Transparent;
    spec.diffuse = {1.0f, 1.0f, 1.0f, 0.85f};
    spec.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    spec.twoSided = true;
    spec.noFog = true;
    spec.texture = Texture(platform::JoinPath(f.tank(), "help1.dds"));
    const int32_t panel = AddMaterial(scene, "Help", spec);
    spec.texture = Texture(platform::JoinPath(f.tank(), "help2.dds"));
    const int32_t banner = AddMaterial(scene, "HelpBanner", spec);
    // Both panels are 200 units wide, at z = -50 and in group 2, behind the cameras. Scaled by
    // 0.045 they become 9 x 9 and 9 x 1.125.
    scene::SceneObject* help1 = b.Mesh("help1", Panel(200, 200), {0, 0, -50}, panel, 2);
    scene::SceneObject* help2 = b.Mesh("help2", Panel(200, 25), {0, 0, -50}, banner, 2);
    // Both meshes are tried even if the first fails, and the result is false when either is
    // missing.
    return help1 != nullptr && help2 != nullptr;
}

// fishFieldOfView: slot 0's view, whose projection draws the fish (tanks of
// variants 5 and 6 have theirs set by the aquarium).
bool AddCamerasAndLights(scene::Scene& scene, std::string& error,
                         float fishFieldOfView = 0.7975f) {
    // Lights must land in slots 0 and 1, because everything after this addresses them by those
    // numbers. Only light 0 gets a diffuse colour set here.
    if (scene.AddLight(gfx::LightType::Directional, 0) != 0 ||
        scene.AddLight(gfx::LightType::Directional, 1) != 1) {
        error = "cannot add the lights";
        return false;
    }
    scene.LightAt(0)->SetDiffuse(0.35f, 0.4f, 0.45f, 1.0f);
    scene.LightAt(0)->Block().Assign({0, 10, -10}, {0.2f, -1.0f, 0.4f}, {0, 0, 1});
    scene.LightAt(1)->Block().Assign({0, 10, 0}, {-0.1f, -1.0f, 0.25f}, {0, 0, 1});
    // Camera 0 is added only if the scene lacks one, but camera 1 must be created fresh in slot 1.
    if (scene.CameraAt(0) == nullptr) {
        scene.AddCamera(0);
    }
    if (scene.AddCamera(1) != 1) {
        error = "cannot add the cameras";
        return false;
    }
    // Slot 0's projection draws the fish, slot 1 is the view.
    for (int32_t slot : {0, 1}) {
        scene::Camera* camera = scene.CameraAt(slot);
        // Both cameras start 6 units in front of the origin looking along +z. The near value 0.5
        // and far value 100 bracket the whole tank, from the help panels to the fog backdrop at z
        // = 16.
        camera->Block().Assign({0.0f, 0.0f, -6.0f}, {0, 0, 1}, {0, 1, 0});
        camera->SetProjection(slot == 0 ? fishFieldOfView : 0.7975f, 1.3333f, 0.5f, 100.0f);
    }
    // Slot 1 becomes the camera the scene views through.
    scene.SetCurrentCameraIndex(1);
    return true;
}

// Adds the aquarium object that holds the fish, at the given place with a uniform scale. It faces
// +z like every other placed object.
bool AddAquarium(scene::Scene& scene, const Vec3& at, float scale, std::string& error) {
    const int32_t slot = scene.AddObjectOfKind(scene::KindCode::kAquarium);
    if (slot < 0) {
        error = "cannot add the aquarium";
        return false;
    }
    scene::SceneObject* aquarium = scene.Object(slot);
    aquarium->Block().SetDisplayName("Aquarium");
    aquarium->Block().Assign(at, {0, 0, 1}, {0, 1, 0});
    aquarium->Block().AssignScale({scale, scale, scale});
    return true;
}

// Plankton specks drifting in the water: a few crossed panels.
bool AddPlankton(TankBuilder& b, scene::Scene& scene, const ContentFolders& f) {
    PassSpec spec;
    spec.texture = Texture(platform::JoinPath(f.tank(), "plankton.dds"));
    spec.blend = Blend::Transparent;
    spec.diffuse = {1.0f, 1.0f, 1.0f, 0.45f};
    spec.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    spec.twoSided = true;
    const int32_t material = AddMaterial(scene, "Plankton", spec);
    // One 14 x 6 panel at z = 4.2, with its texture repeated 3 x 1.3 times.
    scene::SceneObject* plankton =
        b.Mesh("plankt", Panel(14, 6, 3, 1.3f), {0, 0.3f, 4.2f}, material);
    if (plankton == nullptr) {
        return false;
    }
    // The scroll projects over 4 x 4 units, so the specks drift slowly and mainly sideways (0.004
    // against 0.0015).
    TankBuilder::Scroll(*plankton, 0, {4, 4, 1}, 1.0f, 0.004f, 0.0015f);
    return true;
}

// Path of a shared asset in the tank folder. Tank(f, "sand.dds") is <root>/tank/sand.dds.
std::string Tank(const ContentFolders& f, const std::string& name) {
    return platform::JoinPath(f.tank(), name);
}

// --- Coral Reef (variant 6) ----------------------------------------------

bool BuildCoralReef(const ContentFolders& f, const std::string& own, scene::Scene& scene,
                    std::string& error) {
    // Fog runs from 12 to 40 units, so the backdrop panels at z 12 to 16 sit in thin fog, while
    // the fog and fade planes opt out of fog entirely.
    scene.SetBackground({0.02f, 0.08f, 0.16f, 1.0f});
    scene.SetAmbient({0.55f, 0.6f, 0.65f, 1.0f});
    scene.SetFogColour({0.08f, 0.3f, 0.42f, 1.0f});
    scene.SetFogEnabled(true);
    scene.SetFogBegin(12.0f);
    scene.SetFogEnd(40.0f);

    // Only frame 00 of each caustic sequence is registered here.
    const int32_t caustic = Texture(Tank(f, "caust00.dds"));
    const int32_t causticB = Texture(Tank(f, "causb00.dds"));
    const int32_t causticDim = Texture(Tank(f, "causd00.dds"));
    const int32_t sand = Texture(Tank(f, "sand.dds"));
    const int32_t rock = Texture(Tank(f, "rock.dds"));
    const int32_t back = Texture(Tank(f, "fadebg.dds"));
    const int32_t surface = Texture(Tank(f, "surface.dds"));
    const int32_t bubble = Texture(Tank(f, "bubble.dds"));

    // Slots 1 and 2: plain rock and the decorations' own textured look.
    PassSpec rockSpec;
    rockSpec.texture = rock;
    rockSpec.diffuse = {0.3f, 0.3f, 0.3f, 1.0f};
    rockSpec.ambient = {0.75f, 0.72f, 0.7f, 1.0f};
    const int32_t plainRock = AddMaterial(scene, "Rock", rockSpec);
    // Decorations draw with their own models' textures (stage 0 takes the
    // mesh's own texture), lit mostly by the tank's ambient light.
    PassSpec plant;
    plant.texture = store::kMeshTextureId;
    plant.diffuse = {0.2f, 0.2f, 0.2f, 1.0f};
    plant.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    plant.alphaTest = true;
    plant.twoSided = true;
    const int32_t plantMaterial = AddMaterial(scene, "Plants", plant);

    // Additive light sheets. Black diffuse means only ambient light (0.3) scales the texture, so
    // each sheet adds at most about a third of its caustic brightness.
    PassSpec layer;
    layer.texture = caustic;
    layer.blend = Blend::Additive;
    layer.diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
    layer.ambient = {0.3f, 0.3f, 0.3f, 1.0f};
    layer.twoSided = true;
    // The first layer material keeps the plain caustic texture and is used by the front sheet.
    const int32_t caust = AddMaterial(scene, "caust", layer);
    const char* layerNames[] = {"LCaust!", "LCaust!2", "RCaust!", "RCaust!2", "MCaust!", "CaustBg"};
    int32_t layers[6] = {};
    // The six layers alternate between the two sequences: even indices use caust and odd ones
    // causb. Neighbouring sheets, such as caustLeft (0) and caustLeft2 (1), therefore never show
    // the same pattern.
    for (int i = 0; i < 6; ++i) {
        layer.texture = i % 2 == 0 ? caustic : causticB;
        layers[i] = AddMaterial(scene, layerNames[i], layer);
    }
    // Rock with a dim caustic overlay in stage 1. The reef walls and stones scroll that stage.
    PassSpec morc = rockSpec;
    morc.overlay = causticDim;
    const int32_t mmor1 = AddMaterial(scene, "Mmorcaust1", morc);
    const int32_t mmor2 = AddMaterial(scene, "Mmorcaust2", morc);
    PassSpec wall = rockSpec;
    wall.overlay = causticDim;
    const int32_t bgCaust = AddMaterial(scene, "BgCaust", wall);
    // Blended, but fully clear as built, because diffuse alpha is 0.
    PassSpec fog;
    fog.blend = Blend::Transparent;
    fog.diffuse = {0.0f, 0.0f, 0.0f, 0.0f};
    fog.twoSided = true;
    const int32_t fogBack = AddMaterial(scene, "fog-bg", fog);
    const int32_t fogLeft = AddMaterial(scene, "fog-left", fog);
    const int32_t fogRight = AddMaterial(scene, "fog-right", fog);
    PassSpec sandSpec;
    sandSpec.texture = sand;
    sandSpec.overlay = causticDim;
    sandSpec.diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
    const int32_t caustSand = AddMaterial(scene, "caustSand", sandSpec);
    PassSpec fadeSpec;
    fadeSpec.texture = back;
    fadeSpec.diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
    fadeSpec.noFog = true;
    const int32_t fadeBg = AddMaterial(scene, "FadeBG", fadeSpec);
    PassSpec backdrop;
    backdrop.diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
    backdrop.noFog = true;
    const int32_t fogMaterial = AddMaterial(scene, "FogColour", backdrop);
    // Three surface layers share this spec and get more transparent the higher they sit: alpha
    // 0.55 at y 3.1, 0.35 at 3.25 and 0.25 at 3.4.
    PassSpec water;
    water.texture = surface;
    water.blend = Blend::Transparent;
    water.diffuse = {0.5f, 0.7f, 0.9f, 0.55f};
    water.ambient = {0.6f, 0.8f, 1.0f, 1.0f};
    water.twoSided = true;
    const int32_t water1 = AddMaterial(scene, "water", water);
    water.diffuse.a = 0.35f;
    const int32_t water2 = AddMaterial(scene, "water2", water);
    water.diffuse.a = 0.25f;
    const int32_t water3 = AddMaterial(scene, "water3", water);
    // Copies the additive, two-sided layer spec with a different sequence and a bluer, dimmer
    // ambient.
    PassSpec ripple = layer;
    ripple.texture = causticB;
    ripple.ambient = {0.25f, 0.3f, 0.35f, 1.0f};
    const int32_t rippleMaterial = AddMaterial(scene, "Ripple", ripple);
    // Blended over the water, not added: a crowd of bubbles at their source
    // would otherwise add up to a white blob.
    PassSpec bubbles;
    bubbles.texture = bubble;
    bubbles.blend = Blend::Transparent;
    bubbles.diffuse = {0.9f, 0.95f, 1.0f, 0.9f};
    bubbles.ambient = {0.5f, 0.55f, 0.6f, 1.0f};
    bubbles.twoSided = true;
    // Three materials with the same spec, one for each emitter.
    const int32_t boubles1 = AddMaterial(scene, "Boubles1", bubbles);
    const int32_t boubles2 = AddMaterial(scene, "more boubles", bubbles);
    const int32_t boubles3 = AddMaterial(scene, "more boubles2", bubbles);

    TankBuilder b(scene, f, own, error);
    // Far back to front: the fog colour, the light-rayed background, the
    // reef wall with its caustics, rocks, sand, plants, the water above.
    if (b.Mesh("Fog", Panel(60, 30), {0.0f, 1.0f, 16.0f}, fogMaterial) == nullptr ||
        b.Mesh("FadeBG", Panel(34, 15), {0.0f, 2.0f, 14.0f}, fadeBg) == nullptr ||
        b.Mesh("fogback", Panel(34, 15), {0.0f, 1.0f, 12.0f}, fogBack) == nullptr ||
        b.Mesh("fogleft", Panel(9, 12), {-6.5f, 0.5f, 6.0f}, fogLeft) == nullptr ||
        b.Mesh("fogright", Panel(9, 12), {6.5f, 0.5f, 6.0f}, fogRight) == nullptr) {
        return false;
    }
    // The same wall model is used three times: at scale 0.016 in the centre and at 0.01 and 0.011
    // at the sides.
    scene::SceneObject* reef =
        b.File(Tank(f, "reefwall.x"), "Reef!", {0.0f, -2.0f, 9.5f}, 0.016f, bgCaust);
    scene::SceneObject* reefLeft =
        b.File(Tank(f, "reefwall.x"), "ReefLeft", {-9.0f, -2.0f, 7.0f}, 0.01f, mmor1);
    scene::SceneObject* reefRight =
        b.File(Tank(f, "reefwall.x"), "ReefRight", {9.0f, -2.0f, 7.5f}, 0.011f, mmor2);
    if (reef == nullptr || reefLeft == nullptr || reefRight == nullptr) {
        return false;
    }
    // Each wall scrolls stage 1 in a different direction, so their overlays never move together.
    TankBuilder::Scroll(*reef, 1, {5, 5, 1}, 1.0f, 0.003f, 0.002f);
    TankBuilder::Scroll(*reefLeft, 1, {4, 4, 1}, 1.0f, -0.002f, 0.003f);
    TankBuilder::Scroll(*reefRight, 1, {4, 4, 1}, 1.0f, 0.002f, -0.003f);
    struct Stone {
        const char* model;
        const char* name;
        Vec3 at;
        float scale;
        int32_t material;
    };
    const Stone stones[] = {
        {"rock1.x", "rockL", {-4.6f, -2.0f, 5.5f}, 0.02f, mmor1},
        {"rock3.x", "rockR", {4.4f, -2.0f, 5.0f}, 0.02f, mmor2},
        {"rock2.x", "rockBack", {-1.2f, -2.0f, 8.0f}, 0.018f, mmor1},
        {"rock4.x", "rockFront", {2.8f, -2.0f, 2.6f}, 0.016f, plainRock},
    };
    // All stones sit on the sand at y = -2 and scroll stage 1 over 3 x 3 units at the same slow
    // rate.
    for (const Stone& s : stones) {
        scene::SceneObject* stone = b.File(Tank(f, s.model), s.name, s.at, s.scale, s.material);
        if (stone == nullptr) {
            return false;
        }
        TankBuilder::Scroll(*stone, 1, {3, 3, 1}, 1.0f, 0.002f, 0.002f);
    }
    // The sand is 34 x 16, centred at z = 6, so it covers z -2 to 14 with its texture repeated 8 x
    // 4 times. It is a level plane, so it gets no Scroll.
    scene::SceneObject* floor = b.Mesh("sand", Floor(34, 16, 8, 4), {0.0f, -2.0f, 6.0f}, caustSand);
    if (floor == nullptr) {
        return false;
    }

    // Caustic light sheets in front of the walls and over the tank's sides.
    struct Sheet {
        const char* name;
        Vec3 at;
        float width;
        float height;
        int32_t material;
        float vx;
        float vy;
    };
    const Sheet sheets[] = {
        {"caustBack", {0.0f, 0.0f, 9.0f}, 18, 7, layers[5], 0.004f, 0.002f},
        {"caustMid", {0.0f, -0.5f, 7.2f}, 12, 5, layers[4], 0.0025f, 0.0025f},
        {"caustLeft", {-5.0f, 0.0f, 5.5f}, 7, 7, layers[0], 0.003f, -0.002f},
        {"caustLeft2", {-4.2f, 0.0f, 6.4f}, 7, 7, layers[1], -0.002f, 0.003f},
        {"caustRight", {5.0f, 0.0f, 5.5f}, 7, 7, layers[2], -0.003f, -0.002f},
        {"caustRight2", {4.2f, 0.0f, 6.4f}, 7, 7, layers[3], 0.002f, 0.003f},
        {"caustFront", {0.0f, -1.2f, 3.5f}, 12, 2.5f, caust, 0.003f, 0.001f},
    };
    // Sheets scroll stage 0, their only texture, over 4 x 4 units with the velocity from their
    // row.
    for (const Sheet& s : sheets) {
        scene::SceneObject* sheet = b.Mesh(s.name, Panel(s.width, s.height), s.at, s.material);
        if (sheet == nullptr) {
            return false;
        }
        TankBuilder::Scroll(*sheet, 0, {4, 4, 1}, 1.0f, s.vx, s.vy);
    }

    // The water surface, seen from below, three layers and the ripples.
    struct Surface {
        const char* name;
        float y;
        int32_t material;
    };
    const Surface surfaces[] = {{"surface1", 3.1f, water1},
                                {"surface2", 3.25f, water2},
                                {"surface3", 3.4f, water3},
                                {"ripples", 3.05f, rippleMaterial}};
    // Level planes are not scrolled; each layer only sits at its own height, 6 units deep like the
    // sand.
    for (const Surface& s : surfaces) {
        scene::SceneObject* top = b.Mesh(s.name, Ceiling(34, 16), {0.0f, s.y, 6.0f}, s.material);
        if (top == nullptr) {
            return false;
        }
    }

    // Plants, a growth, clams and a starfish on the wall.
    using namespace scene::KindCode;
    struct Piece {
        int32_t kind;
        const char* model;
        const char* name;
        Vec3 at;
        float scale;
        float turn;
    };
    const Piece pieces[] = {
        {kKupus, "grass.x", "grass", {-3.6f, -2.0f, 4.4f}, 0.0192f, 0.0f},
        {kKupus, "grass.x", "grass2", {3.4f, -2.0f, 6.6f}, 0.0176f, 1.3f},
        {kKupus, "algae.x", "algae", {4.1f, -2.0f, 4.2f}, 0.0208f, 0.5f},
        {kKupus, "algae.x", "algae2", {-2.2f, -2.0f, 7.4f}, 0.0192f, 2.0f},
        {kKupus, "purpletree.x", "gorgonian", {-0.6f, -2.0f, 8.6f}, 0.0256f, 0.0f},
        {kKupus, "purpletree.x", "gorgonian2", {5.2f, -2.0f, 8.2f}, 0.0208f, 1.0f},
        {kKupus, "mushroom.x", "mushrooms", {1.9f, -2.0f, 3.4f}, 0.0176f, 0.3f},
        {kPlant, "growth.x", "growth", {-4.6f, -1.5f, 5.6f}, 0.0224f, 0.0f},
        {kClam, "clam.x", "clam", {0.9f, -2.0f, 2.9f}, 0.0160f, 0.2f},
        {kClam, "clam.x", "clam2", {-3.0f, -2.0f, 3.3f}, 0.0128f, -0.4f},
    };
    // Every piece uses the plant material, so each one is drawn with its model's own texture and
    // alpha-tested.
    for (const Piece& p : pieces) {
        if (b.Decoration(p.kind, p.model, p.name, p.at, p.scale, p.turn, plantMaterial) ==
            nullptr) {
            return false;
        }
    }
    // The starfish crawls over the wall (its crawl area is 1800 x 400 of its
    // own units, from its place to the right and down).
    if (b.Decoration(kStarFish, "starfish.x", "starfish", {-3.0f, 1.2f, 8.6f}, 0.0035f, 0.0f,
                     plantMaterial) == nullptr) {
        return false;
    }

    // Emitters start 0.05 above the sand at y = -2.
    if (b.Bubbles("Boubles1", {1.7f, -1.95f, 4.6f}, boubles1, 22) == nullptr ||
        b.Bubbles("more boubles", {-2.6f, -1.95f, 6.0f}, boubles2, 15) == nullptr ||
        b.Bubbles("more boubles2", {3.8f, -1.95f, 7.0f}, boubles3, 12) == nullptr) {
        return false;
    }
    // Short-circuits, so a failing part leaves the later parts unbuilt.
    if (!AddPlankton(b, scene, f) || !AddHelp(b, scene, f) || !AddBlack(b, scene)) {
        return false;
    }
    // The tank's fish space (115 x 35 x 35 at a tenth) at half size, in
    // the open water between the rocks.
    return AddAquarium(scene, {-2.875f, -1.0f, 3.0f}, 0.5f, error) &&
           AddCamerasAndLights(scene, error);
}

// --- Lagoon (variant 4) --------------------------------------------------

bool BuildLagoon(const ContentFolders& f, const std::string& own, scene::Scene& scene,
                 std::string& error) {
    scene.SetBackground({0.1f, 0.35f, 0.4f, 1.0f});
    scene.SetAmbient({0.7f, 0.75f, 0.7f, 1.0f});
    scene.SetFogColour({0.2f, 0.5f, 0.5f, 1.0f});
    scene.SetFogEnabled(true);
    scene.SetFogBegin(12.0f);
    scene.SetFogEnd(45.0f);

    // The lagoon uses only one bright sequence and the dim one, with no second sequence.
    const int32_t caustic = Texture(Tank(f, "caust00.dds"));
    const int32_t causticDim = Texture(Tank(f, "causd00.dds"));
    const int32_t sand = Texture(Tank(f, "sand.dds"));
    const int32_t rock = Texture(Tank(f, "rock.dds"));
    const int32_t back = Texture(Tank(f, "fadebg.dds"));
    const int32_t surface = Texture(Tank(f, "surface.dds"));
    const int32_t bubble = Texture(Tank(f, "bubble.dds"));

    PassSpec rockSpec;
    rockSpec.texture = rock;
    rockSpec.diffuse = {0.3f, 0.3f, 0.3f, 1.0f};
    rockSpec.ambient = {0.85f, 0.82f, 0.75f, 1.0f};
    const int32_t rockMaterial = AddMaterial(scene, "Rock", rockSpec);
    // Ambient is left at the PassSpec default of white, the same value the reef sets explicitly.
    PassSpec plant;
    plant.texture = store::kMeshTextureId;
    plant.diffuse = {0.2f, 0.2f, 0.2f, 1.0f};
    plant.alphaTest = true;
    plant.twoSided = true;
    const int32_t plantMaterial = AddMaterial(scene, "Plants", plant);
    PassSpec sandSpec;
    sandSpec.texture = sand;
    sandSpec.overlay = causticDim;
    sandSpec.diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
    const int32_t caustSand = AddMaterial(scene, "caustSand", sandSpec);
    // The light on the sand's far part, tinted by the tank's light.
    PassSpec glow;
    glow.texture = caustic;
    glow.blend = Blend::Additive;
    glow.diffuse = {0.35f, 0.4f, 0.35f, 1.0f};
    glow.ambient = {0.2f, 0.25f, 0.2f, 1.0f};
    glow.twoSided = true;
    // Tinted diffuse with additive blending; this material is used only by the sandlight plane.
    const int32_t caust2 = AddMaterial(scene, "caust2", glow);
    PassSpec fadeSpec;
    fadeSpec.texture = back;
    fadeSpec.diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
    fadeSpec.noFog = true;
    const int32_t fadeBg = AddMaterial(scene, "FadeBG", fadeSpec);
    PassSpec backdrop;
    backdrop.diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
    backdrop.noFog = true;
    const int32_t fogMaterial = AddMaterial(scene, "FogColour", backdrop);
    PassSpec water;
    water.texture = surface;
    water.blend = Blend::Transparent;
    water.diffuse = {0.6f, 0.85f, 0.8f, 0.5f};
    water.ambient = {0.7f, 0.9f, 0.85f, 1.0f};
    water.twoSided = true;
    const int32_t water1 = AddMaterial(scene, "water", water);
    water.diffuse.a = 0.3f;
    const int32_t water2 = AddMaterial(scene, "water2", water);
    // Blended over the water, not added: a crowd of bubbles at their source
    // would otherwise add up to a white blob.
    PassSpec bubbles;
    bubbles.texture = bubble;
    bubbles.blend = Blend::Transparent;
    bubbles.diffuse = {0.9f, 0.95f, 1.0f, 0.9f};
    bubbles.ambient = {0.5f, 0.55f, 0.6f, 1.0f};
    bubbles.twoSided = true;
    const int32_t boubles1 = AddMaterial(scene, "Boubles1", bubbles);
    const int32_t boubles2 = AddMaterial(scene, "more boubles", bubbles);

    TankBuilder b(scene, f, own, error);
    if (b.Mesh("Fog", Panel(60, 30), {0.0f, 1.0f, 16.0f}, fogMaterial) == nullptr ||
        b.Mesh("FadeBG", Panel(34, 15), {0.0f, 2.5f, 14.0f}, fadeBg) == nullptr) {
        return false;
    }
    scene::SceneObject* floor = b.Mesh("sand", Floor(40, 18, 9, 4), {0.0f, -2.0f, 7.0f}, caustSand);
    // Sits 0.03 above the sand at y = -2, so the two level planes never share a depth.
    scene::SceneObject* glowSheet =
        b.Mesh("sandlight", Floor(30, 10, 1, 1), {0.0f, -1.97f, 8.0f}, caust2);
    if (floor == nullptr || glowSheet == nullptr) {
        return false;
    }
    struct Stone {
        const char* model;
        const char* name;
        Vec3 at;
        float scale;
    };
    const Stone stones[] = {
        {"rock3.x", "rockL", {-5.0f, -2.0f, 8.0f}, 0.022f},
        {"rock4.x", "rockR", {4.6f, -2.0f, 6.0f}, 0.018f},
        {"rock2.x", "rockBack", {1.0f, -2.0f, 10.5f}, 0.025f},
    };
    // Unlike the reef, the stones here use the plain rock material and are not scrolled.
    for (const Stone& s : stones) {
        if (b.File(Tank(f, s.model), s.name, s.at, s.scale, rockMaterial) == nullptr) {
            return false;
        }
    }
    // Two surface layers instead of three; the upper one is the more transparent (alpha 0.3
    // against 0.5).
    const float tops[] = {2.7f, 2.85f};
    const int32_t waters[] = {water1, water2};
    for (int i = 0; i < 2; ++i) {
        scene::SceneObject* top = b.Mesh(i == 0 ? "surface1" : "surface2", Ceiling(40, 18),
                                         {0.0f, tops[i], 7.0f}, waters[i]);
        if (top == nullptr) {
            return false;
        }
    }
    using namespace scene::KindCode;
    struct Piece {
        int32_t kind;
        const char* model;
        const char* name;
        Vec3 at;
        float scale;
        float turn;
    };
    const Piece pieces[] = {
        {kKupus, "grass.x", "seagrass", {-3.8f, -2.0f, 4.2f}, 0.0224f, 0.0f},
        {kKupus, "grass.x", "seagrass2", {-2.4f, -2.0f, 6.8f}, 0.0256f, 1.1f},
        {kKupus, "grass.x", "seagrass3", {3.9f, -2.0f, 7.8f}, 0.0240f, 2.2f},
        {kKupus, "grass.x", "seagrass4", {0.4f, -2.0f, 9.0f}, 0.0208f, 0.6f},
        {kKupus, "mushroom.x", "mushrooms", {2.6f, -2.0f, 3.6f}, 0.0192f, 0.2f},
        {kKupus, "mushroom.x", "mushrooms2", {-1.2f, -2.0f, 5.2f}, 0.0160f, 1.8f},
        {kClam, "clam.x", "clam", {3.6f, -2.0f, 4.8f}, 0.0144f, -0.3f},
    };
    for (const Piece& p : pieces) {
        if (b.Decoration(p.kind, p.model, p.name, p.at, p.scale, p.turn, plantMaterial) ==
            nullptr) {
            return false;
        }
    }
    if (b.Bubbles("Boubles1", {-3.0f, -1.95f, 5.0f}, boubles1, 18) == nullptr ||
        b.Bubbles("more boubles", {2.2f, -1.95f, 7.5f}, boubles2, 12) == nullptr) {
        return false;
    }
    if (!AddPlankton(b, scene, f) || !AddHelp(b, scene, f) || !AddBlack(b, scene)) {
        return false;
    }
    // A narrower tank (90 wide) than the reef's: centred, and its fish drawn
    // through the narrower view the reef's get from the aquarium.
    return AddAquarium(scene, {-2.475f, -1.0f, 3.0f}, 0.55f, error) &&
           AddCamerasAndLights(scene, error, 0.56f);
}

}  // namespace

// Each folder is a fixed subfolder of root, for example <root>/fish.
std::string ContentFolders::fish() const {
    return platform::JoinPath(root, "fish");
}
std::string ContentFolders::tank() const {
    return platform::JoinPath(root, "tank");
}
std::string ContentFolders::music() const {
    return platform::JoinPath(root, "music");
}
std::string ContentFolders::tanks() const {
    return platform::JoinPath(root, "tanks");
}
std::string ContentFolders::thumbs() const {
    return platform::JoinPath(root, "thumbs");
}
std::string ContentFolders::install() const {
    return platform::JoinPath(root, "install");
}

// Built once and shared by every caller. BuildTankScene builds the reef for variant 6 and the
// lagoon for any other value.
const std::vector<TankInfo>& DefaultTanks() {
    static const std::vector<TankInfo> tanks = {
        {"Coral Reef", "CoralReef", 3767, 6},
        {"Lagoon", "Lagoon", 3762, 4},
    };
    return tanks;
}

bool BuildTankScene(const TankInfo& tank, const ContentFolders& folders, scene::Scene& scene,
                    std::string& error) {
    const std::string own = platform::JoinPath(folders.tanks(), tank.file);
    // The folder is made before Reset, so a failure here leaves the caller's scene untouched.
    if (!platform::MakeFolders(own)) {
        error = "cannot make the folder " + own;
        return false;
    }
    scene.Reset();
    scene.SetName(tank.title);
    // The clock runs a 600-unit loop and playback starts looping right away, before any object is
    // added.
    scene.SetKeysPerSecond(6.0f);
    scene.Clock().SetLength(600.0f);
    scene.Clock().SetMode(static_cast<int32_t>(anim::PlayMode::Loop));
    scene.Play(anim::PlayMode::Loop);
    // Any variant other than 6, not just 4, builds the lagoon.
    return tank.variant == 6 ? BuildCoralReef(folders, own, scene, error)
                             : BuildLagoon(folders, own, scene, error);
}

// Returns the written project path, or an empty string with error set. It must follow
// BuildTankScene, which created the folder. For "Lagoon" it writes tanks/Lagoon/Lagoon.X2 and then
// tanks/Lagoon/Lagoon.P3.
std::string WriteTankProject(const TankInfo& tank, const ContentFolders& folders,
                             scene::Scene& scene, std::string& error) {
    const std::string own = platform::JoinPath(folders.tanks(), tank.file);
    const std::string scenePath = platform::JoinPath(own, tank.file + ".X2");
    if (!scene::SaveScene(scene, scenePath)) {
        error = "cannot write " + scenePath;
        return {};
    }
    store::ProjectRecord record;
    record.name = tank.title;
    record.author = "Nerulia";
    record.screensaverId = tank.screensaverId;
    record.sceneLevel = 2;
    record.musicPath = platform::JoinPath(folders.tank(), tank.file + ".mid");
    record.previewMovie = platform::JoinPath(folders.thumbs(), tank.file + ".png");
    record.outputPath =
        platform::JoinPath(platform::JoinPath(folders.install(), "data"), tank.file + ".NR");
    // Only the first scene slot is filled; the project refers to this tank's single scene.
    record.scenePaths[0] = scenePath;
    const std::string projectPath = platform::JoinPath(own, tank.file + ".P3");
    // The project is written only after the scene save succeeded, so it never points to an
    // unwritten scene.
    if (!platform::WriteWholeFile(projectPath, record.Build().SerializeToVector())) {
        error = "cannot write " + projectPath;
        return {};
    }
    return projectPath;
}

}  // namespace content

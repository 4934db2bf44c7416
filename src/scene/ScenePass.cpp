/*
 * Draws scene frames. DrawFrame, RenderSceneFrame and the render-to-texture functions clear or
 * fade the target, call SetUpFrame (clock, fog, lighting, camera values) and then DrawScene.
 * DrawScene places the objects, then walks each object slot's tree in render group order First,
 * Middle, Last, drawing each node through its material's passes, its own colours or plainly, and
 * deferring transparent nodes to a list that is drawn sorted after all groups. Nested passes
 * re-enter DrawScene; PassDepth gives each nesting level its own transparent list and keeps the
 * stack of scenes that SceneInPass searches. SetUpFrame must run first because DrawScene and the
 * fade read the camera values it stores.
 */
#include "scene/ScenePass.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "fx/DrawContext.h"
#include "fx/Material.h"
#include "fx/MaterialTable.h"
#include "fx/ResetDeviceState.h"
#include "fx/ShaderPass.h"
#include "gfx/mesh/Fvf.h"
#include "platform/Colour.h"
#include "platform/Runtime.h"
#include "scene/EditorAids.h"
#include "scene/Scene.h"
#include "scene/SceneRuntime.h"
#include "scene/TransparentList.h"

namespace scene {
namespace {

using gfx::Matrix;
using gfx::RenderState;
using gfx::TransformState;
using gfx::Vec3;

// Clears both the colour target and the z buffer.
constexpr uint32_t kClearAll = gfx::ClearFlags::kTarget | gfx::ClearFlags::kZBuffer;
// Alpha bytes above this make the fade a plain clear.
constexpr uint32_t kFadeClearAlpha = 253;
// Half the edge of the fade quad, which is 200 units square and is placed kFadeAhead beyond the
// camera's near plane.
constexpr float kFadeHalf = 100.0f;
constexpr float kFadeAhead = 0.2f;
// While playing, the project tick waits until this many milliseconds have passed since the first
// drawn frame.
constexpr int64_t kPlayerTickDelayMs = 500;
constexpr uint32_t kCameraGizmoColour = 0xffffff;
// Render group values in drawing order: 1 "First", 0 "Middle", then 2 "Last".
constexpr int32_t kGroupOrder[3] = {1, 0, 2};

// One list per nesting depth: a nested pass (a mirror's reflection, an
// embedded scene) runs inside the node drawing of its outer pass and must
// not empty the outer pass's list.
std::vector<std::unique_ptr<TransparentList>> g_lists;
// The current nesting level, equal to the number of live PassDepth objects.
int32_t g_depth = 0;
// The scenes of the passes being drawn, outermost first.
std::vector<const Scene*> g_scenes;

// Scope guard for one DrawScene call: it pushes the scene and takes the list for this level, and
// it pops both on every exit.
class PassDepth {
public:
    explicit PassDepth(const Scene& scene) {
        g_scenes.push_back(&scene);
        // Lists are only ever added, never removed, so later passes at the same level reuse them;
        // the unique_ptr keeps m_list valid when the vector grows.
        if (static_cast<size_t>(g_depth) >= g_lists.size()) {
            g_lists.push_back(std::make_unique<TransparentList>());
        }
        m_list = g_lists[static_cast<size_t>(g_depth)].get();
        ++g_depth;
    }
    // The list is not emptied here; DrawScene clears it when it takes it.
    ~PassDepth() {
        --g_depth;
        g_scenes.pop_back();
    }
    PassDepth(const PassDepth&) = delete;
    PassDepth& operator=(const PassDepth&) = delete;
    TransparentList& List() { return *m_list; }

private:
    TransparentList* m_list;
};

// The scene's lights as the vertex-shader passes pick them.
class SceneLights final : public fx::LightTable {
public:
    explicit SceneLights(const Scene& scene) : m_scene(scene) {}
    // Gives null for an index whose scene light is absent, else the device light record of that
    // light.
    const gfx::Light* LightAt(int32_t index) const override {
        const Light* light = m_scene.LightAt(index);
        return light != nullptr ? &light->Record() : nullptr;
    }

private:
    const Scene& m_scene;
};

// While a marked player has sceneChangeGuard at 1 or 2, Tree stops drawing and DrawFrame clears
// the frame after drawing it.
bool DrawingBlocked() {
    const platform::Runtime& runtime = platform::GetRuntime();
    return runtime.markedPlayer && (runtime.sceneChangeGuard == 1 || runtime.sceneChangeGuard == 2);
}

// Draws the nodes of one DrawScene call at scene time t into the list of that pass's level.
struct NodeDrawer {
    Scene& scene;
    gfx::Device& device;
    TransparentList& list;
    fx::DrawContext context;
    float t = 0.0f;

    // Null when the node has no binding or its use is 0; otherwise the result is whatever the
    // scene's table gives for the binding's material number.
    const fx::Material* MaterialOf(const SceneObject& node) const {
        const MaterialBinding* binding = node.Binding();
        if (binding == nullptr || binding->use == 0) {
            return nullptr;
        }
        return scene.Materials().At(binding->materialNumber);
    }

    // Sends the node to the transparent list; a full list has it drawn now.
    void Defer(SceneObject& node) {
        TransparentEntry entry;
        entry.node = &node;
        entry.binding = node.Binding();
        entry.textureFlag = 1;
        // A material flag of 1 means the node will be drawn through its material when the list is
        // drawn.
        entry.materialFlag = MaterialOf(node) != nullptr ? 1 : 0;
        entry.passNode = &node;
        // Add fails when the list is full; the node is then drawn at once with alpha blending and
        // forced, so it is not deferred a second time.
        if (list.Add(entry)) {
            node.SetWaitingTransparent(true);
        } else {
            device.SetRenderState(RenderState::AlphaBlendEnable, true);
            device.SetRenderState(RenderState::SrcBlend, gfx::Blend::SrcAlpha);
            device.SetRenderState(RenderState::DestBlend, gfx::Blend::InvSrcAlpha);
            Node(node, true, nullptr, -1, true);
            device.SetRenderState(RenderState::AlphaBlendEnable, false);
        }
    }

    // This node (forced: as drawn from the transparent list), its children,
    // and its later siblings unless siblings is false. pass/row: the parent's
    // pass that the node draws with (null: its own way); firstPass: the
    // parent is in its first pass.
    void Tree(SceneObject* first, bool forced, fx::ShaderPass* pass, int32_t row, bool firstPass,
              bool siblings) {
        for (SceneObject* node = first; node != nullptr; node = node->NextSibling()) {
            // Checked for each node, so a blocked state stops the walk in the middle of a tree.
            if (DrawingBlocked()) {
                return;
            }
            // A node that has a material of its own, met during a parent's later pass, is skipped:
            // it already drew all of its passes during the parent's first pass. Any node with a
            // material is given a null pass so that it draws its own way.
            if (pass != nullptr && MaterialOf(*node) != nullptr && !firstPass) {
                // Drawn with all of its passes at the parent's first pass.
            } else {
                Node(*node, forced, MaterialOf(*node) != nullptr ? nullptr : pass, row, firstPass);
            }
            // DrawScene passes false for a slot's root, so only that root and its subtree are
            // drawn; the children are walked with siblings set to true.
            if (!siblings) {
                return;
            }
        }
    }

    void Node(SceneObject& node, bool forced, fx::ShaderPass* parentPass, int32_t parentRow,
              bool firstPass) {
        // Set before MeshWithWorld so that the mesh and any extension see this node's world
        // matrix.
        device.SetTransform(TransformState::World, node.WorldMatrix());
        MeshObject* mesh = MeshWithWorld(node);
        const MaterialBinding* binding = node.Binding();
        bool ownColours = false;
        // Own colours in use are evaluated at t and set as the device material. When their diffuse
        // alpha is below 1 and the node is not forced, it is deferred and drawn later, forced,
        // from the list.
        if (binding != nullptr && binding->ownColours != nullptr && binding->ownColours->use != 0) {
            binding->ownColours->Evaluate(t, context.keysPerSecond);
            device.SetMaterial(binding->ownColours->deviceMaterial);
            if (binding->ownColours->deviceMaterial.diffuse.a < 1.0f && !forced) {
                Defer(node);
                return;
            }
            ownColours = true;
        }
        // A material takes precedence over the parent's pass and the plain path; DrawMaterial
        // draws the children itself.
        const fx::Material* material = MaterialOf(node);
        if (material != nullptr) {
            DrawMaterial(node, *material, forced);
            return;
        }
        // Kinds draw with the materials and textures of their own unless the
        // node's own colours are set (Render's third and fourth arguments).
        const int32_t kindMaterials = ownColours ? 0 : 1;
        // Inside a parent's pass: the extension and the mesh draw with that pass and row, and so
        // do the children.
        if (parentPass != nullptr) {
            if (ObjectExtension* extension = node.Extension()) {
                PrepareExtension(node, *parentPass, parentRow);
                extension->Render(parentRow, 0, kindMaterials, 1);
                // Render may change the world transform and the node's mesh, so both are set or
                // read again before the mesh draws.
                device.SetTransform(TransformState::World, node.WorldMatrix());
                mesh = MeshWithWorld(node);
            }
            if (mesh != nullptr) {
                mesh->RenderPass(*parentPass, parentRow, binding, t, context);
            }
            Tree(node.FirstChild(), forced, parentPass, parentRow, firstPass, true);
            return;
        }
        // Plain path: own colours, or the mesh's file materials when there are none, and its
        // textures.
        if (ObjectExtension* extension = node.Extension()) {
            if (!ownColours) {
                PrepareExtensionPlain(node);
            }
            extension->Render(0, 0, kindMaterials, 1);
            device.SetTransform(TransformState::World, node.WorldMatrix());
            mesh = MeshWithWorld(node);
        }
        if (mesh != nullptr) {
            mesh->Render(device, {.materials = !ownColours, .textures = true});
        }
        Tree(node.FirstChild(), forced, nullptr, -1, true, true);
    }

    // Kinds that draw on their own (particles, lens flares) draw with what
    // the node's material gives a mesh: the pass with the node's texture
    // wraps of its row is applied before the kind renders, as before the
    // mesh draws; a pass without colours of its own leaves the first
    // material of the node's mesh.
    void PrepareExtension(SceneObject& node, fx::ShaderPass& pass, int32_t row) {
        const MaterialBinding* binding = node.Binding();
        // Texture wraps are applied only when the pass sets applyWrap and the node has a binding,
        // one per stage of the given row.
        if (pass.applyWrap != 0 && binding != nullptr) {
            for (int32_t stage = 0; stage < MaterialBinding::kStages; ++stage) {
                if (fx::TextureWrap* wrap = binding->Wrap(row, stage)) {
                    wrap->Apply(static_cast<uint32_t>(stage), context);
                }
            }
        }
        // The pass is applied after the wraps.
        pass.ApplyPass(t, context);
        if (pass.coloursInUse == 0) {
            SetMeshMaterial(node);
        }
    }

    // Without a material: the first material of the node's mesh, no texture.
    void PrepareExtensionPlain(SceneObject& node) {
        SetMeshMaterial(node);
        device.SetTexture(0, nullptr);
    }

    void SetMeshMaterial(SceneObject& node) {
        const MeshObject* mesh = node.Mesh();
        // Only a mesh that uses materials and has at least one of them sets the device material;
        // otherwise the device material is left as it is.
        if (mesh != nullptr && mesh->UseMaterials() && !mesh->Materials().empty()) {
            device.SetMaterial(mesh->Materials().front());
        }
    }

    // The node's mesh with the world matrix copied for the vertex-shader
    // effects; read again after the extension rendered, since a kind may
    // build or replace its mesh there (the mesh is then drawn at once).
    MeshObject* MeshWithWorld(SceneObject& node) {
        MeshObject* mesh = node.Mesh();
        if (mesh != nullptr) {
            // Both world copies get the same matrix.
            mesh->WorldCopy(0) = node.WorldMatrix();
            mesh->WorldCopy(1) = node.WorldMatrix();
        }
        return mesh;
    }

    // Runs the enabled passes in row order. Only the first enabled pass decides whether the node
    // is deferred, and the children are drawn after each pass with that pass, with first telling
    // them whether this is the first enabled pass.
    void DrawMaterial(SceneObject& node, const fx::Material& material, bool forced) {
        const MaterialBinding* binding = node.Binding();
        MeshObject* mesh = node.Mesh();
        // True until the first enabled pass, which need not be row 0.
        bool first = true;
        for (int32_t row = 0; row < material.PassCount(); ++row) {
            fx::ShaderPass* pass = material.Pass(row);
            if (pass == nullptr || pass->enabled == 0) {
                continue;
            }
            // A forced node, drawn from the list, skips the transparency test. A transparent first
            // pass is undone by ResetDeviceState before the node is deferred.
            if (first && !forced) {
                // The pass decides whether it blends when it is applied.
                pass->ApplyPass(t, context);
                if (pass->transparent != 0) {
                    fx::ResetDeviceState(context);
                    Defer(node);
                    return;
                }
            }
            if (ObjectExtension* extension = node.Extension()) {
                PrepareExtension(node, *pass, row);
                extension->Render(row, 0, 1, 1);
                device.SetTransform(TransformState::World, node.WorldMatrix());
                mesh = MeshWithWorld(node);
            }
            // A false result from RenderPass ends the remaining passes, and the children of that
            // pass are not drawn; the device state is still reset below.
            if (mesh != nullptr && !mesh->RenderPass(*pass, row, binding, t, context)) {
                break;
            }
            Tree(node.FirstChild(), forced, pass, row, first, true);
            first = false;
        }
        fx::ResetDeviceState(context);
    }

    // Sorts by the camera position of the pass and draws every waiting node forced and blended.
    // Entries whose distance is -1 or below are not drawn, but like every other entry they lose
    // the waiting flag.
    void DrawTransparent() {
        list.Sort(GetSceneRuntime().pass.cameraPosition);
        device.SetRenderState(RenderState::AlphaBlendEnable, true);
        device.SetRenderState(RenderState::SrcBlend, gfx::Blend::SrcAlpha);
        device.SetRenderState(RenderState::DestBlend, gfx::Blend::InvSrcAlpha);
        for (int32_t i = 0; i < list.Count(); ++i) {
            const TransparentEntry& entry = list.At(i);
            if (entry.distance > -1.0f && entry.node != nullptr) {
                // Blending is set again before each entry, whatever the previous entry's drawing
                // left.
                device.SetRenderState(RenderState::AlphaBlendEnable, true);
                Node(*entry.node, true, nullptr, -1, true);
            }
            if (entry.node != nullptr) {
                entry.node->SetWaitingTransparent(false);
            }
        }
        // Emptied, so the next pass at this level starts with no entries.
        list.Clear();
        device.SetRenderState(RenderState::AlphaBlendEnable, false);
    }
};

// Blends the background colour over the previous frame. The diffuse is black and carries
// alpha/255, and the emissive colour is the background, so the lit quad takes the background
// colour. For alpha 128, about half of the background covers the old image.
void DrawFadeQuad(gfx::Device& device, const Scene& scene, uint32_t alpha) {
    struct QuadVertex {
        Vec3 position;
        Vec3 normal;
        float u, v;
    };
    // Three position floats, three normal floats and two texture floats make 32 bytes, the stride
    // for XYZ, NORMAL and TEX1.
    static_assert(sizeof(QuadVertex) == 32);
    const QuadVertex quad[4] = {
        {{-kFadeHalf, kFadeHalf, 0}, {0, 0, -1}, 0, 0},
        {{kFadeHalf, kFadeHalf, 0}, {0, 0, -1}, 1, 0},
        {{-kFadeHalf, -kFadeHalf, 0}, {0, 0, -1}, 0, 1},
        {{kFadeHalf, -kFadeHalf, 0}, {0, 0, -1}, 1, 1},
    };
    const PassValues& pass = GetSceneRuntime().pass;
    gfx::Material material;
    material.diffuse = {0.0f, 0.0f, 0.0f, static_cast<float>(alpha) / 255.0f};
    material.emissive = scene.Background();
    device.SetMaterial(material);
    device.SetTexture(0, nullptr);
    // Moved near+0.2 along z, then rotated by the camera's rotation, then moved to the camera's
    // position, so the quad stays fixed relative to the camera.
    device.SetTransform(TransformState::World,
                        Matrix::Translation(0, 0, pass.cameraNear + kFadeAhead) *
                            pass.cameraRotation * Matrix::Translation(pass.cameraPosition));
    // With z writes off and ZFunc Always, the quad covers everything and leaves the depth buffer
    // as it was cleared.
    device.SetRenderState(RenderState::ZWriteEnable, false);
    device.SetRenderState(RenderState::ZFunc, gfx::Cmp::Always);
    device.SetRenderState(RenderState::AlphaBlendEnable, true);
    device.SetRenderState(RenderState::SrcBlend, gfx::Blend::SrcAlpha);
    device.SetRenderState(RenderState::DestBlend, gfx::Blend::InvSrcAlpha);
    device.SetVertexShader(gfx::Fvf::kXyz | gfx::Fvf::kNormal | gfx::Fvf::kTex1);
    device.DrawPrimitiveUP(gfx::PrimitiveType::TriangleStrip, 2, quad, sizeof(QuadVertex));
    // Puts back z writes, blending off and LessEqual for the drawing that follows.
    device.SetRenderState(RenderState::ZWriteEnable, true);
    device.SetRenderState(RenderState::AlphaBlendEnable, false);
    device.SetRenderState(RenderState::ZFunc, gfx::Cmp::LessEqual);
}

// Saves what a render-to-texture pass changes and puts it back.
class TargetGuard {
public:
    // Saves view, projection and world transforms, the render target and the depth surface; the
    // destructor sets the target back first, then the three transforms.
    explicit TargetGuard(gfx::Device& device) : m_device(device) {
        device.GetTransform(TransformState::View, &m_view);
        device.GetTransform(TransformState::Projection, &m_projection);
        device.GetTransform(TransformState::World, &m_world);
        device.GetRenderTarget(&m_target);
        device.GetDepthStencilSurface(&m_depth);
    }
    ~TargetGuard() {
        m_device.SetRenderTarget(m_target, m_depth);
        m_device.SetTransform(TransformState::View, m_view);
        m_device.SetTransform(TransformState::Projection, m_projection);
        m_device.SetTransform(TransformState::World, m_world);
    }
    TargetGuard(const TargetGuard&) = delete;
    TargetGuard& operator=(const TargetGuard&) = delete;

private:
    gfx::Device& m_device;
    Matrix m_view = Matrix::Identity();
    Matrix m_projection = Matrix::Identity();
    Matrix m_world = Matrix::Identity();
    std::shared_ptr<gfx::Surface> m_target;
    std::shared_ptr<gfx::Surface> m_depth;
};

// Accepts edges from 1 to 8192. Only a texture or depth surface that is still null is created, in
// the back buffer and auto depth formats, so existing ones are reused. On failure the failed
// reference is reset and false is returned; a texture created before a failed depth surface is
// kept.
bool MakeTargetPair(gfx::Device& device, int32_t size, std::shared_ptr<gfx::Texture>& texture,
                    std::shared_ptr<gfx::Surface>& depth) {
    if (size <= 0 || size > 8192) {
        return false;
    }
    const uint32_t edge = static_cast<uint32_t>(size);
    gfx::PresentParameters params;
    device.GetPresentParameters(&params);
    if (texture == nullptr &&
        gfx::Failed(device.CreateTexture(edge, edge, 1, gfx::Usage::kRenderTarget,
                                         params.backBufferFormat, gfx::Pool::Default, &texture))) {
        texture.reset();
        return false;
    }
    if (depth == nullptr && gfx::Failed(device.CreateDepthStencilSurface(
                                edge, edge, params.autoDepthStencilFormat, &depth))) {
        depth.reset();
        return false;
    }
    return true;
}

// The guard is made only after the surface level is obtained, and from then on it restores the
// target on every return. As a top-level, non-reflection pass, the DrawScene call here also
// advances the frame number.
bool RenderInto(Scene& scene, gfx::Device& device, const std::shared_ptr<gfx::Texture>& texture,
                const std::shared_ptr<gfx::Surface>& depth) {
    std::shared_ptr<gfx::Surface> level;
    if (gfx::Failed(texture->GetSurfaceLevel(0, &level))) {
        return false;
    }
    TargetGuard guard(device);
    if (gfx::Failed(device.SetRenderTarget(level, depth))) {
        return false;
    }
    device.Clear(0, nullptr, kClearAll, BackgroundColour(scene), 1.0f, 0);
    device.SetTransform(TransformState::World, Matrix::Identity());
    SetUpFrame(scene, device);
    device.BeginScene();
    DrawScene(scene, device, false, false);
    device.EndScene();
    return true;
}

}  // namespace

// True while any DrawScene call is running, nested or not.
bool InScenePass() {
    return g_depth > 0;
}

// True when the scene is drawing at any nesting level, outer levels included.
bool SceneInPass(const Scene* scene) {
    return std::find(g_scenes.begin(), g_scenes.end(), scene) != g_scenes.end();
}

uint32_t BackgroundColour(const Scene& scene) {
    return platform::PackColour(scene.Background());
}

// With no background image this is a plain clear. With one, the top byte of the packed background
// is the alpha: 254 or 255 still clears, while a lower value such as 100 clears only the z buffer
// and blends the background at 100/255 over the previous image.
void ClearOrFade(gfx::Device& device, const Scene& scene) {
    const uint32_t colour = BackgroundColour(scene);
    if (!scene.BackgroundImage()) {
        device.Clear(0, nullptr, kClearAll, colour, 1.0f, 0);
        return;
    }
    const uint32_t alpha = colour >> 24;
    if (alpha > kFadeClearAlpha) {
        device.Clear(0, nullptr, kClearAll, colour, 1.0f, 0);
        return;
    }
    device.Clear(0, nullptr, gfx::ClearFlags::kZBuffer, colour, 1.0f, 0);
    DrawFadeQuad(device, scene, alpha);
}

// Per-frame entry. The absolute time is the application time times the scene's TimeScale, so 10 s
// at a scale of 0.5 gives 5.
void DrawFrame(gfx::Device& device, Scene& scene, const FrameInput& input) {
    platform::Runtime& runtime = platform::GetRuntime();
    SceneRuntime& sceneRuntime = GetSceneRuntime();
    PassValues& pass = sceneRuntime.pass;
    runtime.absoluteTime = input.applicationTime * static_cast<double>(scene.TimeScale());
    runtime.elapsedTime = input.elapsed;
    if (pass.wBuffer) {
        device.SetRenderState(RenderState::ZEnable, gfx::ZBufferType::UseW);
    }
    // When not playing, the tick runs every frame. When playing, a negative firstFrameMs is set to
    // the first frame's milliseconds, and the tick runs only from 500 ms after that.
    if (sceneRuntime.hooks.projectTick) {
        if (!runtime.playing) {
            sceneRuntime.hooks.projectTick();
        } else {
            if (pass.firstFrameMs < 0) {
                pass.firstFrameMs = input.milliseconds;
            }
            if (input.milliseconds - pass.firstFrameMs >= kPlayerTickDelayMs) {
                sceneRuntime.hooks.projectTick();
            }
        }
    }
    // The tick may have switched scenes.
    Scene& current = sceneRuntime.currentScene != nullptr ? *sceneRuntime.currentScene : scene;
    ClearOrFade(device, current);
    device.BeginScene();
    SetUpFrame(current, device);
    DrawScene(current, device, false, false);
    if (sceneRuntime.hooks.overlayTexts) {
        sceneRuntime.hooks.overlayTexts(device);
    }
    // A blocked state wipes the drawn scene and the overlay texts, leaving only the background
    // colour and the loading overlay.
    if (DrawingBlocked()) {
        device.Clear(0, nullptr, kClearAll, BackgroundColour(current), 1.0f, 0);
    }
    if (sceneRuntime.hooks.loadingOverlay) {
        sceneRuntime.hooks.loadingOverlay(device);
    }
    device.EndScene();
}

// Ticks the scene clock; animated values are sampled only when the time differs from the scene's
// LastTime, and the timeline is refreshed only when not playing. Without a current camera the
// device view, projection and stored pass values keep their earlier state.
void SetUpFrame(Scene& scene, gfx::Device& device) {
    scene.Clock().Tick();
    const float time = scene.Clock().Time();
    if (time != scene.LastTime()) {
        if (!platform::GetRuntime().playing) {
            Notifications().RefreshTimeline(scene);
        }
        scene.SampleAnimatedValues(time);
    }
    device.SetRenderState(RenderState::FogEnable, scene.FogEnabled());
    device.SetRenderState(RenderState::FogColor, platform::PackColour(scene.FogColour()));
    device.SetRenderStateF(RenderState::FogStart, scene.FogBegin());
    // The fog end is never below its begin: a begin of 50 with an end of 20 gives 50 for both.
    device.SetRenderStateF(RenderState::FogEnd, std::max(scene.FogBegin(), scene.FogEnd()));
    device.SetRenderStateF(RenderState::FogDensity, 0.0f);
    device.SetRenderState(RenderState::FogVertexMode, gfx::FogMode::None);
    device.SetRenderState(RenderState::FogTableMode, gfx::FogMode::Linear);
    device.SetRenderState(RenderState::RangeFogEnable, false);
    device.SetRenderState(RenderState::Lighting, true);
    device.SetRenderState(RenderState::Ambient, platform::PackColour(scene.Ambient()));
    device.SetRenderState(RenderState::DitherEnable, true);
    scene.UpdateCameras(time);
    if (const Camera* camera = scene.CurrentCamera()) {
        device.SetTransform(TransformState::View, camera->View());
        device.SetTransform(TransformState::Projection, camera->Projection());
        PassValues& pass = GetSceneRuntime().pass;
        pass.cameraMatrix = camera->LocalMatrix();
        pass.cameraRotation = camera->Rotation();
        pass.cameraPosition = camera->LocalMatrix().TranslationPart();
        pass.cameraNear = camera->NearPlane();
    }
}

// A nested or reflection call at the same absolute time as the last animated placement places the
// objects again without advancing them.
void DrawScene(Scene& scene, gfx::Device& device, bool reflection, bool nested,
               const anim::Clock* nestedClock) {
    SceneRuntime& runtime = GetSceneRuntime();
    PassValues& pass = runtime.pass;
    // runtime.device is set only when none is set yet, and the earlier value is put back at the
    // end.
    gfx::Device* previousDevice = runtime.device;
    if (runtime.device == nullptr) {
        runtime.device = &device;
    }
    // Device objects are restored lazily, the first time a scene without them is drawn.
    if (!scene.HasDeviceObjects()) {
        scene.RestoreDeviceObjects(device);
    }
    const double absolute = platform::GetRuntime().absoluteTime;
    if (!nested) {
        pass.passAbsoluteTime = absolute;
    }
    if (!nested && !reflection) {
        // Only a top-level, non-reflection pass counts as a new frame.
        ++pass.frameNumber;
    }
    if (runtime.hooks.aquariumUpdate) {
        runtime.hooks.aquariumUpdate(scene);
    }
    PassDepth depth(scene);
    TransparentList& list = depth.List();
    list.Clear();
    // A nested pass with its own clock runs at that clock's time.
    const float t = nested && nestedClock != nullptr ? nestedClock->Time() : scene.Clock().Time();
    pass.sceneTime = t;
    Matrix saved = Matrix::Identity();
    device.GetTransform(TransformState::World, &saved);
    // The incoming world matrix is the parent for placing the objects, and it is restored when the
    // pass ends.
    pass.savedWorld = saved;

    const EditorAids& aids = SharedEditorAids();
    if ((aids.Settings().displayFlags & DisplayFlag::kCameraGizmos) != 0) {
        for (int32_t slot = 0; slot < Scene::kCameraSlots; ++slot) {
            Camera* camera = scene.CameraAt(slot);
            // Gizmos are drawn for every camera slot except the current one.
            if (camera != nullptr && slot != scene.CurrentCameraIndex()) {
                camera->DrawGizmo(device, kCameraGizmoColour);
            }
        }
        device.SetTransform(TransformState::World, saved);
    }

    // A second pass at the same absolute time (a reflection, or the same
    // scene embedded twice) places the objects again without moving them
    // another frame step.
    const bool animate = !((nested || reflection) && absolute == scene.LastAnimatedTime());
    scene.UpdateObjects(saved, t, animate);
    if (animate) {
        scene.SetLastAnimatedTime(absolute);
    }
    if (!reflection && !nested) {
        SharedEditorAids().Draw(scene, device, t);
    }
    scene.ApplyLights(device, t);

    // Reads DrawingReflection here; the flag is cleared at the end of this pass.
    NodeDrawer drawer{scene, device, list, {}, t};
    drawer.context.device = &device;
    drawer.context.keysPerSecond = scene.KeysPerSecond();
    drawer.context.mirrored = scene.DrawingReflection();
    drawer.context.sceneFog = scene.FogEnabled();
    drawer.context.frameStep = platform::GetRuntime().frameStep;
    drawer.context.sceneVariant = platform::GetRuntime().sceneVariant;
    drawer.context.sceneLevel = platform::GetRuntime().sceneLevel;
    drawer.context.waterFlowSpeed = platform::GetRuntime().waterFlowSpeed;
    drawer.context.panOffset = runtime.viewOffset;
    const SceneLights lights(scene);
    drawer.context.lights = &lights;
    drawer.context.cameraPosition = pass.cameraPosition;
    for (const int32_t group : kGroupOrder) {
        for (int32_t slot = 0; slot < Scene::kObjectSlots; ++slot) {
            SceneObject* object = scene.Object(slot);
            if (object == nullptr) {
                continue;
            }
            int32_t objectGroup = object->RenderGroup();
            // A group outside 0 to 2 is drawn with Middle.
            if (objectGroup < 0 || objectGroup > 2) {
                objectGroup = 0;
            }
            if (objectGroup != group) {
                continue;
            }
            // The hook runs once for each object that is drawn, not once per pass.
            if (runtime.hooks.materialAdvance) {
                runtime.hooks.materialAdvance(scene.Materials());
            }
            device.SetTransform(TransformState::World, object->WorldMatrix());
            drawer.Tree(object, false, nullptr, -1, true, false);
        }
    }
    // Transparent nodes from all three groups are drawn after the groups, sorted together.
    drawer.DrawTransparent();

    device.SetTransform(TransformState::World, saved);
    scene.SetLastTime(t);
    scene.SetDrawingReflection(false);
    if (runtime.hooks.passMessage) {
        runtime.hooks.passMessage(device);
    }
    runtime.device = previousDevice;
}

// Only scenes whose RenderToTexture flag is set; the texture and depth pair is kept in the scene
// and reused.
bool RenderSceneToTexture(Scene& scene, gfx::Device& device) {
    if (!scene.RenderToTexture()) {
        return false;
    }
    if (!MakeTargetPair(device, scene.TextureSize(), scene.RenderTexture(),
                        scene.RenderDepthSurface())) {
        return false;
    }
    return RenderInto(scene, device, scene.RenderTexture(), scene.RenderDepthSurface());
}

bool RenderCameraToTexture(Scene& scene, int32_t cameraSlot, gfx::Device& device) {
    Camera* camera = scene.CameraAt(cameraSlot);
    if (camera == nullptr || !camera->RenderToTexture()) {
        return false;
    }
    // Two targets alternate: each render goes into the one not drawn last.
    static std::unordered_map<const Camera*, int32_t> s_lastTarget;
    int32_t which = 0;
    if (camera->TextureCount() >= 2) {
        int32_t& last = s_lastTarget[camera];
        which = last ^ 1;
        last = which;
    }
    if (!MakeTargetPair(device, camera->TextureSize(), camera->Target(which),
                        camera->DepthSurface(which))) {
        return false;
    }
    // The camera becomes current so that SetUpFrame uses it; the previous index is put back even
    // when drawing fails.
    const int32_t previous = scene.CurrentCameraIndex();
    scene.SetCurrentCameraIndex(cameraSlot);
    const bool drawn =
        RenderInto(scene, device, camera->Target(which), camera->DepthSurface(which));
    scene.SetCurrentCameraIndex(previous);
    return drawn;
}

// Makes the scene current for the call and puts the previous one back even on failure. Device
// objects are restored on every call. The result is the first failing step's code, or that of
// EndScene.
gfx::HResult RenderSceneFrame(gfx::Device& device, Scene& scene) {
    SceneRuntime& runtime = GetSceneRuntime();
    Scene* previous = runtime.currentScene;
    runtime.currentScene = &scene;
    scene.RestoreDeviceObjects(device);
    scene.Clock().SetLastAbsoluteTime(platform::GetRuntime().absoluteTime);
    gfx::HResult result = device.Clear(0, nullptr, kClearAll, BackgroundColour(scene), 1.0f, 0);
    if (gfx::Succeeded(result)) {
        result = device.BeginScene();
    }
    if (gfx::Succeeded(result)) {
        SetUpFrame(scene, device);
        DrawScene(scene, device, false, false);
        result = device.EndScene();
    }
    runtime.currentScene = previous;
    return result;
}

}  // namespace scene

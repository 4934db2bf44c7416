/*
 * Keeps a scene's objects, cameras and lights in fixed slot arrays and manages their lifetime,
 * selection, picking, line-of-sight tests, recorded colour and fog keys and device resources.
 * Before any item goes, the matrices it owns are collected and every other block's motion or
 * world-rotation reference to them is dropped, so no block keeps pointing at a freed matrix. Items
 * are created in front of the current camera. The editor is told about changes through
 * Notifications(), and this is skipped during playback. Device resources follow
 * RestoreDeviceObjects and InvalidateDeviceObjects, and objects placed while a device is held are
 * restored at once.
 */
#include "scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "gfx/math/Intersect.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Runtime.h"
#include "scene/EditorAids.h"
#include "scene/Gizmos.h"
#include "scene/ObjectKinds.h"
#include "scene/ScenePass.h"
#include "scene/SceneRuntime.h"

namespace scene {
namespace {

using gfx::Matrix;
using gfx::Vec3;

constexpr platform::ColourF kDefaultBackground{0.0f, 0.0f, 0.0f, 0.13333334f};
constexpr platform::ColourF kDefaultAmbient{0.53333336f, 0.53333336f, 0.53333336f, 0.0f};
constexpr platform::ColourF kDefaultFog{0.0f, 0.0f, 0.0f, 1.0f};

// Editor-only work (tree, material and timeline refreshes) is skipped while the runtime reports
// playback.
bool Playing() {
    return platform::GetRuntime().playing;
}

// Switches key recording off while it lives.
class NoRecording {
public:
    // Saves the runtime's recording flag and clears it. The destructor puts the saved value back
    // on every exit path, so nothing done during its lifetime that checks the flag files keys.
    NoRecording() : m_previous(platform::GetRuntime().recording) {
        platform::GetRuntime().recording = false;
    }
    ~NoRecording() { platform::GetRuntime().recording = m_previous; }
    NoRecording(const NoRecording&) = delete;
    NoRecording& operator=(const NoRecording&) = delete;

private:
    bool m_previous;
};

// Files the four components as one value key at the given frame, then invalidates the channel.
void RecordColour(anim::AnimChannel& channel, int32_t frame, const platform::ColourF& c) {
    const float values[4] = {c.r, c.g, c.b, c.a};
    channel.SetValueKey(frame, values);
    channel.Invalidate();
}

// Single-value channels take a two-float key whose second component is always 0.
void RecordValue(anim::AnimChannel& channel, int32_t frame, float value) {
    const float values[2] = {value, 0.0f};
    channel.SetValueKey(frame, values);
    channel.Invalidate();
}

// Loading an empty store into the channel removes all of its keys.
void ClearChannel(anim::AnimChannel& channel) {
    store::KeyedChunkStore empty;
    channel.Load(empty);
}

}  // namespace

// A new scene goes through the same path as a reset, so it starts with the default camera,
// colours, fog and clock.
Scene::Scene() {
    Reset();
}

// Clears the runtime's current-scene pointer when it names this scene, so it never points at a
// destroyed scene. Device objects are released before Clear drops the items that own them.
Scene::~Scene() {
    if (GetSceneRuntime().currentScene == this) {
        GetSceneRuntime().currentScene = nullptr;
    }
    InvalidateDeviceObjects();
    Clear();
}

void Scene::RefreshTreeUnlessPlaying() {
    if (!Playing()) {
        Notifications().RefreshTree(*this);
    }
}

// Returns the scene to its defaults. Camera 0 is rebuilt as "Default Cam" at (-10, 3, 0), facing
// +x with +y up. Only lights below kResetLights are removed.
void Scene::Reset() {
    // Lives until the end of Reset.
    NoRecording noRecording;
    SharedGizmos().Rebuild(platform::GetRuntime().search.programFolder, kGizmoScale);
    if (!Playing()) {
        Notifications().ResetMaterialList();
    }
    Notifications().ResetTextureList();

    m_name = kDefaultName;
    m_filePath.clear();
    // Everything that goes is collected first, so that references to it are
    // dropped in one sweep.
    MatrixSet going;
    for (auto& object : m_objects) {
        if (object != nullptr) {
            AddMatricesOf(*object, going);
        }
    }
    // Slot 0 is skipped here; camera 0 is replaced later by AddCamera(0), which forgets references
    // to it itself.
    for (int32_t slot = 1; slot < kCameraSlots; ++slot) {
        if (Camera* camera = CameraAt(slot)) {
            AddMatricesOf(camera->Block(), going);
        }
    }
    for (int32_t slot = 0; slot < kResetLights; ++slot) {
        if (Light* light = LightAt(slot)) {
            AddMatricesOf(light->Block(), going);
        }
    }
    ForgetReferences(going);
    // References were already swept above, so each delete skips its own sweep (forget = false).
    for (int32_t slot = 0; slot < kObjectSlots; ++slot) {
        DeleteObject(slot, false);
    }
    for (int32_t slot = 1; slot < kCameraSlots; ++slot) {
        DeleteCamera(slot, false);
    }
    for (int32_t slot = 0; slot < kResetLights; ++slot) {
        DeleteLight(slot, false);
    }
    // PlaceObject advances this mark only when it fills exactly the marked slot.
    m_usedSlotMark = 1;
    m_materials.DeleteAll();
    // Set before AddCamera(0), so that call sees slot 0 as the current camera and does not read
    // the old camera's matrix.
    m_currentCamera = 0;

    AddCamera(0);
    Camera& camera = *m_cameras[0];
    camera.Block().SetDisplayName("Default Cam");
    // Overrides the position AddCamera gave: with slot 0 current, it placed the camera at (0, 0,
    // kNewItemDistance).
    camera.Block().Assign({-10.0f, 3.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});

    m_background = kDefaultBackground;
    m_ambient = kDefaultAmbient;
    m_fogColour = kDefaultFog;
    m_fogEnabled = 0;
    m_fogBegin = 0.0f;
    m_fogEnd = 150.0f;
    // A new scene starts without the previous scene's keys.
    for (anim::AnimChannel* channel : {&m_fogBeginChannel, &m_fogEndChannel, &m_backgroundChannel,
                                       &m_ambientChannel, &m_fogColourChannel}) {
        ClearChannel(*channel);
    }
    m_eventTrack.Clear();
    m_timeScale = 1.0f;
    m_keysPerSecond = 6.0f;
    m_lastTime = -1.0f;
    // The scene clock restarts at 0 s, is 30 s long, plays once and has no stop point.
    m_clock.SetTime(0.0f);
    m_clock.SetLength(30.0f);
    m_clock.SetSpeed(3.0f);
    m_clock.SetDirection(0);
    m_clock.SetSavedDirection(0);
    m_clock.SetStopAt(anim::Clock::kNoStopAt);
    m_clock.SetMode(static_cast<int32_t>(anim::PlayMode::Once));
    m_clock.SetLastAbsoluteTime(-1.0);
    m_selection = {};
    m_lastPickSlot = -1;
    m_rttEnabled = 0;
    m_rttTexture.reset();
    m_rttDepth.reset();
    m_rttSize = 512;
    m_rttInterval = 1;

    // The tree, timeline and material editor are refreshed only outside playback; the texture list
    // is reset in either case.
    if (!Playing()) {
        Notifications().RefreshTree(*this);
        Notifications().RefreshTimeline(*this);
        Notifications().RefreshMaterialEditor(*this);
    }
}

// Removes every item, including camera 0 and lights in all kLightSlots. Nothing survives to hold a
// reference, so no sweep is made. Lights are dropped directly, so no device light is disabled
// here.
void Scene::Clear() {
    // Everything goes: no reference can outlive what it names.
    for (int32_t slot = 0; slot < kObjectSlots; ++slot) {
        DeleteObject(slot, false);
    }
    for (int32_t slot = 0; slot < kCameraSlots; ++slot) {
        DeleteCamera(slot, false);
    }
    for (int32_t slot = 0; slot < kLightSlots; ++slot) {
        m_lights[static_cast<size_t>(slot)].reset();
    }
    m_selection = {};
    m_lastPickSlot = -1;
}

// Null for a slot outside 0..kObjectSlots-1 or an empty slot; the next two accessors follow the
// same rule.
SceneObject* Scene::Object(int32_t slot) const {
    return slot >= 0 && slot < kObjectSlots ? m_objects[static_cast<size_t>(slot)].get() : nullptr;
}

Camera* Scene::CameraAt(int32_t slot) const {
    return slot >= 0 && slot < kCameraSlots ? m_cameras[static_cast<size_t>(slot)].get() : nullptr;
}

Light* Scene::LightAt(int32_t slot) const {
    return slot >= 0 && slot < kLightSlots ? m_lights[static_cast<size_t>(slot)].get() : nullptr;
}

// Counts occupied slots, not the highest slot in use; gaps are possible.
int32_t Scene::ObjectCount() const {
    return static_cast<int32_t>(std::count_if(m_objects.begin(), m_objects.end(),
                                              [](const auto& o) { return o != nullptr; }));
}

int32_t Scene::CameraCount() const {
    return static_cast<int32_t>(std::count_if(m_cameras.begin(), m_cameras.end(),
                                              [](const auto& c) { return c != nullptr; }));
}

int32_t Scene::LightCount() const {
    return static_cast<int32_t>(std::count_if(m_lights.begin(), m_lights.end(),
                                              [](const auto& l) { return l != nullptr; }));
}

const Matrix* Scene::CurrentCameraMatrix() const {
    const Camera* camera = CurrentCamera();
    return camera != nullptr ? &camera->LocalMatrix() : nullptr;
}

int32_t Scene::OwnKeyFrame() const {
    return anim::KeyFrameAt(m_clock.Time(), m_keysPerSecond);
}

// cameraRotation points into the current camera, or is null when there is none. It stays valid
// only while that camera lives.
EvalContext Scene::MakeEvalContext(float time) const {
    EvalContext ctx;
    ctx.time = time;
    ctx.keysPerSecond = m_keysPerSecond;
    ctx.frameStep = platform::GetRuntime().frameStep;
    const Camera* camera = CurrentCamera();
    ctx.cameraRotation = camera != nullptr ? &camera->Rotation() : nullptr;
    return ctx;
}

// Lowest empty slot, or -1 when all kObjectSlots are full.
int32_t Scene::FirstFreeObjectSlot() const {
    for (int32_t slot = 0; slot < kObjectSlots; ++slot) {
        if (m_objects[static_cast<size_t>(slot)] == nullptr) {
            return slot;
        }
    }
    return -1;
}

// Callers ensure the slot is in range and the object is not null. Any previous occupant is deleted
// with a reference sweep. With a device held, the new object gets its device objects before it is
// stored. Example: mark 1, filling slot 1 gives mark 2; filling slot 5 leaves it at 1.
void Scene::PlaceObject(int32_t slot, std::unique_ptr<SceneObject> object) {
    DeleteObject(slot);
    if (m_hasDeviceObjects && m_device != nullptr) {
        object->RestoreDeviceObjects(*m_device);
    }
    m_objects[static_cast<size_t>(slot)] = std::move(object);
    if (slot == m_usedSlotMark) {
        ++m_usedSlotMark;
    }
}

// Rejects an out-of-range slot or a null object with -1, without touching the slot.
int32_t Scene::SetObject(int32_t slot, std::unique_ptr<SceneObject> object) {
    if (slot < 0 || slot >= kObjectSlots || object == nullptr) {
        return -1;
    }
    PlaceObject(slot, std::move(object));
    return slot;
}

// Slot -1 takes the first free slot and shows a message when all are full. A given slot replaces
// its occupant only after the load succeeds, because a failed load returns -1 before PlaceObject.
int32_t Scene::AddObjectFromFile(const std::string& path, int32_t slot) {
    if (slot < -1 || slot >= kObjectSlots) {
        return -1;
    }
    if (slot == -1) {
        slot = FirstFreeObjectSlot();
        if (slot < 0) {
            platform::ShowMessage("Maximum number of Objects is 500!");
            return -1;
        }
    }
    auto object = std::make_unique<SceneObject>();
    object->Block().SetDisplayName(path);
    {
        std::error_code pathError;
        // When the absolute path cannot be formed, the path is used as given.
        std::filesystem::path full = std::filesystem::absolute(path, pathError);
        if (pathError) {
            full = path;
        }
        // The load runs under a WorkingFolderGuard for the file's own folder; the guard ends with
        // this block.
        platform::WorkingFolderGuard folder(full.parent_path().string());
        std::string error;
        if (gfx::Failed(object->LoadFile(full.string(), &error))) {
            platform::ShowMessage("Cannot load %s: %s", path.c_str(), error.c_str());
            return -1;
        }
    }
    // Nodes are numbered before bounds are measured and the object is placed.
    object->NumberNodes();
    const Vec3 size = object->ComputeBounds();
    // A flat object (no width) is scaled by its largest extent instead; a
    // point-sized one keeps its own size.
    float width = size.x;
    // The negated test also catches NaN. Example: bounds (0, 3, 5) give width 5, so the scale is
    // kLoadedWidth / 5. Bounds (0, 0, 0) leave the scale at 1.
    if (!(width > 0.0f)) {
        width = std::max(size.y, size.z);
    }
    const float scale = width > 0.0f ? kLoadedWidth / width : 1.0f;
    object->Block().SetScale({scale, scale, scale});
    object->Block().SetDirectionUp({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    object->Block().PlaceInFrontOf(CurrentCameraMatrix(), kLoadedDistance);
    PlaceObject(slot, std::move(object));
    RefreshTreeUnlessPlaying();
    return slot;
}

// Unlike AddObjectFromFile, a full scene or an unknown kind code just returns -1 with no message.
int32_t Scene::AddObjectOfKind(int32_t code) {
    const int32_t slot = FirstFreeObjectSlot();
    if (slot < 0) {
        return -1;
    }
    std::unique_ptr<ObjectExtension> kind = CreateKind(code);
    if (kind == nullptr) {
        return -1;
    }
    auto object = std::make_unique<SceneObject>();
    // The raw pointer is kept because ownership of the kind moves into the object on the next
    // line.
    ObjectExtension* extension = kind.get();
    object->SetExtension(std::move(kind));
    extension->Attach(object.get());
    // Evaluated at the scene clock's time before being placed kNewItemDistance in front of the
    // current camera.
    object->Block().Evaluate(MakeEvalContext(m_clock.Time()));
    object->Block().PlaceInFrontOf(CurrentCameraMatrix(), kNewItemDistance);
    object->Block().SetDirectionUp({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    // Kept so the extension can still be reached after the object is moved into its slot.
    SceneObject* placed = object.get();
    PlaceObject(slot, std::move(object));
    placed->Extension()->Render(0, 0, 1, 1);
    RefreshTreeUnlessPlaying();
    return slot;
}

// Automatic choice (-1) searches only the first kUsableLights slots, while an explicit slot may be
// anything below kLightSlots. A light already in the slot is deleted first, and that also disables
// its device light.
int32_t Scene::AddLight(gfx::LightType type, int32_t slot) {
    if (slot < -1 || slot >= kLightSlots) {
        return -1;
    }
    if (slot == -1) {
        for (int32_t i = 0; i < kUsableLights; ++i) {
            if (m_lights[static_cast<size_t>(i)] == nullptr) {
                slot = i;
                break;
            }
        }
        if (slot < 0) {
            platform::ShowMessage("Maximum number of lights is 8!");
            return -1;
        }
    }
    DeleteLight(slot);
    auto light = std::make_unique<Light>();
    light->SetType(type);
    light->SetOn(true);
    light->Block().PlaceInFrontOf(CurrentCameraMatrix(), kNewItemDistance);
    char name[64];
    // Named after its slot; slot 3 gives "Light 3".
    std::snprintf(name, sizeof(name), "Light %.0f", static_cast<double>(slot));
    light->Block().SetDisplayName(name);
    m_lights[static_cast<size_t>(slot)] = std::move(light);
    RefreshTreeUnlessPlaying();
    return slot;
}

// Slot -1 takes the lowest empty slot, with a message when all kCameraSlots are full. A camera
// already in the slot is replaced.
int32_t Scene::AddCamera(int32_t slot) {
    if (slot < -1 || slot >= kCameraSlots) {
        return -1;
    }
    if (slot == -1) {
        for (int32_t i = 0; i < kCameraSlots; ++i) {
            if (m_cameras[static_cast<size_t>(i)] == nullptr) {
                slot = i;
                break;
            }
        }
        if (slot < 0) {
            platform::ShowMessage("Maximum number of Cameras is 20!");
            return -1;
        }
    }
    // The place is taken from the current camera before a camera in this
    // slot (which may be the current one) goes.
    const Matrix* current = slot != m_currentCamera ? CurrentCameraMatrix() : nullptr;
    // The point kNewItemDistance along the current camera's local z. With no current camera, or
    // when this slot is the current one, it is simply (0, 0, kNewItemDistance).
    const Vec3 position = current != nullptr
                              ? gfx::TransformCoord({0.0f, 0.0f, kNewItemDistance}, *current)
                              : Vec3{0.0f, 0.0f, kNewItemDistance};
    DeleteCamera(slot);
    auto camera = std::make_unique<Camera>();
    camera->SetIndex(slot);
    camera->Block().SetPosition(position);
    camera->Block().SetDirectionUp({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    char name[64];
    // The label is one below the slot: slot 1 gives "Camera 0".
    std::snprintf(name, sizeof(name), "Camera %d", slot - 1);
    camera->Block().SetDisplayName(name);
    m_cameras[static_cast<size_t>(slot)] = std::move(camera);
    RefreshTreeUnlessPlaying();
    return slot;
}

// For each node of the object's tree, its local, world and node matrices are gathered; these are
// what other blocks may reference.
void Scene::AddMatricesOf(SceneObject& object, MatrixSet& matrices) {
    object.ForEachNode([&matrices](SceneObject& node) {
        matrices.insert(&node.Block().LocalMatrix());
        matrices.insert(&node.Block().WorldMatrix());
        matrices.insert(&node.NodeMatrix());
    });
}

// A camera or light block contributes only its local and world matrices.
void Scene::AddMatricesOf(const TransformBlock& block, MatrixSet& matrices) {
    matrices.insert(&block.LocalMatrix());
    matrices.insert(&block.WorldMatrix());
}

// Every block in the scene (all object nodes, cameras and lights) drops a motion or world-rotation
// reference that names a matrix in the set. An empty set returns at once.
void Scene::ForgetReferences(const MatrixSet& going) {
    if (going.empty()) {
        return;
    }
    auto forget = [&going](TransformBlock& block) {
        for (const Matrix* reference : {block.MotionReference(), block.WorldRotationReference()}) {
            if (reference != nullptr && going.contains(reference)) {
                block.ForgetReference(reference);
            }
        }
    };
    for (auto& root : m_objects) {
        if (root != nullptr) {
            root->ForEachNode([&forget](SceneObject& node) { forget(node.Block()); });
        }
    }
    for (auto& camera : m_cameras) {
        if (camera != nullptr) {
            forget(camera->Block());
        }
    }
    for (auto& light : m_lights) {
        if (light != nullptr) {
            forget(light->Block());
        }
    }
}

// The public delete always sweeps references to the object's matrices.
void Scene::DeleteObject(int32_t slot) {
    DeleteObject(slot, true);
}

// forget = false is for callers that already swept, as Reset does, or that delete everything, as
// Clear does. Nothing happens for an empty or out-of-range slot.
void Scene::DeleteObject(int32_t slot, bool forget) {
    SceneObject* object = Object(slot);
    if (object == nullptr) {
        return;
    }
    if (forget) {
        MatrixSet going;
        AddMatricesOf(*object, going);
        ForgetReferences(going);
    }
    // A selection of this object, or of any of its nodes, is cleared so it cannot point at freed
    // memory.
    if (m_selection.object == object) {
        m_selection = {};
    }
    // The pick-cycling memory is reset when it names the deleted slot.
    if (m_lastPickSlot == slot) {
        m_lastPickSlot = -1;
    }
    m_objects[static_cast<size_t>(slot)].reset();
}

void Scene::DeleteCamera(int32_t slot) {
    DeleteCamera(slot, true);
}

// Does not check whether this is the current camera; DeleteSelected refuses that case before
// calling.
void Scene::DeleteCamera(int32_t slot, bool forget) {
    Camera* camera = CameraAt(slot);
    if (camera == nullptr) {
        return;
    }
    if (forget) {
        MatrixSet going;
        AddMatricesOf(camera->Block(), going);
        ForgetReferences(going);
    }
    if (m_selection.item == &camera->Block()) {
        m_selection = {};
    }
    m_cameras[static_cast<size_t>(slot)].reset();
}

void Scene::DeleteLight(int32_t slot) {
    DeleteLight(slot, true);
}

void Scene::DeleteLight(int32_t slot, bool forget) {
    Light* light = LightAt(slot);
    if (light == nullptr) {
        return;
    }
    if (forget) {
        MatrixSet going;
        AddMatricesOf(light->Block(), going);
        ForgetReferences(going);
    }
    if (m_selection.item == &light->Block()) {
        m_selection = {};
    }
    m_lights[static_cast<size_t>(slot)].reset();
    // Only the first kUsableLights slots map to device lights, and only those are disabled when a
    // device is held.
    if (m_device != nullptr && slot < kUsableLights) {
        m_device->LightEnable(static_cast<uint32_t>(slot), false);
    }
}

// Kind and slot are recorded even when the slot is empty; item and object are set only for an
// occupied slot. Kind codes above kKindBase select objects.
void Scene::Select(int32_t kind, int32_t slot) {
    m_selection = {};
    m_selection.kind = kind;
    m_selection.slot = slot;
    if (kind == SelectionKind::kCamera) {
        if (Camera* camera = CameraAt(slot)) {
            m_selection.item = &camera->Block();
        }
    } else if (kind == SelectionKind::kLight) {
        if (Light* light = LightAt(slot)) {
            m_selection.item = &light->Block();
        }
    } else if (kind == SelectionKind::kObject || kind > SelectionKind::kKindBase) {
        if (SceneObject* object = Object(slot)) {
            m_selection.object = object;
            m_selection.item = &object->Block();
        }
    }
}

// The node must lie in the slot's object tree; otherwise the selection stays empty. Its kind is
// the object's kind code, or kObject when that code is 0.
void Scene::SelectNode(int32_t slot, SceneObject* node) {
    m_selection = {};
    SceneObject* object = Object(slot);
    if (object == nullptr || node == nullptr) {
        return;
    }
    bool inObject = false;
    object->ForEachNode([&](SceneObject& each) { inObject = inObject || &each == node; });
    if (!inObject) {
        return;
    }
    m_selection.kind = object->KindCode() != 0 ? object->KindCode() : SelectionKind::kObject;
    m_selection.slot = slot;
    m_selection.object = object;
    m_selection.item = &node->Block();
    m_selection.node = node;
}

void Scene::DeleteSelected() {
    // A copy is taken because the deletes below may clear m_selection.
    const Selection selection = m_selection;
    if (selection.kind == SelectionKind::kObject ||
        (selection.kind > SelectionKind::kKindBase && selection.object != nullptr)) {
        if (Object(selection.slot) != nullptr) {
            DeleteObject(selection.slot);
            Notifications().RemoveTreeItem(*this, SelectionKind::kObject, selection.slot);
        }
    } else if (selection.kind == SelectionKind::kCamera) {
        // The current camera is never deleted this way.
        if (selection.slot != m_currentCamera && CameraAt(selection.slot) != nullptr) {
            DeleteCamera(selection.slot);
            Notifications().RemoveTreeItem(*this, SelectionKind::kCamera, selection.slot);
        }
    } else if (selection.kind == SelectionKind::kLight) {
        if (LightAt(selection.slot) != nullptr) {
            DeleteLight(selection.slot);
            Notifications().RemoveTreeItem(*this, SelectionKind::kLight, selection.slot);
        }
    }
    m_selection = {};
}

// Casts a ray from the current camera through the cursor and selects the nearest object hit. It
// returns false without changing the selection while an extension box is edited, while a
// reflection is drawn, or when this is not the runtime's current scene.
bool Scene::Pick(float cursorX, float cursorY, uint32_t viewportWidth, uint32_t viewportHeight) {
    const SceneRuntime& runtime = GetSceneRuntime();
    if (runtime.editingExtensionBox || m_drawingReflection || runtime.currentScene != this) {
        return false;
    }
    const Camera* camera = CurrentCamera();
    if (camera == nullptr || viewportWidth == 0 || viewportHeight == 0) {
        return false;
    }
    const Matrix& projection = camera->Projection();
    // Cursor to view space: normalised device coordinates are divided by the projection's scale
    // terms, with z = 1 and y flipped because screen y grows downward. Example: the centre of an
    // 800 x 600 viewport gives (0, 0, 1).
    const Vec3 viewDirection{
        (2.0f * cursorX / static_cast<float>(viewportWidth) - 1.0f) / projection.m[0][0],
        -(2.0f * cursorY / static_cast<float>(viewportHeight) - 1.0f) / projection.m[1][1], 1.0f};
    const std::optional<Matrix> inverseView = gfx::Inverse(camera->View());
    if (!inverseView) {
        return false;
    }
    // The inverse view's translation is the camera's position in the world.
    const Vec3 origin = inverseView->TranslationPart();
    const Vec3 direction = gfx::TransformNormal(viewDirection, *inverseView);

    struct Hit {
        int32_t slot;
        int32_t kind;
        float distance;
        SceneObject* node;
    };
    std::vector<Hit> hits;
    bool warned = false;
    // Collection stops once kMaxPickHits objects have been hit, in slot order.
    for (int32_t slot = 0; slot < kObjectSlots && static_cast<int32_t>(hits.size()) < kMaxPickHits;
         ++slot) {
        SceneObject* object = Object(slot);
        if (object == nullptr) {
            continue;
        }
        std::vector<SceneObject*> nodes;
        object->ForEachMeshNode([&](SceneObject& node) {
            if (static_cast<int32_t>(nodes.size()) >= kMaxPickNodes) {
                return;  // nodes beyond the 1000th are not tested
            }
            nodes.push_back(&node);
            // The warning appears at most once per pick, when the node count reaches kMaxPickNodes
            // - 1.
            if (static_cast<int32_t>(nodes.size()) == kMaxPickNodes - 1 && !warned) {
                warned = true;
                platform::ShowMessage("!TOO MANY OBJECTS IN FRAME (>>1000)");
            }
        });
        float best = kPickRange;
        bool hit = false;
        SceneObject* bestNode = nullptr;
        for (SceneObject* node : nodes) {
            const gfx::Mesh* mesh = node->Mesh()->SystemMesh();
            if (mesh == nullptr) {
                continue;
            }
            // The ray is moved into each mesh's own space. The bounding box test rejects a miss
            // cheaply before the full mesh intersection runs.
            const std::optional<Matrix> toMesh = gfx::Inverse(node->WorldMatrix());
            if (!toMesh) {
                continue;
            }
            const Vec3 meshOrigin = gfx::TransformCoord(origin, *toMesh);
            const Vec3 meshDirection = gfx::TransformNormal(direction, *toMesh);
            const MeshBox& box = node->Mesh()->Bounds();
            if (!gfx::BoxBoundProbe(box.minimum, box.maximum, meshOrigin, meshDirection)) {
                continue;
            }
            const std::optional<gfx::MeshHit> meshHit = mesh->Intersect(meshOrigin, meshDirection);
            // Each object keeps its nearest positive hit below kPickRange, so one object yields at
            // most one entry.
            if (meshHit && meshHit->distance > 0.0f && meshHit->distance < best) {
                best = meshHit->distance;
                bestNode = node;
                hit = true;
            }
        }
        if (hit) {
            const int32_t kind =
                object->KindCode() != 0 ? object->KindCode() : SelectionKind::kObject;
            hits.push_back({slot, kind, best, bestNode});
        }
    }

    // With no hit, the cycling memory is cleared and the selection display refreshed; the
    // selection itself is kept.
    if (hits.empty()) {
        m_lastPickSlot = -1;
        Notifications().ShowSelection(*this);
        return false;
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const Hit& a, const Hit& b) { return a.distance < b.distance; });
    // Repeated clicks cycle through overlapping objects, ordered nearest first. Example: hits for
    // slots 7, 3 and 9. A last pick of 7 chooses 3, and 3 chooses 9. Slot 9 is last, so the loop
    // does not match it and the choice falls back to 7.
    size_t chosen = 0;
    for (size_t i = 0; i + 1 < hits.size(); ++i) {
        if (hits[i].slot == m_lastPickSlot) {
            chosen = i + 1;
            break;
        }
    }
    m_lastPickSlot = hits[chosen].slot;
    Select(hits[chosen].kind, hits[chosen].slot);
    m_selection.node = hits[chosen].node;
    Notifications().SelectTreeItem(*this, hits[chosen].kind, hits[chosen].slot);
    Notifications().ShowSelection(*this);
    return true;
}

namespace {

// A hit this close to the point itself is the surface the point sits on.
constexpr float kSightLimit = 0.999f;

// Whether the sphere around the mesh box, placed by the world matrix, comes
// near the segment origin + t x direction, 0 <= t <= 1 (squared lengths only).
bool NearSegment(const MeshBox& box, const Matrix& world, const Vec3& origin,
                 const Vec3& direction) {
    // The box's centre is moved to world space, and its radius is half the box diagonal scaled by
    // the largest axis scale. A unit box from (-1, -1, -1) to (1, 1, 1) gives radiusSq = 12 x 0.25
    // = 3.
    const Vec3 centre = gfx::TransformCoord((box.minimum + box.maximum) * 0.5f, world);
    const float scale = std::max(
        {gfx::LengthSq(world.Row3(0)), gfx::LengthSq(world.Row3(1)), gfx::LengthSq(world.Row3(2))});
    const float radiusSq = gfx::LengthSq(box.maximum - box.minimum) * 0.25f * scale;
    const Vec3 toCentre = centre - origin;
    const float along = gfx::LengthSq(direction);
    // The centre is projected onto the segment and t is clamped to 0..1, so the nearest point of
    // the segment itself is measured. A zero-length direction measures from the origin.
    float t = along > 0.0f ? gfx::Dot(toCentre, direction) / along : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return gfx::LengthSq(toCentre - direction * t) <= radiusSq;
}

// Whether a node of the subtree (its children and their later siblings
// included) blocks the segment origin + t x direction, 0 < t < kSightLimit.
bool Blocks(const SceneObject* node, const Vec3& origin, const Vec3& direction) {
    // Walks the sibling chain and recurses into children. Only drawn nodes with a system mesh are
    // tested: the cheap sphere first, then the box and then the mesh, each in mesh space.
    for (; node != nullptr; node = node->NextSibling()) {
        const MeshObject* mesh = node->Mesh();
        const gfx::Mesh* system = mesh != nullptr ? mesh->SystemMesh() : nullptr;
        if (system != nullptr && mesh->DrawEnabled() &&
            NearSegment(mesh->Bounds(), node->WorldMatrix(), origin, direction)) {
            if (const std::optional<Matrix> toMesh = gfx::Inverse(node->WorldMatrix())) {
                // TransformNormal keeps the direction unscaled by translation, so t along the
                // segment means the same in mesh space.
                const Vec3 from = gfx::TransformCoord(origin, *toMesh);
                const Vec3 along = gfx::TransformNormal(direction, *toMesh);
                const MeshBox& box = mesh->Bounds();
                if (gfx::BoxSegmentProbe(box.minimum, box.maximum, from, along, kSightLimit) &&
                    system->HitsBefore(from, along, kSightLimit)) {
                    return true;
                }
            }
        }
        if (Blocks(node->FirstChild(), origin, direction)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Projects a world point through the current camera's view and projection (row vectors) to screen
// pixels, then checks whether any object blocks the line from the camera to it.
Scene::SightLine Scene::LineOfSight(const Vec3& point, float width, float height) const {
    SightLine sight;
    const Camera* camera = CurrentCamera();
    if (camera == nullptr || !(width > 0.0f) || !(height > 0.0f)) {
        return sight;
    }
    const Matrix viewProjection = camera->View() * camera->Projection();
    const Matrix& m = viewProjection;
    const float cx = point.x * m.m[0][0] + point.y * m.m[1][0] + point.z * m.m[2][0] + m.m[3][0];
    const float cy = point.x * m.m[0][1] + point.y * m.m[1][1] + point.z * m.m[2][1] + m.m[3][1];
    const float cw = point.x * m.m[0][3] + point.y * m.m[1][3] + point.z * m.m[2][3] + m.m[3][3];
    // A point at or behind the camera plane returns the default-constructed result.
    if (!(cw > 0.0f)) {
        return sight;
    }
    const float halfW = width * 0.5f;
    const float halfH = height * 0.5f;
    const float x = (cx / cw + 1.0f) * halfW;
    const float y = (1.0f - cy / cw) * halfH;
    const float dx = (x - halfW) / halfW;
    const float dy = (y - halfH) / halfH;
    // centring is 1 at the screen centre, 0 at the midpoint of an edge and about -0.414 (1 - √2)
    // at a corner. It is also set for points off screen.
    sight.centring = 1.0f - std::sqrt(dy * dy + dx * dx);
    // An off-screen point returns before any blocking test.
    if (!(x >= 0.0f && x <= width && y >= 0.0f && y <= height)) {
        return sight;
    }
    const Vec3 origin = camera->LocalMatrix().TranslationPart();
    const Vec3 direction = point - origin;
    for (const auto& object : m_objects) {
        if (object != nullptr && Blocks(object.get(), origin, direction)) {
            sight.unobstructed = false;
            return sight;
        }
    }
    return sight;
}

// Each of these setters stores the value at once. When Recording() reports true, it also files a
// key at the scene clock's key frame.
void Scene::SetBackground(const platform::ColourF& colour) {
    m_background = colour;
    if (Recording()) {
        RecordColour(m_backgroundChannel, OwnKeyFrame(), colour);
    }
}

void Scene::SetAmbient(const platform::ColourF& colour) {
    m_ambient = colour;
    if (Recording()) {
        RecordColour(m_ambientChannel, OwnKeyFrame(), colour);
    }
}

void Scene::SetFogColour(const platform::ColourF& colour) {
    m_fogColour = colour;
    if (Recording()) {
        RecordColour(m_fogColourChannel, OwnKeyFrame(), colour);
    }
}

void Scene::SetFogBegin(float value) {
    m_fogBegin = value;
    if (Recording()) {
        RecordValue(m_fogBeginChannel, OwnKeyFrame(), value);
    }
}

void Scene::SetFogEnd(float value) {
    m_fogEnd = value;
    if (Recording()) {
        RecordValue(m_fogEndChannel, OwnKeyFrame(), value);
    }
}

// which selects the target: 1 background, 2 ambient, 3 fog colour. Any other value is ignored.
// Recording follows the setter that is called.
void Scene::SetColorFromPacked(int32_t which, uint32_t argb) {
    const platform::ColourF colour = platform::UnpackColour(argb);
    switch (which) {
        case 1:
            SetBackground(colour);
            break;
        case 2:
            SetAmbient(colour);
            break;
        case 3:
            SetFogColour(colour);
            break;
        default:
            break;
    }
}

// Each camera gets a fresh context at the given time.
void Scene::UpdateCameras(float time) {
    for (auto& camera : m_cameras) {
        if (camera != nullptr) {
            camera->Update(MakeEvalContext(time));
        }
    }
}

// Each root object updates its world matrices from the given origin, with the current camera's
// matrix and the runtime's view offset.
void Scene::UpdateObjects(const Matrix& origin, float time, bool animate) {
    const EvalContext ctx = MakeEvalContext(time);
    const Matrix* cameraWorld = CurrentCameraMatrix();
    const float viewOffset = GetSceneRuntime().viewOffset;
    for (auto& object : m_objects) {
        if (object != nullptr) {
            object->UpdateWorldMatrices(origin, ctx, animate, cameraWorld, viewOffset);
        }
    }
}

// Only light slot 0 drives device light 0 here. The device's world transform is saved first and
// put back at the end, so the light's update and gizmo drawing leave no world transform behind.
void Scene::ApplyLights(gfx::Device& device, float time) {
    Matrix saved = Matrix::Identity();
    device.GetTransform(gfx::TransformState::World, &saved);
    Light* light = m_lights[0].get();
    if (light == nullptr) {
        device.LightEnable(0, false);
    } else {
        light->Update(MakeEvalContext(time), &device);
        if (light->On()) {
            device.SetLight(0, light->Record());
            device.LightEnable(0, true);
        } else {
            device.LightEnable(0, false);
        }
        // The light gizmo is drawn only when the runtime shows gizmos and no reflection is being
        // drawn.
        if (GetSceneRuntime().showLightGizmos && !m_drawingReflection) {
            light->DrawGizmo(device);
        }
    }
    device.SetTransform(gfx::TransformState::World, saved);
}

// k is the key position, time x keys per second: 2.5 s at 6 keys/s gives 15.0. A channel changes
// its value only when Sample returns true. Fog begin and end are sampled only while fog is
// enabled.
void Scene::SampleAnimatedValues(float time) {
    const float k = time * m_keysPerSecond;
    const auto colour = [k](anim::AnimChannel& channel, platform::ColourF& value) {
        if (channel.Sample(k)) {
            const auto& v = channel.Value();
            value = {v[0], v[1], v[2], v[3]};
        }
    };
    colour(m_backgroundChannel, m_background);
    colour(m_ambientChannel, m_ambient);
    colour(m_fogColourChannel, m_fogColour);
    if (m_fogEnabled != 0) {
        if (m_fogBeginChannel.Sample(k)) {
            m_fogBegin = m_fogBeginChannel.Value()[0];
        }
        if (m_fogEndChannel.Sample(k)) {
            m_fogEnd = m_fogEndChannel.Value()[0];
        }
    }
    // Afterwards 0 <= begin <= end. Begin 200 and end 150 give 150 and 150. Begin 10 and end -5
    // give 0 and 0.
    m_fogBegin = std::max(std::min(m_fogBegin, m_fogEnd), 0.0f);
    m_fogEnd = std::max(m_fogEnd, m_fogBegin);
}

// Does nothing when already restored for this same device. Otherwise every object is restored, the
// frame is set up and the shared editor aids are restored.
void Scene::RestoreDeviceObjects(gfx::Device& device) {
    if (m_hasDeviceObjects && m_device == &device) {
        return;
    }
    m_device = &device;
    for (auto& object : m_objects) {
        if (object != nullptr) {
            object->RestoreDeviceObjects(device);
        }
    }
    m_hasDeviceObjects = true;
    SetUpFrame(*this, device);
    SharedEditorAids().RestoreDeviceObjects(device);
}

// Does nothing unless restored. Releases the shared aids, object resources, camera targets and
// render-to-texture surfaces, and forgets the device.
void Scene::InvalidateDeviceObjects() {
    if (!m_hasDeviceObjects) {
        return;
    }
    SharedEditorAids().InvalidateDeviceObjects();
    for (auto& object : m_objects) {
        if (object != nullptr) {
            object->InvalidateDeviceObjects();
        }
    }
    for (auto& camera : m_cameras) {
        if (camera != nullptr) {
            camera->ReleaseTargets();
        }
    }
    m_rttTexture.reset();
    m_rttDepth.reset();
    m_hasDeviceObjects = false;
    m_device = nullptr;
}

// The list is cleared and refilled with pointers to the five scene channels, which stay valid
// while this scene lives. Returns the list's count.
int32_t Scene::GetAnimatedParams(anim::AnimatedParamList& list) {
    list.Clear();
    list.SetTitle("Scene");
    list.Add("Scene Color", &m_backgroundChannel);
    list.Add("Ambient Light", &m_ambientChannel);
    list.Add("Fog Color", &m_fogColourChannel);
    list.Add("Fog Begin", &m_fogBeginChannel);
    list.Add("Fog End", &m_fogEndChannel);
    return list.Count();
}

}  // namespace scene

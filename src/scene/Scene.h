#pragma once
// One scene: its objects, cameras and lights in fixed slot tables, its
// colours and fog with their animated channels, its playback clock and
// event track, and the editor's selection.
//
// Limits: 500 object slots; 20 camera slots (slot 0 holds the default
// camera, one camera is current); 300 light slots of which AddLight fills
// the first 8 and only slot 0 lights the scene. A full table is reported with
// "Maximum number of Objects is 500!", "Maximum number of Cameras is 20!" or
// "Maximum number of lights is 8!" and the scene stays as it was.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

#include "anim/AnimChannel.h"
#include "anim/AnimatedParams.h"
#include "anim/Clock.h"
#include "anim/KeyTrack.h"
#include "fx/MaterialTable.h"
#include "gfx/device/Device.h"
#include "platform/Colour.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/SceneObject.h"

namespace scene {

namespace SelectionKind {
inline constexpr int32_t kNone = 0;
inline constexpr int32_t kObject = 1;
inline constexpr int32_t kCamera = 2;
inline constexpr int32_t kLight = 4;
// Kinds above this select an object through its kind code.
inline constexpr int32_t kKindBase = 100;
}  // namespace SelectionKind

struct Selection {
    int32_t kind = SelectionKind::kNone;
    int32_t slot = -1;
    SceneObject* object = nullptr;   // Not owned.
    TransformBlock* item = nullptr;  // the selected placement. Not owned.
    // The node of the object that the last pick hit (null when the object
    // was selected otherwise). Not owned.
    SceneObject* node = nullptr;
};

class Scene : public anim::AnimatedItem {
public:
    static constexpr int32_t kObjectSlots = 500;
    static constexpr int32_t kCameraSlots = 20;
    static constexpr int32_t kLightSlots = 300;
    static constexpr int32_t kUsableLights = 8;
    static constexpr int32_t kResetLights = 9;
    static constexpr int32_t kMaxPickNodes = 1000;
    static constexpr int32_t kMaxPickHits = 200;
    static constexpr float kPickRange = 1000.0f;
    // Loaded objects are scaled to this width.
    static constexpr float kLoadedWidth = 10.0f;
    static constexpr float kLoadedDistance = 10.0f;
    static constexpr float kNewItemDistance = 12.0f;
    static constexpr float kGizmoScale = 5.0f;
    static constexpr const char* kDefaultName = "Untitled Scene";

    // A scene with the state Reset gives.
    Scene();
    ~Scene() override;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // An empty scene with the default camera "Default Cam" at (-10, 3, 0)
    // looking along +x; gizmos are rebuilt and the editor's views refreshed
    // (unless the project plays).
    void Reset();
    // Releases every object, camera and light.
    void Clear();

    // Loads a .x file as a new object, 10 units wide, 10 units in front of
    // the current camera. slot -1: the first empty slot; an occupied slot is
    // emptied first. Returns the slot, or -1 (table full, or the file could
    // not be loaded: the scene is unchanged).
    int32_t AddObjectFromFile(const std::string& path, int32_t slot = -1);
    // A new object of a special kind (ObjectKinds.h), 12 units in front of the
    // current camera. Returns the slot, or -1 when the table is full or the
    // code creates no kind object.
    int32_t AddObjectOfKind(int32_t code);
    // A new light of the type, switched on, named "Light <slot>".
    int32_t AddLight(gfx::LightType type, int32_t slot = -1);
    // A new camera named "Camera <slot - 1>".
    int32_t AddCamera(int32_t slot = -1);

    // Puts a built object into a slot (loaders), emptying the slot first; it
    // gets device objects when the scene has them. Returns the slot, or -1
    // for a slot outside the table or a null object.
    int32_t SetObject(int32_t slot, std::unique_ptr<SceneObject> object);

    // Deleting an item also drops the references other items hold to its
    // matrices (motion and world rotation).
    void DeleteObject(int32_t slot);
    void DeleteCamera(int32_t slot);
    // Also disables the device light of that index.
    void DeleteLight(int32_t slot);
    // Deletes the selected item (never the current camera) and clears the selection.
    void DeleteSelected();

    // Selects the object under the cursor (pixels from the viewport's
    // top-left corner) seen through the current camera. Repeated picks at one
    // place cycle through overlapping objects from near to far. Returns true
    // when something was picked.
    bool Pick(float cursorX, float cursorY, uint32_t viewportWidth, uint32_t viewportHeight);

    // The line of sight from the current camera to a point in the world,
    // tested against the meshes the scene draws (meshes switched off for
    // drawing, such as the boxes of special kinds, do not block): each mesh's
    // box first, then its triangles; a hit between the camera and the point
    // (short of the point itself) blocks it. A point whose projection falls
    // off the width x height screen, or that lies behind the camera, counts
    // as unobstructed. centring = 1 - sqrt(((y - h/2) / (h/2))^2 + ((x -
    // w/2) / (w/2))^2) of the point's projection (x, y): 1 at the centre of
    // the screen, 0 on the ellipse through the edges' midpoints (0 for a
    // point behind the camera). Without a current camera: unobstructed,
    // centring 0. Allocates nothing.
    struct SightLine {
        bool unobstructed = true;
        float centring = 0.0f;
    };
    SightLine LineOfSight(const gfx::Vec3& point, float width, float height) const;

    // Value setters; while recording each writes a key at the current key frame.
    void SetBackground(const platform::ColourF& colour);
    void SetAmbient(const platform::ColourF& colour);
    void SetFogColour(const platform::ColourF& colour);
    void SetFogBegin(float value);
    void SetFogEnd(float value);
    // which 1: background, 2: ambient, 3: fog; each byte divided by 255.
    void SetColorFromPacked(int32_t which, uint32_t argb);

    // Clock commands of the animation menu and timeline (step: the editor's
    // step setting in seconds).
    void Play(anim::PlayMode mode) { m_clock.Play(mode); }
    void StopContinue() { m_clock.StopContinue(); }
    void GoTo(float time) { m_clock.GoTo(time); }
    void GoToStart() { m_clock.GoToStart(); }
    void GoToEnd() { m_clock.GoToEnd(); }
    void StepForward(float step) { m_clock.StepForward(step); }
    void StepBack(float step) { m_clock.StepBack(step); }

    // What evaluations at a time read from this scene (frame step from the
    // runtime, the current camera's rotation).
    EvalContext MakeEvalContext(float time) const;
    // Updates every camera at time.
    void UpdateCameras(float time);
    // Evaluates (when animate is set) and places every object at time.
    void UpdateObjects(const gfx::Matrix& origin, float time, bool animate);
    // Light slot 0 becomes device light 0 when it is on (other slots do not
    // light the scene); with light gizmos shown its gizmo is drawn. The
    // device's world transform is kept.
    void ApplyLights(gfx::Device& device, float time);

    // Samples the animated background, ambient and fog colours (and, with
    // fog on, fog start and end) at time; keyed channels override the values.
    // Fog start is then limited to 0..fog end, fog end to at least fog start.
    void SampleAnimatedValues(float time);

    // Unless restored on this device already: the device objects of every
    // object (extensions first, then meshes), one SetUpFrame, the
    // selection box of the editor aids.
    void RestoreDeviceObjects(gfx::Device& device);
    // Unless not restored: every object's device objects, every camera's
    // render targets, the scene's own, the selection box.
    void InvalidateDeviceObjects();

    // Slots.
    SceneObject* Object(int32_t slot) const;
    Camera* CameraAt(int32_t slot) const;
    Light* LightAt(int32_t slot) const;
    int32_t ObjectCount() const;
    int32_t CameraCount() const;
    int32_t LightCount() const;
    int32_t UsedSlotMark() const { return m_usedSlotMark; }
    int32_t CurrentCameraIndex() const { return m_currentCamera; }
    void SetCurrentCameraIndex(int32_t index) { m_currentCamera = index; }
    // The current camera, or null when its slot is empty.
    Camera* CurrentCamera() const { return CameraAt(m_currentCamera); }

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    // The file the scene was last loaded from or saved to ("" for none).
    const std::string& FilePath() const { return m_filePath; }
    void SetFilePath(std::string path) { m_filePath = std::move(path); }

    // The scene's material library.
    fx::MaterialTable& Materials() { return m_materials; }
    const fx::MaterialTable& Materials() const { return m_materials; }

    anim::Clock& Clock() { return m_clock; }
    const anim::Clock& Clock() const { return m_clock; }
    float KeysPerSecond() const { return m_keysPerSecond; }
    void SetKeysPerSecond(float value) { m_keysPerSecond = value; }
    float TimeScale() const { return m_timeScale; }
    void SetTimeScale(float value) { m_timeScale = value; }
    float LastTime() const { return m_lastTime; }
    void SetLastTime(float time) { m_lastTime = time; }
    // The absolute time at which the render pass last animated the objects.
    double LastAnimatedTime() const { return m_lastAnimatedTime; }
    void SetLastAnimatedTime(double time) { m_lastAnimatedTime = time; }

    const platform::ColourF& Background() const { return m_background; }
    const platform::ColourF& Ambient() const { return m_ambient; }
    const platform::ColourF& FogColour() const { return m_fogColour; }
    bool FogEnabled() const { return m_fogEnabled != 0; }
    void SetFogEnabled(bool enabled) { m_fogEnabled = enabled ? 1 : 0; }
    float FogBegin() const { return m_fogBegin; }
    float FogEnd() const { return m_fogEnd; }

    anim::AnimChannel& FogBeginChannel() { return m_fogBeginChannel; }
    anim::AnimChannel& FogEndChannel() { return m_fogEndChannel; }
    anim::AnimChannel& BackgroundChannel() { return m_backgroundChannel; }
    anim::AnimChannel& AmbientChannel() { return m_ambientChannel; }
    anim::AnimChannel& FogColourChannel() { return m_fogColourChannel; }
    anim::KeyTrack& EventTrack() { return m_eventTrack; }

    // Render to texture of the whole scene.
    bool RenderToTexture() const { return m_rttEnabled != 0; }
    void SetRenderToTexture(bool enabled) { m_rttEnabled = enabled ? 1 : 0; }
    int32_t RenderInterval() const { return m_rttInterval; }
    void SetRenderInterval(int32_t interval) { m_rttInterval = interval; }
    int32_t TextureSize() const { return m_rttSize; }
    void SetTextureSize(int32_t size) { m_rttSize = size; }
    std::shared_ptr<gfx::Texture>& RenderTexture() { return m_rttTexture; }
    std::shared_ptr<gfx::Surface>& RenderDepthSurface() { return m_rttDepth; }

    const Selection& CurrentSelection() const { return m_selection; }
    void Select(int32_t kind, int32_t slot);
    // Selects one frame node of the object in slot (a frame chosen in the
    // editor's tree): the object stays the selected object, the node's
    // transform becomes the selected item. A node outside that object, or
    // an empty slot, selects nothing.
    void SelectNode(int32_t slot, SceneObject* node);
    void ClearSelection() { m_selection = {}; }
    // The editor's tree item of the scene (opaque to the scene).
    uintptr_t TreeItem() const { return m_treeItem; }
    void SetTreeItem(uintptr_t item) { m_treeItem = item; }

    bool BackgroundImage() const { return m_backgroundImage != 0; }
    void SetBackgroundImage(bool on) { m_backgroundImage = on ? 1 : 0; }
    bool DrawingReflection() const { return m_drawingReflection; }
    void SetDrawingReflection(bool drawing) { m_drawingReflection = drawing; }
    bool HasDeviceObjects() const { return m_hasDeviceObjects; }

    // "Scene": "Scene Color", "Ambient Light", "Fog Color", "Fog Begin", "Fog End".
    int32_t GetAnimatedParams(anim::AnimatedParamList& list) override;

private:
    int32_t FirstFreeObjectSlot() const;
    // Puts a new root into a slot (raising the used-slot mark) and gives it
    // device objects when the scene has them.
    void PlaceObject(int32_t slot, std::unique_ptr<SceneObject> object);
    using MatrixSet = std::unordered_set<const gfx::Matrix*>;
    static void AddMatricesOf(SceneObject& object, MatrixSet& matrices);
    static void AddMatricesOf(const TransformBlock& block, MatrixSet& matrices);
    // Drops every motion and world-rotation reference to these matrices.
    void ForgetReferences(const MatrixSet& going);
    // forget: drop references to what goes (false when everything goes at once).
    void DeleteObject(int32_t slot, bool forget);
    void DeleteCamera(int32_t slot, bool forget);
    void DeleteLight(int32_t slot, bool forget);
    const gfx::Matrix* CurrentCameraMatrix() const;
    int32_t OwnKeyFrame() const;
    void RefreshTreeUnlessPlaying();

    anim::Clock m_clock;
    int32_t m_rttEnabled = 0;
    int32_t m_rttInterval = 1;
    int32_t m_rttSize = 512;
    std::shared_ptr<gfx::Texture> m_rttTexture;
    std::shared_ptr<gfx::Surface> m_rttDepth;
    std::string m_name = kDefaultName;
    std::string m_filePath;
    fx::MaterialTable m_materials;
    platform::ColourF m_background;
    platform::ColourF m_ambient;
    platform::ColourF m_fogColour;
    int32_t m_fogEnabled = 0;
    float m_fogBegin = 0.0f;
    float m_fogEnd = 150.0f;
    anim::AnimChannel m_fogBeginChannel{anim::ValueType::Vec2};
    anim::AnimChannel m_fogEndChannel{anim::ValueType::Vec2};
    anim::AnimChannel m_backgroundChannel{anim::ValueType::Vec4};
    anim::AnimChannel m_ambientChannel{anim::ValueType::Vec4};
    anim::AnimChannel m_fogColourChannel{anim::ValueType::Vec4};
    float m_timeScale = 1.0f;
    float m_keysPerSecond = 6.0f;
    float m_lastTime = -1.0f;
    double m_lastAnimatedTime = -1.0;
    std::array<std::unique_ptr<Camera>, kCameraSlots> m_cameras;
    int32_t m_currentCamera = 0;
    std::array<std::unique_ptr<SceneObject>, kObjectSlots> m_objects;
    int32_t m_usedSlotMark = 1;
    std::array<std::unique_ptr<Light>, kLightSlots> m_lights;
    anim::KeyTrack m_eventTrack{1};
    Selection m_selection;
    uintptr_t m_treeItem = 0;
    int32_t m_lastPickSlot = -1;
    int32_t m_backgroundImage = 0;
    bool m_drawingReflection = false;
    bool m_hasDeviceObjects = false;
    gfx::Device* m_device = nullptr;  // the device of the restored objects. Not owned.
};

}  // namespace scene

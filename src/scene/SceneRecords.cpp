/*
 * Writes and reads the fixed binary records of a scene: its settings, its render-to-texture
 * values, placements, cameras, lights and frame nodes. Record fills a zeroed buffer at byte
 * offsets, and View reads one back once Fits has passed. Cameras, lights and nodes are keyed chunk
 * stores that nest a serialized placement store and serialized channel images. Each loader applies
 * only the keys and records present and keeps the item's current values for the rest. LoadNode
 * attaches the node's kind before anything else, so that the kind data read at the end has an
 * extension to load into.
 */
#include "scene/SceneRecords.h"

#include <algorithm>
#include <memory>
#include <string>

#include "anim/AnimChannel.h"
#include "fx/ColourSet.h"
#include "platform/ByteIo.h"
#include "platform/Colour.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/ObjectKinds.h"
#include "scene/Scene.h"
#include "scene/SceneObject.h"
#include "scene/TransformBlock.h"

namespace scene {
namespace {

using gfx::Vec3;
using namespace SceneRecord;

// Multiplier for a colour byte, about 1/255: byte 255 gives about 1.0, and byte 128 gives about
// 0.502.
constexpr float kByteScale = 0.003921569f;

// A fixed-size record being filled at its offsets.
class Record {
public:
    // The buffer starts zero-filled, so bytes no writer touches stay zero (settings bytes 56 to
    // 135, for example). Writers do no bounds check, so each offset plus its field width must lie
    // within size.
    explicit Record(uint32_t size) : m_bytes(size, 0) {}
    void I32(uint32_t at, int32_t v) { platform::PutU32(&m_bytes[at], static_cast<uint32_t>(v)); }
    void U32(uint32_t at, uint32_t v) { platform::PutU32(&m_bytes[at], v); }
    void F32(uint32_t at, float v) { platform::PutF32(&m_bytes[at], v); }
    void Vec(uint32_t at, const Vec3& v) {
        F32(at, v.x);
        F32(at + 4, v.y);
        F32(at + 8, v.z);
    }
    void Colour(uint32_t at, const platform::ColourF& c) {
        F32(at, c.r);
        F32(at + 4, c.g);
        F32(at + 8, c.b);
        F32(at + 12, c.a);
    }
    // At most width - 1 bytes are copied, and the rest stays zero, so the field always ends in a
    // zero. A 300-character display name with width 256 keeps its first 255 characters.
    void Text(uint32_t at, const std::string& text, uint32_t width) {
        const size_t length = std::min<size_t>(text.size(), width - 1);
        std::copy_n(text.begin(), length, m_bytes.begin() + at);
    }
    // Moves the buffer out, leaving the Record empty, so it is the last call made on it.
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

// A record read at its offsets; callers check Fits before reading.
class View {
public:
    explicit View(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    // A null span (what GetSpan gives for an absent key) never fits. A record longer than size
    // fits, and its extra bytes are ignored.
    bool Fits(uint32_t size) const { return m_bytes.data() != nullptr && m_bytes.size() >= size; }
    int32_t I32(uint32_t at) const { return static_cast<int32_t>(platform::GetU32(&m_bytes[at])); }
    uint32_t U32(uint32_t at) const { return platform::GetU32(&m_bytes[at]); }
    float F32(uint32_t at) const { return platform::GetF32(&m_bytes[at]); }
    Vec3 Vec(uint32_t at) const { return {F32(at), F32(at + 4), F32(at + 8)}; }
    platform::ColourF Colour(uint32_t at) const {
        return {F32(at), F32(at + 4), F32(at + 8), F32(at + 12)};
    }
    // Stops at the first zero byte or at width, so a field with no zero yields exactly width
    // characters.
    std::string Text(uint32_t at, uint32_t width) const {
        size_t length = 0;
        while (length < width && m_bytes[at + length] != 0) {
            ++length;
        }
        return std::string(reinterpret_cast<const char*>(&m_bytes[at]), length);
    }

private:
    std::span<const uint8_t> m_bytes;
};

// Packed A8R8G8B8: alpha is the top byte, then red, green and blue. For example, 0xFF804020 gives
// r 0.502, g 0.251, b 0.125 and a 1.0.
platform::ColourF Unpack(uint32_t argb) {
    return {static_cast<float>((argb >> 16) & 0xffu) * kByteScale,
            static_cast<float>((argb >> 8) & 0xffu) * kByteScale,
            static_cast<float>(argb & 0xffu) * kByteScale,
            static_cast<float>(argb >> 24) * kByteScale};
}

// Replaces whatever the store held under key with the channel's serialized image.
void SetChannel(store::KeyedChunkStore& store, int32_t key, const anim::AnimChannel& channel) {
    store.Set(key, SaveChannelImage(channel));
}

// An absent key leaves the channel as it is. A damaged image clears its keys through
// LoadChannelImage.
void GetChannel(const store::KeyedChunkStore& store, int32_t key, anim::AnimChannel& channel) {
    const std::span<const uint8_t> blob = store.GetSpan(key);
    if (blob.data() != nullptr) {
        LoadChannelImage(channel, blob);
    }
}

// The stored placement inside an item's store, when present.
void GetPlacement(const store::KeyedChunkStore& store, int32_t key, TransformBlock& block) {
    const std::span<const uint8_t> blob = store.GetSpan(key);
    if (blob.data() != nullptr) {
        LoadPlacement(block, blob);
    }
}

// Creates the kind object of a code on the node, unless it already has one
// of that kind. A code without a kind leaves the node without one.
void AttachKind(SceneObject& node, int32_t code) {
    // Code 0 means no kind. A node whose extension already has this code keeps that extension and
    // its state.
    if (code == 0 || node.KindCode() == code) {
        return;
    }
    std::unique_ptr<ObjectExtension> kind = CreateKind(code);
    if (kind == nullptr) {
        return;
    }
    // The raw pointer is taken before the move empties kind. Attach runs only once the node owns
    // the extension.
    ObjectExtension* attached = kind.get();
    node.SetExtension(std::move(kind));
    attached->Attach(&node);
}

// A binding is created only when needed: a node with no binding and two zero values stays without
// one. An existing binding is overwritten, even with zeros.
void ApplyBindingHeader(SceneObject& node, int32_t use, int32_t materialNumber) {
    if (use == 0 && materialNumber == 0 && node.Binding() == nullptr) {
        return;
    }
    MaterialBinding& binding = node.MakeBinding();
    binding.use = use;
    binding.materialNumber = materialNumber;
}

// The wrap loads into a temporary first, so a damaged image leaves any existing wrap untouched.
// When MakeWrap gives no slot, the loaded wrap is dropped.
void LoadWrap(MaterialBinding& binding, int32_t row, int32_t stage,
              std::span<const uint8_t> image) {
    fx::TextureWrap loaded;
    if (!loaded.Load(image)) {
        return;
    }
    if (fx::TextureWrap* wrap = binding.MakeWrap(row, stage)) {
        *wrap = loaded;
    }
}

}  // namespace

// A function-local static made on the first call and shared by every node. Each node record loaded
// overwrites it.
fx::TextureWrap& SharedTextureWrap() {
    static fx::TextureWrap wrap;
    return wrap;
}

std::vector<uint8_t> SaveChannelImage(const anim::AnimChannel& channel) {
    return channel.Save().SerializeToVector();
}

// On a damaged image the channel is loaded from an empty store, which leaves it with no keys.
bool LoadChannelImage(anim::AnimChannel& channel, std::span<const uint8_t> image) {
    if (fx::LoadChannel(channel, image)) {
        return true;
    }
    store::KeyedChunkStore empty;
    channel.Load(empty);
    return false;
}

// The clock's last absolute time is stored as a float, so precision is lost when it is narrowed
// from double.
std::vector<uint8_t> SaveSceneSettings(const Scene& scene) {
    Record r(kSettingsSize);
    r.U32(0, platform::PackColour(scene.Background()));
    r.U32(4, platform::PackColour(scene.Ambient()));
    r.U32(8, platform::PackColour(scene.FogColour()));
    r.I32(12, scene.FogEnabled() ? 1 : 0);
    r.F32(16, scene.FogBegin());
    r.F32(20, scene.FogEnd());
    r.F32(24, scene.Clock().Time());
    r.F32(28, static_cast<float>(scene.Clock().LastAbsoluteTime()));
    r.F32(32, scene.Clock().Length());
    r.F32(36, scene.KeysPerSecond());
    r.F32(40, scene.TimeScale());
    r.I32(44, scene.Clock().Mode());
    r.I32(48, scene.Clock().Direction());
    r.I32(52, scene.CurrentCameraIndex());
    r.I32(136, scene.BackgroundImage() ? 1 : 0);
    return r.Take();
}

void LoadSceneSettings(Scene& scene, std::span<const uint8_t> record) {
    const View v(record);
    if (!v.Fits(kSettingsSize)) {
        return;
    }
    scene.SetBackground(Unpack(v.U32(0)));
    scene.SetAmbient(Unpack(v.U32(4)));
    scene.SetFogColour(Unpack(v.U32(8)));
    scene.SetFogEnabled(v.I32(12) != 0);
    scene.SetFogBegin(v.F32(16));
    scene.SetFogEnd(v.F32(20));
    scene.Clock().SetTime(v.F32(24));
    scene.Clock().SetLastAbsoluteTime(v.F32(28));
    scene.Clock().SetLength(v.F32(32));
    scene.SetKeysPerSecond(v.F32(36));
    scene.SetTimeScale(v.F32(40));
    scene.Clock().SetMode(v.I32(44));
    scene.Clock().SetDirection(v.I32(48));
    // An index outside the camera table would name no camera at all.
    const int32_t camera = v.I32(52);
    // A negative or too-large stored index, such as -1, falls back to camera 0.
    scene.SetCurrentCameraIndex(camera >= 0 && camera < Scene::kCameraSlots ? camera : 0);
    scene.SetBackgroundImage(v.I32(136) != 0);
}

std::vector<uint8_t> SaveRenderToTexture(const Scene& scene) {
    Record r(kRenderToTextureSize);
    r.I32(0, scene.RenderToTexture() ? 1 : 0);
    r.I32(4, scene.RenderInterval());
    r.I32(8, scene.TextureSize());
    return r.Take();
}

// A record shorter than 12 bytes changes nothing.
void LoadRenderToTexture(Scene& scene, std::span<const uint8_t> record) {
    const View v(record);
    if (!v.Fits(kRenderToTextureSize)) {
        return;
    }
    scene.SetRenderToTexture(v.I32(0) != 0);
    scene.SetRenderInterval(v.I32(4));
    scene.SetTextureSize(v.I32(8));
}

// Puts the data record, a space record (zeros apart from the mode byte at 32), the orientation
// byte and four channel images into one store. Its serialized image nests inside camera, light and
// node stores.
std::vector<uint8_t> SavePlacement(TransformBlock& block) {
    Record data(kPlacementSize);
    data.Vec(0, block.Position());
    data.Vec(12, block.Scale());
    data.Vec(24, block.Direction());
    data.Vec(36, block.Up());
    data.Vec(48, block.Motion());
    data.Vec(60, block.WorldRotation());
    data.Vec(72, block.OwnRotation());
    data.Vec(84, block.CentreOffset());
    data.I32(96, block.MotionActive() ? 1 : 0);
    data.I32(100, block.WorldRotationActive() ? 1 : 0);
    data.Text(104, block.DisplayName(), kDisplayNameWidth);
    data.F32(360, block.Constant());
    data.I32(364, block.RecordEnabledValue());

    std::vector<uint8_t> space(kSpaceRecordSize, 0);
    space[kSpaceModeOffset] = block.SpaceMode();
    const uint8_t orientation = block.OrientationMode();

    store::KeyedChunkStore store;
    store.Set(kPlacementDataKey, data.Take());
    store.Set(kPlacementSpaceKey, space);
    store.Set(kPlacementOrientationKey, &orientation, 1);
    SetChannel(store, kPositionChannelKey, block.PositionChannel());
    SetChannel(store, kDirectionChannelKey, block.DirectionChannel());
    SetChannel(store, kUpChannelKey, block.UpChannel());
    SetChannel(store, kScaleChannelKey, block.ScaleChannel());
    return store.SerializeToVector();
}

void LoadPlacement(TransformBlock& block, std::span<const uint8_t> image) {
    store::KeyedChunkStore store;
    // A store that fails to load leaves the block unchanged.
    if (!store.Load(image)) {
        return;
    }
    const View data(store.GetSpan(kPlacementDataKey));
    if (data.Fits(kPlacementSize)) {
        // Position, direction and up go through Assign together, and scale goes through its own
        // setter.
        block.Assign(data.Vec(0), data.Vec(24), data.Vec(36));
        block.AssignScale(data.Vec(12));
        block.SetMotion(data.Vec(48));
        block.SetWorldRotation(data.Vec(60));
        block.SetOwnRotation(data.Vec(72));
        block.SetCentreOffset(data.Vec(84));
        block.SetDisplayName(data.Text(104, kDisplayNameWidth));
        block.SetConstant(data.F32(360));
        block.SetRecordEnabled(data.I32(364));
    }
    const std::span<const uint8_t> space = store.GetSpan(kPlacementSpaceKey);
    // Unlike the other keys, an absent or too-short space record does not keep the current mode;
    // it resets the block to kParentSpace.
    block.SetSpaceMode(space.size() > kSpaceModeOffset ? space[kSpaceModeOffset]
                                                       : TransformBlock::kParentSpace);
    const std::span<const uint8_t> orientation = store.GetSpan(kPlacementOrientationKey);
    // An absent orientation byte keeps the block's current orientation mode.
    if (!orientation.empty()) {
        block.SetOrientationMode(orientation[0]);
    }
    GetChannel(store, kPositionChannelKey, block.PositionChannel());
    GetChannel(store, kDirectionChannelKey, block.DirectionChannel());
    GetChannel(store, kUpChannelKey, block.UpChannel());
    GetChannel(store, kScaleChannelKey, block.ScaleChannel());
}

// Offset 20 of the target record stays zero from construction.
std::vector<uint8_t> SaveCamera(Camera& camera) {
    Record view(kCameraViewSize);
    view.F32(0, camera.FieldOfView());
    view.F32(4, camera.Aspect());
    view.F32(8, camera.NearPlane());
    view.F32(12, camera.FarPlane());
    view.I32(16, camera.FlagA());
    view.F32(20, camera.Constant());
    view.F32(24, camera.SecondConstant());

    Record target(kCameraTargetSize);
    target.I32(0, camera.AnimatedValue());
    target.I32(4, camera.TextureSize());
    target.I32(8, camera.RenderToTextureValue());
    target.I32(12, camera.TextureCount());
    target.I32(16, camera.FlagB());

    store::KeyedChunkStore store;
    store.Set(kItemDataKey, view.Take());
    store.Set(kItemExtraKey, target.Take());
    store.Set(kItemPlacementKey, SavePlacement(camera.Block()));
    SetChannel(store, kFieldOfViewChannelKey, camera.FieldOfViewChannel());
    SetChannel(store, kAspectChannelKey, camera.AspectChannel());
    return store.SerializeToVector();
}

void LoadCamera(Camera& camera, std::span<const uint8_t> image) {
    store::KeyedChunkStore store;
    if (!store.Load(image)) {
        return;
    }
    // The current projection values are the starting point, so a missing or short view record
    // makes SetProjection rebuild the same projection.
    float fov = camera.FieldOfView();
    float aspect = camera.Aspect();
    float nearPlane = camera.NearPlane();
    float farPlane = camera.FarPlane();
    const View view(store.GetSpan(kItemDataKey));
    if (view.Fits(kCameraViewSize)) {
        fov = view.F32(0);
        aspect = view.F32(4);
        nearPlane = view.F32(8);
        farPlane = view.F32(12);
        camera.SetFlagA(view.I32(16));
        camera.SetConstant(view.F32(20));
        camera.SetSecondConstant(view.F32(24));
    }
    const View target(store.GetSpan(kItemExtraKey));
    if (target.Fits(kCameraTargetSize)) {
        camera.SetAnimatedValue(target.I32(0));
        camera.SetTextureSize(target.I32(4));
        camera.SetRenderToTextureValue(target.I32(8));
        camera.SetTextureCount(target.I32(12));
        camera.SetFlagB(target.I32(16));
    }
    GetPlacement(store, kItemPlacementKey, camera.Block());
    GetChannel(store, kFieldOfViewChannelKey, camera.FieldOfViewChannel());
    GetChannel(store, kAspectChannelKey, camera.AspectChannel());
    // Runs after the placement and channels, on every path where the store loaded.
    camera.SetProjection(fov, aspect, nearPlane, farPlane);
}

// The device record's 104 bytes are copied field by field first, then the light's own state. The
// base specular is kept separately under key 2.
std::vector<uint8_t> SaveLight(Light& light) {
    const gfx::Light& d = light.Record();
    Record data(kLightDataSize);
    data.U32(0, static_cast<uint32_t>(d.type));
    data.Colour(4, d.diffuse);
    data.Colour(20, d.specular);
    data.Colour(36, d.ambient);
    data.Vec(52, d.position);
    data.Vec(64, d.direction);
    data.F32(76, d.range);
    data.F32(80, d.falloff);
    data.F32(84, d.attenuation0);
    data.F32(88, d.attenuation1);
    data.F32(92, d.attenuation2);
    data.F32(96, d.theta);
    data.F32(100, d.phi);
    data.I32(104, static_cast<int32_t>(light.Type()));
    data.I32(108, light.Block().WorldRotationActive() ? 1 : 0);
    data.Vec(112, light.Block().Position());
    data.Vec(124, light.Block().Direction());
    data.Vec(136, light.Block().WorldRotation());
    data.U32(148, platform::PackColour(light.BaseDiffuse()));
    data.I32(152, light.On() ? 1 : 0);
    data.I32(156, light.Flag());

    uint8_t specular[4];
    platform::PutU32(specular, platform::PackColour(light.BaseSpecular()));

    store::KeyedChunkStore store;
    store.Set(kItemDataKey, data.Take());
    store.Set(kItemExtraKey, specular, 4);
    store.Set(kItemPlacementKey, SavePlacement(light.Block()));
    SetChannel(store, kDiffuseChannelKey, light.DiffuseChannel());
    SetChannel(store, kSpecularChannelKey, light.SpecularChannel());
    return store.SerializeToVector();
}

void LoadLight(Light& light, std::span<const uint8_t> image) {
    store::KeyedChunkStore store;
    if (!store.Load(image)) {
        return;
    }
    const View data(store.GetSpan(kItemDataKey));
    const bool hasData = data.Fits(kLightDataSize);
    if (hasData) {
        // Only types 1 to 3 are taken; any other value keeps the light's current type.
        const int32_t type = data.I32(104);
        if (type >= 1 && type <= 3) {
            light.SetType(static_cast<gfx::LightType>(type));
        }
        const platform::ColourF diffuse = Unpack(data.U32(148));
        light.SetDiffuse(diffuse.r, diffuse.g, diffuse.b, diffuse.a);
        light.SetOn(data.I32(152) != 0);
        light.SetFlag(data.I32(156));
        TransformBlock& block = light.Block();
        // The record stores no up vector, so the block's current up is passed back.
        block.Assign(data.Vec(112), data.Vec(124), block.Up());
        block.SetWorldRotation(data.Vec(136));
    }
    const View specular(store.GetSpan(kItemExtraKey));
    if (specular.Fits(4)) {
        const platform::ColourF c = Unpack(specular.U32(0));
        light.SetSpecular(c.r, c.g, c.b, c.a);
    }
    if (hasData) {
        // The device record is restored as it was saved, after the colour
        // setters that also write into it.
        gfx::Light& d = light.MutableRecord();
        // A device type outside 1 to 3 falls back to light.Type(), which may already have been
        // updated from offset 104 above.
        const uint32_t type = data.U32(0);
        d.type = type >= 1 && type <= 3 ? static_cast<gfx::LightType>(type) : light.Type();
        d.diffuse = data.Colour(4);
        d.specular = data.Colour(20);
        d.ambient = data.Colour(36);
        d.position = data.Vec(52);
        d.direction = data.Vec(64);
        d.range = data.F32(76);
        d.falloff = data.F32(80);
        d.attenuation0 = data.F32(84);
        d.attenuation1 = data.F32(88);
        d.attenuation2 = data.F32(92);
        d.theta = data.F32(96);
        d.phi = data.F32(100);
    }
    // The placement is loaded after the data record. When it is present, it overrides the
    // position, direction and world rotation set from offsets 112 to 136.
    GetPlacement(store, kItemPlacementKey, light.Block());
    GetChannel(store, kDiffuseChannelKey, light.DiffuseChannel());
    GetChannel(store, kSpecularChannelKey, light.SpecularChannel());
}

std::vector<uint8_t> SaveNode(SceneObject& node) {
    const MaterialBinding* binding = node.Binding();
    Record header(kNodeHeaderSize);
    header.Text(0, node.Name(), kNodeNameWidth);
    header.I32(512, binding != nullptr ? binding->use : 0);
    header.I32(516, binding != nullptr ? binding->materialNumber : 0);
    // A node whose value is locked saves render group 0.
    header.I32(520, node.ValueLocked() ? 0 : node.RenderGroup());
    header.I32(524, node.KindCode());

    store::KeyedChunkStore store;
    store.Set(kNodeHeaderKey, header.Take());
    store.Set(kNodePlacementKey, SavePlacement(node.Block()));
    if (binding != nullptr) {
        if (binding->ownColours != nullptr) {
            store.Set(kOwnColoursKey, binding->ownColours->Save());
        }
        for (int32_t row = 0; row < MaterialBinding::kPassRows; ++row) {
            for (int32_t stage = 0; stage < MaterialBinding::kStages; ++stage) {
                if (const fx::TextureWrap* wrap = binding->Wrap(row, stage)) {
                    // The key is 100 + 10 × row + stage, so row 2, stage 3 is key 123.
                    store.Set(kFirstWrapKey + 10 * row + stage, wrap->Save());
                }
            }
        }
    }
    // Written with every node, whether or not the node has a binding.
    store.Set(kSharedWrapKey, SharedTextureWrap().Save());
    if (ObjectExtension* extension = node.Extension()) {
        store.Set(kKindDataKey, extension->Save());
    }
    return store.SerializeToVector();
}

void LoadNode(SceneObject& node, std::span<const uint8_t> image) {
    store::KeyedChunkStore store;
    if (!store.Load(image)) {
        return;
    }
    const View header(store.GetSpan(kNodeHeaderKey));
    // Both headers are looked up; the current layout wins when both fit, and with neither the node
    // keeps its kind, name, binding and group.
    const View old(store.GetSpan(kOldNodeHeaderKey));
    bool olderLayout = false;
    if (header.Fits(kNodeHeaderSize)) {
        // The kind is attached first, so the extension data at key 9 can load into it at the end.
        AttachKind(node, header.I32(524));
        node.SetName(header.Text(0, kNodeNameWidth));
        ApplyBindingHeader(node, header.I32(512), header.I32(516));
        if (!node.ValueLocked()) {
            node.SetRenderGroup(header.I32(520));
        }
    } else if (old.Fits(kOldNodeHeaderSize)) {
        olderLayout = true;
        AttachKind(node, old.I32(552));
        node.SetName(old.Text(12, kNodeNameWidth));
        const int32_t use = old.I32(540);
        // In the older layout the material number is read only when Use is set; otherwise it is 0.
        ApplyBindingHeader(node, use, use != 0 ? old.I32(544) : 0);
        if (!node.ValueLocked()) {
            node.SetRenderGroup(old.I32(548));
        }
    }

    GetPlacement(store, kNodePlacementKey, node.Block());

    const std::span<const uint8_t> colours = store.GetSpan(kOwnColoursKey);
    if (colours.data() != nullptr) {
        auto set = std::make_unique<fx::ColourSet>();
        // The own colours are replaced only when the set loads; a damaged set keeps the previous
        // ones.
        if (set->Load(colours)) {
            node.MakeBinding().ownColours = std::move(set);
        }
    }
    for (int32_t row = 0; row < MaterialBinding::kPassRows; ++row) {
        for (int32_t stage = 0; stage < MaterialBinding::kStages; ++stage) {
            const std::span<const uint8_t> wrap = store.GetSpan(kFirstWrapKey + 10 * row + stage);
            if (wrap.data() != nullptr) {
                // MakeBinding creates a binding for any stored wrap, even when the header left the
                // node without one.
                LoadWrap(node.MakeBinding(), row, stage, wrap);
            }
        }
    }
    if (olderLayout) {
        for (int32_t row = 0; row < kOldWrapRows; ++row) {
            for (int32_t stage = 0; stage < kOldWrapStages; ++stage) {
                const std::span<const uint8_t> wrap =
                    store.GetSpan(kFirstOldWrapKey + kOldWrapStages * row + stage);
                if (wrap.data() != nullptr) {
                    LoadWrap(node.MakeBinding(), row, stage, wrap);
                }
            }
        }
    }

    const std::span<const uint8_t> shared = store.GetSpan(kSharedWrapKey);
    if (shared.data() != nullptr) {
        // Every node record carries this wrap, so the last node loaded decides the one in use.
        SharedTextureWrap().Load(shared);
    }
    const std::span<const uint8_t> kindData = store.GetSpan(kKindDataKey);
    // Kind data is dropped when the node has no extension, that is, when the kind code was 0 or
    // CreateKind made nothing.
    if (kindData.data() != nullptr && node.Extension() != nullptr) {
        node.Extension()->Load(kindData);
    }
}

}  // namespace scene

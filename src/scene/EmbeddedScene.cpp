/*
 * An object kind that draws another scene of the project inside the current one. Link finds the
 * linked scene by name among the project's slots, skipping the current scene, and copies its clock
 * into a private one. Render re-checks the link each time, then samples three channels at the
 * outer scene's key frame: Key sets the private clock's time, or in time mode 1 Speed sets its
 * speed, and Data turns drawing on. Drawing swaps the linked scene in as current, draws it on the
 * private clock, and restores the outer scene and pass values. Save and Load keep name, time mode,
 * clock and channels under keys 0, 1, 10, 11 and 12.
 */
#include "scene/EmbeddedScene.h"

#include <algorithm>
#include <cstring>

#include "fx/ColourSet.h"
#include "platform/ByteIo.h"
#include "platform/Runtime.h"
#include "scene/KindPlaceholder.h"
#include "scene/ObjectKinds.h"
#include "scene/Project.h"
#include "scene/Scene.h"
#include "scene/ScenePass.h"
#include "scene/SceneRecords.h"
#include "scene/SceneRuntime.h"
#include "store/KeyedChunkStore.h"

namespace scene {
namespace {

constexpr int32_t kStateKey = 0;
constexpr int32_t kClockKey = 1;
constexpr int32_t kSpeedKey = 10;
constexpr int32_t kKeyKey = 11;
constexpr int32_t kDataKey = 12;

void SaveChannel(store::KeyedChunkStore& out, int32_t key, const anim::AnimChannel& channel) {
    out.Set(key, SaveChannelImage(channel));
}

// A damaged channel is left as it was.
void LoadChannel(const store::KeyedChunkStore& in, int32_t key, anim::AnimChannel& channel) {
    // An empty or missing entry keeps the channel's current keys.
    const std::span<const uint8_t> blob = in.GetSpan(key);
    if (!blob.empty()) {
        fx::LoadChannel(channel, blob);
    }
}

// A scene of the project's slots, or null (also without a project).
Scene* ProjectScene(int32_t slot) {
    const Project* project = GetSceneRuntime().project;
    return project != nullptr ? project->SceneAt(slot) : nullptr;
}

}  // namespace

EmbeddedScene::EmbeddedScene() {
    m_clock.SetStopAt(anim::Clock::kSpeedMarker);
}

int32_t EmbeddedScene::Kind() const {
    return KindCode::kEmbeddedScene;
}

int32_t EmbeddedScene::GetAnimatedParams(anim::AnimatedParamList& list) {
    list.Clear();
    list.SetTitle("Anima");
    list.Add("Key", &m_key);
    list.Add("Data", &m_data);
    list.Add("Speed Index", &m_speed);
    return list.Count();
}

// The owner is not owned here; it carries kAttachName until Link names it after the scene.
void EmbeddedScene::Attach(SceneObject* owner) {
    m_owner = owner;
    if (owner != nullptr) {
        owner->SetName(kAttachName);
    }
}

// Names are cut to kNameMax so they fit Save's fixed field. Dropping the link makes the next
// Render search again.
void EmbeddedScene::SetSceneName(std::string name) {
    if (name.size() > kNameMax) {
        name.resize(kNameMax);
    }
    m_name = std::move(name);
    m_linked = nullptr;
}

void EmbeddedScene::RestoreDeviceParts() {
    if (m_built) {
        RestoreKindPlaceholder(m_owner);
    }
}

// The link holds only while the scene is still in a project slot and still carries the stored
// name; a renamed or removed scene is searched for again.
bool EmbeddedScene::LinkValid() const {
    if (m_linked == nullptr) {
        return false;
    }
    for (int32_t slot = 0; slot < kProjectSlots; ++slot) {
        if (ProjectScene(slot) == m_linked) {
            return m_linked->Name() == m_name;
        }
    }
    return false;
}

void EmbeddedScene::Link() {
    m_linked = nullptr;
    const Scene* current = GetSceneRuntime().currentScene;
    for (int32_t slot = 0; slot < kProjectSlots; ++slot) {
        Scene* scene = ProjectScene(slot);
        // Empty slots, other names, and any scene named like the current scene are skipped, so a
        // scene is never linked to itself or to a namesake.
        if (scene == nullptr || scene->Name() != m_name ||
            (current != nullptr && scene->Name() == current->Name())) {
            continue;
        }
        m_linked = scene;
        const anim::Clock& source = scene->Clock();
        // Time, length, mode and directions are copied, but the stop point and speed 1 are set
        // anew. The copy then runs on its own clock.
        m_clock.SetTime(source.Time());
        m_clock.SetLastAbsoluteTime(source.LastAbsoluteTime());
        m_clock.SetLength(source.Length());
        m_clock.SetMode(source.Mode());
        m_clock.SetDirection(source.Direction());
        m_clock.SetSavedDirection(source.SavedDirection());
        m_clock.SetStopAt(anim::Clock::kSpeedMarker);
        m_clock.SetSpeed(1.0f);
        if (m_owner != nullptr) {
            m_owner->SetName("Scene: " + scene->Name());
        }
        return;
    }
}

int32_t EmbeddedScene::Render(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/, int32_t /*d*/) {
    // The placeholder is built only on the first Render, and only if an owner is attached by then.
    if (!m_built) {
        m_built = true;
        if (m_owner != nullptr) {
            BuildKindPlaceholder(*m_owner);
        }
    }
    SceneRuntime& runtime = GetSceneRuntime();
    DrawKindPlaceholder(m_owner);
    if (!LinkValid()) {
        Link();
    }
    // m_drawing is set while the linked scene draws, so a nested Render of this object returns at
    // once.
    if (m_linked == nullptr || m_drawing || runtime.currentScene == nullptr ||
        SceneInPass(m_linked)) {
        return 0;
    }
    Scene& outer = *runtime.currentScene;
    // At 3 s and 25 keys per second, all three channels are sampled at k = 75.
    const float k = runtime.pass.sceneTime * outer.KeysPerSecond();
    // Mode 1 drives the speed and lets the clock run; any other mode sets the time directly from
    // Key.
    if (m_timeMode == 1) {
        if (m_speed.Sample(k)) {
            m_clock.SetSpeed(m_speed.Value()[0]);
        }
    } else if (m_key.Sample(k)) {
        m_clock.SetTime(m_key.Value()[0]);
    }
    bool on = false;
    if (m_data.Sample(k)) {
        // The on flag is the 32-bit integer 8 bytes into the current Data record; a zero value or
        // no record leaves the scene undrawn.
        if (const uint8_t* record = m_data.CurrentRecord()) {
            int32_t value = 0;
            std::memcpy(&value, record + 8, sizeof(value));
            on = value != 0;
        }
    }
    gfx::Device* device = runtime.device;
    if (!on || device == nullptr || !InScenePass()) {
        return 0;
    }
    // The pass values and current scene are saved and put back, so the outer scene continues with
    // its own, whatever DrawScene leaves behind.
    const PassValues saved = runtime.pass;
    m_drawing = true;
    runtime.currentScene = m_linked;
    m_clock.Tick();
    DrawScene(*m_linked, *device, false, true, &m_clock);
    runtime.currentScene = &outer;
    m_drawing = false;
    runtime.pass = saved;
    // The world transform is set back to the owner's after the nested draw.
    if (m_owner != nullptr) {
        device->SetTransform(gfx::TransformState::World, m_owner->WorldMatrix());
    }
    return 0;
}

// State is kNameBytes of zero-padded name followed by the time mode as a 32-bit integer.
std::vector<uint8_t> EmbeddedScene::Save() {
    store::KeyedChunkStore out;
    uint8_t state[kNameBytes + 4] = {};
    std::memcpy(state, m_name.data(), std::min(m_name.size(), kNameMax));
    platform::PutI32(state + kNameBytes, m_timeMode);
    out.Set(kStateKey, state, sizeof(state));
    uint8_t clock[kClockBytes] = {};
    anim::SaveClockState(m_clock, clock);
    out.Set(kClockKey, clock, sizeof(clock));
    SaveChannel(out, kSpeedKey, m_speed);
    SaveChannel(out, kKeyKey, m_key);
    SaveChannel(out, kDataKey, m_data);
    return out.SerializeToVector();
}

// A block that is not a store changes nothing. Short state or clock entries are skipped, so each
// part loads on its own.
void EmbeddedScene::Load(std::span<const uint8_t> block) {
    store::KeyedChunkStore in;
    if (!in.Load(block)) {
        return;
    }
    const std::span<const uint8_t> state = in.GetSpan(kStateKey);
    if (state.size() >= kNameBytes + 4) {
        const char* name = reinterpret_cast<const char*>(state.data());
        // The name runs to the first zero byte or kNameBytes; SetSceneName then cuts it to
        // kNameMax and drops the link.
        SetSceneName(std::string(name, strnlen(name, kNameBytes)));
        m_timeMode = platform::GetI32(state.data() + kNameBytes);
    }
    const std::span<const uint8_t> clock = in.GetSpan(kClockKey);
    if (clock.size() >= kClockBytes) {
        anim::LoadClockState(m_clock, clock.data());
    }
    LoadChannel(in, kSpeedKey, m_speed);
    LoadChannel(in, kKeyKey, m_key);
    LoadChannel(in, kDataKey, m_data);
}

}  // namespace scene

#pragma once
// The embedded scene (kind 106): another scene of the project drawn inside
// this one as a nested pass, on a nested clock of its own.
//
// Linking: the first project scene whose name equals the stored name and
// differs from the current scene's name; the nested clock takes its clock
// state with stop-at -123 (the speed applies) and speed 1, and the owner is
// renamed "Scene: <name>". A link whose scene left the project list, or was
// renamed, is dropped and searched again.
//
// Each render at the outer scene time t (k = t x keys per second): time mode
// 1 takes a keyed "Speed Index" as the nested clock's speed, time mode 0 a
// keyed "Key" as its time; when the "Data" key's third 32-bit value is not 0
// the linked scene becomes current, the nested clock ticks and the scene is
// drawn nested. A scene that one of the passes under way draws already is
// not drawn again (scenes that embed each other stop there).
//
// The owner carries the kinds' placeholder box (KindPlaceholder.h).
//
// Kind data (a plain keyed chunk store):
//   key 0   56 bytes: name (52 bytes, zero-terminated), int32 time mode
//   key 1   40 bytes: the nested clock (anim::SaveClockState): uint32 0,
//           float time, double last absolute time, float length, int32 play
//           mode, int32 direction, float stop-at, int32 saved direction,
//           float speed
//   key 10, 11, 12  the "Speed Index", "Key" and "Data" channels (saved AnimChannel)

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "anim/AnimChannel.h"
#include "anim/Clock.h"
#include "scene/ObjectExtension.h"

namespace scene {

class Scene;

class EmbeddedScene : public ObjectExtension {
public:
    static constexpr size_t kNameMax = 51;
    static constexpr uint32_t kNameBytes = 52;
    static constexpr uint32_t kClockBytes = anim::kClockStateBytes;
    static constexpr uint32_t kDataRecordSize = 12;
    static constexpr const char* kAttachName = "Scene: not specified";

    EmbeddedScene();

    int32_t GetAnimatedParams(anim::AnimatedParamList& list) override;
    ObjectExtension* Self() override { return this; }
    int32_t Kind() const override;
    void Attach(SceneObject* owner) override;
    int32_t Render(int32_t a, int32_t b, int32_t c, int32_t d) override;
    std::vector<uint8_t> Save() override;
    void Load(std::span<const uint8_t> block) override;
    void RestoreDeviceParts() override;

    const std::string& SceneName() const { return m_name; }
    void SetSceneName(std::string name);
    Scene* Linked() const { return m_linked; }
    int32_t TimeMode() const { return m_timeMode; }
    void SetTimeMode(int32_t mode) { m_timeMode = mode; }
    anim::Clock& NestedClock() { return m_clock; }
    anim::AnimChannel& KeyChannel() { return m_key; }
    anim::AnimChannel& SpeedChannel() { return m_speed; }
    anim::AnimChannel& DataChannel() { return m_data; }

private:
    bool LinkValid() const;
    void Link();

    SceneObject* m_owner = nullptr;  // Not owned.
    std::string m_name;
    Scene* m_linked = nullptr;  // a scene of the project list. Not owned.
    int32_t m_timeMode = 1;
    anim::Clock m_clock;
    anim::AnimChannel m_key{anim::ValueType::Vec2};
    anim::AnimChannel m_speed{anim::ValueType::Vec2};
    anim::AnimChannel m_data{anim::ValueType::Step, kDataRecordSize};
    bool m_built = false;
    bool m_drawing = false;
};

}  // namespace scene

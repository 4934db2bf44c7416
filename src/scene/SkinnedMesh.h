#pragma once
// The skinned mesh (kind 105): an animated model from a .x file
// (anim::SkinnedModel), skinned in software, its animation time given by a
// clock of its own or by the keyed "Key" parameter.
//
// State and defaults: time mode 1 (1 = the own clock drives the animation,
// 0 = "Key" gives the animation time); the own clock at 0 s, length 5 s, play
// mode loop, running forward, stop-at -123 (no stop, the speed factor
// applies), speed 1 - it runs to its length and then holds; the "Anima"
// parameters "Key" and "Speed Index" (2-float channels, value in the first);
// the owner carries the kinds' placeholder box (KindPlaceholder.h).
//
// Render(a, b, c, d), with c and d the materials and textures flags:
//   1. first call: the placeholder is built and the model loaded;
//   2. while the scene-change guard is 1 or 2 nothing more (answers 1);
//   3. unless b marks a prepare-only pass: the placeholder (editor only);
//   4. k = scene time x keys per second; time mode 1: a keyed "Speed Index"
//      becomes the clock's speed and the clock ticks; time mode 0: a keyed
//      "Key" becomes the clock's time; then ticks = clock time x 4800 (or
//      the model file's own ticks per second), every
//      animation set at ticks, the matrices from the current world
//      transform, the draw (with the runtime's material override mode), and
//      the world transform given back.
//
// Kind data (a plain keyed chunk store):
//   key 0   260 bytes: int32 time mode, char[256] path (zero-terminated)
//   key 1   40 bytes: the own clock (anim::SaveClockState)
//   key 10  the "Speed Index" channel, key 11 the "Key" channel (saved AnimChannel)

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "anim/AnimChannel.h"
#include "anim/Clock.h"
#include "anim/SkinnedModel.h"
#include "scene/ObjectExtension.h"

namespace scene {

class SkinnedMesh : public ObjectExtension {
public:
    static constexpr uint32_t kPathBytes = 256;
    static constexpr uint32_t kStateBytes = 4 + kPathBytes;
    static constexpr float kClockLength = 5.0f;
    static constexpr const char* kAttachName = "Skinned Mesh";

    SkinnedMesh();

    int32_t GetAnimatedParams(anim::AnimatedParamList& list) override;
    ObjectExtension* Self() override { return this; }
    int32_t Kind() const override;
    void Attach(SceneObject* owner) override;
    int32_t Render(int32_t a, int32_t b, int32_t c, int32_t d) override;
    std::vector<uint8_t> Save() override;
    void Load(std::span<const uint8_t> block) override;
    // Makes the model's device buffers again, or loads the model when it
    // is not there yet.
    void RestoreDeviceParts() override;
    // Drops the model's device buffers.
    void InvalidateDeviceParts() override;
    std::vector<std::string> FilesUsed() const override;

    // The model file (at most 255 characters kept); the model is loaded
    // again at the next render.
    void SetPath(std::string path);
    const std::string& Path() const { return m_path; }
    // Loads the model now: from the packs of a running screensaver when they
    // hold the file name, else from the file the resource search finds
    // (with its folder as the working folder, so that texture names resolve
    // beside it). On failure the previous model stays and "Cannot load ..."
    // is shown; false.
    bool LoadModel();
    // The loaded model, or null.
    anim::SkinnedModel* Model() const { return m_model.get(); }
    bool Created() const { return m_created; }

    int32_t TimeMode() const { return m_timeMode; }
    void SetTimeMode(int32_t mode) { m_timeMode = mode; }
    anim::Clock& OwnClock() { return m_clock; }
    anim::AnimChannel& KeyChannel() { return m_key; }
    anim::AnimChannel& SpeedChannel() { return m_speed; }

private:
    SceneObject* m_owner = nullptr;  // Not owned.
    std::string m_path;
    std::unique_ptr<anim::SkinnedModel> m_model;
    bool m_created = false;
    bool m_loadTried = false;
    bool m_placeholderBuilt = false;
    int32_t m_timeMode = 1;
    anim::Clock m_clock;
    anim::AnimChannel m_key{anim::ValueType::Vec2};
    anim::AnimChannel m_speed{anim::ValueType::Vec2};
};

// Installs the skinned-mesh kind in the kind table.
void RegisterSkinnedMeshKind();

}  // namespace scene

#pragma once
// The aquarium's decorations (kinds 112 Kupus, 113 Plant, 114 Clam, 115
// StarFish): a model from a .x file whose named frames the decoration moves
// each frame, drawn with the object's world transform.
//
// - The model is loaded at the first draw after creation or loading: from
//   the packs of a running screensaver when they hold the file name, else
//   from the file the resource search finds, with the file's folder as the
//   working folder (texture names in the file are relative). A model that
//   cannot be loaded shows "errfdsfds" once and draws nothing.
// - Frames are found by exact name anywhere in the hierarchy; a missing one
//   leaves that part unanimated. The animation matrices act in each frame's
//   own space (world = animation x frame x parent), as for the fish.
// - Time: T is the scene time in seconds; dt the frame step of the scene
//   clock. The animation steps once per frame however many passes draw it.
// - Like the particle system, the owner carries a "Settings" box (drawing
//   off) that holds the object's material in the editor.
//
// Kind data (a plain keyed chunk store): key 0, 260 bytes: bytes 0 to 3
// reserved (written 0, not read), bytes 4 to 259 the model path,
// zero-terminated. Loading takes the path and loads the model again at the
// next draw.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "aquarium/FishModel.h"
#include "scene/ObjectExtension.h"

namespace scene {
class SceneObject;
}

namespace aquarium {

// The decorations' random draws come from the program's C library
// generator (platform::Rand15), shared by every decoration, so that objects
// made one after the other draw different numbers.
// a + (rand() mod n) / n x (b - a).
float DecorationR(float a, float b, int n);
// a + rand() mod (b - a).
int DecorationRi(int a, int b);

class Decoration : public scene::ObjectExtension {
public:
    static constexpr uint32_t kChunkBytes = 260;
    static constexpr uint32_t kPathOffset = 4;
    static constexpr uint32_t kPathBytes = kChunkBytes - kPathOffset;
    static constexpr int32_t kChunkKey = 0;
    static constexpr const char* kSettingsName = "Settings";
    static constexpr const char* kLoadFailed = "errfdsfds";

    ObjectExtension* Self() override { return this; }
    void Attach(scene::SceneObject* owner) override;
    // b set (a pass that only prepares): nothing. Otherwise the model is
    // loaded when due, stepped once per frame, placed below the current
    // world transform and drawn (c: with its materials, d: with its
    // textures); the world transform is put back.
    int32_t Render(int32_t a, int32_t b, int32_t c, int32_t d) override;
    std::vector<uint8_t> Save() override;
    void Load(std::span<const uint8_t> block) override;
    void DeleteDeviceParts() override;
    void RestoreDeviceParts() override;
    void InvalidateDeviceParts() override;
    std::vector<std::string> FilesUsed() const override;

    // The model file (at most 255 characters kept); loaded at the next draw.
    void SetPath(std::string path);
    const std::string& Path() const { return m_path; }
    // Loads the model now and binds its frames. False, after "errfdsfds",
    // when it cannot be loaded (an empty path fails without a message).
    bool LoadModel();
    bool Loaded() const { return m_loaded; }
    FishModel& Model() { return m_model; }
    scene::SceneObject* Owner() const { return m_owner; }

    // One frame of the animation at scene time t after a frame step of dt:
    // the matrices of the frames are written.
    virtual void Animate(float t, float dt) = 0;

protected:
    // After a load: finds the frames and attaches the matrices.
    virtual void BindFrames() = 0;

private:
    scene::SceneObject* m_owner = nullptr;  // Not owned.
    std::string m_path;
    FishModel m_model;
    bool m_loaded = false;
    bool m_loadTried = false;
    uint64_t m_lastFrame = 0;
    bool m_stepped = false;
};

}  // namespace aquarium

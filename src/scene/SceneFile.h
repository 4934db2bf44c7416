#pragma once
// Scene files ("X2-Files (*.X2)"): one compressed keyed chunk store holding
// everything that rebuilds a scene. Top-level keys:
//   0               scene settings (140 bytes; required: without it the file
//                   is no scene)
//   1               render-to-texture settings (12 bytes)
//   10 .. 14        fog begin, fog end, background, ambient and fog colour
//                   channels (saved animated values)
//   15              the event track (KeyTrack image, 1-byte records)
//   20              plain store of the paths the objects depend on, under the
//                   keys 2, 4, 6, ... (for the screensaver builder; not read)
//   100             material table of an earlier layout (ignored)
//   101             saved texture list of the texture library
//   102             the MaterialTable image
//   1000 + i        object record of object slot i (< 500): key 1000 the .x
//                   path (char[255]), key n < 1000 the node record of the
//                   frame numbered n
//   1900 + i        camera record of camera slot i (< 20)
//   2000 + i        light record of light slot i (< 9)
// Written in the order 0, 1, 10-14, 102, 15, 101, objects, cameras, lights,
// 20. Record layouts are in SceneRecords.h.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "store/KeyedChunkStore.h"

namespace fx {
class MaterialTable;
}
namespace store {
class TextureLibrary;
}

namespace scene {

class Scene;
class SceneObject;

namespace SceneFileKey {
inline constexpr int32_t kSettings = 0;
inline constexpr int32_t kRenderToTexture = 1;
inline constexpr int32_t kFogBegin = 10;
inline constexpr int32_t kFogEnd = 11;
inline constexpr int32_t kBackground = 12;
inline constexpr int32_t kAmbient = 13;
inline constexpr int32_t kFogColour = 14;
inline constexpr int32_t kEventTrack = 15;
inline constexpr int32_t kPathList = 20;
inline constexpr int32_t kOlderMaterials = 100;
inline constexpr int32_t kTextureList = 101;
inline constexpr int32_t kMaterials = 102;
inline constexpr int32_t kFirstObject = 1000;
inline constexpr int32_t kFirstCamera = 1900;
inline constexpr int32_t kFirstLight = 2000;
inline constexpr int32_t kFileLights = 9;
// Inside an object record.
inline constexpr int32_t kMeshPath = 1000;
inline constexpr uint32_t kMeshPathWidth = 255;
inline constexpr int32_t kMaxNodes = 1000;
}  // namespace SceneFileKey

inline constexpr int32_t kSceneFileMissing = -1;
inline constexpr int32_t kSceneFileNotAScene = -2;
inline constexpr int32_t kSceneFileUnreadable = -3;

// Loads a scene file into scene. Returns 0 on success; kSceneFileMissing when
// the file does not exist (the scene is left as it was); kSceneFileUnreadable
// when it cannot be read (message shown, scene left as it was);
// kSceneFileNotAScene when it holds no scene settings (message shown, scene
// left empty). On success the file's folder becomes the last scene folder of
// the resource search, the scene takes the file's title (its name without
// extension, at most 30 characters) and its path, and the editor's views are
// refreshed.
int32_t LoadScene(Scene& scene, const std::string& path);

// LoadScene for a file already in memory (a scene packed in a screensaver):
// path names it for the title, the scene's path and the last scene folder.
// Returns 0 or kSceneFileNotAScene as LoadScene does.
int32_t LoadSceneFromBytes(Scene& scene, std::span<const uint8_t> bytes, const std::string& path);

// Marks the textures the scene draws, builds the store and writes it
// compressed to path (replacing the file safely). On success the scene takes
// the file's title and path. False (message shown) when the file cannot be
// written.
bool SaveScene(Scene& scene, const std::string& path);

// The scene as a store, in the write order above. The texture list holds the
// textures of the process's texture library that are marked used (an empty
// list without a library); MarkDrawnTextures sets those marks.
store::KeyedChunkStore BuildSceneStore(Scene& scene);

// Rebuilds scene from a store after clearing it; meshes are found with the
// resource search (or in the packs of a running screensaver) with the working
// folder moved to each mesh's folder while it loads. False when the store
// has no key 0: the scene is then left empty and nothing is shown.
bool ApplySceneStore(Scene& scene, const store::KeyedChunkStore& file);

// One object as its record in a scene file (the blob under key 1000 + slot),
// and an object rebuilt from such a record: its mesh file is found as
// ApplySceneStore finds it (the working folder is restored afterwards). A
// record that is no store gives an empty object. The editor's "Clone".
std::vector<uint8_t> SaveObjectRecord(SceneObject& object);
std::unique_ptr<SceneObject> LoadObjectRecord(std::span<const uint8_t> image);

// Clears the used marks of the process's texture library and marks the
// textures that drawing the scene would use: every mesh's own textures, and
// the stage textures of every pass of the materials that nodes draw with;
// then the textures of every material (MarkMaterialTextures), so that a
// material no mesh draws yet keeps its textures through a save.
void MarkDrawnTextures(Scene& scene);

// Marks the file textures (ids 1..999) that the enabled stages of every pass
// of the table's materials name, inner passes of vertex-shader passes
// included (only enabled stages are stored).
void MarkMaterialTextures(const fx::MaterialTable& table, store::TextureLibrary& library);

// The title a scene takes from its file: the file name without its
// extension, cut to 30 characters.
std::string SceneTitleOfPath(const std::string& path);

}  // namespace scene

#pragma once
// The process-wide owner of every texture that materials, particles and the
// aquarium draw with. Everything else names a texture by its texture id:
//
//   0            no texture
//   1..999       file textures of this library
//   1001..1029   cube render targets (slot id - 1000)
//   2001..2049   the render texture of scene number id - 2000 of the project
//   2099         the mesh's own texture (materials resolve it; never answered here)
//   2100..2119   the render texture of camera number id - 2100 of the current scene
//
// File textures are shared by file name (without regard to case) and counted:
// every successful AddTexture is one reference, every ReleaseTexture drops one.
// A file whose name holds a '0' followed by a numbered sibling ("water00.jpg",
// "water01.jpg", ...) plays as an animated sequence at 30 frames per second of
// frame-step time.
//
// Saved texture list (a plain keyed chunk store):
//   key 0         4 bytes   next id bound at the time of saving (signed)
//   key 100 + id  520 bytes one entry per file texture that is marked used and
//                           not mirror-filtered:
//     0    char[255]  file name, zero-terminated
//     255  char[257]  full path, zero-terminated
//     512  uint32     colour key 0x00RRGGBB
//     516  int32      colour key on (0/1)

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/device/Device.h"

namespace store {

class ResourcePacks;

inline constexpr int32_t kNoTexture = 0;
inline constexpr int32_t kMaxFileTextureId = 999;
inline constexpr int32_t kFileTextureSlots = 1000;
// A wanted id of AddTexture: any free id, loaded with mirrored-edge filtering.
inline constexpr int32_t kMirrorFilterRequest = 1234;
inline constexpr int32_t kCubeTargetBase = 1000;
inline constexpr int32_t kCubeTargetSlots = 30;
inline constexpr int32_t kSceneTextureBase = 2000;
inline constexpr int32_t kFirstSceneTextureId = 2001;
inline constexpr int32_t kLastSceneTextureId = 2049;
inline constexpr int32_t kMeshTextureId = 2099;
inline constexpr int32_t kCameraTextureBase = 2100;
inline constexpr int32_t kLastCameraTextureId = 2119;
// Longest numbered sequence; probing stops at 199 names.
inline constexpr int32_t kMaxSequenceFrames = 127;
inline constexpr int32_t kMaxSequenceProbe = 199;

inline constexpr int32_t kTextureListNextIdKey = 0;
inline constexpr int32_t kTextureListEntryKeyBase = 100;
inline constexpr uint32_t kTextureListEntrySize = 520;
inline constexpr uint32_t kTextureNameWidth = 255;
inline constexpr uint32_t kTexturePathWidth = 257;
inline constexpr uint32_t kTextureEntryKeyOffset = 512;
inline constexpr uint32_t kTextureEntryKeyOnOffset = 516;

inline bool IsCameraTextureId(int32_t id) {
    return id >= kCameraTextureBase && id <= kLastCameraTextureId;
}

// One loaded file texture.
struct TextureRecord {
    std::string name;                       // file name with extension: the sharing key
    std::string path;                       // full path it was loaded from
    std::shared_ptr<gfx::Texture> texture;  // the base image (frame 0)
    // frameCount + 2 entries: [0] the base texture, [1..frameCount] the
    // numbered frames, then null. A frame that failed to load stays null and
    // ends the sequence there.
    std::vector<std::shared_ptr<gfx::Texture>> frames;
    int32_t currentFrame = 0;
    float timeStamp = 30.0f;  // absolute time of the last advance
    int32_t frameCount = 0;   // 0: a still image
    float rate = 0.0f;        // 30 / frameCount, phase units per second
    float phase = 0.0f;
    uint32_t colourKey = 0;  // 0x00RRGGBB
    bool colourKeyOn = false;
    int32_t referenceCount = 0;
    bool used = false;
    bool mirrorFiltering = false;
    int32_t loadedAs = 0;  // the id it had in the list it came from, when it moved
};

// A cube render target (the scene tree lists it with " (Cube Texture)").
struct CubeRenderTarget {
    std::string name;
    std::shared_ptr<gfx::Texture> cubeTexture;  // one level, render target, default pool
    uint16_t edgeLength = 0;
    int32_t kind = 0;
    int32_t flags = 0;
};

// The render textures of scenes and cameras, owned by the scene side.
class RenderTextureSource {
public:
    virtual ~RenderTextureSource() = default;
    // The render texture of scene number n (1..49) of the project when that
    // scene renders into a texture, or null. Marks the scene as requested.
    virtual std::shared_ptr<gfx::Texture> SceneTexture(int32_t sceneNumber) = 0;
    // The render texture of camera n (0..19) of the current scene (the buffer
    // not being drawn into), or null. Marks the camera as requested.
    virtual std::shared_ptr<gfx::Texture> CameraTexture(int32_t cameraNumber) = 0;
    // False while camera n's render texture exists but holds nothing yet.
    virtual bool CameraTextureReady(int32_t cameraNumber) const = 0;
};

// No scene renders into a texture.
class NullRenderTextureSource final : public RenderTextureSource {
public:
    std::shared_ptr<gfx::Texture> SceneTexture(int32_t) override { return nullptr; }
    std::shared_ptr<gfx::Texture> CameraTexture(int32_t) override { return nullptr; }
    bool CameraTextureReady(int32_t) const override { return true; }
};

// A texture that LoadTextureList had to place under another id.
struct TextureRemap {
    int32_t oldId = -1;
    int32_t newId = -1;
    bool operator==(const TextureRemap&) const = default;
};

class TextureLibrary {
public:
    TextureLibrary();
    ~TextureLibrary();
    TextureLibrary(const TextureLibrary&) = delete;
    TextureLibrary& operator=(const TextureLibrary&) = delete;

    // The device textures are made on; without one nothing loads. Not owned:
    // the textures made on it must go (ReleaseAll, ReleaseCubeTarget) before it does.
    void SetDevice(gfx::Device* device) { m_device = device; }
    gfx::Device* Device() const { return m_device; }
    // The packs of a running screensaver (consulted only while the runtime's
    // playing flag is set). Null: none. Not owned.
    void SetResourcePacks(const ResourcePacks* packs) { m_packs = packs; }
    // Scene and camera render textures; null restores the null source. Not owned.
    void SetRenderTextureSource(RenderTextureSource* source);

    // Loads (or shares) the texture of a file and returns its id, or -1 when
    // the file cannot be found or decoded. wantedId -1: any free id;
    // kMirrorFilterRequest: any free id, mip chain built with mirrored edges;
    // otherwise that id when it is free. On success path holds the full path
    // actually used. Every success counts one reference.
    int32_t AddTexture(std::string& path, int32_t wantedId = -1);

    // The texture to draw with now for any id, or null. Advances animated
    // sequences by the runtime's frame step once per absolute time.
    std::shared_ptr<gfx::Texture> GetTexture(int32_t id);

    // False while a camera render texture (2100..2119) exists but holds
    // nothing yet; true for every other id.
    bool RenderTextureReady(int32_t id) const;

    // Drops one reference; the record goes when none is left.
    void ReleaseTexture(int32_t id);
    // Destroys every file texture and resets the next id bound to 1.
    void ReleaseAll();
    // Makes every file texture again on the current device (after the
    // device changed): ids, counts, keys and sequences stay as they are.
    void ReloadTextures();

    void MarkUsed(int32_t id);
    void ClearUsedMarks();

    // Stores the key; when on, reloads the base image and makes every texel
    // of level 0 equal to the key (in the texture's format) transparent black.
    // Formats other than A8R8G8B8, A1R5G5B5 and A4R4G4B4 stay unkeyed.
    // Returns false when the id names no record or the reload failed.
    bool ApplyColourKey(int32_t id, uint32_t colour, bool on);

    std::vector<uint8_t> SaveTextureList() const;
    // Loads every entry of a saved list (missing files are skipped) and
    // returns the pairs of ids that had to move.
    std::vector<TextureRemap> LoadTextureList(std::span<const uint8_t> image);

    // The open-file dialog "Select Texture"; nothing when cancelled or when no
    // dialog can be shown.
    static std::optional<std::string> ChooseTextureFile(const std::string& startFolder = {});

    // Cube render targets (ids 1001..1029). Returns the id, or -1 when every
    // slot is taken or the device cannot make the target.
    int32_t AddCubeTarget(const std::string& name, uint16_t edgeLength, int32_t kind,
                          int32_t flags);
    void ReleaseCubeTarget(int32_t id);
    const CubeRenderTarget* CubeTarget(int32_t id) const;
    // Default-pool targets go with a lost device and are made again after.
    void ReleaseCubeTextures();
    void RestoreCubeTextures();

    const TextureRecord* Record(int32_t id) const;
    int32_t NextIdBound() const { return m_nextIdBound; }
    int32_t CubeCount() const { return m_cubeCount; }
    // The id of the file texture with this file name (folder and case ignored), or -1.
    int32_t FindByName(std::string_view fileName) const;

private:
    std::optional<std::span<const uint8_t>> PackedFile(std::string_view fileName) const;
    std::shared_ptr<gfx::Texture> LoadBase(const TextureRecord& record, bool keyed) const;
    std::shared_ptr<gfx::Texture> LoadFrame(const std::string& fileName,
                                            const std::string& path) const;
    bool Load(TextureRecord& record, const std::string& path);
    void LoadSequence(TextureRecord& record);

    gfx::Device* m_device = nullptr;
    const ResourcePacks* m_packs = nullptr;
    RenderTextureSource* m_renderTextures;
    NullRenderTextureSource m_nullRenderTextures;
    int32_t m_nextIdBound = 1;
    int32_t m_cubeCount = 1;
    std::array<std::unique_ptr<TextureRecord>, kFileTextureSlots> m_records;
    std::array<std::unique_ptr<CubeRenderTarget>, kCubeTargetSlots> m_cubes;
};

// The library the engine draws with: installed by the application at
// start-up (platform::Runtime::textureLibrary); null before that.
TextureLibrary* GetTextureLibrary();

}  // namespace store

/*
 * Implements the skinned mesh kind. Its model is loaded lazily, on the first Render or
 * RestoreDeviceParts after the path was set, and each frame a keyed channel drives its clock. Its
 * settings are saved as a keyed chunk store. SetPath clears m_loadTried, and LoadModel sets it
 * again at its start, so each path gets one load attempt until it is set anew. The shared
 * SceneRuntime supplies the packs, the device, the current scene and the pass time. Load calls
 * SetPath only for a path that differs from the current one, so only a changed path causes a
 * reload.
 */
#include "scene/SkinnedMesh.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "fx/ColourSet.h"
#include "gfx/xfile/XFile.h"
#include "platform/ByteIo.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Runtime.h"
#include "scene/KindPlaceholder.h"
#include "scene/ObjectKinds.h"
#include "scene/Scene.h"
#include "scene/SceneObject.h"
#include "scene/SceneRecords.h"
#include "scene/SceneRuntime.h"
#include "store/KeyedChunkStore.h"
#include "store/ResourcePack.h"
#include "store/ResourceSearch.h"
#include "store/TextureLibrary.h"

namespace scene {
namespace {

// These are the chunk keys of the kind data. Save writes all four, and Load reads each one on its
// own, so an absent or short chunk leaves its part unchanged.
constexpr int32_t kStateKey = 0;
constexpr int32_t kClockKey = 1;
constexpr int32_t kSpeedKey = 10;
constexpr int32_t kKeyKey = 11;
// Keys per second when no scene is current.
constexpr float kDefaultKeysPerSecond = 6.0f;

// A damaged channel is left as it was.
void LoadChannel(const store::KeyedChunkStore& in, int32_t key, anim::AnimChannel& channel) {
    // Only a non-empty chunk is handed to fx::LoadChannel; otherwise the channel keeps its keys.
    const std::span<const uint8_t> blob = in.GetSpan(key);
    if (!blob.empty()) {
        fx::LoadChannel(channel, blob);
    }
}

}  // namespace

SkinnedMesh::SkinnedMesh() {
    m_clock.SetLength(kClockLength);
    m_clock.SetMode(static_cast<int32_t>(anim::PlayMode::Loop));
    m_clock.SetDirection(1);
    m_clock.SetStopAt(anim::Clock::kSpeedMarker);
    m_clock.SetSpeed(1.0f);
}

int32_t SkinnedMesh::Kind() const {
    return KindCode::kSkinnedMesh;
}

int32_t SkinnedMesh::GetAnimatedParams(anim::AnimatedParamList& list) {
    list.Clear();
    list.SetTitle("Anima");
    list.Add("Key", &m_key);
    list.Add("Speed Index", &m_speed);
    return list.Count();
}

void SkinnedMesh::Attach(SceneObject* owner) {
    m_owner = owner;
    if (owner != nullptr) {
        owner->SetName(kAttachName);
    }
}

void SkinnedMesh::SetPath(std::string path) {
    // At most 255 bytes are kept, so the path plus a terminator fits the 256-byte field that Save
    // writes. For example, a 300-character path keeps its first 255.
    if (path.size() > kPathBytes - 1) {
        path.resize(kPathBytes - 1);
    }
    m_path = std::move(path);
    // This makes the next Render or RestoreDeviceParts call LoadModel.
    m_loadTried = false;
}

bool SkinnedMesh::LoadModel() {
    // The flag is set before any early return. An empty path or a failed file is therefore not
    // retried every frame, only after the next SetPath.
    m_loadTried = true;
    if (m_path.empty()) {
        return false;
    }
    // The packs are searched by bare file name, while the disk search takes the full stored path.
    const std::string fileName = platform::FileNameOfPath(m_path);
    auto model = std::make_unique<anim::SkinnedModel>();
    std::string reason;
    bool loaded = false;
    const store::ResourcePacks* packs = GetSceneRuntime().packs;
    std::optional<std::span<const uint8_t>> packed;
    if (packs != nullptr) {
        packed = packs->Find(fileName);
    }
    if (packed) {
        std::unique_ptr<gfx::XDocument> document =
            gfx::StandardXFile().LoadFromMemory(*packed, &reason);
        // Both the parse and the model load must succeed. The reason holds the message of
        // whichever step failed.
        loaded = document != nullptr && model->Load(*document, &reason);
    } else if (const std::optional<std::string> found = store::FindResourceFile(m_path)) {
        std::error_code error;
        const std::filesystem::path full = std::filesystem::absolute(*found, error);
        // When absolute() fails, the path the search found is used as it stands.
        const std::string from = error ? *found : full.string();
        // The guard lives until the end of this branch, around the file load.
        platform::WorkingFolderGuard folder(platform::FolderOfPath(from));
        std::unique_ptr<gfx::XDocument> document = gfx::StandardXFile().LoadFromFile(from, &reason);
        loaded = document != nullptr && model->Load(*document, &reason);
    } else {
        reason = "file not found";
    }
    // m_model is replaced only on success, so a failed reload keeps the previous model.
    if (!loaded) {
        platform::ShowMessage("Cannot load %s: %s", m_path.c_str(), reason.c_str());
        return false;
    }
    model->SetFileName(fileName);
    m_model = std::move(model);
    m_created = true;
    // When there is no device yet, the device buffers are made later by RestoreDeviceParts.
    if (gfx::Device* device = GetSceneRuntime().device) {
        m_model->RestoreDeviceObjects(*device);
    }
    return true;
}

int32_t SkinnedMesh::Render(int32_t /*a*/, int32_t b, int32_t c, int32_t d) {
    // The placeholder is built once per object, and the flag is set even when there is no owner.
    if (!m_placeholderBuilt) {
        m_placeholderBuilt = true;
        if (m_owner != nullptr) {
            BuildKindPlaceholder(*m_owner);
        }
    }
    if (!m_loadTried) {
        LoadModel();
    }
    const platform::Runtime& runtime = platform::GetRuntime();
    // Guard values 1 and 2 stop the render after the one-time setup above, answering 1 instead of
    // 0.
    if (runtime.sceneChangeGuard == 1 || runtime.sceneChangeGuard == 2) {
        return 1;
    }
    if (b == 0) {
        DrawKindPlaceholder(m_owner);
    }
    SceneRuntime& sceneRuntime = GetSceneRuntime();
    gfx::Device* device = sceneRuntime.device;
    // Without a model or a device nothing is drawn, and the clock neither ticks nor takes keys
    // this frame.
    if (m_model == nullptr || device == nullptr) {
        return 0;
    }
    const Scene* scene = sceneRuntime.currentScene;
    // k is the scene time in key units. For example, 2.5 s at the default 6 keys per second
    // samples the channels at key 15.
    const float k = sceneRuntime.pass.sceneTime *
                    (scene != nullptr ? scene->KeysPerSecond() : kDefaultKeysPerSecond);
    // In mode 1 the speed changes only when Sample gives a value, and the clock advances on every
    // drawn frame. In any other mode the Key channel sets the clock time directly and the clock
    // does not tick.
    if (m_timeMode == 1) {
        if (m_speed.Sample(k)) {
            m_clock.SetSpeed(m_speed.Value()[0]);
        }
        m_clock.Tick();
    } else if (m_key.Sample(k)) {
        m_clock.SetTime(m_key.Value()[0]);
    }
    // Clock seconds become model ticks. For example, 1.5 s at 4800 ticks per second gives 7200.
    m_model->SetTime(static_cast<double>(m_clock.Time()) * m_model->TicksPerSecond());
    gfx::Matrix world = gfx::Matrix::Identity();
    // The world transform is read before drawing and set back to this value afterwards. The
    // model's draw therefore leaves the same world transform for whatever is drawn next.
    device->GetTransform(gfx::TransformState::World, &world);
    m_model->UpdateMatrices(world);
    m_model->Draw(*device, c != 0, d != 0, runtime.materialOverrideMode);
    device->SetTransform(gfx::TransformState::World, world);
    return 0;
}

std::vector<uint8_t> SkinnedMesh::Save() {
    store::KeyedChunkStore out;
    // The buffer is zero-filled and the path copy stops at 255 bytes, so the saved path is always
    // terminated and its unused tail is zeros.
    uint8_t state[kStateBytes] = {};
    platform::PutI32(state, m_timeMode);
    std::memcpy(state + 4, m_path.data(), std::min<size_t>(m_path.size(), kPathBytes - 1));
    out.Set(kStateKey, state, sizeof(state));
    uint8_t clock[anim::kClockStateBytes] = {};
    anim::SaveClockState(m_clock, clock);
    out.Set(kClockKey, clock, sizeof(clock));
    out.Set(kSpeedKey, SaveChannelImage(m_speed));
    out.Set(kKeyKey, SaveChannelImage(m_key));
    return out.SerializeToVector();
}

void SkinnedMesh::Load(std::span<const uint8_t> block) {
    store::KeyedChunkStore in;
    // A block that does not parse leaves every setting as it was.
    if (!in.Load(block)) {
        return;
    }
    const std::span<const uint8_t> state = in.GetSpan(kStateKey);
    if (state.size() >= kStateBytes) {
        m_timeMode = platform::GetI32(state.data());
        const char* path = reinterpret_cast<const char*>(state.data() + 4);
        // The length is bounded by the 256-byte field, so even an unterminated path reads no
        // further than the field.
        std::string stored(path, strnlen(path, kPathBytes));
        // Loading the same path keeps the already loaded model instead of forcing a new load.
        if (stored != m_path) {
            SetPath(std::move(stored));
        }
    }
    const std::span<const uint8_t> clock = in.GetSpan(kClockKey);
    if (clock.size() >= anim::kClockStateBytes) {
        anim::LoadClockState(m_clock, clock.data());
    }
    LoadChannel(in, kSpeedKey, m_speed);
    LoadChannel(in, kKeyKey, m_key);
}

void SkinnedMesh::RestoreDeviceParts() {
    // The placeholder's device parts are restored only once it exists.
    if (m_placeholderBuilt) {
        RestoreKindPlaceholder(m_owner);
    }
    gfx::Device* device = GetSceneRuntime().device;
    if (m_model != nullptr) {
        if (device != nullptr) {
            m_model->RestoreDeviceObjects(*device);
        }
    } else if (!m_loadTried) {
        LoadModel();
    }
}

void SkinnedMesh::InvalidateDeviceParts() {
    if (m_model != nullptr) {
        m_model->InvalidateDeviceObjects();
    }
}

// Lists the model file first: the location the resource search found, or else the stored path.
// Then come the library paths of the loaded model's textures. Ids of 0 or less, and ids the
// library has no record for, are skipped.
std::vector<std::string> SkinnedMesh::FilesUsed() const {
    std::vector<std::string> files;
    if (m_path.empty()) {
        return files;
    }
    const std::optional<std::string> found = store::FindResourceFile(m_path);
    files.push_back(found ? *found : m_path);
    const store::TextureLibrary* library = store::GetTextureLibrary();
    if (m_model != nullptr && library != nullptr) {
        for (const anim::SkinnedMeshContainer& container : m_model->Containers()) {
            for (int32_t id : container.textureIds) {
                if (const store::TextureRecord* record = id > 0 ? library->Record(id) : nullptr) {
                    files.push_back(record->path);
                }
            }
        }
    }
    return files;
}

void RegisterSkinnedMeshKind() {
    // The factory makes a fresh SkinnedMesh with its default clock each time the kind is created.
    RegisterKind(KindCode::kSkinnedMesh, [] { return std::make_unique<SkinnedMesh>(); });
}

}  // namespace scene

/*
 * Carries out the shared decoration behaviour. Attach gives a mesh-less owner a hidden box.
 * SetPath or Load sets the model path and clears both load flags, so the next Render calls
 * LoadModel once. LoadModel calls the subclass's BindFrames before marking the model loaded.
 * Render then steps Animate once per frame number and draws the model under the current world
 * transform. The device callbacks only pass through to the model's device objects.
 */
#include "aquarium/Decoration.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "gfx/mesh/Mesh.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Random.h"
#include "platform/Runtime.h"
#include "scene/MeshObject.h"
#include "scene/SceneObject.h"
#include "scene/SceneRuntime.h"
#include "store/KeyedChunkStore.h"
#include "store/ResourcePack.h"
#include "store/ResourceSearch.h"

namespace aquarium {

// Results lie in [a, b) in steps of (b - a) / n. For example, R(4, 7, 50) with a draw of 25 gives
// 4 + 25 / 50 x 3 = 5.5, and the largest result is 4 + 49 / 50 x 3 = 6.94.
float DecorationR(float a, float b, int n) {
    return a + static_cast<float>(platform::Rand15() % n) / static_cast<float>(n) * (b - a);
}

// For b > a the result lies in [a, b - 1]: a = 2, b = 5 gives 2, 3 or 4.
int DecorationRi(int a, int b) {
    return a + platform::Rand15() % (b - a);
}

void Decoration::Attach(scene::SceneObject* owner) {
    m_owner = owner;
    // An owner that already has a mesh keeps it, so only a mesh-less owner gets the Settings box.
    if (owner == nullptr || owner->Mesh() != nullptr) {
        return;
    }
    // If the box cannot be made, the owner stays without a mesh and its bounds are not recomputed.
    if (std::optional<gfx::Mesh> box = gfx::CreateBox(1.0f, 1.0f, 1.0f)) {
        owner->SetMesh(scene::MeshObject::FromMesh(std::move(*box), kSettingsName));
        owner->Mesh()->SetDrawEnabled(false);
        owner->ComputeBounds();
    }
}

void Decoration::SetPath(std::string path) {
    // Keeps the path within the 256 bytes the chunk holds with its terminator: a 300-character
    // path keeps its first 255.
    if (path.size() > kPathBytes - 1) {
        path.resize(kPathBytes - 1);
    }
    m_path = std::move(path);
    m_loaded = false;
    m_loadTried = false;
}

bool Decoration::LoadModel() {
    // Marked as tried before any early return, so Render does not retry a failed or empty load
    // each frame.
    m_loadTried = true;
    m_loaded = false;
    if (m_path.empty()) {
        return false;
    }
    std::string error;
    gfx::HResult hr = gfx::kFail;
    const store::ResourcePacks* packs = scene::GetSceneRuntime().packs;
    // The pack lookup goes by file name alone; the resource search runs only when no pack holds
    // that name.
    if (packs != nullptr && packs->Find(platform::FileNameOfPath(m_path))) {
        hr = m_model.Load(m_path, &error);
    } else if (const std::optional<std::string> found = store::FindResourceFile(m_path)) {
        std::error_code ec;
        const std::filesystem::path full = std::filesystem::absolute(*found, ec);
        // If absolute() fails, the found path is used as is.
        const std::string from = ec ? *found : full.string();
        platform::WorkingFolderGuard folder(platform::FolderOfPath(from));
        hr = m_model.Load(from, &error);
    }
    // hr stays kFail when neither source finds the file, so a missing file also shows the message.
    if (gfx::Failed(hr)) {
        platform::ShowMessage("%s", kLoadFailed);
        return false;
    }
    m_model.Build();
    // BindFrames runs after Build so the frame lookups see the built hierarchy. Clearing m_stepped
    // makes the next Render animate even when the frame number is unchanged.
    BindFrames();
    m_loaded = true;
    m_stepped = false;
    if (gfx::Device* device = scene::GetSceneRuntime().device) {
        m_model.RestoreDeviceObjects(*device);
    }
    return true;
}

int32_t Decoration::Render(int32_t /*a*/, int32_t b, int32_t c, int32_t d) {
    if (b != 0) {
        return 0;
    }
    // Only the first Render after creation, SetPath or Load tries the load.
    if (!m_loadTried) {
        LoadModel();
    }
    const scene::SceneRuntime& sceneRuntime = scene::GetSceneRuntime();
    gfx::Device* device = sceneRuntime.device;
    if (!m_loaded || device == nullptr) {
        return 0;
    }
    const uint64_t frame = sceneRuntime.pass.frameNumber;
    // m_stepped covers the first draw, where m_lastFrame's initial 0 could equal the frame number.
    // Later passes in the same frame skip Animate.
    if (!m_stepped || frame != m_lastFrame) {
        Animate(sceneRuntime.pass.sceneTime, platform::GetRuntime().frameStep);
        m_lastFrame = frame;
        m_stepped = true;
    }
    gfx::Matrix world = gfx::Matrix::Identity();
    // The device's world transform is read, passed into the hierarchy and written back after
    // drawing, so later objects see it unchanged.
    device->GetTransform(gfx::TransformState::World, &world);
    m_model.UpdateMatrices(world);
    m_model.DrawAll(*device, c != 0, d != 0);
    device->SetTransform(gfx::TransformState::World, world);
    return 0;
}

std::vector<uint8_t> Decoration::Save() {
    // Zero-filled, so bytes 0 to 3 stay 0 and at most 255 path bytes always leave a terminator.
    uint8_t chunk[kChunkBytes] = {};
    std::memcpy(chunk + kPathOffset, m_path.data(),
                std::min<size_t>(m_path.size(), kPathBytes - 1));
    store::KeyedChunkStore out;
    out.Set(kChunkKey, chunk, sizeof(chunk));
    return out.SerializeToVector();
}

void Decoration::Load(std::span<const uint8_t> block) {
    store::KeyedChunkStore in;
    if (!in.Load(block)) {
        return;
    }
    const std::span<const uint8_t> chunk = in.GetSpan(kChunkKey);
    // A missing chunk, or one too short to reach the path, leaves the current path and flags
    // untouched.
    if (chunk.size() <= kPathOffset) {
        return;
    }
    // width stops the read at the chunk's end and at 256 bytes; a 100-byte chunk gives width 96.
    // strnlen then ends the path at the first zero within that width.
    const size_t width = std::min<size_t>(chunk.size(), kChunkBytes) - kPathOffset;
    const char* text = reinterpret_cast<const char*>(chunk.data() + kPathOffset);
    SetPath(std::string(text, strnlen(text, width)));
}

void Decoration::DeleteDeviceParts() {
    // Deleting and invalidating both release only the model's device objects; RestoreDeviceParts
    // rebuilds them when a device exists.
    m_model.InvalidateDeviceObjects();
}

void Decoration::RestoreDeviceParts() {
    if (gfx::Device* device = scene::GetSceneRuntime().device) {
        m_model.RestoreDeviceObjects(*device);
    }
}

void Decoration::InvalidateDeviceParts() {
    m_model.InvalidateDeviceObjects();
}

std::vector<std::string> Decoration::FilesUsed() const {
    if (m_path.empty()) {
        return {};
    }
    return {m_path};
}

}  // namespace aquarium

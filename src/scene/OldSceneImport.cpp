/*
 * Reads old-format scene images and adds their objects to a Scene. ImportOldScene picks the file
 * (the default one when no path is given) and reads it whole. ImportOldSceneImage refuses images
 * with the special header, and ParseOldScene unpacks three nested keyed chunk stores into
 * OldSceneObject records. Each record then becomes an object placed and scaled by the old unit.
 * Records that fail to load, are too short or have no mesh name are dropped without a message.
 */
#include "scene/OldSceneImport.h"

#include <cmath>
#include <optional>

#include "gfx/math/Matrix.h"
#include "platform/ByteIo.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "scene/Scene.h"
#include "store/KeyedChunkStore.h"

namespace scene {
namespace {

// Byte offsets within an object record's key-0 blob; the vectors are 12 bytes apart because each
// holds three 4-byte floats.
constexpr size_t kPositionOffset = 640;
constexpr size_t kDirectionOffset = 652;
constexpr size_t kUpOffset = 664;
constexpr size_t kSizeStepOffset = 676;
constexpr size_t kMeshNameOffset = 680;
constexpr uint8_t kRefusedHeader[3] = {0x44, 0x40, 0x5F};

// The caller must keep offset + 12 within the record; ParseOldScene does so by requiring more than
// 680 bytes, which covers the up vector ending at 676.
gfx::Vec3 ReadVec3(std::span<const uint8_t> record, size_t offset) {
    const uint8_t* at = record.data() + offset;
    return {platform::GetF32(at), platform::GetF32(at + 4), platform::GetF32(at + 8)};
}

// The mesh path to load: the name as stored when it exists, else the file
// name beside the old scene file, else the name for the resource search.
std::string MeshPath(const std::string& stored, const std::string& sceneFolder) {
    // Example: a stored path that no longer exists, with the mesh copied next to the scene file,
    // is found by its bare file name in the scene's folder.
    if (platform::FileExists(stored)) {
        return stored;
    }
    if (std::optional<std::string> beside =
            platform::FindFileNoCase(sceneFolder, platform::FileNameOfPath(stored))) {
        return *beside;
    }
    // When neither is found, the stored name is returned unchanged and left for AddObjectFromFile
    // to look up.
    return stored;
}

bool IsRefusedOldScene(std::span<const uint8_t> image) {
    return image.size() >= 3 && image[0] == kRefusedHeader[0] && image[1] == kRefusedHeader[1] &&
           image[2] == kRefusedHeader[2];
}

}  // namespace

float OldSceneSizeFactor(float sizeStep) {
    float factor = 1.0f;
    // Written as two negated comparisons so that NaN, which fails both, returns 1 just as zero
    // does.
    if (!(sizeStep > 0.0f) && !(sizeStep < 0.0f)) {
        return factor;  // zero or not a number
    }
    const float step = sizeStep > 0.0f ? 1.02f : 0.98f;
    // Example: sizeStep 2.3 gives count 3 and factor 1.02^3 ≈ 1.0612; sizeStep -0.5 gives count 1
    // and factor 0.98.
    const float count = std::ceil(std::fabs(sizeStep));
    // The bound is compared in float before the cast, so a huge or infinite count is capped at
    // kMaxSizeSteps instead of overflowing int32_t.
    const int32_t times =
        count >= static_cast<float>(kMaxSizeSteps) ? kMaxSizeSteps : static_cast<int32_t>(count);
    for (int32_t i = 0; i < times; ++i) {
        factor *= step;
    }
    return factor;
}

std::string DefaultOldScenePath() {
    return platform::JoinPath(platform::Folders::FromSettings().install, "default.D3S");
}

int32_t ImportOldScene(Scene& scene, const std::string& path) {
    std::string source = path;
    // An empty path falls back to the default file with no message; only an explicit path that is
    // missing shows one.
    if (source.empty()) {
        source = DefaultOldScenePath();
        if (!platform::FileExists(source)) {
            return 0;
        }
    } else if (!platform::FileExists(source)) {
        platform::ShowMessage("Scene not found");
        return 0;
    }
    std::optional<platform::Bytes> bytes = platform::ReadWholeFile(source);
    if (!bytes) {
        platform::ShowMessage("Scene not found");
        return 0;
    }
    return ImportOldSceneImage(scene, *bytes, platform::FolderOfPath(source));
}

std::optional<std::vector<OldSceneObject>> ParseOldScene(std::span<const uint8_t> image) {
    if (IsRefusedOldScene(image)) {
        return std::nullopt;
    }
    store::KeyedChunkStore file;
    if (!file.Load(image)) {
        return std::nullopt;
    }
    store::KeyedChunkStore objects;
    if (!objects.Load(file.GetSpan(0))) {
        return std::nullopt;
    }
    std::vector<OldSceneObject> parsed;
    for (const store::KeyedChunkStore::Entry& entry : objects.Entries()) {
        store::KeyedChunkStore object;
        // A blob that is not itself a store skips only that object, not the whole import.
        if (!object.Load(entry.blob)) {
            continue;
        }
        const std::span<const uint8_t> record = object.GetSpan(0);
        if (record.size() <= kMeshNameOffset) {
            continue;  // too short to hold the fields and a name
        }
        OldSceneObject old;
        old.mesh = platform::TextField(record, kMeshNameOffset);
        if (old.mesh.empty()) {
            continue;
        }
        old.position = ReadVec3(record, kPositionOffset);
        old.direction = ReadVec3(record, kDirectionOffset);
        old.up = ReadVec3(record, kUpOffset);
        old.sizeStep = platform::GetF32(record.data() + kSizeStepOffset);
        parsed.push_back(std::move(old));
    }
    return parsed;
}

int32_t ImportOldSceneImage(Scene& scene, std::span<const uint8_t> image,
                            const std::string& folder) {
    if (IsRefusedOldScene(image)) {
        platform::ShowMessage("ERR");
        return 0;
    }
    std::optional<std::vector<OldSceneObject>> objects = ParseOldScene(image);
    if (!objects) {
        return 0;
    }
    int32_t added = 0;
    for (const OldSceneObject& old : *objects) {
        // A slot whose Object is null is skipped, so only objects that were actually placed are
        // counted.
        const int32_t slot = scene.AddObjectFromFile(MeshPath(old.mesh, folder));
        SceneObject* placed = scene.Object(slot);
        if (placed == nullptr) {
            continue;
        }
        TransformBlock& block = placed->Block();
        // Only the position is converted by kOldSceneUnit; direction and up are copied as stored.
        // Example: position (20, 0, -5) becomes (2, 0, -0.5).
        block.Assign({old.position.x * kOldSceneUnit, old.position.y * kOldSceneUnit,
                      old.position.z * kOldSceneUnit},
                     old.direction, old.up);
        // Example: sizeStep 1 gives 1.02 x 0.1 = 0.102 on every axis.
        const float scale = OldSceneSizeFactor(old.sizeStep) * kOldSceneUnit;
        block.AssignScale({scale, scale, scale});
        ++added;
    }
    return added;
}

}  // namespace scene

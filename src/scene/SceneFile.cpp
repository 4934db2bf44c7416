/*
 * Saving gathers the scene's settings, animated channels, material table, event track and texture
 * list into one keyed chunk store, adds a record for each occupied object, camera and light slot,
 * and writes the store compressed. Loading reverses this through ApplySceneStore. Each object
 * record is a nested store with the mesh path under its own key and each node's record under the
 * node's ordinal. Loading therefore renumbers the rebuilt hierarchy with NumberNodes, in the same
 * walk order, before it matches records to nodes. Before a save, MarkDrawnTextures resets the
 * texture library's used marks from what the scene draws. Loading turns key recording off and
 * holds the working folder in a guard, because each mesh load may move that folder.
 */
#include "scene/SceneFile.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "fx/Material.h"
#include "fx/TexturePass.h"
#include "fx/VertexShaderPass.h"
#include "platform/ByteIo.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Runtime.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Scene.h"
#include "scene/SceneObject.h"
#include "scene/SceneRecords.h"
#include "scene/SceneRuntime.h"
#include "store/FileCollector.h"
#include "store/ResourcePack.h"
#include "store/ResourceSearch.h"
#include "store/TextureLibrary.h"

namespace scene {
namespace {

using namespace SceneFileKey;

// The longest title SceneTitleOfPath keeps; a 40-character file name keeps only its first 30
// characters.
constexpr size_t kTitleMax = 30;

// Switches key recording off while it lives: loading uses the editor's
// setters, which would otherwise write keys.
class NoRecording {
public:
    // The previous flag is kept so that nested guards each put back the state they found, rather
    // than forcing recording on.
    NoRecording() : m_previous(platform::GetRuntime().recording) {
        platform::GetRuntime().recording = false;
    }
    ~NoRecording() { platform::GetRuntime().recording = m_previous; }
    // Copying is forbidden because a copy's destructor would restore the flag a second time.
    NoRecording(const NoRecording&) = delete;
    NoRecording& operator=(const NoRecording&) = delete;

private:
    bool m_previous;
};

// An empty folder (a path that was a bare file name) leaves the working folder alone. The
// error_code overload makes a failed change silent, so loading goes on from the current folder.
void ChangeWorkingFolder(const std::string& folder) {
    if (folder.empty()) {
        return;
    }
    std::error_code error;
    std::filesystem::current_path(folder, error);
}

// Writes the mesh path into a field of kMeshPathWidth bytes under key 1000 and adds to paths the
// mesh path and every file a node's extension uses. NumberNodes must run before the record walk,
// because node records are keyed by the ordinals it assigns in walk order, the same order
// LoadObject later renumbers in.
std::vector<uint8_t> SaveObject(SceneObject& object, store::FileCollector& paths) {
    store::KeyedChunkStore record;
    std::vector<uint8_t> path;
    platform::ByteWriter(path).FixedString(object.SourcePath(), kMeshPathWidth);
    record.Set(kMeshPath, path);
    if (!object.SourcePath().empty()) {
        paths.Add(object.SourcePath());
    }
    object.NumberNodes();
    object.ForEachNode([&paths](SceneObject& node) {
        if (const ObjectExtension* extension = node.Extension()) {
            for (const std::string& file : extension->FilesUsed()) {
                paths.Add(file);
            }
        }
    });
    object.ForEachNode([&record](SceneObject& node) {
        // Ordinals of 1000 and above are dropped because key 1000 already holds the mesh path, so
        // an object with 1200 nodes saves records for its first 1000 only.
        if (node.NodeOrdinal() >= 0 && node.NodeOrdinal() < kMaxNodes) {
            record.Set(node.NodeOrdinal(), SaveNode(node));
        }
    });
    return record.SerializeToVector();
}

// Loads the object's mesh file into it: from the packs of a running
// screensaver when they hold the file name, else from wherever the resource
// search finds it (with the working folder moved there, so that relative
// texture names resolve beside the mesh). A mesh that cannot be found or
// read leaves a fresh object without path.
std::unique_ptr<SceneObject> LoadObjectMesh(const std::string& storedPath) {
    auto object = std::make_unique<SceneObject>();
    if (storedPath.empty()) {
        return object;
    }
    // A running screensaver's packs are searched by file name alone, so a stored path from any
    // folder matches a packed file of the same name.
    const store::ResourcePacks* packs = GetSceneRuntime().packs;
    const bool packed =
        packs != nullptr && packs->Find(platform::FileNameOfPath(storedPath)).has_value();
    std::string from = storedPath;
    if (!packed) {
        const std::optional<std::string> found = store::FindResourceFile(storedPath);
        if (!found) {
            return object;
        }
        std::error_code error;
        std::filesystem::path full = std::filesystem::absolute(*found, error);
        // If absolute() fails, the path the search returned is used as it stands.
        from = error ? *found : full.string();
        // The folder is not restored here; both callers hold a WorkingFolderGuard and restore it
        // once their objects are loaded.
        ChangeWorkingFolder(platform::FolderOfPath(from));
    }
    std::string reason;
    if (gfx::Failed(object->LoadFile(from, &reason))) {
        platform::ShowMessage("Cannot load %s: %s", storedPath.c_str(), reason.c_str());
        // LoadFile sets the name and source path before it can fail and may already have added
        // frames, so the partly loaded object is discarded for a fresh one.
        return std::make_unique<SceneObject>();
    }
    return object;
}

// An image that does not load as a store gives an empty object, and no node records are applied.
std::unique_ptr<SceneObject> LoadObject(std::span<const uint8_t> image) {
    store::KeyedChunkStore record;
    if (!record.Load(image)) {
        return std::make_unique<SceneObject>();
    }
    platform::ByteReader pathReader(record.GetSpan(kMeshPath));
    // The whole blob under the path key is read as the path, whatever its width.
    std::string path = pathReader.FixedString(pathReader.Size());
    std::unique_ptr<SceneObject> object = LoadObjectMesh(path);
    // The numbering matches the saved ordinals only when the mesh file still yields the same
    // frames in the same order. Otherwise records land on different nodes or are skipped.
    object->NumberNodes();
    // Bounds come from the mesh data alone, before any node record is applied.
    object->ComputeBounds();
    object->ForEachNode([&record](SceneObject& node) {
        const int32_t key = node.NodeOrdinal();
        if (key < 0 || key >= kMaxNodes) {
            return;
        }
        const std::span<const uint8_t> blob = record.GetSpan(key);
        // A missing key gives a span with null data; such a node keeps what the mesh file gave it.
        if (blob.data() != nullptr) {
            LoadNode(node, blob);
        }
    });
    return object;
}

// A vertex-shader pass keeps its stages in an inner texture pass, which takes the place of the
// direct cast; any other pass kind marks nothing. A stage naming kMeshTextureId stands for the
// mesh's own textures, so every one of the mesh's ids is marked.
void MarkPassTextures(const fx::ShaderPass& pass, const MeshObject& mesh,
                      store::TextureLibrary& library) {
    const fx::TexturePass* stages = dynamic_cast<const fx::TexturePass*>(&pass);
    if (const auto* program = dynamic_cast<const fx::VertexShaderPass*>(&pass)) {
        stages = &program->Inner();
    }
    if (stages == nullptr) {
        return;
    }
    // Only the first kAppliedStageCount stages are examined, whereas MarkMaterialTextures walks
    // every stage of the pass.
    for (int32_t i = 0; i < fx::kAppliedStageCount; ++i) {
        const fx::TextureStage& stage = stages->stages[static_cast<size_t>(i)];
        if (!stage.enabled) {
            continue;
        }
        if (stage.textureId == store::kMeshTextureId) {
            for (int32_t id : mesh.TextureIds()) {
                library.MarkUsed(id);
            }
        } else {
            library.MarkUsed(stage.textureId);
        }
    }
}

// A node with no usable material draws with its mesh's own textures, so every id above 0 is
// marked. A node has no usable material when it has no binding, its binding's use is 0, or the
// binding's number gives no material. With a material, only the enabled passes are examined.
void MarkNodeTextures(SceneObject& node, const fx::MaterialTable& materials,
                      store::TextureLibrary& library) {
    const MeshObject* mesh = node.Mesh();
    if (mesh == nullptr) {
        return;
    }
    const MaterialBinding* binding = node.Binding();
    const fx::Material* material =
        binding != nullptr && binding->use != 0 ? materials.At(binding->materialNumber) : nullptr;
    if (material == nullptr) {
        for (int32_t id : mesh->TextureIds()) {
            if (id > 0) {
                library.MarkUsed(id);
            }
        }
        return;
    }
    for (int32_t i = 0; i < material->PassCount(); ++i) {
        const fx::ShaderPass* pass = material->Pass(i);
        if (pass != nullptr && pass->enabled) {
            MarkPassTextures(*pass, *mesh, library);
        }
    }
}

// Without a library in the process, a default-constructed library is saved instead, so key 101 is
// still written.
std::vector<uint8_t> SaveTextureList() {
    if (store::TextureLibrary* library = store::GetTextureLibrary()) {
        return library->SaveTextureList();
    }
    return store::TextureLibrary().SaveTextureList();
}

}  // namespace

// For example, demo.x2 gives demo and a.b.x2 gives a.b, since only the last dot counts. A name
// whose only dot is its first character, such as .hidden, is kept whole because dot > 0 fails.
std::string SceneTitleOfPath(const std::string& path) {
    std::string name = platform::FileNameOfPath(path);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        name.resize(dot);
    }
    if (name.size() > kTitleMax) {
        name.resize(kTitleMax);
    }
    return name;
}

void MarkDrawnTextures(Scene& scene) {
    store::TextureLibrary* library = store::GetTextureLibrary();
    if (library == nullptr) {
        return;
    }
    // Clearing first means a texture that no mesh or material uses any more is no longer marked at
    // the next save.
    library->ClearUsedMarks();
    for (int32_t slot = 0; slot < Scene::kObjectSlots; ++slot) {
        if (SceneObject* object = scene.Object(slot)) {
            object->ForEachNode(
                [&](SceneObject& node) { MarkNodeTextures(node, scene.Materials(), *library); });
        }
    }
    // This runs after the node walk so that materials no node draws with still keep their textures
    // marked.
    MarkMaterialTextures(scene.Materials(), *library);
}

void MarkMaterialTextures(const fx::MaterialTable& table, store::TextureLibrary& library) {
    // The loop starts at slot 1, so the material in slot 0 is never marked here.
    for (int32_t slot = 1; slot < fx::MaterialTable::kSlots; ++slot) {
        const fx::Material* material = table.At(slot);
        for (int32_t k = 0; material != nullptr && k < material->PassCount(); ++k) {
            const fx::ShaderPass* pass = material->Pass(k);
            const auto* stages = dynamic_cast<const fx::TexturePass*>(pass);
            if (const auto* shader = dynamic_cast<const fx::VertexShaderPass*>(pass)) {
                stages = &shader->Inner();
            }
            if (stages == nullptr) {
                continue;
            }
            for (const fx::TextureStage& stage : stages->stages) {
                // Only ids above kNoTexture and up to kMaxFileTextureId are marked; stages naming
                // ids outside that range are skipped.
                if (stage.enabled != 0 && stage.textureId > store::kNoTexture &&
                    stage.textureId <= store::kMaxFileTextureId) {
                    library.MarkUsed(stage.textureId);
                }
            }
        }
    }
}

// The collected dependency paths are discarded; only the object record is returned.
std::vector<uint8_t> SaveObjectRecord(SceneObject& object) {
    store::FileCollector paths;
    return SaveObject(object, paths);
}

std::unique_ptr<SceneObject> LoadObjectRecord(std::span<const uint8_t> image) {
    // LoadObject may move the working folder into a mesh's folder; Restore puts it back before the
    // object is returned.
    platform::WorkingFolderGuard workingFolder;
    std::unique_ptr<SceneObject> object = LoadObject(image);
    workingFolder.Restore();
    return object;
}

store::KeyedChunkStore BuildSceneStore(Scene& scene) {
    store::KeyedChunkStore file;
    file.Set(kSettings, SaveSceneSettings(scene));
    file.Set(kRenderToTexture, SaveRenderToTexture(scene));
    file.Set(kFogBegin, SaveChannelImage(scene.FogBeginChannel()));
    file.Set(kFogEnd, SaveChannelImage(scene.FogEndChannel()));
    file.Set(kBackground, SaveChannelImage(scene.BackgroundChannel()));
    file.Set(kAmbient, SaveChannelImage(scene.AmbientChannel()));
    file.Set(kFogColour, SaveChannelImage(scene.FogColourChannel()));
    file.Set(kMaterials, scene.Materials().Save());
    file.Set(kEventTrack, scene.EventTrack().SerializeToVector());
    file.Set(kTextureList, SaveTextureList());

    // One collector is shared by all objects, so the path list written under key 20 covers the
    // mesh and extension files of every object.
    store::FileCollector paths;
    for (int32_t slot = 0; slot < Scene::kObjectSlots; ++slot) {
        if (SceneObject* object = scene.Object(slot)) {
            // Empty slots get no key, and the loader leaves those slots empty.
            file.Set(kFirstObject + slot, SaveObject(*object, paths));
        }
    }
    for (int32_t slot = 0; slot < Scene::kCameraSlots; ++slot) {
        if (Camera* camera = scene.CameraAt(slot)) {
            file.Set(kFirstCamera + slot, SaveCamera(*camera));
        }
    }
    // Only the first kFileLights (9) light slots are saved.
    for (int32_t slot = 0; slot < kFileLights; ++slot) {
        if (Light* light = scene.LightAt(slot)) {
            file.Set(kFirstLight + slot, SaveLight(*light));
        }
    }
    // This is written last, after every object has added its paths.
    file.Set(kPathList, paths.Paths().SerializeToVector());
    return file;
}

bool ApplySceneStore(Scene& scene, const store::KeyedChunkStore& file) {
    // Loading goes through setters that would otherwise record keys; the guard keeps recording off
    // until return, on every path out.
    NoRecording noRecording;
    // Reset runs before the key-0 check, so a store without settings leaves the scene empty.
    scene.Reset();
    const std::span<const uint8_t> settings = file.GetSpan(kSettings);
    if (settings.data() == nullptr) {
        return false;
    }

    if (const auto rtt = file.GetSpan(kRenderToTexture); rtt.data() != nullptr) {
        LoadRenderToTexture(scene, rtt);
    }
    LoadSceneSettings(scene, settings);
    const std::pair<int32_t, anim::AnimChannel*> channels[] = {
        {kFogBegin, &scene.FogBeginChannel()},     {kFogEnd, &scene.FogEndChannel()},
        {kBackground, &scene.BackgroundChannel()}, {kAmbient, &scene.AmbientChannel()},
        {kFogColour, &scene.FogColourChannel()},
    };
    for (const auto& [key, channel] : channels) {
        const std::span<const uint8_t> blob = file.GetSpan(key);
        if (blob.data() != nullptr) {
            LoadChannelImage(*channel, blob);
        }
    }
    if (const auto events = file.GetSpan(kEventTrack); events.data() != nullptr) {
        scene.EventTrack().Load(events);
    }

    // From here on each mesh load may move the working folder; it is restored before the cameras
    // load.
    platform::WorkingFolderGuard workingFolder;

    // The texture list loads before the materials so that the remaps it returns can be applied to
    // the freshly loaded material table.
    std::vector<store::TextureRemap> remaps;
    if (const auto textures = file.GetSpan(kTextureList); textures.data() != nullptr) {
        if (store::TextureLibrary* library = store::GetTextureLibrary()) {
            remaps = library->LoadTextureList(textures);
        }
    }
    if (const auto materials = file.GetSpan(kMaterials); materials.data() != nullptr) {
        scene.Materials().Load(materials);
        if (!remaps.empty()) {
            scene.Materials().RemapTextures(remaps);
        }
    }

    for (int32_t slot = 0; slot < kFileLights; ++slot) {
        const std::span<const uint8_t> blob = file.GetSpan(kFirstLight + slot);
        // A record is loaded only when AddLight gives back the slot that was asked for; otherwise
        // the record is skipped. Each light is created as directional and then filled from its
        // record.
        if (blob.data() != nullptr && scene.AddLight(gfx::LightType::Directional, slot) == slot) {
            LoadLight(*scene.LightAt(slot), blob);
        }
    }
    for (int32_t slot = 0; slot < Scene::kObjectSlots; ++slot) {
        const std::span<const uint8_t> blob = file.GetSpan(kFirstObject + slot);
        if (blob.data() != nullptr) {
            // Objects load after the materials and lights, with the working folder still guarded.
            scene.SetObject(slot, LoadObject(blob));
        }
    }
    workingFolder.Restore();

    for (int32_t slot = 0; slot < Scene::kCameraSlots; ++slot) {
        const std::span<const uint8_t> blob = file.GetSpan(kFirstCamera + slot);
        // As with lights, a camera record is loaded only when AddCamera returns the requested
        // slot.
        if (blob.data() != nullptr && scene.AddCamera(slot) == slot) {
            LoadCamera(*scene.CameraAt(slot), blob);
        }
    }
    return true;
}

int32_t LoadSceneFromBytes(Scene& scene, std::span<const uint8_t> bytes, const std::string& path) {
    store::KeyedChunkStore file;
    // The result of LoadCompressed is not checked; whether the bytes hold a scene is decided by
    // ApplySceneStore finding key 0.
    file.LoadCompressed(bytes);

    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    const std::string fullPath = error ? path : full.string();
    // The last scene folder is set before the store is applied, so it changes even when the file
    // turns out not to be a scene.
    platform::GetRuntime().search.lastSceneFolder = platform::FolderOfPath(fullPath);

    if (!ApplySceneStore(scene, file)) {
        platform::ShowMessage("%s is not a scene file", path.c_str());
        return kSceneFileNotAScene;
    }
    scene.SetName(SceneTitleOfPath(path));
    scene.SetFilePath(fullPath);
    // While the scene is playing, no editor views are refreshed.
    if (!platform::GetRuntime().playing) {
        Notifications().RefreshTree(scene);
        Notifications().RefreshTimeline(scene);
        Notifications().RefreshMaterialEditor(scene);
    }
    return 0;
}

int32_t LoadScene(Scene& scene, const std::string& path) {
    // A missing file returns at once, with no message and no change to the scene.
    if (!platform::FileExists(path)) {
        return kSceneFileMissing;
    }
    const std::optional<platform::Bytes> bytes = platform::ReadWholeFile(path);
    if (!bytes) {
        platform::ShowMessage("Cannot read %s", path.c_str());
        return kSceneFileUnreadable;
    }
    return LoadSceneFromBytes(scene, *bytes, path);
}

bool SaveScene(Scene& scene, const std::string& path) {
    // The marks must be set before BuildSceneStore, because the texture list it saves is taken
    // from them.
    MarkDrawnTextures(scene);
    store::KeyedChunkStore file = BuildSceneStore(scene);
    const std::vector<uint8_t> block = file.SerializeCompressed();
    if (!platform::WriteWholeFile(path, block.data(), block.size())) {
        platform::ShowMessage("Cannot write %s", path.c_str());
        return false;
    }
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    // The name and path change only after the write succeeds; if absolute() fails, the path is
    // stored as given.
    scene.SetName(SceneTitleOfPath(path));
    scene.SetFilePath(error ? path : full.string());
    return true;
}

}  // namespace scene

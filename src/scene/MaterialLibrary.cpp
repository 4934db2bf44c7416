/*
 * Saves a scene's material table together with a texture list into one compressed keyed chunk
 * file, and merges such a file back into a scene. Both entry points fall back to a file dialog
 * when no path is given, and to the runtime's texture library when none is passed. When opening,
 * the texture list is loaded first because it yields the id remaps that the material merge needs.
 */
#include "scene/MaterialLibrary.h"

#include <optional>

#include "platform/FileChooser.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Runtime.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/SceneRuntime.h"
#include "store/KeyedChunkStore.h"
#include "store/TextureLibrary.h"

namespace scene {
namespace {

platform::OpenFileRequest LibraryRequest(const char* title) {
    // The one filter is the library pattern for either dialog; only the title differs.
    return {title, {{kMaterialLibraryFilter, {"*.d3M"}}}, {}};
}

// A list with no entries: only the next id bound.
std::vector<uint8_t> EmptyTextureList() {
    store::KeyedChunkStore list;
    const int32_t nextId = 1;
    list.Set(store::kTextureListNextIdKey, &nextId, sizeof nextId);
    return list.SerializeToVector();
}

}  // namespace

bool SaveMaterialLibrary(const Scene& scene, const std::string& path,
                         store::TextureLibrary* textures) {
    std::string target = path;
    if (target.empty()) {
        std::optional<std::string> chosen = platform::ChooseSaveFile(LibraryRequest("Save"));
        // A cancelled dialog and an empty choice both end the save without a message.
        if (!chosen || chosen->empty()) {
            return false;
        }
        target = *chosen;
    }
    if (textures == nullptr) {
        textures = platform::GetRuntime().textureLibrary;
    }
    // A material no mesh draws yet has never marked its textures used;
    // without them in the list its stages would name nothing once merged.
    if (textures != nullptr) {
        MarkMaterialTextures(scene.Materials(), *textures);
    }
    store::KeyedChunkStore file;
    file.Set(kLibraryTextureListKey,
             textures != nullptr ? textures->SaveTextureList() : EmptyTextureList());
    file.Set(kLibraryMaterialsKey, scene.Materials().Save());
    if (!platform::WriteWholeFile(target, file.SerializeCompressed())) {
        platform::ShowMessage("Cannot write %s", target.c_str());
        return false;
    }
    return true;
}

std::vector<int32_t> OpenMaterialLibrary(Scene& scene, const std::string& path,
                                         store::TextureLibrary* textures) {
    std::string source = path;
    if (source.empty()) {
        std::optional<std::string> chosen = platform::ChooseOpenFile(LibraryRequest("Open"));
        if (!chosen || chosen->empty()) {
            return {};
        }
        source = *chosen;
    }
    // Every failure while opening returns an empty list without a message; on save, only a failed
    // write is reported.
    if (!platform::FileExists(source)) {
        return {};
    }
    std::optional<platform::Bytes> bytes = platform::ReadWholeFile(source);
    if (!bytes) {
        return {};
    }
    store::KeyedChunkStore file;
    if (!file.LoadCompressed(*bytes)) {
        return {};
    }
    if (textures == nullptr) {
        textures = platform::GetRuntime().textureLibrary;
    }
    std::vector<store::TextureRemap> remaps;
    const std::span<const uint8_t> list = file.GetSpan(kLibraryTextureListKey);
    // data() is null when the key is absent; remaps then stays empty and Merge gets no
    // renumbering.
    if (textures != nullptr && list.data() != nullptr) {
        remaps = textures->LoadTextureList(list);
    }
    const std::span<const uint8_t> materials = file.GetSpan(kLibraryMaterialsKey);
    std::vector<int32_t> filled;
    if (materials.data() != nullptr) {
        filled = scene.Materials().Merge(materials, remaps);
    }
    // The editor is refreshed once the file has loaded, even when no material was added.
    Notifications().RefreshMaterialEditor(scene);
    return filled;
}

}  // namespace scene

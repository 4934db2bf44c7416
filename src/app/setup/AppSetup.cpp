#include "app/setup/AppSetup.h"

#include <algorithm>
#include <string>

#include "aquarium/Aquarium.h"
#include "platform/Files.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "scene/SceneRuntime.h"
#include "scene/StandardKinds.h"
#include "store/SaverMarker.h"

namespace app {
namespace {

constexpr int kEditorSearchFolders = 20;

}  // namespace

AppSetup::AppSetup()
    : m_folders(platform::Folders::FromSettings()),
      m_textures(std::make_unique<store::TextureLibrary>()) {
    scene::RegisterStandardKinds();
    aquarium::RegisterAquariumKinds();
    platform::Runtime& runtime = platform::GetRuntime();
    runtime.search.tempFolder = m_folders.temp;
    runtime.search.programFolder = platform::FolderOfPath(store::OwnExecutablePath());
    runtime.textureLibrary = m_textures.get();
}

AppSetup::~AppSetup() {
    SetPacks(nullptr);
    m_textures->ReleaseCubeTextures();
    m_textures->ReleaseAll();
    platform::Runtime& runtime = platform::GetRuntime();
    if (runtime.textureLibrary == m_textures.get()) {
        runtime.textureLibrary = nullptr;
    }
}

void AppSetup::ReadEditorSearchFolders() {
    std::vector<std::string>& subfolders = platform::GetRuntime().search.subfolders;
    for (int i = 0; i < kEditorSearchFolders; ++i) {
        const std::string folder = platform::GetProfileString("Dirs", std::to_string(i), "");
        if (!folder.empty() &&
            std::find(subfolders.begin(), subfolders.end(), folder) == subfolders.end()) {
            subfolders.push_back(folder);
        }
    }
}

void AppSetup::SetDevice(gfx::Device* device) {
    m_textures->SetDevice(device);
    if (device == nullptr) {
        return;
    }
    // Textures made on an earlier device are useless on this one (it may
    // even sit at the old one's address).
    if (m_hadDevice) {
        m_textures->ReloadTextures();
    }
    m_hadDevice = true;
}

void AppSetup::SetPacks(const store::ResourcePacks* packs) {
    m_textures->SetResourcePacks(packs);
    scene::GetSceneRuntime().packs = packs;
}

}  // namespace app

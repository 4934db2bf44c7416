/*
 * Finds the program's resource and player folders and builds the process-wide set-up. The
 * constructor registers the object kinds, points the runtime's resource search at the temp folder
 * and the resource folder, and installs the owned texture library in the runtime. The destructor
 * detaches the packs, releases the textures and uninstalls the library only if it is still the
 * runtime's. SetDevice, SetPacks and ReadEditorSearchFolders change that shared runtime state
 * afterwards.
 */
#include "app/setup/AppSetup.h"

#include <algorithm>
#include <filesystem>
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

bool IsFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// <prefix>/share/<name> for a program in <prefix>/bin.
std::string PrefixShare(std::string programFolder, const char* name) {
    // Trailing slashes are dropped, keeping a lone "/", before the parent is taken, so "/usr/bin/"
    // is treated like "/usr/bin".
    while (programFolder.size() > 1 && programFolder.back() == '/') {
        programFolder.pop_back();
    }
    const std::string prefix = platform::FolderOfPath(programFolder);
    return platform::JoinPath(platform::JoinPath(prefix, "share"), name);
}

}  // namespace

std::string ProgramResourceFolder(const std::string& programFolder) {
    // A build tree is recognised by "spot.x" lying beside the executable, and it wins over any
    // installed share folder.
    if (platform::FileExists(platform::JoinPath(programFolder, "spot.x"))) {
        return programFolder;
    }
    const std::string installed = PrefixShare(programFolder, "qlxm");
    return IsFolder(installed) ? installed : programFolder;
}

std::string InstalledPlayerFolder(const std::string& programFolder) {
    const std::string installed = PrefixShare(programFolder, "nerulia");
    // The trailing separator is added only here; with no installed folder the result is "", which
    // DefaultScreensaverPath skips.
    return IsFolder(installed) ? installed + "/" : std::string();
}

std::string DefaultScreensaverPath(const platform::Folders& folders) {
    // The user's install folder is tried before the shared player folder, and empty entries are
    // skipped so no bare file name is tested.
    for (const std::string& folder : {folders.install, folders.shared}) {
        if (folder.empty()) {
            continue;
        }
        const std::string path = platform::JoinPath(folder, kDefaultScreensaverName);
        if (platform::FileExists(path)) {
            return path;
        }
    }
    return {};
}

AppSetup::AppSetup()
    : m_folders(platform::Folders::FromSettings()),
      m_textures(std::make_unique<store::TextureLibrary>()) {
    scene::RegisterStandardKinds();
    aquarium::RegisterAquariumKinds();
    platform::Runtime& runtime = platform::GetRuntime();
    const std::string programFolder = platform::FolderOfPath(store::OwnExecutablePath());
    // shared always takes the installed player folder found from the executable's location,
    // replacing whatever the settings held.
    m_folders.shared = InstalledPlayerFolder(programFolder);
    runtime.search.tempFolder = m_folders.temp;
    runtime.search.programFolder = ProgramResourceFolder(programFolder);
    runtime.textureLibrary = m_textures.get();
}

AppSetup::~AppSetup() {
    // Packs are detached first so the library and the scene runtime stop using them before the
    // textures go.
    SetPacks(nullptr);
    m_textures->ReleaseCubeTextures();
    m_textures->ReleaseAll();
    platform::Runtime& runtime = platform::GetRuntime();
    // Only this library is uninstalled; one installed by someone else stays in place.
    if (runtime.textureLibrary == m_textures.get()) {
        runtime.textureLibrary = nullptr;
    }
}

void AppSetup::ReadEditorSearchFolders() {
    std::vector<std::string>& subfolders = platform::GetRuntime().search.subfolders;
    for (int i = 0; i < kEditorSearchFolders; ++i) {
        // Empty values are skipped, and a folder already listed, from the program or an earlier
        // call, is not added again.
        const std::string folder = platform::GetProfileString("Dirs", std::to_string(i), "");
        if (!folder.empty() &&
            std::find(subfolders.begin(), subfolders.end(), folder) == subfolders.end()) {
            subfolders.push_back(folder);
        }
    }
}

void AppSetup::SetDevice(gfx::Device* device) {
    m_textures->SetDevice(device);
    // A null device still reaches the library but leaves m_hadDevice unchanged, so the next real
    // device reloads only if an earlier one existed.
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
    // One pack set feeds both texture loading and scene and mesh loading; null clears both.
    scene::GetSceneRuntime().packs = packs;
}

}  // namespace app

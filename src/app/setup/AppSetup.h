#pragma once
// The set-up every entry point of the program shares, made once per process.
// qlxm (editor and player) and qlxm-tool both run through it, so the window
// and the tool load scenes, meshes and textures alike:
//
// - the special object kinds are registered, the aquarium and its
//   decorations among them (the player registers the aquarium again with
//   its own services);
// - the folders are read from the settings store and the resource search
//   gets the temp folder and the program's own folder (with its
//   subfolders "Textures" and "Objects"); an installed program's resources
//   (the gizmos) live in <prefix>/share/qlxm, its player data in
//   <prefix>/share/nerulia;
// - the texture library is owned here and installed in the runtime;
// - the resource packs of a running screensaver are installed for the
//   texture library and for scene and mesh loading.
//
// The set-up needs no window: it uses Qt Core only, through the settings.

#include <memory>

#include "platform/Folders.h"
#include "store/TextureLibrary.h"

namespace gfx {
class Device;
}
namespace store {
class ResourcePacks;
}

namespace app {

// The folder of the program's own resources (the gizmo meshes, "Textures",
// "Objects"): the program's folder when the resources lie beside it (a build
// tree), else <prefix>/share/qlxm of an installed program when it exists,
// else the program's folder.
std::string ProgramResourceFolder(const std::string& programFolder);
// <prefix>/share/nerulia/ of an installed program (with a trailing
// separator), or "" when there is none.
std::string InstalledPlayerFolder(const std::string& programFolder);

// The built screensaver a player plays when it is given none (an unmarked
// program started by XScreenSaver): "Nerulia.scr" in the user's install
// folder, else in the installed player folder; "" when neither exists.
inline constexpr const char* kDefaultScreensaverName = "Nerulia.scr";
std::string DefaultScreensaverPath(const platform::Folders& folders);

class AppSetup {
public:
    // Installs everything in the process-wide runtime.
    AppSetup();
    // Releases every texture and uninstalls what the constructor installed.
    ~AppSetup();
    AppSetup(const AppSetup&) = delete;
    AppSetup& operator=(const AppSetup&) = delete;

    const platform::Folders& Folders() const { return m_folders; }
    store::TextureLibrary& Textures() { return *m_textures; }

    // Adds the editor's search folders (profile section "Dirs", values "0"
    // to "19") after the program's own subfolders. The editor and the tool
    // use them; the player does not. Reading them again adds nothing twice.
    void ReadEditorSearchFolders();

    // The device textures are made on; null while there is none (textures
    // then keep their records). Textures loaded before on another device are
    // made again on the new one.
    void SetDevice(gfx::Device* device);

    // The packs of a running screensaver: textures, meshes and scene files
    // are taken from them before the disk while the runtime plays. Null:
    // none. Not owned.
    void SetPacks(const store::ResourcePacks* packs);

private:
    platform::Folders m_folders;
    std::unique_ptr<store::TextureLibrary> m_textures;
    bool m_hadDevice = false;
};

}  // namespace app

/*
 * Builds the install, temp and data folder paths from an install folder, taken from the settings
 * store or the XDG default, and maps stored file paths into the data and temp folders by file name
 * alone.
 */
#include "platform/Folders.h"

#include "platform/Files.h"
#include "platform/Settings.h"

namespace platform {

std::string Folders::DefaultInstallFolder() {
    return JoinPath(XdgFolder("XDG_DATA_HOME", ".local/share"), "Nerulia 2");
}

Folders Folders::FromInstall(const std::string& install) {
    Folders folders;
    folders.install = install;
    // Trailing separators go, except a lone "/": "/opt/n2//" gives install "/opt/n2" and temp
    // "/opt/n2/temp/".
    while (folders.install.size() > 1 &&
           (folders.install.back() == '/' || folders.install.back() == '\\')) {
        folders.install.pop_back();
    }
    folders.temp = folders.install + "/temp/";
    folders.data = folders.install + "/data/";
    return folders;
}

Folders Folders::FromSettings() {
    std::string path = ReadSettingString("Path", "");
    // A Windows path carried over from an old profile means nothing here.
    bool usable = !path.empty() && path.front() == '/';
    return FromInstall(usable ? path : DefaultInstallFolder());
}

std::string Folders::DataPath(std::string_view path) const {
    // Any folders in path are dropped: "a\\b.dds" gives data + "b.dds".
    return data + FileNameOfPath(path);
}

std::string Folders::TempPath(std::string_view path) const {
    return temp + FileNameOfPath(path);
}

}  // namespace platform

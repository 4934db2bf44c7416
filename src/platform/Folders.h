#pragma once
// The install folder and the folders derived from it. The install folder is
// the setting "Path" when set, else $XDG_DATA_HOME/Nerulia 2 (default
// ~/.local/share/Nerulia 2); "temp/" holds the player's scratch files and
// "data/" the tank data files.

#include <string>
#include <string_view>

namespace platform {

struct Folders {
    std::string install;  // without a trailing separator
    std::string temp;     // install + "/temp/"
    std::string data;     // install + "/data/"
    // The player's data installed with the program (<prefix>/share/nerulia/:
    // the default screensaver, and the default tanks in its "data/"), read
    // beside the user's own install folder; "" when the program is not
    // installed that way. Filled by the application set-up.
    std::string shared;

    static Folders FromInstall(const std::string& install);
    // Reads "Path" from the settings store.
    static Folders FromSettings();
    static std::string DefaultInstallFolder();

    // Data folder + the file name of path.
    std::string DataPath(std::string_view path) const;
    // Temp folder + the file name of path.
    std::string TempPath(std::string_view path) const;
};

}  // namespace platform

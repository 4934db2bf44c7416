/*
 * Names run modes and chooses one: the player when the program is marked or "/f" appears anywhere
 * in the lowercased command line (for example "/fullscreen"), otherwise the editor.
 */
#include "app/RunMode.h"

namespace app {

const char* RunModeName(RunMode mode) {
    switch (mode) {
        case RunMode::Editor:
            return "editor";
        case RunMode::Player:
            return "player";
    }
    return "editor";
}

RunMode ChooseRunMode(const std::string& lowercasedCommandLine, bool marked) {
    if (marked || lowercasedCommandLine.find("/f") != std::string::npos) {
        return RunMode::Player;
    }
    return RunMode::Editor;
}

}  // namespace app

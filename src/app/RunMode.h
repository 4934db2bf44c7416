#pragma once
// The run mode chosen from the command line and the built-screensaver marker.

#include <string>

namespace app {

enum class RunMode { Editor, Player };

const char* RunModeName(RunMode mode);

// Player when the program carries the marker or the lowercased command line
// holds "/f"; the editor otherwise.
RunMode ChooseRunMode(const std::string& lowercasedCommandLine, bool marked);

}  // namespace app

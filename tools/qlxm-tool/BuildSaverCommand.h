#pragma once
// `qlxm-tool build-saver PROJECT.P3 [--out FILE] [--aquarium]`: the
// screensaver builder without the editor.

#include <string>
#include <vector>

namespace tool {

int BuildSaverCommand(const std::vector<std::string>& args);

}  // namespace tool

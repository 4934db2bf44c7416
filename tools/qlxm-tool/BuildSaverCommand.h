#pragma once
// `qlxm-tool build-saver PROJECT.P3 [--out FILE] [--aquarium]`: the
// screensaver builder without the editor.

#include <string>
#include <vector>

namespace app {
class AppSetup;
}

namespace tool {

int BuildSaverCommand(app::AppSetup& setup, const std::vector<std::string>& args);

}  // namespace tool

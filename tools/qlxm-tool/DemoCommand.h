#pragma once
// `qlxm-tool make-demo FOLDER`: the demo scene of DemoScene.h saved as
// FOLDER/demo.X2 beside its meshes and textures.

#include <string>
#include <vector>

namespace app {
class AppSetup;
}

namespace tool {

// 0 done, 1 failed, 2 bad arguments.
int MakeDemoCommand(app::AppSetup& setup, const std::vector<std::string>& args);

extern const char* const kMakeDemoHelp;

}  // namespace tool

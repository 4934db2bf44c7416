#pragma once
// `qlxm-tool make-content FOLDER [--sheets DIR]`: the default content
// (content/ContentSet.h) written into FOLDER; --sheets also writes the
// species pictures and the tank textures side by side.

#include <string>
#include <vector>

namespace app {
class AppSetup;
}

namespace tool {

// 0 done, 1 failed, 2 bad arguments.
int MakeContentCommand(app::AppSetup& setup, const std::vector<std::string>& args);

extern const char* const kMakeContentHelp;

}  // namespace tool

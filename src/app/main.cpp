// qlxm: the scene editor Quillax and the aquarium player Nerulia.

#include <cstdio>
#include <string>

#include "app/RunMode.h"
#include "platform/Files.h"

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            commandLine += ' ';
        }
        commandLine += argv[i];
    }
    commandLine = platform::ToLower(commandLine);
    app::RunMode mode = app::ChooseRunMode(commandLine, /*marked=*/false);
    std::printf("qlxm %s\nmode: %s\n", QLX_VERSION, app::RunModeName(mode));
    return 0;
}

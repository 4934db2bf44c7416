// qlxm: the scene editor Quillax and the aquarium player Nerulia.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/CommandLine.h"
#include "platform/Folders.h"
#include "store/SaverMarker.h"

int main(int argc, char** argv) {
    const char* xscreensaverWindow = std::getenv("XSCREENSAVER_WINDOW");
    app::StartRequest request = app::ParseCommandLine(
        app::JoinArguments(argc, argv), store::OwnProgramIsMarked(), platform::Folders::FromSettings(),
        xscreensaverWindow != nullptr ? xscreensaverWindow : "");
    std::printf("qlxm %s\nmode: %s\n", QLX_VERSION, app::RunModeName(request.mode));
    return 0;
}

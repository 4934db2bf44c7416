#pragma once
// The command line of qlxm and the run mode it chooses.
//
// Switches are matched as substrings of the lowercased command line, as the
// Windows screensaver conventions expect ("/s", "/c", "/p <id>", "/a"), plus
// the program's own ("/f '<path>'", "/t <file>", "/installsat <file>",
// "/testpreview", "--install", "--window") and XScreenSaver's ("-root",
// "-window-id <id>", $XSCREENSAVER_WINDOW), which map onto "/s" and "/p".

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Folders.h"

namespace app {

enum class RunMode {
    Editor,
    Saver,           // the screensaver, full screen or inside a given window
    Configure,       // the setup dialog
    ChangePassword,  // not available on Linux: ends at once
    Preview,         // live preview inside the window given with /p
    Exit,            // nothing to do
};

const char* RunModeName(RunMode mode);

struct StartRequest {
    RunMode mode = RunMode::Editor;
    // The player path was taken (marked program or "/f").
    bool player = false;
    // "/f": the built screensaver to play instead of the own file.
    std::string builtSaverPath;
    // "/p <id>": the window to render into (0 = none).
    uint64_t parentWindow = 0;
    // "/t <file>": data folder + file name of the tank to play.
    std::string playFile;
    // "/installsat <file>": the tank data file to install; the mode then
    // depends on whether it is already installed (see ResolveInstallSat).
    std::string installSatPath;
    // "--install": proceed even if another instance runs; show the setup
    // dialog after loading.
    bool installRequested = false;
    // "--window": the player in a normal window instead of full screen.
    bool windowed = false;
    // The working copy of the command line after the switches that rewrite it.
    std::string workingLine;
};

// Joins argv[1..] with single blanks, the form the switches are matched on.
std::string JoinArguments(int argc, const char* const* argv);
std::string JoinArguments(const std::vector<std::string>& arguments);

// Takes out the first argument naming a scene (".X2") or project (".P3")
// file, in any case, for the editor to open; "" when there is none. It is
// taken out before the switches are matched, since a path may well hold "/s"
// or "/p".
std::string TakeDocumentArgument(std::vector<std::string>& arguments);

// Chooses the run mode. rawCommandLine is the command line as given (it is
// lowercased here); marked tells whether the program carries the
// built-screensaver marker; xscreensaverWindow is $XSCREENSAVER_WINDOW ("" when
// unset).
StartRequest ParseCommandLine(const std::string& rawCommandLine, bool marked,
                              const platform::Folders& folders,
                              const std::string& xscreensaverWindow = "");

// "/installsat": true when a file of the same name and size is already in the
// data folder (the request then plays it at once), false when it must be
// installed first (the request then configures).
bool InstallSatAlreadyPresent(const std::string& path, const platform::Folders& folders);

}  // namespace app

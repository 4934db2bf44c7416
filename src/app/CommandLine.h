#pragma once
// The command line of qlxm and the run mode it chooses.
//
// Switches are matched as substrings of the lowercased command line, as the
// Windows screensaver conventions expect ("/s", "/c", "/p <id>", "/a"), plus
// the program's own ("/f '<path>'", "/t <file>", "/installsat <file>",
// "/testpreview", "--install", "--window").
//
// XScreenSaver starts its hacks with "-root" (draw on the root window, or
// into $XSCREENSAVER_WINDOW when it names one), "-window-id <id>" (draw into
// that window: the settings' preview) or with $XSCREENSAVER_WINDOW alone, and
// may add "-fps" (show the frame counter) and "-delay <microseconds>" (the
// pause between frames). These map onto "/s" and "/p" and mark the request as
// a hack: the window belongs to XScreenSaver, which also owns the input.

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
    // Started by XScreenSaver's switches: draw into its window, leave the
    // input to it.
    bool hack = false;
    // "-root" without a window named: draw on the root window (or the
    // virtual root of an older XScreenSaver), found when the window opens.
    bool rootWindow = false;
    // "-fps": show the frame counter.
    bool showFrameCounter = false;
    // "-delay <microseconds>": the pause between frames; -1 when not given.
    int64_t frameDelayMicroseconds = -1;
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
// unset). XScreenSaver's switches make a player of an unmarked program too
// (it then plays the installed screensaver, see MainApp).
StartRequest ParseCommandLine(const std::string& rawCommandLine, bool marked,
                              const platform::Folders& folders,
                              const std::string& xscreensaverWindow = "");

// "/installsat": true when a file of the same name and size is already in the
// data folder (the request then plays it at once), false when it must be
// installed first (the request then configures).
bool InstallSatAlreadyPresent(const std::string& path, const platform::Folders& folders);

// Whether the run draws into a window that another program gave it (a
// preview, or a hack on one of XScreenSaver's screens). Such runs are exempt
// from the single-instance rule: XScreenSaver starts one hack per screen.
bool DrawsIntoGivenWindow(const StartRequest& request);

// Milliseconds between frames of a hack: "-delay" when given, else the
// settings' limit when it is on, else 30 frames a second. A preview runs at
// 15 frames a second at most.
inline constexpr float kHackFrameTimeMs = 1000.0f / 30.0f;
inline constexpr float kPreviewFrameTimeMs = 1000.0f / 15.0f;
float HackFrameTime(const StartRequest& request, float settingsFrameTimeMs);

}  // namespace app

#pragma once
// `qlxm-tool play FILE --size WxH --fps N --seconds S [--out DIR --every K]
// [--stats]`: the player's frame loop headless. FILE is a scene (.X2), a
// project (.P3), a tank data file (.NR) or a built screensaver. Frames are
// drawn by the program's own frame (scene::DrawFrame: the project tick,
// clocks, the aquarium, particles, fish, decorations) at a fixed step of
// 1/N s, on a GL device made on EGL's surfaceless platform.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gfx/image/Image.h"

namespace app {
class AppSetup;
}

namespace tool {

struct PlayRequest {
    std::string path;
    // A tank's screensaver (--saver) or a screensaver's tank (--tank): the
    // other half of what the player loads (the screensaver carries the fish
    // and the common files, the tank its scenes).
    std::string companion;
    uint32_t width = 640;
    uint32_t height = 480;
    double fps = 30.0;
    double seconds = 5.0;
    std::string outDir;  // every K-th frame as frame_NNNNN.png ("" none)
    uint32_t every = 1;
    bool stats = false;
    // The fish models and textures (--data); "" the settings' data folder.
    std::string dataFolder;
    // The fish selection (--fish 4,4,7); empty: the tank's defaults.
    std::vector<int32_t> fish;
    // A scene change (as the player's tank keys start one) at this time
    // (--change-at S); below 0 none.
    double changeAt = -1.0;
    // The bubbles and the water surface switched off (--no-bubbles,
    // --no-water), as the tank settings can.
    bool noBubbles = false;
    bool noWater = false;
};

struct PlayStats {
    uint32_t frames = 0;
    // Per frame, in milliseconds: the engine's own CPU time (the thread's
    // CPU time for the frame minus the time its calls spent inside the GL
    // device), the time in the GL device and driver (finishing the frame
    // included), and the whole frame (finished on the device).
    double engineMedianMs = 0.0;
    double engineP95Ms = 0.0;
    double deviceMedianMs = 0.0;
    double frameMedianMs = 0.0;
    double frameP95Ms = 0.0;
    long peakMemoryKiB = 0;
};

// Every frame handed out (index from 0, application time in seconds, the
// picture, opaque).
using FrameSink = std::function<void(uint32_t index, double time, const gfx::Image& frame)>;

std::optional<PlayRequest> ParsePlayArguments(const std::vector<std::string>& args,
                                              std::string& error);

// Loads and plays; the pictures of every K-th frame go to the output folder
// and to sink. False with a message in error (a missing or unreadable file,
// nothing to play, no EGL display).
bool Play(app::AppSetup& setup, const PlayRequest& request, PlayStats& stats, std::string& error,
          const FrameSink& sink = {});

// The whole command: 0 done, 1 failed, 2 bad arguments.
int PlayCommand(app::AppSetup& setup, const std::vector<std::string>& args);

std::string FormatPlayStats(const PlayStats& stats);

extern const char* const kPlayHelp;

}  // namespace tool

#pragma once
// Start-up values read from the settings store, and the one-time migration of
// old profile values into it.

#include <string>

namespace app {

// Copies the old profile values (section "NR2" and friends) into the settings
// store unless "Init" is already 1, then sets "Init" = 1. Absent profile
// integers (read as 1234) and empty strings are not written.
void MigrateSettings();

// Milliseconds between frames: 1000 / max("lfps", 20), or 0 (no limit) when
// "limit_fps" is 0.
float FrameTimeFromSettings(unsigned lfps, unsigned limitFps);
float ReadFrameTime();

struct StartupValues {
    bool fogDisabled = false;  // "Fog" contains "off"
    unsigned helpSwitch = 0;   // "shlp"
    std::string helpFile;      // "helpfile"
    float frameTimeMs = 0.0f;  // see FrameTimeFromSettings

    static StartupValues Read();
};

}  // namespace app

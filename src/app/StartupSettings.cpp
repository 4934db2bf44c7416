/*
 * Moves old profile settings into the settings store once, and derives the start-up values from
 * that store. MigrateSettings must run before StartupValues::Read if the migrated values are to
 * count. The frame time comes from "lfps" and "limit_fps".
 */
#include "app/StartupSettings.h"

#include "platform/Settings.h"

namespace app {

void MigrateSettings() {
    // "Init" is written only at the end, so an interrupted migration runs again on the next start.
    if (platform::ReadSettingInt("Init", 0) == 1) {
        return;
    }
    for (const char* name : {"shlp", "shaq", "laa", "se", "limit_fps", "lfps"}) {
        // The absent marker is the default, so keys missing from the profile are not written.
        int value =
            platform::GetProfileInt("NR2", name, static_cast<int>(platform::kAbsentSettingMarker));
        // WriteSettingInt drops the absent marker itself.
        platform::WriteSettingInt(name, static_cast<uint32_t>(value));
    }
    // These two come from their own profile sections ("Fog"/"on" and "help"/"file") rather than
    // from "NR2".
    platform::WriteSettingStringIfSet("Fog", platform::GetProfileString("Fog", "on", ""));
    platform::WriteSettingStringIfSet("helpfile", platform::GetProfileString("help", "file", ""));
    for (const char* name : {"Path", "AQ", "play_random", "smst"}) {
        platform::WriteSettingStringIfSet(name, platform::GetProfileString("NR2", name, ""));
    }
    platform::WriteSettingInt("Init", 1);
}

float FrameTimeFromSettings(unsigned lfps, unsigned limitFps) {
    if (limitFps == 0) {
        return 0.0f;
    }
    // An lfps of 10 is raised to 20, giving 50 ms; an lfps of 60 gives 1000 / 60, about 16.67 ms.
    unsigned fps = lfps < 20 ? 20 : lfps;
    return 1000.0f / static_cast<float>(fps);
}

float ReadFrameTime() {
    return FrameTimeFromSettings(platform::ReadSettingInt("lfps", 0),
                                 platform::ReadSettingInt("limit_fps", 0));
}

StartupValues StartupValues::Read() {
    StartupValues values;
    values.helpSwitch = platform::ReadSettingInt("shlp", 0);
    // Any value containing "off" disables fog, and a missing key reads as "on".
    values.fogDisabled = platform::ReadSettingString("Fog", "on").find("off") != std::string::npos;
    values.helpFile = platform::ReadSettingString("helpfile", "");
    values.frameTimeMs = ReadFrameTime();
    return values;
}

}  // namespace app

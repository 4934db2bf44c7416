/*
 * Loads the screensaver options from the settings store under their keys, each with a default when
 * it is missing, and writes back every one except the current tank. Two helpers convert the tank
 * switch time between tenths of a minute as stored and the decimal text the setup shows.
 */
#include "saver/SaverOptions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/Settings.h"

namespace saver {

// Each missing key falls back to the default given here, which matches the struct's initializer.
SaverOptions SaverOptions::Read() {
    SaverOptions options;
    options.currentTank = platform::ReadSettingString("AQ", "");
    options.playRandom = platform::ReadSettingString("play_random", "0");
    options.shared = platform::ReadSettingString("smst", "0");
    options.autoSwitch = platform::ReadSettingInt("shaq", 0);
    options.switchTenths = platform::ReadSettingInt("se", 50);
    options.loadAll = platform::ReadSettingInt("laa", 0);
    options.limitFps = platform::ReadSettingInt("limit_fps", 0);
    options.fps = platform::ReadSettingInt("lfps", 40);
    return options;
}

void SaverOptions::Write() const {
    platform::WriteSettingString("play_random", playRandom);
    platform::WriteSettingString("smst", shared);
    platform::WriteSettingInt("shaq", autoSwitch);
    platform::WriteSettingInt("laa", loadAll);
    platform::WriteSettingInt("se", switchTenths);
    platform::WriteSettingInt("limit_fps", limitFps);
    platform::WriteSettingInt("lfps", fps);
}

std::string FormatSwitchTime(uint32_t switchTenths) {
    char text[32];
    // Whole minutes print without a decimal: 120 gives "12", 7 gives "0.7".
    if (switchTenths % 10 != 0) {
        std::snprintf(text, sizeof text, "%.1f", switchTenths * 0.1);
    } else {
        std::snprintf(text, sizeof text, "%d", static_cast<int>(switchTenths / 10));
    }
    return text;
}

uint32_t ParseSwitchTime(const std::string& text) {
    double value = std::atof(text.c_str());
    // atof returns 0 for text that is not a number, and NaN fails this test too, so both give 0.
    if (!(value > 0.0)) {
        return 0;
    }
    double tenths = std::floor(value * 10.0);
    // Saturates instead of overflowing: "1e9" gives 1e10 tenths, stored as 4294967295.
    return tenths >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(tenths);
}

}  // namespace saver

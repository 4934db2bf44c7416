#pragma once
// The screensaver's options in the settings store, as the setup form edits
// them, with the defaults the setup uses ("shaq" 0, "lfps" 40; the aquarium
// and start-up read some of them with defaults of their own).

#include <cstdint>
#include <string>

namespace saver {

struct SaverOptions {
    std::string currentTank;       // "AQ": the current tank data file
    std::string playRandom = "0";  // "play_random": "1" starts with a random other tank
    std::string shared = "0";      // "smst": "1" shares one display and music block
    uint32_t autoSwitch = 0;       // "shaq": switch tanks while running
    uint32_t switchTenths = 50;    // "se": tank switch time in tenths of a minute
    uint32_t loadAll = 0;          // "laa": load every tank's data at start
    uint32_t limitFps = 0;         // "limit_fps"
    uint32_t fps = 40;             // "lfps": the limit in frames per second

    static SaverOptions Read();
    // Writes every value but "AQ".
    void Write() const;
};

// "se" as the setup shows it ("tshift"): se x 0.1 as "%.1f" when it has a
// fraction, else as "%d" ("25" -> "2.5", "50" -> "5").
std::string FormatSwitchTime(uint32_t switchTenths);
// "tshift" back to tenths of a minute: the value x 10, truncated, computed in
// double precision so that every tenth a text names is kept ("3.3" gives 33;
// in single precision it would give 32). Text that is not a positive number
// gives 0.
uint32_t ParseSwitchTime(const std::string& text);

}  // namespace saver

#pragma once
// The screensaver's machine-wide options (the settings store) and the editor's
// profile. Both are INI files under $XDG_CONFIG_HOME/Vortane/ (default
// ~/.config/Vortane/): "Nerulia.ini" for the settings store, "Quillax.ini" for
// the editor profile. Value names, types and defaults are those of the stored
// options; every failure falls back to the default on reads and is ignored on
// writes.

#include <cstdint>
#include <string>

namespace platform {

// An integer write of this value is dropped: it marks "absent" for the
// migration of old profile values.
inline constexpr uint32_t kAbsentSettingMarker = 1234;
// Stored strings are at most this many bytes including their terminator.
inline constexpr size_t kSettingStringSize = 255;

std::string ConfigFolder();
std::string SettingsStorePath();
std::string EditorProfilePath();

uint32_t ReadSettingInt(const std::string& name, uint32_t defaultValue);
std::string ReadSettingString(const std::string& name, const std::string& defaultValue);
void WriteSettingInt(const std::string& name, uint32_t value);
void WriteSettingString(const std::string& name, const std::string& text);
void WriteSettingStringIfSet(const std::string& name, const std::string& text);

// The editor profile, addressed by section and entry like an application
// profile ("Ed"/"Box", "Dirs"/..., "NR2"/...).
int GetProfileInt(const std::string& section, const std::string& entry, int defaultValue);
std::string GetProfileString(const std::string& section, const std::string& entry,
                             const std::string& defaultValue);
void WriteProfileInt(const std::string& section, const std::string& entry, int value);
void WriteProfileString(const std::string& section, const std::string& entry,
                        const std::string& text);

}  // namespace platform

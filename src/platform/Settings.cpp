/*
 * Reads and writes the settings store and the editor profile through QSettings INI files under the
 * config folder; each call opens its file afresh, so no state is kept between calls. Store values
 * sit under the Nerulia group and store strings are cut to fit kSettingStringSize, while profile
 * values use the caller's section as group and are not cut.
 */
#include "platform/Settings.h"

#include <QSettings>
#include <QString>

#include "platform/Files.h"

namespace platform {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Values of the settings store live in the INI section [Nerulia].
QString StoreKey(const std::string& name) {
    return QStringLiteral("Nerulia/") + Q(name);
}

QString ProfileKey(const std::string& section, const std::string& entry) {
    // Section "Ed", entry "Box" becomes "Ed/Box", the key Box in INI section [Ed].
    return Q(section) + QLatin1Char('/') + Q(entry);
}

std::string Truncated(std::string text) {
    // Keeps at most 254 bytes, one less than kSettingStringSize, leaving room for the terminator
    // that size counts.
    if (text.size() > kSettingStringSize - 1) {
        text.resize(kSettingStringSize - 1);
    }
    return text;
}

}  // namespace

std::string ConfigFolder() {
    return JoinPath(XdgFolder("XDG_CONFIG_HOME", ".config"), "Vortane");
}

std::string SettingsStorePath() {
    return JoinPath(ConfigFolder(), "Nerulia.ini");
}
std::string EditorProfilePath() {
    return JoinPath(ConfigFolder(), "Quillax.ini");
}

uint32_t ReadSettingInt(const std::string& name, uint32_t defaultValue) {
    QSettings settings(Q(SettingsStorePath()), QSettings::IniFormat);
    QVariant value = settings.value(StoreKey(name));
    bool ok = false;
    // The value is parsed as text, so a missing, negative or non-numeric entry gives defaultValue.
    uint32_t result = value.toString().toUInt(&ok);
    return ok ? result : defaultValue;
}

std::string ReadSettingString(const std::string& name, const std::string& defaultValue) {
    QSettings settings(Q(SettingsStorePath()), QSettings::IniFormat);
    QVariant value = settings.value(StoreKey(name));
    // An absent entry yields the default, truncated like a stored one.
    if (!value.isValid()) {
        return Truncated(defaultValue);
    }
    return Truncated(value.toString().toStdString());
}

void WriteSettingInt(const std::string& name, uint32_t value) {
    // A value of 1234 is dropped, leaving any earlier stored value in place.
    if (value == kAbsentSettingMarker) {
        return;
    }
    QSettings settings(Q(SettingsStorePath()), QSettings::IniFormat);
    settings.setValue(StoreKey(name), value);
}

void WriteSettingString(const std::string& name, const std::string& text) {
    QSettings settings(Q(SettingsStorePath()), QSettings::IniFormat);
    settings.setValue(StoreKey(name), Q(Truncated(text)));
}

void WriteSettingStringIfSet(const std::string& name, const std::string& text) {
    // An empty text leaves the stored value unchanged.
    if (!text.empty()) {
        WriteSettingString(name, text);
    }
}

int GetProfileInt(const std::string& section, const std::string& entry, int defaultValue) {
    QSettings settings(Q(EditorProfilePath()), QSettings::IniFormat);
    bool ok = false;
    // Missing or non-numeric entries give defaultValue.
    int result = settings.value(ProfileKey(section, entry)).toString().toInt(&ok);
    return ok ? result : defaultValue;
}

std::string GetProfileString(const std::string& section, const std::string& entry,
                             const std::string& defaultValue) {
    QSettings settings(Q(EditorProfilePath()), QSettings::IniFormat);
    QVariant value = settings.value(ProfileKey(section, entry));
    // Unlike store strings, profile strings are returned uncut.
    return value.isValid() ? value.toString().toStdString() : defaultValue;
}

void WriteProfileInt(const std::string& section, const std::string& entry, int value) {
    QSettings settings(Q(EditorProfilePath()), QSettings::IniFormat);
    settings.setValue(ProfileKey(section, entry), value);
}

void WriteProfileString(const std::string& section, const std::string& entry,
                        const std::string& text) {
    QSettings settings(Q(EditorProfilePath()), QSettings::IniFormat);
    settings.setValue(ProfileKey(section, entry), Q(text));
}

}  // namespace platform

/*
 * Checks the settings store and the separate editor profile, each kept in its own file under an
 * IsolatedHome. It also checks the Folders paths derived from the stored install path. Integer
 * reads fall back to the caller's default when a key is absent or holds text, and writing
 * kAbsentSettingMarker leaves the stored value as it was.
 */
#include "platform/Settings.h"

#include <gtest/gtest.h>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "support/TempDir.h"

namespace {

TEST(Settings, AbsentValuesGiveTheCallersDefault) {
    testsupport::IsolatedHome home;
    EXPECT_EQ(platform::ReadSettingInt("se", 50), 50u);
    EXPECT_EQ(platform::ReadSettingString("Fog", "on"), "on");
}

TEST(Settings, WritesAndReadsBackInTheConfigFolder) {
    testsupport::IsolatedHome home;
    platform::WriteSettingInt("lfps", 25);
    platform::WriteSettingString("AQ", "/data/tank.NR");
    EXPECT_EQ(platform::ReadSettingInt("lfps", 0), 25u);
    EXPECT_EQ(platform::ReadSettingString("AQ", ""), "/data/tank.NR");
    // The store lives at config/Vortane/Nerulia.ini under the isolated home, and it is not empty
    // after the writes.
    EXPECT_EQ(platform::SettingsStorePath(), home.Dir() / "config/Vortane/Nerulia.ini");
    EXPECT_TRUE(platform::FileSize(platform::SettingsStorePath()) > 0);
}

TEST(Settings, The1234MarkerIsNeverWritten) {
    testsupport::IsolatedHome home;
    platform::WriteSettingInt("lfps", 30);
    platform::WriteSettingInt("lfps", platform::kAbsentSettingMarker);
    // The marker write was skipped, so the 30 written first is still what a read returns.
    EXPECT_EQ(platform::ReadSettingInt("lfps", 0), 30u);
}

TEST(Settings, EmptyTextsAreNotWrittenByIfSet) {
    testsupport::IsolatedHome home;
    platform::WriteSettingString("Path", "/opt/nerulia");
    // WriteSettingStringIfSet ignores an empty text. A plain write stores the empty text, which
    // then wins over the default "x".
    platform::WriteSettingStringIfSet("Path", "");
    EXPECT_EQ(platform::ReadSettingString("Path", ""), "/opt/nerulia");
    platform::WriteSettingString("Path", "");
    EXPECT_EQ(platform::ReadSettingString("Path", "x"), "");
}

TEST(Settings, StringsKeepAtMost254Characters) {
    testsupport::IsolatedHome home;
    platform::WriteSettingString("helpfile", std::string(400, 'h'));
    // Of the 400 characters written, the first 254 are read back.
    EXPECT_EQ(platform::ReadSettingString("helpfile", ""), std::string(254, 'h'));
}

TEST(Settings, AStringValueReadAsIntegerGivesTheDefault) {
    testsupport::IsolatedHome home;
    platform::WriteSettingString("Fog", "off");
    EXPECT_EQ(platform::ReadSettingInt("Fog", 7), 7u);
}

TEST(Settings, EditorProfileHasItsOwnFileAndSections) {
    testsupport::IsolatedHome home;
    EXPECT_EQ(platform::GetProfileInt("Ed", "Box", 7), 7);
    platform::WriteProfileInt("Ed", "Box", 3);
    platform::WriteProfileString("Dirs", "Objects", "/home/u/objects");
    EXPECT_EQ(platform::GetProfileInt("Ed", "Box", 7), 3);
    EXPECT_EQ(platform::GetProfileString("Dirs", "Objects", ""), "/home/u/objects");
    // Profile keys live in their own sections and file, so "Box" is absent from the settings
    // store.
    EXPECT_EQ(platform::ReadSettingInt("Box", 99), 99u);
    EXPECT_NE(platform::EditorProfilePath(), platform::SettingsStorePath());
}

TEST(Folders, DeriveFromTheInstallFolder) {
    testsupport::IsolatedHome home;
    platform::Folders folders = platform::Folders::FromSettings();
    EXPECT_EQ(folders.install, home.Dir() / "data/Nerulia 2");
    EXPECT_EQ(folders.temp, home.Dir() / "data/Nerulia 2/temp/");
    EXPECT_EQ(folders.data, home.Dir() / "data/Nerulia 2/data/");
    // DataPath keeps only the file name, dropping the Windows folder, and puts it in the data
    // folder.
    EXPECT_EQ(folders.DataPath("C:\\x\\reef.NR"), home.Dir() / "data/Nerulia 2/data/reef.NR");
    // TempPath likewise drops the "music/" folder and keeps only the file name.
    EXPECT_EQ(folders.TempPath("music/song.mid"), home.Dir() / "data/Nerulia 2/temp/song.mid");

    platform::WriteSettingString("Path", "/opt/nerulia/");
    // A stored Path that already ends in '/' gets no second separator before "data/".
    EXPECT_EQ(platform::Folders::FromSettings().data, "/opt/nerulia/data/");
    // A drive-letter path from an old profile falls back to the default.
    platform::WriteSettingString("Path", "C:\\Program Files\\Nerulia 2");
    EXPECT_EQ(platform::Folders::FromSettings().install, home.Dir() / "data/Nerulia 2");
}

}  // namespace

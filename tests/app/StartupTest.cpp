/*
 * Unit tests for the start-up pieces: the frame time from the limit settings, reading the start-up
 * values, the one-time copy of old profile values into the settings, the frame limiter's
 * accumulation, the single-instance check over a process list, the lookup of resource and
 * screensaver paths, and the texts for statistics and errors. Tests that touch settings run inside
 * an isolated home, so each starts from empty settings.
 */
#include <gtest/gtest.h>

#include "app/FrameLimiter.h"
#include "app/ShellTexts.h"
#include "app/SingleInstance.h"
#include "app/StartupSettings.h"
#include "app/setup/AppSetup.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "support/TempDir.h"

namespace {

TEST(StartupSettings, FrameTimeFromTheLimitSettings) {
    struct Case {
        unsigned lfps;
        unsigned limit;
        float expected;
    };
    // With limit_fps 0 the frame time is 0, meaning no limit; with it on, any lfps up to 20 gives
    // 50 ms, and a higher lfps gives 1000 / lfps, so 25 gives 40.
    const Case cases[] = {
        {0, 1, 50.0f},  {5, 1, 50.0f},  {19, 1, 50.0f},
        {20, 1, 50.0f}, {25, 1, 40.0f}, {60, 1, 1000.0f / 60.0f},
        {25, 0, 0.0f},  {0, 0, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(app::FrameTimeFromSettings(c.lfps, c.limit), c.expected)
            << "lfps " << c.lfps << " limit_fps " << c.limit;
    }
}

// Empty settings give no frame limit, fog on and no help switch; "Fog" set to "fog off" turns fog
// off, and the limit values give 40 ms.
TEST(StartupSettings, DefaultsRunUnlimitedWithFogOn) {
    testsupport::IsolatedHome home;
    app::StartupValues values = app::StartupValues::Read();
    EXPECT_EQ(values.frameTimeMs, 0.0f);
    EXPECT_FALSE(values.fogDisabled);
    EXPECT_EQ(values.helpSwitch, 0u);
    platform::WriteSettingString("Fog", "fog off");
    platform::WriteSettingInt("limit_fps", 1);
    platform::WriteSettingInt("lfps", 25);
    values = app::StartupValues::Read();
    EXPECT_TRUE(values.fogDisabled);
    EXPECT_FLOAT_EQ(values.frameTimeMs, 40.0f);
}

TEST(StartupSettings, MigrationCopiesOldValuesOnce) {
    testsupport::IsolatedHome home;
    platform::WriteProfileInt("NR2", "lfps", 30);
    platform::WriteProfileInt("NR2", "se", 1234);  // the absent marker is never written
    platform::WriteProfileString("NR2", "AQ", "/tanks/reef.NR");
    platform::WriteProfileString("NR2", "smst", "");
    platform::WriteProfileString("Fog", "on", "off");
    platform::WriteProfileString("help", "file", "/doc/help.html");

    // Migration marks "Init" as 1 and copies the NR2 values, with the Fog section's "on" key going
    // to "Fog" and the help section's "file" key going to "helpfile".
    app::MigrateSettings();
    EXPECT_EQ(platform::ReadSettingInt("Init", 0), 1u);
    EXPECT_EQ(platform::ReadSettingInt("lfps", 0), 30u);
    // The default of 77 shows that "se" and "shaq" were not written, and "unset" shows that the
    // empty "smst" was not copied.
    EXPECT_EQ(platform::ReadSettingInt("se", 77), 77u);
    EXPECT_EQ(platform::ReadSettingInt("shaq", 77), 77u);
    EXPECT_EQ(platform::ReadSettingString("AQ", ""), "/tanks/reef.NR");
    EXPECT_EQ(platform::ReadSettingString("smst", "unset"), "unset");
    EXPECT_EQ(platform::ReadSettingString("Fog", ""), "off");
    EXPECT_EQ(platform::ReadSettingString("helpfile", ""), "/doc/help.html");

    // Once "Init" is 1, later profile changes are not copied again.
    platform::WriteProfileInt("NR2", "lfps", 45);
    app::MigrateSettings();
    EXPECT_EQ(platform::ReadSettingInt("lfps", 0), 30u);
}

TEST(FrameLimiter, UnlimitedDrawsEveryTick) {
    app::FrameLimiter limiter(0.0f);
    for (int i = 0; i < 5; ++i) {
        // A limit of 0 draws on every tick, whatever the tick length.
        EXPECT_TRUE(limiter.Tick(7.0f));
    }
}

TEST(FrameLimiter, AccumulatesTicksAndSubtractsWholeMilliseconds) {
    app::FrameLimiter limiter(40.0f);
    // 7 ms ticks: 7, 14, ..., 35 skip; 42 draws and keeps 2.
    int drawn = 0;
    for (int i = 0; i < 5; ++i) {
        drawn += limiter.Tick(7.0f) ? 1 : 0;
    }
    EXPECT_EQ(drawn, 0);
    EXPECT_TRUE(limiter.Tick(7.0f));
    EXPECT_FLOAT_EQ(limiter.Accumulated(), 2.0f);
    // A long stall draws once and drops the backlog down to one frame time.
    EXPECT_TRUE(limiter.Tick(500.0f));
    EXPECT_LE(limiter.Accumulated(), 40.0f);
    EXPECT_GT(limiter.Accumulated(), 0.0f);

    // 1000 / 30 is about 33.33, but whole milliseconds are subtracted, so 35 leaves 2.
    app::FrameLimiter thirty(1000.0f / 30.0f);
    EXPECT_TRUE(thirty.Tick(35.0f));
    EXPECT_FLOAT_EQ(thirty.Accumulated(), 2.0f);  // 35 - 33
}

// MayStart scans the list in order up to the entry with its own pid, and refuses if any earlier
// entry is a program process; names match regardless of case, as "QLXM" shows.
TEST(SingleInstance, CountsCopiesUpToTheOwnProcess) {
    using app::ProcessEntry;
    std::vector<ProcessEntry> alone = {
        {1, "/sbin/init"}, {50, "/usr/bin/qlxm-tool"}, {90, "/opt/q/bin/qlxm"}};
    EXPECT_TRUE(app::MayStart(alone, 90));

    std::vector<ProcessEntry> olderCopy = {{40, "/home/u/bin/QLXM"}, {90, "/opt/q/bin/qlxm"}};
    EXPECT_FALSE(app::MayStart(olderCopy, 90));
    // A copy later in the list is not seen before the own entry.
    EXPECT_TRUE(app::MayStart(olderCopy, 40));

    std::vector<ProcessEntry> oldNames = {{10, "/games/nr2/player"}, {20, "/opt/q/bin/qlxm"}};
    // The older player path counts as a copy, and the tank tool's path does not.
    EXPECT_FALSE(app::MayStart(oldNames, 20));
    std::vector<ProcessEntry> tankTool = {{10, "/games/NR2_TANK/x"}, {20, "/opt/q/bin/qlxm"}};
    EXPECT_TRUE(app::MayStart(tankTool, 20));
    // Renamed program: nothing matches, start-up goes on.
    EXPECT_TRUE(app::MayStart({{5, "/tmp/renamed"}}, 5));
    // A path with the " (deleted)" suffix still counts as the program.
    EXPECT_TRUE(app::IsProgramProcess("/opt/q/bin/qlxm (deleted)"));
}

TEST(SingleInstance, ListsThisProcess) {
    // The live list must include this process with its executable, sorted by pid.
    auto processes = app::ListProcesses();
    int own = getpid();
    bool found = false;
    for (const auto& p : processes) {
        found = found || (p.pid == own && !p.executable.empty());
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(std::is_sorted(processes.begin(), processes.end(),
                               [](const auto& a, const auto& b) { return a.pid < b.pid; }));
}

// A build tree keeps the resources beside the program; an installed program
// finds them in its prefix's share/qlxm, and the player's data in
// share/nerulia; the user's own screensaver comes before the installed one.
TEST(AppSetup, FindsTheResourcesAndScreensaverOfItsPrefix) {
    testsupport::TempDir dir;
    const std::string bin = dir / "usr/bin/";
    ASSERT_TRUE(platform::MakeFolders(bin));
    // Without share folders the resources are the program folder itself, and there is no player
    // folder.
    EXPECT_EQ(app::ProgramResourceFolder(bin), bin);
    EXPECT_EQ(app::InstalledPlayerFolder(bin), "");

    ASSERT_TRUE(platform::MakeFolders(dir / "usr/share/qlxm"));
    ASSERT_TRUE(platform::MakeFolders(dir / "usr/share/nerulia"));
    // The resource folder comes without a trailing slash, and the player folder with one.
    EXPECT_EQ(app::ProgramResourceFolder(bin), dir / "usr/share/qlxm");
    EXPECT_EQ(app::InstalledPlayerFolder(bin), dir / "usr/share/nerulia/");
    ASSERT_TRUE(platform::WriteWholeFile(bin + "spot.x", platform::Bytes{'x'}));
    // A spot.x file beside the program marks a build tree, which takes precedence over the share
    // folder.
    EXPECT_EQ(app::ProgramResourceFolder(bin), bin);

    platform::Folders folders = platform::Folders::FromInstall(dir / "home/Nerulia 2");
    folders.shared = app::InstalledPlayerFolder(bin);
    // Neither the install folder nor the shared folder holds Nerulia.scr yet, so the path is
    // empty.
    EXPECT_EQ(app::DefaultScreensaverPath(folders), "");
    const std::string installed = folders.shared + "Nerulia.scr";
    ASSERT_TRUE(platform::WriteWholeFile(installed, platform::Bytes{1}));
    EXPECT_EQ(app::DefaultScreensaverPath(folders), installed);
    ASSERT_TRUE(platform::MakeFolders(folders.install));
    const std::string own = folders.install + "/Nerulia.scr";
    ASSERT_TRUE(platform::WriteWholeFile(own, platform::Bytes{2}));
    EXPECT_EQ(app::DefaultScreensaverPath(folders), own);
}

TEST(ShellTexts, FrameStatistics) {
    app::FrameStatsInput input;
    // 90 / 1.5 is 60, which is printed with two decimals as "60.00".
    input.framesPerSecond = 90.0f / 1.5f;
    input.backBufferWidth = 1280;
    input.backBufferHeight = 1024;
    input.displayIs32Bit = true;
    input.depthFormat = app::kD24S8;
    EXPECT_EQ(app::FrameStatsText(input), "60.00 fps (1280x1024x32) (D24S8)");
    input.displayIs32Bit = false;
    input.depthFormat = app::kD16;
    // A 16-bit display changes the x32 to x16, and a multisample type of 4 appends "(4x
    // Multisample)".
    input.multisampleType = 4;
    input.framesPerSecond = 29.5f;
    EXPECT_EQ(app::FrameStatsText(input), "29.50 fps (1280x1024x16) (D16) (4x Multisample)");
    // Without a depth buffer the depth part is dropped, and multisample type 1 adds nothing.
    input.useDepthBuffer = false;
    input.multisampleType = 1;
    EXPECT_EQ(app::FrameStatsText(input), "29.50 fps (1280x1024x16)");
}

TEST(ShellTexts, DeviceStatisticsAndErrors) {
    using app::VertexProcessing;
    // Only the hardware device text carries the renderer name; the reference device shows mixed
    // processing as simulated.
    EXPECT_EQ(app::DeviceStatsText(true, VertexProcessing::Hardware, "llvmpipe"),
              "HAL (hw vp): llvmpipe");
    EXPECT_EQ(app::DeviceStatsText(false, VertexProcessing::Mixed, "x"),
              "REF (simulated mixed vp)");
    EXPECT_EQ(app::DeviceStatsText(false, VertexProcessing::Software, "x"), "REF (sw vp)");

    // The Exit kind appends the exit sentence, and the Show kind gives the bare message.
    EXPECT_EQ(app::ErrorText(app::kResetFailed, app::ErrorKind::Exit),
              "Could not reset the Direct3D device.\n\nThis program will now exit.");
    EXPECT_EQ(app::ErrorText(app::kMediaNotFound, app::ErrorKind::Show),
              "Could not load required media.");
    // A code given as a bare number yields the generic application text.
    EXPECT_EQ(app::ErrorText(0x80004005, app::ErrorKind::Show).rfind("Generic application", 0), 0u);
    EXPECT_NE(app::ErrorText(app::kNoHardwareDevice, app::ErrorKind::Switching)
                  .find("Switching to the reference rasterizer"),
              std::string::npos);
}

}  // namespace

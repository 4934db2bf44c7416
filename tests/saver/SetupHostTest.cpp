/*
 * Exercises SetupHost, the form host that a setup dialog drives through named variables and
 * commands. "initvars" fills the variables from the stored settings and the tank list, SetVariable
 * and Command change them, and "ok" or "cancel" closes the form through the services callbacks.
 * Each test builds tank archives and settings in an isolated home. It then inspects the variables,
 * the settings store and the per-tank settings file that "ok" writes. The fixture records close
 * and open-address calls, so the tests can check them without a real window.
 */
#include "saver/SetupHost.h"

#include <gtest/gtest.h>

#include "platform/FileChooser.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "saver/DisplayChoice.h"
#include "store/FileCollector.h"
#include "store/PackedArchive.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using saver::SetupHost;

class SetupHostTest : public ::testing::Test {
protected:
    // Both the data and temp folders must exist before a host is made, since tanks, previews and
    // extracted files are written into them.
    void SetUp() override {
        ASSERT_TRUE(platform::MakeFolders(context.folders.data));
        ASSERT_TRUE(platform::MakeFolders(context.folders.temp));
        // Each close appends its accepted flag, so a test can tell ok (true) from cancel (false)
        // and can count a close that should have been ignored.
        services.close = [this](bool accepted) { closed.push_back(accepted); };
        services.openAddress = [this](const std::string& address) { opened.push_back(address); };
    }
    // Writes title + ".NR" into the data folder as an archive built with the tank key that holds
    // only a "pr" entry, the serialized project record; screensaverId defaults to 0.
    void AddTank(const std::string& title, int32_t screensaverId = 0) {
        store::ProjectRecord record;
        record.name = title + " tank";
        record.screensaverId = screensaverId;
        store::PackedArchive archive;
        archive.Add(record.Build().SerializeToVector(), "pr");
        ASSERT_TRUE(platform::WriteWholeFile(context.folders.data + title + ".NR",
                                             archive.Build(store::PackedArchive::TankKey())));
    }
    std::string SettingsFile() const { return context.folders.install + "/Nerulia.conf"; }
    // Reads back the per-tank settings for id the way the host stores them: the shared flag comes
    // from the "smst" setting, and the block checked is 2000 + id, so id 3762 lives in block 5762.
    saver::TankSettings Stored(int32_t id) const {
        saver::SettingsOptions options;
        options.shared = platform::ReadSettingString("smst", "0") == "1";
        saver::TankSettingsFile file(SettingsFile());
        file.Read();
        EXPECT_TRUE(file.Store().Has(2000 + id)) << id;
        saver::TankSettings settings;
        file.Load(id, settings, options);
        return settings;
    }

    testsupport::IsolatedHome home;
    // Initialized after home, which is declared first, so home.Dir() already names the isolated
    // folder when the install folders are derived from it.
    saver::SetupContext context = [this] {
        saver::SetupContext made;
        made.folders = platform::Folders::FromInstall(home.Dir() / "Nerulia 2");
        return made;
    }();
    saver::SetupServices services;
    std::vector<bool> closed;
    std::vector<std::string> opened;
};

TEST_F(SetupHostTest, InitvarsPushesTheTanksAndTheOptions) {
    AddTank("lagoon");
    AddTank("reef");
    // A tank's preview without its data file is listed as missing.
    ASSERT_TRUE(platform::WriteWholeFile(context.folders.data + "Abyss.bin", Bytes(3, 0)));
    // The preview is named REEF.jpg, yet it is matched to the reef tank despite the case
    // difference, as the later thumbnail check shows.
    ASSERT_TRUE(platform::WriteWholeFile(context.folders.temp + "REEF.jpg", Bytes(3, 0)));
    // "AQ" names the current tank, "se" is the switch time in tenths of a minute (25 shows as
    // tshift "2.5"), and "smst" becomes sameset.
    platform::WriteSettingString("AQ", "reef.NR");
    platform::WriteSettingInt("se", 25);
    platform::WriteSettingString("smst", "1");
    context.tankInstalled = true;

    SetupHost host(context, services);
    int pushes = 0;
    host.onVariablesChanged = [&] { ++pushes; };
    EXPECT_EQ(host.Variable("may"), "");  // nothing before the form asks
    // The second argument is the protocol; the host pushes its variables once and reports the
    // protocol through Protocol().
    host.Command("initvars", "2");
    EXPECT_EQ(pushes, 1);
    EXPECT_EQ(host.Protocol(), 2);

    // Tanks appear in case-insensitive name order (Abyss, lagoon, reef), so sel is 2 for AQ
    // "reef.NR"; the missing Abyss is flagged by bgs0 "1", and its name is read through the
    // "_root." prefix.
    const std::pair<const char*, const char*> expected[] = {
        {"datapath", ""},
        {"_root.bgn0", "Abyss.bin"},
        {"bgs0", "1"},
        {"bgn1", "lagoon.bin"},
        {"bgs1", "0"},
        {"bgn2", "reef.bin"},
        {"sel", "2"},
        {"bgnum", "4"},
        {"plrand", "0"},
        {"sameset", "1"},
        {"shift", "0"},
        {"loadall", "0"},
        {"tshift", "2.5"},
        {"limfps", "0"},
        {"lfps", "40"},
        {"newAQ", "1"},
        {"display", " 1280 x 1024 Pixels  32-bits Color Depth"},
        {"musicfile", "Click here to select music"},
        {"playsel", "0"},
        {"selmusic", "0"},
        {"musicon", "1"},
        {"temppath", "..\\temp\\"},
        {"fifo", "5"},
        {"fadeon", "1"},
        {"exitmouse", "0"},
        {"showboubles", "1"},
        {"showwater", "1"},
        {"fps", "0"},
        {"fishs1", "1"},
        {"fishs6", "1"},
        {"fishs7", "0"},
        {"fishs12", "0"},
        {"may", "123"},
    };
    for (auto [name, value] : expected) {
        EXPECT_EQ(host.Variable(name), value) << name;
    }
    // Abyss has no .NR file, so it has no index in the tank list; reef is the second listed .NR
    // file, index 1.
    ASSERT_EQ(host.Tanks().size(), 3u);
    EXPECT_FALSE(host.Tanks()[0].tankIndex.has_value());
    EXPECT_EQ(host.Tanks()[2].tankIndex, 1u);
    EXPECT_EQ(host.Tanks()[2].thumbnail, context.folders.temp + "REEF.jpg");
    // TankRecord is the project record of the current tank, here reef's.
    ASSERT_TRUE(host.TankRecord().has_value());
    EXPECT_EQ(host.TankRecord()->name, "reef tank");
    // Nothing was written by opening and pushing.
    EXPECT_FALSE(platform::FileExists(SettingsFile()));
}

TEST_F(SetupHostTest, OkStoresTheOptionsTheRecordsAndTheTank) {
    AddTank("lagoon");
    AddTank("reef", 3766);  // variant 5
    platform::WriteSettingString("AQ", "reef.NR");
    SetupHost host(context, services);
    host.Command("initvars", "2");
    // The form changes what the movie would have changed.
    host.SetVariable("plrand", "1");
    host.SetVariable("shift", "1");
    host.SetVariable("loadall", "1");
    host.SetVariable("tshift", "2.5");
    host.SetVariable("limfps", "1");
    host.SetVariable("lfps", "30");
    host.SetVariable("sameset", "1");
    host.SetVariable("exitmouse", "1");
    host.SetVariable("showboubles", "0");
    host.SetVariable("showwater", "0");
    host.SetVariable("fifo", "12");
    host.SetVariable("fadeon", "0");
    host.SetVariable("fps", "1");
    host.SetVariable("fishs1", "7");
    host.SetVariable("fishs12", "42");
    // musicon 0 with selmusic 0 stores kMusicOff, following the music-mode rule tested below.
    host.Command("musicon", "0");
    host.Command("selmusic", "0");
    host.Command("ok");
    EXPECT_EQ(closed, std::vector<bool>{true});
    EXPECT_TRUE(host.Accepted());

    // Each form variable lands in its own setting: plrand in play_random, sameset in smst, shift
    // in shaq, loadall in laa, tshift 2.5 in se as 25 tenths, and limfps and lfps in limit_fps and
    // lfps.
    EXPECT_EQ(platform::ReadSettingString("AQ", ""), "reef.NR");
    EXPECT_EQ(platform::ReadSettingString("play_random", ""), "1");
    EXPECT_EQ(platform::ReadSettingString("smst", ""), "1");
    EXPECT_EQ(platform::ReadSettingInt("shaq", 9), 1u);
    EXPECT_EQ(platform::ReadSettingInt("laa", 9), 1u);
    EXPECT_EQ(platform::ReadSettingInt("se", 9), 25u);
    EXPECT_EQ(platform::ReadSettingInt("limit_fps", 9), 1u);
    EXPECT_EQ(platform::ReadSettingInt("lfps", 9), 30u);

    // Tank 1 of the tank list: id 3763, written to its block and, shared,
    // to block 1593.
    saver::TankSettingsFile file(SettingsFile());
    // Block ids follow the 2000 + id rule of Stored, so id 3763 is block 5763.
    file.Read();
    ASSERT_TRUE(file.Store().Has(5763));
    EXPECT_TRUE(std::ranges::equal(file.Store().GetSpan(5763), file.Store().GetSpan(1593)));
    // Stored ids are 3762 plus the tank's list index, not the record's screensaverId; reef is
    // index 1, hence 3763.
    saver::TankSettings stored = Stored(3763);
    EXPECT_EQ(stored.display.musicMode, saver::kMusicOff);
    EXPECT_EQ(stored.display.showFps, 1);
    EXPECT_EQ(stored.aquarium.exitOnMouse, 1);
    EXPECT_EQ(stored.aquarium.showBubbles, 0);
    EXPECT_EQ(stored.aquarium.showWater, 0);
    // fifo 12 becomes presetMinutes, and fadeon 0 makes presetCycling 0.
    EXPECT_EQ(stored.aquarium.presetMinutes, 12.0f);
    EXPECT_EQ(stored.aquarium.presetCycling, 0.0f);
    // fishs1 and fishs12 fill the first and last slots; the others keep their defaults, five ones
    // then five zeros.
    EXPECT_EQ(stored.aquarium.fish, (std::array<int32_t, 12>{7, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 42}));
    // The tank's new records carry the defaults of its variant.
    EXPECT_EQ(stored.aquarium.presets[0][saver::LightingPreset::kFlowSpeed], 0.8f);
    // 5 is the scene variant that SceneVariantForScreensaverId gives for 3766.
    EXPECT_EQ(stored.selection.current, 5);
}

TEST_F(SetupHostTest, MusicModeFollowsPlayselThenMusicon) {
    AddTank("reef");
    struct Case {
        const char* playsel;
        const char* musicon;
        int32_t mode;
    };
    // A chosen file (playsel 1) wins whatever musicon says; otherwise musicon picks built-in music
    // or none. Reef is the only tank, so every case is stored under id 3762.
    for (Case c : {Case{"1", "1", saver::kMusicChosenFile}, Case{"0", "1", saver::kMusicBuiltIn},
                   Case{"0", "0", saver::kMusicOff}}) {
        // A fresh host is made for each case, since a closed host ignores later commands.
        SetupHost host(context, services);
        host.Command("initvars", "2");
        host.Command("selmusic", c.playsel);
        host.Command("musicon", c.musicon);
        host.Command("ok");
        EXPECT_EQ(Stored(3762).display.musicMode, c.mode) << c.playsel << c.musicon;
    }
}

TEST_F(SetupHostTest, CancelStoresNothingEvenAfterSwitchingTanks) {
    AddTank("lagoon");
    AddTank("reef");
    platform::WriteSettingString("AQ", "lagoon.NR");
    // The whole settings store is snapshotted, so any write at all, including AQ from the tank
    // switch, would show as a difference.
    auto before = platform::ReadWholeFile(platform::SettingsStorePath());
    ASSERT_TRUE(before.has_value());
    SetupHost host(context, services);
    host.Command("initvars", "2");
    host.SetVariable("fishs1", "9");
    host.SetVariable("sameset", "1");
    // On ok this switch would make reef current; cancel must drop that too.
    host.Command("selconf", "1");
    host.SetVariable("lfps", "99");
    host.Command("cancel");
    EXPECT_EQ(closed, std::vector<bool>{false});
    EXPECT_FALSE(platform::FileExists(SettingsFile()));
    EXPECT_EQ(platform::ReadWholeFile(platform::SettingsStorePath()), before);
    host.Command("ok");  // closed: ignored
    EXPECT_EQ(closed.size(), 1u);
}

TEST_F(SetupHostTest, SelconfKeepsEachTanksOptions) {
    AddTank("lagoon");
    AddTank("reef");
    platform::WriteSettingString("AQ", "lagoon.NR");
    SetupHost host(context, services);
    host.Command("initvars", "2");
    ASSERT_EQ(host.Variable("sel"), "0");
    host.SetVariable("fishs1", "7");
    host.SetVariable("exitmouse", "1");

    // selconf swaps in the chosen tank's options and keeps the edited ones of the tank left
    // behind; may2 reads "2" here.
    host.Command("selconf", "1");
    EXPECT_EQ(host.Variable("sel"), "1");
    EXPECT_EQ(host.Variable("may2"), "2");
    EXPECT_EQ(host.Variable("fishs1"), "1");  // the other tank's own (default) options
    EXPECT_EQ(host.Variable("exitmouse"), "0");
    host.SetVariable("fishs1", "9");

    host.Command("selconf", "0");
    EXPECT_EQ(host.Variable("fishs1"), "7");
    EXPECT_EQ(host.Variable("exitmouse"), "1");
    host.Command("selconf", "1");
    EXPECT_EQ(host.Variable("fishs1"), "9");
    host.Command("selconf", "7");  // no such tank: ignored
    EXPECT_EQ(host.Variable("sel"), "1");
    host.Command("ok");

    // The tank selected at ok becomes the current one, and every visited tank is stored: lagoon
    // (index 0) under 3762 and reef under 3763.
    EXPECT_EQ(platform::ReadSettingString("AQ", ""), "reef.NR");
    EXPECT_EQ(Stored(3762).aquarium.fish[0], 7);
    EXPECT_EQ(Stored(3762).aquarium.exitOnMouse, 1);
    EXPECT_EQ(Stored(3763).aquarium.fish[0], 9);
}

TEST_F(SetupHostTest, AnOlderProtocolReadsNothingBack) {
    AddTank("reef");
    SetupHost host(context, services);
    // Under protocol 1, SetVariable edits are not read back at ok, so fishs1 keeps its default of
    // 1.
    host.Command("initvars", "1");
    host.SetVariable("fishs1", "7");
    host.Command("fps", "1");  // a command still acts
    host.Command("ok");
    saver::TankSettings stored = Stored(3762);
    EXPECT_EQ(stored.aquarium.fish[0], 1);
    EXPECT_EQ(stored.display.showFps, 1);
}

TEST_F(SetupHostTest, MusicFileDisplayModeAndAddresses) {
    AddTank("reef");
    std::string music = home.Dir() / "songs/tide.mp3";
    ASSERT_TRUE(platform::MakeFolders(home.Dir() / "songs"));
    ASSERT_TRUE(platform::WriteWholeFile(music, Bytes(4, 0)));
    std::vector<platform::OpenFileRequest> requests;
    // The chooser hook replaces the file dialog; it records each request and always answers with
    // the music file.
    platform::SetOpenFileChooser([&](const platform::OpenFileRequest& request) {
        requests.push_back(request);
        return std::optional<std::string>(music);
    });
    // Acts as the display dialog: it applies a 1024 x 768 R5G6B5 choice with mode 3 and reports
    // success.
    services.chooseDisplayMode = [](saver::DisplayMusicRecord& record) {
        saver::ApplyDisplayChoice(record, 1024, 768, gfx::Format::R5G6B5, 0, 3);
        return true;
    };
    context.helpFile = "/usr/share/doc/nerulia/help.html";
    SetupHost host(context, services);
    host.Command("initvars", "2");

    host.Command("browsemusic");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "Select music file");
    EXPECT_EQ(requests[0].filters[0].label, " (*.MP3;*.Mid;*.Wav)");
    // The chosen file is published under all three names the form may read.
    for (const char* name : {"musicfile", "musicfile2", "options.musicfile"}) {
        EXPECT_EQ(host.Variable(name), music) << name;
    }
    host.Command("browsemusic");
    // The next browse starts in the folder of the previous choice, with a trailing slash.
    EXPECT_EQ(requests[1].startFolder, home.Dir() / "songs/");

    host.Command("setdisplay");
    // R5G6B5 is shown as 16 bits.
    EXPECT_EQ(host.Variable("display"), " 1024 x 768 Pixels  16-bits Color Depth");
    EXPECT_EQ(host.Variable("options.display"), host.Variable("display"));

    // help opens context.helpFile, email is prefixed with "mailto:", and www passes the address
    // through unchanged.
    host.Command("help");
    host.Command("email", "fish@example.org");
    host.Command("www", "https://example.org/nerulia");
    EXPECT_EQ(opened,
              (std::vector<std::string>{"/usr/share/doc/nerulia/help.html",
                                        "mailto:fish@example.org", "https://example.org/nerulia"}));
    host.Command("selmusic", "1");
    host.Command("ok");
    saver::TankSettings stored = Stored(3762);
    EXPECT_EQ(stored.display.musicFile, music);
    EXPECT_EQ(stored.display.musicMode, saver::kMusicChosenFile);
    EXPECT_EQ(stored.display.width, 1024);
    EXPECT_EQ(stored.display.depth, 16);
    EXPECT_EQ(stored.display.mode, 3);
    // The chooser is reset because its lambda captures requests and music by reference, and both
    // end with this test.
    platform::SetOpenFileChooser({});
}

TEST_F(SetupHostTest, WriteAllFilesTakesImagesToo) {
    store::FileCollector files;
    for (const char* name : {"reef.jpg", "notes.txt"}) {
        ASSERT_TRUE(platform::WriteWholeFile(home.Dir() / name, Bytes(5, 1)));
        files.Add(home.Dir() / name);
    }
    store::ResourcePack pack;
    ASSERT_TRUE(pack.LoadPlain(store::BuildPack(files).SerializeToVector()));
    // WriteAllFiles returns the number of files written; the non-image notes.txt is written along
    // with the image.
    EXPECT_EQ(saver::WriteAllFiles(pack, context.folders.temp), 2);
    EXPECT_TRUE(platform::FileExists(context.folders.temp + "reef.jpg"));
    EXPECT_TRUE(platform::FileExists(context.folders.temp + "notes.txt"));
}

}  // namespace

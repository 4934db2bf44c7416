/*
 * Exercises the tank listing and the current-tank choice, plus small helpers that setup relies on:
 * scene variants from screensaver ids, switch-time text, saver option defaults and display-mode
 * texts. The TankList tests write .NR files into an isolated data folder and pass them through
 * Scan or ChooseCurrentTank. They then check the order, the stored "AQ" setting and the loading of
 * each tank's archive. Messages meant for the player are checked through MessageRecorder.
 */
#include "saver/TankList.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "saver/DisplayChoice.h"
#include "saver/SaverOptions.h"
#include "store/FileCollector.h"
#include "store/PackedArchive.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

class TankListTest : public ::testing::Test {
protected:
    // Only the data folder is made; the case of a missing install folder is tested on a separate
    // Folders.
    void SetUp() override { ASSERT_TRUE(platform::MakeFolders(folders.data)); }
    // By default the contents are ten bytes of 1, not an archive, so such tanks are listed but
    // cannot load.
    void AddTank(const std::string& name, const Bytes& bytes = Bytes(10, 1)) {
        ASSERT_TRUE(platform::WriteWholeFile(folders.data + name, bytes));
    }
    // Draws the given numbers in turn.
    static std::function<int()> Draws(std::vector<int> numbers) {
        // The counter sits behind a shared pointer because the lambda's call operator is const and
        // cannot bump a by-value copy; copies of the std::function also share one position.
        auto next = std::make_shared<size_t>(0);
        // The draws wrap around, so Draws({4, 5}) yields 4, 5, 4 and so on.
        return [numbers, next] { return numbers[(*next)++ % numbers.size()]; };
    }

    testsupport::IsolatedHome home;
    platform::Folders folders = platform::Folders::FromInstall(home.Dir() / "Nerulia 2");
    saver::TankList list;
};

TEST_F(TankListTest, TheCurrentTankIsFoundByNameAndARandomStartTakesAnother) {
    for (const char* name : {"c.NR", "a.NR", "b.NR"}) {
        AddTank(name);
    }
    platform::WriteSettingString("AQ", "b.NR");
    // Names are sorted a, b, c, so AQ "b.NR" is index 1; the choice is written back unchanged.
    EXPECT_EQ(saver::ChooseCurrentTank(list, folders), 1u);
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.Name(0), "a.NR");
    EXPECT_EQ(list.Name(2), "c.NR");
    EXPECT_EQ(platform::ReadSettingString("AQ", ""), "b.NR");

    platform::WriteSettingString("play_random", "1");
    saver::TankChoiceOptions options;
    options.random = Draws({4, 5});  // 4 % 3 is the current tank: drawn again
    // The second draw, 5 % 3 = 2, picks c.NR, which is then stored in AQ.
    EXPECT_EQ(saver::ChooseCurrentTank(list, folders, options), 2u);
    EXPECT_EQ(platform::ReadSettingString("AQ", ""), "c.NR");

    platform::WriteSettingString("AQ", "b.NR");
    std::set<size_t> seen;
    // Forty random starts from b never pick b itself, yet they reach both of the others.
    for (int i = 0; i < 40; ++i) {
        platform::WriteSettingString("AQ", "b.NR");
        seen.insert(saver::ChooseCurrentTank(list, folders));
    }
    EXPECT_EQ(seen, (std::set<size_t>{0, 2}));

    options = {};
    options.mayPickRandom = false;
    options.storeChoice = false;
    platform::WriteSettingString("AQ", folders.data + "b.NR");  // as an install stores it
    // A full path in AQ still finds b by its file name, and with storeChoice false, AQ is left as
    // it was.
    EXPECT_EQ(saver::ChooseCurrentTank(list, folders, options), 1u);
    EXPECT_EQ(platform::ReadSettingString("AQ", ""), folders.data + "b.NR");
}

TEST_F(TankListTest, ListingRules) {
    // Names of 4 to 79 characters with the extension in any case, in name
    // order without regard to case.
    for (const char* name : {".NR", "Deep.nr", "bay.NR", "Atoll.Nr", "notes.txt", "bay.NR.bak"}) {
        AddTank(name);
    }
    AddTank(std::string(77, 'l') + ".NR");  // 80 characters
    ASSERT_TRUE(platform::MakeFolders(folders.data + "folder.NR"));
    // Only Atoll, bay and Deep pass: ".NR" is too short, notes.txt and bay.NR.bak lack the ending,
    // the 80-character name is too long, and folder.NR is a folder.
    list.Scan(folders.data);
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.Name(0), "Atoll.Nr");
    EXPECT_EQ(list.Name(1), "bay.NR");
    EXPECT_EQ(list.Name(2), "Deep.nr");
    EXPECT_EQ(list.Title(2), "Deep");
    // Find compares only the file name and ignores case.
    EXPECT_EQ(list.Find("/somewhere/DEEP.NR"), 2u);
    EXPECT_FALSE(list.Find(".NR").has_value());

    // The listing stops after 30 entries.
    for (int i = 0; i < 40; ++i) {
        AddTank("tank" + std::to_string(100 + i) + ".NR");
    }
    list.Scan(folders.data);
    // ".NR" and the 80-character name are among the 30 looked at.
    EXPECT_EQ(list.Count(), 28u);
    EXPECT_EQ(list.Name(27), "tank124.NR");
}

TEST_F(TankListTest, AMissingCurrentFileGivesTheFirstTankAndThePlayFileWins) {
    AddTank("a.NR");
    AddTank("b.NR");
    platform::WriteSettingString("AQ", "gone.NR");
    // An AQ that names no listed tank falls back to index 0, and that choice is stored.
    EXPECT_EQ(saver::ChooseCurrentTank(list, folders), 0u);
    EXPECT_EQ(platform::ReadSettingString("AQ", ""), "a.NR");

    saver::TankChoiceOptions options;
    options.playFile = folders.data + "b.NR";
    // A playFile that exists overrides AQ; a missing one is ignored, and AQ decides.
    EXPECT_EQ(saver::ChooseCurrentTank(list, folders, options), 1u);
    options.playFile = folders.data + "missing.NR";
    platform::WriteSettingString("AQ", "a.NR");
    EXPECT_EQ(saver::ChooseCurrentTank(list, folders, options), 0u);
}

TEST_F(TankListTest, WithoutTheInstallFolderThePlayerIsToldToReinstall) {
    platform::Folders missing = platform::Folders::FromInstall(home.Dir() / "nowhere");
    platform::MessageRecorder messages;
    // The recorder captures the message instead of showing it; the call still returns 0 and leaves
    // the list empty.
    EXPECT_EQ(saver::ChooseCurrentTank(list, missing), 0u);
    EXPECT_TRUE(messages.Saw("Error #45. Please reinstall Nerulia Screensaver."));
    EXPECT_TRUE(list.Empty());
}

TEST_F(TankListTest, SteppingWrapsAndATankLoadsItsDataOnce) {
    store::FileCollector files;
    std::string music = home.Dir() / "tide.mid";
    ASSERT_TRUE(platform::WriteWholeFile(music, Bytes{'M', 'T', 'h', 'd'}));
    files.Add(music);
    store::PackedArchive archive;
    // Tank a holds a compressed pack with the music file under "bgdata", so it is the only tank
    // that loads.
    archive.Add(store::BuildPack(files).SerializeCompressed(), "bgdata");
    AddTank("a.NR", archive.Build(store::PackedArchive::TankKey()));
    AddTank("b.NR", Bytes(50, 3));  // no archive
    AddTank("c.NR");
    list.Scan(folders.data);

    // Step wraps at both ends: stepping back from 0 gives 2, and stepping forward from 2 gives 0.
    EXPECT_EQ(list.Step(0, -1), 2u);
    EXPECT_EQ(list.Step(2, +1), 0u);
    EXPECT_EQ(list.Step(1, +1), 2u);
    // The loading message names the title while the tank is unloaded and is empty once it has
    // loaded.
    EXPECT_EQ(list.LoadingMessage(0), "Loading a");
    ASSERT_TRUE(list.Load(0));
    EXPECT_TRUE(list.Loaded(0));
    EXPECT_EQ(list.LoadingMessage(0), "");
    ASSERT_NE(list.Pack(0), nullptr);
    // The pack lookup matches TIDE.MID against tide.mid, ignoring case.
    EXPECT_TRUE(list.Pack(0)->FindFile("TIDE.MID").has_value());
    // b.NR is not an archive, so loading fails and leaves no pack.
    EXPECT_FALSE(list.Load(1));
    EXPECT_EQ(list.Pack(1), nullptr);

    // c was listed by Scan, so removing it now makes Load fail and report the full path.
    std::filesystem::remove(folders.data + "c.NR");
    platform::MessageRecorder messages;
    EXPECT_FALSE(list.Load(2));
    EXPECT_TRUE(messages.Saw("File not found:" + folders.data + "c.NR"));
}

TEST_F(TankListTest, TheTanksProjectRecordGivesTheSetupItsTexts) {
    store::ProjectRecord record;
    record.name = "Coral Garden";
    record.author = "Reef Works";
    record.screensaverId = 3765;
    store::PackedArchive archive;
    archive.Add(record.Build().SerializeToVector(), "pr");
    AddTank("coral.NR", archive.Build(store::PackedArchive::TankKey()));
    auto read = saver::ReadTankRecord(folders.data + "coral.NR");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->name, "Coral Garden");
    // 3765 maps to variant 3.
    EXPECT_EQ(saver::SceneVariantForScreensaverId(read->screensaverId), 3);

    platform::MessageRecorder messages;
    EXPECT_FALSE(saver::ReadTankRecord(folders.data + "none.NR").has_value());
    // A missing file and an archive without a "pr" entry both return nothing, each with its own
    // message.
    EXPECT_TRUE(messages.Saw("Err: 45341"));
    store::PackedArchive empty;
    empty.Add(Bytes{1}, "bgdata");
    AddTank("bare.NR", empty.Build(store::PackedArchive::TankKey()));
    EXPECT_FALSE(saver::ReadTankRecord(folders.data + "bare.NR").has_value());
    EXPECT_TRUE(messages.Saw("err 564 1"));
}

TEST(SceneVariant, FromTheScreensaverId) {
    // 3762 and 3792 both give 4, while 3761 and 0 give 6.
    const std::pair<int32_t, int> cases[] = {{3762, 4}, {3792, 4}, {3763, 1}, {3764, 2}, {3765, 3},
                                             {3766, 5}, {3770, 9}, {3761, 6}, {0, 6}};
    for (auto [id, variant] : cases) {
        EXPECT_EQ(saver::SceneVariantForScreensaverId(id), variant) << id;
    }
    // With a second argument of 2, id 100 gives 2 rather than the 6 that id 0 gave on its own.
    EXPECT_EQ(saver::SceneVariantForScreensaverId(100, 2), 2);
}

TEST(SaverOptions, SwitchTimeShownAndStoredInTenthsOfAMinute) {
    // Whole minutes drop the ".0"; parsing is the exact inverse for these texts.
    const std::pair<uint32_t, const char*> shown[] = {{25, "2.5"}, {50, "5"},   {5, "0.5"},
                                                      {0, "0"},    {33, "3.3"}, {120, "12"}};
    for (auto [tenths, text] : shown) {
        EXPECT_EQ(saver::FormatSwitchTime(tenths), text) << tenths;
        EXPECT_EQ(saver::ParseSwitchTime(text), tenths) << text;
    }
    EXPECT_EQ(saver::ParseSwitchTime("2.56"), 25u);  // truncated
    EXPECT_EQ(saver::ParseSwitchTime("soon"), 0u);
    EXPECT_EQ(saver::ParseSwitchTime("-3"), 0u);
}

TEST(SaverOptions, SetupDefaultsAndWriteBack) {
    testsupport::IsolatedHome home;
    // Reading with nothing stored yields the defaults, such as switchTenths 50, which is five
    // minutes.
    saver::SaverOptions options = saver::SaverOptions::Read();
    EXPECT_EQ(options.autoSwitch, 0u);
    EXPECT_EQ(options.switchTenths, 50u);
    EXPECT_EQ(options.fps, 40u);
    EXPECT_EQ(options.playRandom, "0");
    EXPECT_EQ(options.shared, "0");
    options.switchTenths = 25;
    options.shared = "1";
    options.fps = 60;
    // Write stores switchTenths under se, shared under smst and fps under lfps.
    options.Write();
    EXPECT_EQ(platform::ReadSettingInt("se", 0), 25u);
    EXPECT_EQ(platform::ReadSettingString("smst", ""), "1");
    EXPECT_EQ(platform::ReadSettingInt("lfps", 0), 60u);
}

TEST(DisplayChoice, TextsAndTheRecordOfAChoice) {
    saver::DisplayMusicRecord record;
    // The default record is 1280 x 1024 at 32 bits; PlainDisplayButtonText spells the depth
    // "32-bit" when its flag is false and "16-bits" when it is true, both with "Deph".
    EXPECT_EQ(saver::DisplayModeText(record), " 1280 x 1024 Pixels  32-bits Color Depth");
    EXPECT_EQ(saver::PlainDisplayButtonText(record, false),
              " 1280 x 1024 Pixels  32-bit Color Deph");
    record.marker = 0;
    // Apply fills the size, adapter and mode, takes the depth from the format, and sets marker to
    // 123, the same value the "may" variable shows after initvars.
    saver::ApplyDisplayChoice(record, 1024, 768, gfx::Format::R5G6B5, 1, 4);
    EXPECT_EQ(record.width, 1024);
    EXPECT_EQ(record.height, 768);
    EXPECT_EQ(record.depth, 16);
    EXPECT_EQ(record.adapter, 1);
    EXPECT_EQ(record.mode, 4);
    EXPECT_EQ(record.marker, 123);
    EXPECT_EQ(saver::PlainDisplayButtonText(record, true),
              " 1024 x 768 Pixels  16-bits Color Deph");
    // A8R8G8B8 gives 32 bits.
    saver::ApplyDisplayChoice(record, 640, 480, gfx::Format::A8R8G8B8, 0, 0);
    EXPECT_EQ(record.depth, 32);
    saver::ApplyDisplayChoice(record, 640, 480, gfx::Format::L8, 0, 0);
    EXPECT_EQ(record.depth, 32);  // a format of neither depth keeps it
}

}  // namespace

/*
 * Tests the fixed-size binary settings records and the tank settings file that stores them:
 * AquariumSettings is 984 bytes, DisplayMusicRecord 296 bytes and PresetSelection 172 bytes. The
 * file is a KeyedChunkStore with one block per tank. Each block is itself a KeyedChunkStore
 * holding the display record at key 1, the aquarium record at key 2 and the selection at key 3.
 * Records load only from blobs of their exact size, and they write back unchanged every byte they
 * do not name. ReadStore, Block and Keys read a saved file back, so the tests can check exactly
 * which keys were written.
 */
#include "saver/TankSettingsFile.h"

#include <gtest/gtest.h>

#include "platform/ByteIo.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "saver/SettingsRecords.h"
#include "support/TempDir.h"

namespace {

using platform::GetF32;
using platform::GetI32;
using saver::AquariumSettings;
using saver::DisplayMusicRecord;
using saver::LightingPreset;
using saver::PresetSelection;
using saver::SettingsOptions;
using saver::TankSettings;
using saver::TankSettingsFile;
using Bytes = std::vector<uint8_t>;

// If the file is missing or fails to parse, the test is marked failed and an empty store is
// returned.
store::KeyedChunkStore ReadStore(const std::string& path) {
    store::KeyedChunkStore store;
    auto bytes = platform::ReadWholeFile(path);
    EXPECT_TRUE(bytes.has_value()) << path;
    if (bytes) {
        EXPECT_TRUE(store.Load(*bytes));
    }
    return store;
}

// Parses the nested store held under key. The test is marked failed if that key is absent.
store::KeyedChunkStore Block(const store::KeyedChunkStore& file, int32_t key) {
    store::KeyedChunkStore block;
    EXPECT_TRUE(file.Has(key)) << key;
    block.Load(file.GetSpan(key));
    return block;
}

// Keys are listed in the order Entries yields them, and the tests compare whole lists, so the
// order matters.
std::vector<int32_t> Keys(const store::KeyedChunkStore& store) {
    std::vector<int32_t> keys;
    for (const auto& entry : store.Entries()) {
        keys.push_back(entry.key);
    }
    return keys;
}

// --- records ---

TEST(SettingsRecords, AquariumRecordReadsFieldsAtTheirOffsetsAndKeepsTheOtherBytes) {
    // The pattern i * 7 + 3 gives every byte a distinct value, so any unnamed byte that the save
    // fails to keep would show up.
    Bytes blob(984);
    for (size_t i = 0; i < blob.size(); ++i) {
        blob[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    platform::PutF32(&blob[4], 2.0f);
    platform::PutF32(&blob[8], 3.0f);
    platform::PutF32(&blob[12], 0.0f);
    platform::PutI32(&blob[16], 1);
    platform::PutI32(&blob[20], 1);
    platform::PutI32(&blob[24], 0);
    platform::PutI32(&blob[28], 0);
    platform::PutF32(&blob[36], 1000.0f);
    platform::PutF32(&blob[40], 2000.0f);
    // The twelve fish counts are int32 values at offsets 44 to 91.
    for (int i = 0; i < 12; ++i) {
        platform::PutI32(&blob[44 + 4 * i], 30 + i);
    }
    platform::PutF32(&blob[244], 0.75f);
    // Ten presets of 18 floats each, 72 bytes apiece, start at offset 248 and end at 968.
    for (int p = 0; p < 10; ++p) {
        for (int w = 0; w < 18; ++w) {
            platform::PutF32(&blob[248 + 72 * p + 4 * w], p + w * 0.01f);
        }
    }
    platform::PutI32(&blob[972], 7);

    AquariumSettings settings;
    ASSERT_TRUE(settings.Load(blob));
    EXPECT_EQ(settings.presetMinutes, 2.0f);
    EXPECT_EQ(settings.alternatePreset, 3.0f);
    EXPECT_EQ(settings.presetCycling, 0.0f);
    EXPECT_EQ(settings.soundMuted, 1);
    EXPECT_EQ(settings.exitOnMouse, 1);
    EXPECT_EQ(settings.showBubbles, 0);
    EXPECT_EQ(settings.showWater, 0);
    EXPECT_EQ(settings.volumeRight, 1000.0f);
    EXPECT_EQ(settings.volumeLeft, 2000.0f);
    EXPECT_EQ(settings.fish[0], 30);
    EXPECT_EQ(settings.fish[11], 41);
    EXPECT_EQ(settings.aquariumValue, 0.75f);
    // The stored value is p + w * 0.01 for preset 4, and reading 4 + 14 * 0.01 shows that
    // kFogColour is word 14 of a preset.
    EXPECT_EQ(settings.presets[4][LightingPreset::kFogColour], 4 + 14 * 0.01f);
    EXPECT_EQ(settings.currentPreset, 7);
    EXPECT_EQ(&settings.Current(), &settings.presets[7]);

    // Written back byte for byte; only the working reference is cleared.
    Bytes expected = blob;
    // Offset 968 is written as 0 whatever was loaded there, while the current preset at 972 is
    // kept.
    platform::PutI32(&expected[968], 0);
    EXPECT_EQ(settings.Save(), expected);

    // A changed field lands at its offset, nothing else moves.
    settings.fish[2] = 9;
    // fish[2] sits at 44 + 8. The value 9 is written low byte first, in little-endian order, with
    // three zero bytes after it.
    expected[44 + 8] = 9;
    expected[45 + 8] = expected[46 + 8] = expected[47 + 8] = 0;
    EXPECT_EQ(settings.Save(), expected);
}

TEST(SettingsRecords, DisplayAndSelectionRecordsRoundTripAtTheirOffsets) {
    Bytes display(296, 0xEE);
    platform::PutI32(&display[4], 800);
    platform::PutI32(&display[8], 600);
    platform::PutI32(&display[12], 16);
    platform::PutI32(&display[16], 2);
    const char path[] = "/music/reef.ogg";
    // The name is copied with its terminating zero into the field that starts at offset 20.
    std::copy(path, path + sizeof path, display.begin() + 20);
    platform::PutI32(&display[280], 123);
    platform::PutI32(&display[284], 1);
    platform::PutI32(&display[288], 5);
    platform::PutI32(&display[292], 1);
    DisplayMusicRecord record;
    ASSERT_TRUE(record.Load(display));
    EXPECT_EQ(record.width, 800);
    EXPECT_EQ(record.height, 600);
    EXPECT_EQ(record.depth, 16);
    EXPECT_EQ(record.musicMode, saver::kMusicChosenFile);
    EXPECT_EQ(record.musicFile, "/music/reef.ogg");
    EXPECT_EQ(record.adapter, 1);
    EXPECT_EQ(record.mode, 5);
    EXPECT_EQ(record.showFps, 1);
    // The byte at offset 0 (reserved) is kept; the name field is written
    // zero-filled.
    Bytes saved = record.Save();
    EXPECT_EQ(saved[0], 0xEE);
    // After the name's terminator, the field is zero up to offset 279, and the int32 fields resume
    // at 280.
    EXPECT_EQ(saved[20 + sizeof path], 0);
    EXPECT_EQ(saved[279], 0);
    EXPECT_EQ(GetI32(&saved[288]), 5);

    // The selection holds ten 16-byte entries from offset 0, so entries[1].mode is at 16 and its
    // valueD is at 28. The current value is at 164, and 160 is cleared on save.
    Bytes selection(172, 0x11);
    platform::PutI32(&selection[16], 3);
    platform::PutF32(&selection[28], 0.5f);
    platform::PutI32(&selection[164], 25);
    PresetSelection loaded;
    ASSERT_TRUE(loaded.Load(selection));
    EXPECT_EQ(loaded.entries[1].mode, 3);
    EXPECT_EQ(loaded.entries[1].valueD, 0.5f);
    EXPECT_EQ(loaded.current, 25);
    EXPECT_EQ(loaded.CurrentIndex(), 1u);  // 25 names no entry
    Bytes expected = selection;
    platform::PutI32(&expected[160], 0);
    EXPECT_EQ(loaded.Save(), expected);
}

TEST(SettingsRecords, BlobsOfAnotherSizeChangeNothing) {
    AquariumSettings aquarium;
    aquarium.fish[0] = 5;
    // A blob one byte short or one byte long is refused, and fish[0] keeps its 5.
    EXPECT_FALSE(aquarium.Load(Bytes(983, 0)));
    EXPECT_FALSE(aquarium.Load(Bytes(985, 0)));
    EXPECT_EQ(aquarium.fish[0], 5);
    DisplayMusicRecord display;
    EXPECT_FALSE(display.Load(Bytes(295, 0)));
    EXPECT_EQ(display.width, 1280);
    PresetSelection selection;
    EXPECT_FALSE(selection.Load(Bytes(176, 0)));
    EXPECT_EQ(selection.current, 1);
}

TEST(SettingsRecords, AStoredPresetIndexOutsideTheTableBecomesTheDefault) {
    // A stored index of -1 or one of 10 and above falls outside the ten presets, so the loaded
    // value becomes 1.
    for (int32_t stored : {-1, 10, 1000000}) {
        Bytes blob = AquariumSettings().Save();
        platform::PutI32(&blob[972], stored);
        AquariumSettings settings;
        ASSERT_TRUE(settings.Load(blob));
        EXPECT_EQ(settings.currentPreset, 1) << stored;
    }
}

TEST(SettingsRecords, DefaultsAsStored) {
    // Defaults takes the left volume before the right one, while the record stores right at 36
    // before left at 40.
    Bytes aquarium = AquariumSettings::Defaults(0, 30000.0f, 40000.0f).Save();
    ASSERT_EQ(aquarium.size(), 984u);
    EXPECT_EQ(GetF32(&aquarium[4]), 5.0f);
    EXPECT_EQ(GetF32(&aquarium[8]), 9.0f);
    EXPECT_EQ(GetF32(&aquarium[12]), 1.0f);
    EXPECT_EQ(GetI32(&aquarium[16]), 0);
    EXPECT_EQ(GetI32(&aquarium[20]), 0);
    EXPECT_EQ(GetI32(&aquarium[24]), 1);
    EXPECT_EQ(GetI32(&aquarium[28]), 1);
    EXPECT_EQ(GetF32(&aquarium[36]), 40000.0f);  // right
    EXPECT_EQ(GetF32(&aquarium[40]), 30000.0f);  // left
    // Only the first six fish are on by default.
    const int32_t fish[12] = {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(GetI32(&aquarium[44 + 4 * i]), fish[i]) << i;
    }
    EXPECT_EQ(GetF32(&aquarium[244]), 1.0f);
    EXPECT_EQ(GetI32(&aquarium[972]), 1);
    for (int p = 0; p < 10; ++p) {
        const uint8_t* preset = &aquarium[248 + 72 * p];
        EXPECT_EQ(GetF32(preset + 0), 0.5f) << p;
        EXPECT_EQ(GetF32(preset + 4), 0.25f) << p;
        EXPECT_EQ(GetF32(preset + 8), 1.0f) << p;
        EXPECT_EQ(GetF32(preset + 12), 1.36f) << p;
        EXPECT_EQ(GetF32(preset + 16), 0.25f) << p;
        EXPECT_EQ(GetF32(preset + 20), 0.0f) << p;
        // The colours start at words 6, 10 and 14. Each takes four floats, with alpha last at word
        // colour + 3.
        for (int colour : {6, 10, 14}) {
            EXPECT_EQ(GetF32(preset + 4 * (colour + 3)), 1.0f) << p;  // alpha
        }
    }
    // Preset 0 keeps the shared colours; preset 4's light starts 58, 247.
    const uint8_t* preset0 = &aquarium[248];
    const float shared[12] = {1.0f,
                              1.0f,
                              1.0f,
                              1.0f,
                              82.0f / 255.0f,
                              0.6f,
                              204.0f / 255.0f,
                              1.0f,
                              89.0f / 255.0f,
                              209.0f / 255.0f,
                              204.0f / 255.0f,
                              1.0f};
    for (int w = 0; w < 12; ++w) {
        EXPECT_EQ(GetF32(preset0 + 4 * (6 + w)), shared[w]) << w;
    }
    // Preset 4 differs from preset 0 in words 6 and 7, at byte offsets 24 and 28.
    EXPECT_EQ(GetF32(&aquarium[248 + 72 * 4 + 24]), 58.0f / 255.0f);
    EXPECT_EQ(GetF32(&aquarium[248 + 72 * 4 + 28]), 247.0f / 255.0f);

    Bytes display = DisplayMusicRecord().Save();
    ASSERT_EQ(display.size(), 296u);
    const std::pair<size_t, int32_t> fields[] = {
        {0, 0}, {4, 1280}, {8, 1024}, {12, 32}, {16, 0}, {280, 123}, {284, 0}, {288, 0}, {292, 0}};
    for (auto [offset, value] : fields) {
        EXPECT_EQ(GetI32(&display[offset]), value) << offset;
    }
    EXPECT_EQ(display[20], 0);

    Bytes selection = PresetSelection::Defaults().Save();
    ASSERT_EQ(selection.size(), 172u);
    // Every default entry holds 1, 0, 0 and -1.0f, and the current value is 1.
    for (int e = 0; e < 10; ++e) {
        EXPECT_EQ(GetI32(&selection[16 * e]), 1);
        EXPECT_EQ(GetI32(&selection[16 * e + 4]), 0);
        EXPECT_EQ(GetI32(&selection[16 * e + 8]), 0);
        EXPECT_EQ(GetF32(&selection[16 * e + 12]), -1.0f);
    }
    EXPECT_EQ(GetI32(&selection[164]), 1);
    // Defaults(5) sets the current value to 5.
    EXPECT_EQ(PresetSelection::Defaults(5).current, 5);
}

TEST(SettingsRecords, PresetColoursAreTenDistinctMoodsWithPresetNineTheDarkest) {
    saver::PresetTable presets = saver::DefaultPresets(0);
    auto luminance = [](const LightingPreset& preset) {
        // Brightness is weighted 0.3, 0.59 and 0.11 over the three colour words 6 to 8.
        return 0.3f * preset[6] + 0.59f * preset[7] + 0.11f * preset[8];
    };
    for (size_t a = 0; a < presets.size(); ++a) {
        for (size_t b = a + 1; b < presets.size(); ++b) {
            EXPECT_NE(presets[a], presets[b]) << a << " " << b;
        }
        if (a != 9) {
            EXPECT_LT(luminance(presets[9]), luminance(presets[a])) << a;
        }
    }
}

TEST(SettingsRecords, VariantDefaultsAndResetValues) {
    struct Case {
        int variant;
        float flow, caustic, haze;  // defaults
        float resetFlow, resetCaustic, resetHaze;
    };
    const Case cases[] = {
        {0, 1.36f, 0.25f, 0.25f, 1.36f, 0.25f, 0.22f},
        {3, 2.0f, 0.58f, 0.4f, 2.0f, 0.58f, 0.4f},
        {5, 0.8f, 0.18f, 0.1f, 0.8f, 0.18f, 0.1f},
        {6, 1.26f, 0.21f, 0.0f, 1.36f, 0.25f, 0.22f},  // a reset knows 3 and 5 only
        {4, 1.36f, 0.25f, 0.25f, 1.36f, 0.25f, 0.22f},
    };
    for (const Case& c : cases) {
        for (const LightingPreset& preset : saver::DefaultPresets(c.variant)) {
            EXPECT_EQ(preset[LightingPreset::kFlowSpeed], c.flow) << c.variant;
            EXPECT_EQ(preset[LightingPreset::kCausticBrightness], c.caustic) << c.variant;
            EXPECT_EQ(preset[LightingPreset::kHaze], c.haze) << c.variant;
        }
        // Each case builds the defaults, changes preset 3 and aquariumValue, and then checks what
        // ResetCurrentPreset restores.
        AquariumSettings settings = AquariumSettings::Defaults(c.variant);
        settings.currentPreset = 3;
        settings.aquariumValue = 0.2f;
        settings.presets[3][LightingPreset::kIntensity] = 0.9f;
        settings.presets[3][LightingPreset::kLightColour] = 0.1f;
        // The reset rewrites only the current preset, here 3, and sets aquariumValue back to 1.0.
        settings.ResetCurrentPreset(c.variant);
        const LightingPreset& reset = settings.presets[3];
        EXPECT_EQ(reset[LightingPreset::kFlowSpeed], c.resetFlow) << c.variant;
        EXPECT_EQ(reset[LightingPreset::kCausticBrightness], c.resetCaustic) << c.variant;
        EXPECT_EQ(reset[LightingPreset::kHaze], c.resetHaze) << c.variant;
        EXPECT_EQ(reset[LightingPreset::kIntensity], 0.5f);
        EXPECT_EQ(reset[LightingPreset::kSaturation], 1.0f);
        EXPECT_EQ(reset[LightingPreset::kLightColour], 1.0f);
        // Fade and fog both reset to 82, 0.6, 204.
        for (size_t colour : {LightingPreset::kFadeColour, LightingPreset::kFogColour}) {
            EXPECT_EQ(reset[colour], 82.0f / 255.0f);
            EXPECT_EQ(reset[colour + 1], 0.6f);
            EXPECT_EQ(reset[colour + 2], 204.0f / 255.0f);
            EXPECT_EQ(reset[colour + 3], 1.0f);
        }
        EXPECT_EQ(settings.aquariumValue, 1.0f);
        EXPECT_EQ(settings.presets[2], saver::DefaultPresets(c.variant)[2]);  // others untouched
    }
}

// --- the settings file ---

class SettingsFileTest : public ::testing::Test {
protected:
    testsupport::IsolatedHome home;
    // The path lies in a folder that does not exist yet, under the isolated home.
    std::string path = home.Dir() / "install/Nerulia.conf";
    SettingsOptions options;
};

TEST_F(SettingsFileTest, WithoutAFileLoadingWritesTheTanksBlockOfDefaultsOnly) {
    // With no file, loading tank 3762 writes a file holding one block, keyed 5762, which is the
    // tank id plus 2000.
    TankSettings settings = saver::LoadTankSettings(3762, path, options);
    EXPECT_EQ(settings.aquarium.fish, AquariumSettings().fish);
    store::KeyedChunkStore file = ReadStore(path);
    EXPECT_EQ(Keys(file), std::vector<int32_t>{5762});
    store::KeyedChunkStore block = Block(file, 5762);
    EXPECT_EQ(Keys(block), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(block.GetSpan(1).size(), 296u);
    EXPECT_EQ(block.GetSpan(2).size(), 984u);
    EXPECT_EQ(block.GetSpan(3).size(), 172u);
    // Each record in the new block holds its defaults: width 1280 at offset 4 of key 1, 123 at
    // offset 280, 5.0 minutes in the aquarium record and current 1 in the selection.
    EXPECT_EQ(GetI32(block.GetSpan(1).data() + 4), 1280);
    EXPECT_EQ(GetI32(block.GetSpan(1).data() + 280), 123);
    EXPECT_EQ(GetF32(block.GetSpan(2).data() + 4), 5.0f);
    EXPECT_EQ(GetI32(block.GetSpan(3).data() + 164), 1);

    // Without aquarium mode a block holds the display and music record only.
    options.aquariumMode = false;
    saver::LoadTankSettings(3763, path, options);
    // Only key 1 is written for tank 3763, so its block is keyed 5763.
    EXPECT_EQ(Keys(Block(ReadStore(path), 5763)), std::vector<int32_t>{1});
}

TEST_F(SettingsFileTest, SharedSettingsWriteBothBlocksAndLoadDisplayFromTheSharedOne) {
    TankSettings own;
    own.display.width = 800;
    own.aquarium.fish[0] = 7;
    ASSERT_TRUE(saver::SaveTankSettings(3764, own, path, options));

    options.shared = true;
    TankSettings shared;
    shared.display.width = 1600;
    shared.display.musicFile = "/music/tide.mp3";
    shared.aquarium.fish[0] = 20;
    // With shared on, the save writes the tank's own block 5763 and an identical copy under key
    // 1593.
    ASSERT_TRUE(saver::SaveTankSettings(3763, shared, path, options));
    store::KeyedChunkStore file = ReadStore(path);
    ASSERT_TRUE(file.Has(5763));
    ASSERT_TRUE(file.Has(1593));
    EXPECT_TRUE(std::ranges::equal(file.GetSpan(5763), file.GetSpan(1593)));

    TankSettings loaded = saver::LoadTankSettings(3764, path, options);
    EXPECT_EQ(loaded.display.width, 1600);
    EXPECT_EQ(loaded.display.musicFile, "/music/tide.mp3");
    // The display record comes from the shared block, but the fish come from tank 3764's own block
    // 5764.
    EXPECT_EQ(loaded.aquarium.fish[0], 7);
}

TEST_F(SettingsFileTest, SwitchingSharedOnKeepsATanksOwnSettings) {
    TankSettings own;
    own.display.width = 800;
    own.aquarium.fish[0] = 7;
    ASSERT_TRUE(saver::SaveTankSettings(3765, own, path, options));
    options.shared = true;  // no block 1593 yet
    TankSettings loaded = saver::LoadTankSettings(3765, path, options);
    EXPECT_EQ(loaded.display.width, 800);
    EXPECT_EQ(loaded.aquarium.fish[0], 7);
    store::KeyedChunkStore file = ReadStore(path);
    // The load created block 1593 as a copy of the tank's own block.
    EXPECT_TRUE(file.Has(1593));
    EXPECT_TRUE(std::ranges::equal(file.GetSpan(5765), file.GetSpan(1593)));
}

TEST_F(SettingsFileTest, IdsAreMappedAndRefused) {
    // Ids 2001 to 2999 gain 1000, so 2762 maps to 3762. Then 3792 wraps back to 3762, and 2792
    // goes through 3792 to 3762. The ids 0, 2000, 3000 and 9999 stay as they are, while 10000 and
    // -1 are refused.
    const std::pair<int32_t, std::optional<int32_t>> cases[] = {
        {2762, 3762},       {2001, 3001}, {2999, 3999}, {3792, 3762},
        {2792, 3762},       {3762, 3762}, {9999, 9999}, {10000, std::nullopt},
        {-1, std::nullopt}, {0, 0},       {2000, 2000}, {3000, 3000},
    };
    for (auto [id, mapped] : cases) {
        EXPECT_EQ(saver::MapTankId(id), mapped) << id;
    }
    EXPECT_EQ(saver::TankIdForIndex(0), 3762);
    EXPECT_EQ(saver::TankIdForIndex(29), 3791);
    // Index 30 wraps back to the first id, 3762.
    EXPECT_EQ(saver::TankIdForIndex(30), 3762);

    TankSettings settings;
    settings.aquarium.fish[5] = 33;
    ASSERT_TRUE(saver::SaveTankSettings(3762, settings, path, options));
    EXPECT_EQ(saver::LoadTankSettings(2762, path, options).aquarium.fish[5], 33);
    // Loading 2762 reads block 5762 of tank 3762 and adds no block of its own.
    EXPECT_EQ(Keys(ReadStore(path)), std::vector<int32_t>{5762});  // nothing added

    // Saving tank 0 is refused even though MapTankId accepts 0, and saving 10000 is refused too.
    // The file keeps only block 5762.
    EXPECT_FALSE(saver::SaveTankSettings(0, settings, path, options));
    EXPECT_FALSE(saver::SaveTankSettings(10000, settings, path, options));
    EXPECT_EQ(Keys(ReadStore(path)), std::vector<int32_t>{5762});
}

TEST_F(SettingsFileTest, SavingABlockKeepsEverythingElseInTheFile) {
    store::KeyedChunkStore block;
    // Key 9 is unknown to the records. The aquarium record is filled with 0x40 so that its unnamed
    // bytes can be traced after the save.
    block.Set(9, "tank's own key", 14);
    block.Set(2, Bytes(984, 0x40));
    store::KeyedChunkStore file;
    file.Set(777, "other data", 10);
    file.Set(5763, block.SerializeToVector());
    file.Set(5770, "another tank", 12);
    ASSERT_TRUE(platform::MakeFolders(platform::FolderOfPath(path)));
    ASSERT_TRUE(platform::WriteWholeFile(path, file.SerializeToVector()));

    TankSettings loaded = saver::LoadTankSettings(3763, path, options);
    // Key 2 of 984 bytes is taken as it stands, unnamed bytes included.
    EXPECT_EQ(loaded.aquarium.showBubbles, 0x40404040);
    loaded.aquarium.showBubbles = 0;
    loaded.display.musicMode = saver::kMusicOff;
    ASSERT_TRUE(saver::SaveTankSettings(3763, loaded, path, options));

    store::KeyedChunkStore saved = ReadStore(path);
    // The other tanks and the unrelated key keep their bytes, and the key order is unchanged.
    EXPECT_EQ(Keys(saved), (std::vector<int32_t>{777, 5763, 5770}));
    EXPECT_TRUE(std::ranges::equal(saved.GetSpan(777), file.GetSpan(777)));
    EXPECT_TRUE(std::ranges::equal(saved.GetSpan(5770), file.GetSpan(5770)));
    store::KeyedChunkStore savedBlock = Block(saved, 5763);
    EXPECT_TRUE(std::ranges::equal(savedBlock.GetSpan(9), block.GetSpan(9)));
    std::span<const uint8_t> aquarium = savedBlock.GetSpan(2);
    ASSERT_EQ(aquarium.size(), 984u);
    EXPECT_EQ(GetI32(aquarium.data() + 24), 0);
    EXPECT_EQ(aquarium[100], 0x40);  // an aquarium value nobody here names
    // Key 1 was absent before and is now written. kMusicOff is stored as 1 at offset 16.
    EXPECT_EQ(GetI32(savedBlock.GetSpan(1).data() + 16), 1);
}

TEST_F(SettingsFileTest, RecordsOfTheWrongSizeLeaveTheirDefaults) {
    store::KeyedChunkStore block;
    // Each record is the wrong size, so each one is skipped and keeps its defaults.
    block.Set(1, Bytes(100, 1));
    block.Set(2, Bytes(983, 1));
    block.Set(3, Bytes(171, 1));
    store::KeyedChunkStore file;
    file.Set(5762, block.SerializeToVector());
    ASSERT_TRUE(platform::MakeFolders(platform::FolderOfPath(path)));
    ASSERT_TRUE(platform::WriteWholeFile(path, file.SerializeToVector()));
    TankSettings loaded = saver::LoadTankSettings(3762, path, options);
    EXPECT_EQ(loaded.display.width, 1280);
    EXPECT_EQ(loaded.aquarium.presetMinutes, 5.0f);
    EXPECT_EQ(loaded.selection.current, 1);
}

TEST_F(SettingsFileTest, ACorruptFileGivesTheDefaultsAndIsKeptAside) {
    Bytes garbage = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4, 5};
    ASSERT_TRUE(platform::MakeFolders(platform::FolderOfPath(path)));
    ASSERT_TRUE(platform::WriteWholeFile(path, garbage));
    platform::MessageRecorder messages;
    TankSettings loaded = saver::LoadTankSettings(3762, path, options);
    // The bytes do not parse, so a message is shown and the defaults are used.
    EXPECT_TRUE(messages.Saw("config corupt"));
    EXPECT_EQ(loaded.display.width, 1280);
    EXPECT_EQ(loaded.aquarium.fish, AquariumSettings().fish);
    // A fresh file holding only the defaults block replaces the garbage, and the garbage is kept
    // at the same path with ".bad" appended.
    EXPECT_EQ(Keys(ReadStore(path)), std::vector<int32_t>{5762});
    EXPECT_EQ(platform::ReadWholeFile(path + ".bad"), garbage);
}

TEST_F(SettingsFileTest, TheVariantSetsThePresetDefaultsAndTheSelectionsEntry) {
    // Variant 5 gives the presets a flow speed of 0.8 and makes 5 the selection's current value,
    // as PresetSelection::Defaults(5) does.
    options.variant = 5;
    TankSettings loaded = saver::LoadTankSettings(3766, path, options);
    EXPECT_EQ(loaded.aquarium.presets[0][LightingPreset::kFlowSpeed], 0.8f);
    EXPECT_EQ(loaded.selection.current, 5);
}

}  // namespace

/*
 * Tests the scrambled archive format (a header, fixed-size directory records, the data, then a
 * trailing checksum that also seeds the scrambling), case-blind lookup by name, and the code built
 * on it: splitting a saver file into its program key and appended archive, the three-byte marker
 * in the program, resource packs gathered from files, and installing a tank archive. Damaged
 * archives must open empty with one message, while a wrong key fails with none. The resource-pack
 * fixture writes files into a temporary folder and resets the shared runtime afterwards, because
 * one test turns playback on.
 */
#include "store/PackedArchive.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/ByteIo.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "store/FileCollector.h"
#include "store/ResourcePack.h"
#include "store/SaverMarker.h"
#include "store/TankInstall.h"
#include "support/TempDir.h"

namespace {

using store::PackedArchive;
using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Any byte string can be the key; here it plays the program bytes that precede an archive.
const Bytes kKey = Text("an executable in front of the archive");

TEST(PackedArchive, TwoEntryLayout) {
    PackedArchive archive;
    // Add returns the new entry count, or -1 when it refuses.
    EXPECT_EQ(archive.Add(Text("abc"), "a"), 1);
    EXPECT_EQ(archive.Add(Text("12345"), "b"), 2);
    Bytes image = archive.Build(kKey);
    // 96 bytes: a 12-byte header, two 36-byte directory records, 8 data bytes and the 4-byte
    // checksum.
    ASSERT_EQ(image.size(), 96u);

    Bytes clear = image;
    // The trailing checksum is also the seed for unscrambling the 92 bytes before it.
    uint32_t checksum = platform::GetU32(clear.data() + 92);
    PackedArchive::Unscramble(std::span<uint8_t>(clear.data(), 92), checksum, kKey);
    EXPECT_EQ(platform::GetU32(clear.data()), 123456u);
    EXPECT_EQ(platform::GetU32(clear.data() + 4), 2u);
    // 8 equals the 3 + 5 data bytes of the two entries.
    EXPECT_EQ(platform::GetU32(clear.data() + 8), 8u);
    // Each record holds an offset word, a 28-byte name field and a size word; data starts right
    // after the directory at 84, so the second entry's data is at 84 + 3 = 87.
    EXPECT_EQ(platform::GetU32(clear.data() + 12), 84u);
    EXPECT_STREQ(reinterpret_cast<const char*>(clear.data() + 16), "a");
    EXPECT_EQ(platform::GetU32(clear.data() + 44), 3u);
    EXPECT_EQ(platform::GetU32(clear.data() + 48), 87u);
    EXPECT_EQ(std::memcmp(clear.data() + 84, "abc12345", 8), 0);
    // The checksum covers the clear bytes, so it can only be checked after unscrambling.
    EXPECT_EQ(checksum, PackedArchive::Checksum(std::span<const uint8_t>(clear.data(), 92)));
}

TEST(PackedArchive, FindsByNameWithoutRegardToCase) {
    PackedArchive builder;
    builder.Add(Text("pack"), "scrdata");
    builder.Add(Text("first"), "");
    builder.Add(Text("second"), "");
    builder.Add(Text("sflash"), "SFLASH");
    Bytes image = builder.Build(kKey);

    PackedArchive archive;
    ASSERT_TRUE(archive.Open(image, kKey));
    ASSERT_EQ(archive.Entries().size(), 4u);
    auto found = archive.Find("SCRDATA");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(Bytes(found->begin(), found->end()), Text("pack"));
    // Two entries have an empty name; the first in directory order is returned.
    auto empty = archive.Find("");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(Bytes(empty->begin(), empty->end()), Text("first"));
    EXPECT_TRUE(archive.Find("sflash").has_value());
    EXPECT_FALSE(archive.Find("thumbs").has_value());
}

TEST(PackedArchive, RefusesNamesOver27Characters) {
    PackedArchive archive;
    // The 28-byte name field leaves room for a terminator, so 27 characters fit; the refused name
    // adds no entry.
    EXPECT_EQ(archive.Add(Text("x"), std::string(27, 'n')), 1);
    EXPECT_EQ(archive.Add(Text("x"), std::string(28, 'n')), -1);
    EXPECT_EQ(archive.Count(), 1u);
}

TEST(PackedArchive, ScramblingIsReversibleAndChainsEveryFollowingByte) {
    Bytes clear = Text("The quick brown fish swims over the lazy clam.");
    Bytes scrambled = clear;
    PackedArchive::Scramble(scrambled, 0xdeadbeef, kKey);
    EXPECT_NE(scrambled, clear);
    Bytes back = scrambled;
    PackedArchive::Unscramble(back, 0xdeadbeef, kKey);
    EXPECT_EQ(back, clear);

    // The scrambled byte feeds into the next one, so a change at one key
    // position carries into every byte after it.
    Bytes key2 = kKey;
    key2[5] += 1;
    Bytes other = clear;
    PackedArchive::Scramble(other, 0xdeadbeef, key2);
    for (size_t i = 5; i < clear.size(); ++i) {
        EXPECT_NE(other[i], scrambled[i]) << i;
    }
}

TEST(PackedArchive, WrongKeyGivesNoEntriesQuietly) {
    PackedArchive builder;
    builder.Add(Text("pack"), "scrdata");
    Bytes image = builder.Build(kKey);
    platform::MessageRecorder messages;
    PackedArchive archive;
    // Opening with TankKey instead of the build key fails but raises no message, unlike the
    // damaged images below.
    EXPECT_FALSE(archive.Open(image, PackedArchive::TankKey()));
    EXPECT_FALSE(archive.Find("scrdata").has_value());
    EXPECT_TRUE(messages.Messages().empty());
}

TEST(PackedArchive, DamagedImagesGiveNoEntriesAndAMessage) {
    PackedArchive builder;
    builder.Add(Text("pack data"), "scrdata");
    builder.Add(Text("more"), "bgdata");
    Bytes good = builder.Build(kKey);

    // Rebuilds a scrambled image from clear bytes edited by `edit`, keeping
    // the checksum honest unless told otherwise.
    auto damaged = [&](auto edit, bool fixChecksum) {
        // Unscrambles a copy in place with its stored checksum, edits the clear bytes, optionally
        // stores a fresh checksum, then rescrambles with whatever checksum is now in the trailer,
        // so only the intended damage remains.
        Bytes image = good;
        uint32_t checksum = platform::GetU32(image.data() + image.size() - 4);
        std::span<uint8_t> body(image.data(), image.size() - 4);
        PackedArchive::Unscramble(body, checksum, kKey);
        edit(image);
        if (fixChecksum) {
            checksum = PackedArchive::Checksum(body);
            platform::PutU32(image.data() + image.size() - 4, checksum);
        }
        PackedArchive::Scramble(body, checksum, kKey);
        return image;
    };
    struct Case {
        const char* name;
        Bytes image;
    };
    Case cases[] = {
        {"data byte flipped",
         damaged([](Bytes& b) { b[b.size() - 6] ^= 1; }, /*fixChecksum=*/false)},
        {"offset past the end",
         damaged([](Bytes& b) { platform::PutU32(b.data() + 12, 5000); }, true)},
        {"size past the end",
         damaged([](Bytes& b) { platform::PutU32(b.data() + 44, 0xfffffff0u); }, true)},
        {"offset inside the directory",
         damaged([](Bytes& b) { platform::PutU32(b.data() + 12, 4); }, true)},
        {"count past the end",
         damaged([](Bytes& b) { platform::PutU32(b.data() + 4, 1000000); }, true)},
    };
    for (auto& c : cases) {
        platform::MessageRecorder messages;
        PackedArchive archive;
        EXPECT_FALSE(archive.Open(c.image, kKey)) << c.name;
        EXPECT_TRUE(archive.Entries().empty()) << c.name;
        EXPECT_EQ(messages.Messages().size(), 1u) << c.name;
    }
    // Three bytes cannot even hold the checksum word.
    Bytes tiny = {1, 2, 3};
    PackedArchive archive;
    EXPECT_FALSE(archive.Open(tiny, kKey));
}

TEST(SaverFile, SplitsTheAppendedArchiveAndRefusesALyingLength) {
    Bytes program = Text("program bytes");
    PackedArchive builder;
    builder.Add(Text("pack"), "scrdata");
    Bytes image = builder.Build(program);
    Bytes file = program;
    file.insert(file.end(), image.begin(), image.end());
    // File layout: program bytes, the archive, then the archive length as a final word; everything
    // before the archive becomes the key.
    platform::ByteWriter(file).U32(static_cast<uint32_t>(image.size()));

    auto saver = store::SplitSaverFile(file);
    ASSERT_TRUE(saver.has_value());
    EXPECT_EQ(saver->imageOffset, program.size());
    EXPECT_EQ(Bytes(saver->Key().begin(), saver->Key().end()), program);
    PackedArchive archive;
    Bytes key(saver->Key().begin(), saver->Key().end());
    ASSERT_TRUE(archive.Open(saver->Image(), key));
    EXPECT_TRUE(archive.Find("scrdata").has_value());

    Bytes lying = file;
    // A length equal to the whole file leaves no room for the program or the length word, so the
    // split fails; two bytes cannot hold the length at all.
    platform::PutU32(lying.data() + lying.size() - 4, static_cast<uint32_t>(lying.size()));
    EXPECT_FALSE(store::SplitSaverFile(lying).has_value());
    EXPECT_FALSE(store::SplitSaverFile(Bytes{1, 2}).has_value());
}

TEST(SaverMarker, OwnProgramCarriesTheUnmarkedMarker) {
    // Reads the running test binary, which must carry the marker in its unmarked state.
    auto own = platform::ReadWholeFile(store::OwnExecutablePath());
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(store::ReadMarker(*own), store::MarkerState::Unmarked);
    EXPECT_FALSE(store::OwnProgramIsMarked());

    Bytes marked = *own;
    ASSERT_TRUE(store::WriteMarker(marked, true));
    EXPECT_EQ(store::ReadMarker(marked), store::MarkerState::Marked);
    size_t differing = 0;
    for (size_t i = 0; i < marked.size(); ++i) {
        differing += marked[i] != (*own)[i] ? 1 : 0;
    }
    // Marking changes exactly three bytes, and unmarking restores the file byte for byte.
    EXPECT_EQ(differing, 3u);
    ASSERT_TRUE(store::WriteMarker(marked, false));
    EXPECT_EQ(marked, *own);

    EXPECT_EQ(store::ReadMarker(Text("no marker in here")), store::MarkerState::Absent);
}

class ResourcePackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Sand.bmp and sand.bmp sit in different folders and differ only in case.
        platform::MakeFolders(dir / "a");
        platform::MakeFolders(dir / "b");
        platform::WriteWholeFile(dir / "a/Sand.bmp", Text("first sand"));
        platform::WriteWholeFile(dir / "b/sand.bmp", Text("second sand"));
        platform::WriteWholeFile(dir / "a/song.mid", Text("MThd music"));
        platform::WriteWholeFile(dir / "a/reef.x", Text("xof 0302txt 0032"));
    }
    // One test sets the runtime's playing flag, so the shared runtime is reset after each test.
    void TearDown() override { platform::GetRuntime().Reset(); }

    testsupport::TempDir dir;
};

TEST_F(ResourcePackTest, CollectsEachFileNameOnceAndServesItWhilePlaying) {
    store::FileCollector main;
    EXPECT_TRUE(main.Add(dir / "a/Sand.bmp"));
    EXPECT_FALSE(main.Add(dir / "a/Sand.bmp"));
    EXPECT_TRUE(main.Add(dir / "b/sand.bmp"));  // names differ in case: both kept
    EXPECT_TRUE(main.Add(dir / "a/song.mid"));
    // A path to a file that does not exist is still accepted.
    EXPECT_TRUE(main.Add(dir / "gone/missing.tga"));
    store::FileCollector tank(&main);
    // A collector built on main refuses song.mid because main already holds that file name, though
    // from another folder.
    EXPECT_FALSE(tank.Add(dir / "elsewhere/song.mid"));
    EXPECT_TRUE(tank.Add(dir / "a/reef.x"));

    store::KeyedChunkStore pack = store::BuildPack(main);
    // Keys 1 to 4 follow the order the files were added.
    EXPECT_EQ(pack.CountSequential(), 5);   // path list + 4 files
    EXPECT_EQ(pack.GetSpan(4).size(), 0u);  // the missing file keeps its key

    store::ResourcePacks packs;
    ASSERT_TRUE(packs.First().Load(pack.SerializeCompressed()));
    ASSERT_TRUE(packs.Second().Load(store::BuildPack(tank).SerializeCompressed()));

    EXPECT_FALSE(packs.Find("sand.bmp").has_value());  // not playing: nothing
    platform::GetRuntime().playing = true;
    // The Windows directory is dropped and the name matched without regard to case; Sand.bmp wins
    // because it was added first.
    auto sand = packs.Find("C:\\textures\\SAND.BMP");
    ASSERT_TRUE(sand.has_value());
    EXPECT_EQ(Bytes(sand->begin(), sand->end()), Text("first sand"));
    // Names absent from the first pack are served from the second.
    auto mesh = packs.Find("objects/reef.x");
    ASSERT_TRUE(mesh.has_value());
    EXPECT_EQ(Bytes(mesh->begin(), mesh->end()), Text("xof 0302txt 0032"));
    EXPECT_FALSE(packs.Find("other.x").has_value());
}

TEST_F(ResourcePackTest, ExtractWritesOnlyNonMediaFilesInsideTheFolder) {
    store::FileCollector collector;
    collector.Add(dir / "a/song.mid");
    collector.Add(dir / "a/reef.x");
    collector.Add(dir / "a/Sand.bmp");
    store::KeyedChunkStore pack = store::BuildPack(collector);
    // Paths from a hostile pack: a parent reference and an empty name.
    store::KeyedChunkStore paths;
    // Sizes include the terminating zero: 3 for two characters, 15 for the fourteen-character
    // path.
    paths.Set(2, "..", 3);
    paths.Set(4, "x/", 3);
    paths.Set(6, "..\\..\\evil.txt", 15);
    store::KeyedChunkStore hostile;
    hostile.Set(0, paths.SerializeToVector());
    hostile.Set(1, Text("a"));
    hostile.Set(2, Text("b"));
    hostile.Set(3, Text("c"));

    store::ResourcePack good;
    ASSERT_TRUE(good.LoadPlain(pack.SerializeToVector()));
    // Extract returns the names it wrote; of song.mid, reef.x and Sand.bmp only song.mid is
    // written.
    EXPECT_EQ(good.Extract(dir / "out"), std::vector<std::string>{"song.mid"});
    EXPECT_EQ(*platform::ReadWholeFile(dir / "out/song.mid"), Text("MThd music"));
    EXPECT_FALSE(platform::FileExists(dir / "out/reef.x"));

    store::ResourcePack bad;
    ASSERT_TRUE(bad.LoadPlain(hostile.SerializeToVector()));
    // Only the last hostile path yields a file, reduced to its name inside out2; nothing lands in
    // dir.
    EXPECT_EQ(bad.Extract(dir / "out2"), std::vector<std::string>{"evil.txt"});
    EXPECT_TRUE(platform::FileExists(dir / "out2/evil.txt"));
    EXPECT_FALSE(platform::FileExists(dir / "evil.txt"));
}

TEST(TankInstall, InstallsIntoTheDataFolderAndBecomesCurrent) {
    testsupport::IsolatedHome home;
    platform::Folders folders = platform::Folders::FromSettings();
    PackedArchive builder;
    builder.Add(Text("record"), "pr");
    builder.Add(Text("preview"), "pflash");
    Bytes tank = builder.Build(PackedArchive::TankKey());
    std::string source = home.Dir() / "Lagoon.NR";
    platform::WriteWholeFile(source, tank);

    // The trailing quote on the source path must not stop the install.
    ASSERT_TRUE(store::InstallTank(source + "\"", folders));
    EXPECT_EQ(*platform::ReadWholeFile(folders.data + "Lagoon.NR"), tank);
    // The pflash entry is written beside the copy as Lagoon.bin.
    EXPECT_EQ(*platform::ReadWholeFile(folders.data + "Lagoon.bin"), Text("preview"));
    EXPECT_EQ(platform::ReadSettingString("AQ", ""), folders.data + "Lagoon.NR");

    platform::MessageRecorder messages;
    EXPECT_FALSE(store::InstallTank(home.Dir() / "missing.NR", folders));
    EXPECT_TRUE(messages.Saw("Cant find:" + home.Dir() / "missing.NR"));
    std::string notTank = home.Dir() / "plain.NR";
    platform::WriteWholeFile(notTank, Text("not an archive at all"));
    EXPECT_FALSE(store::InstallTank(notTank, folders));
    // A file that does not open as a tank archive is refused with this message and is not copied.
    EXPECT_TRUE(messages.Saw("err 564 0"));
    EXPECT_FALSE(platform::FileExists(folders.data + "plain.NR"));
}

}  // namespace

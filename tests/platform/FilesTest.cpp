/*
 * Exercises the file helpers. The path functions work on strings alone and treat both '/' and '\\'
 * as separators. Whole-file writes replace a file without leaving a second entry in its folder,
 * and a failed write keeps the old contents. The lookups match each name case-insensitively
 * against what is on disk and resolve Windows-style paths one folder at a time.
 */
#include "platform/Files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <optional>

#include "support/TempDir.h"

namespace {

TEST(Files, PathHelpersSplitOnBothSeparators) {
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
        const char* withBin;
    };
    const Case cases[] = {
        {"C:\\Program Files\\Nerulia 2\\data\\tank.NR", "tank.NR",
         "C:\\Program Files\\Nerulia 2\\data\\", "C:\\Program Files\\Nerulia 2\\data\\tank.bin"},
        {"/home/u/scenes/reef.X2", "reef.X2", "/home/u/scenes/", "/home/u/scenes/reef.bin"},
        {"mixed/dir\\fish.x", "fish.x", "mixed/dir\\", "mixed/dir\\fish.bin"},
        {"plain", "plain", "", "plain.bin"},
        {"dir.v2/noext", "noext", "dir.v2/", "dir.v2/noext.bin"},
        {"trailing/", "", "trailing/", "trailing/.bin"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::FileNameOfPath(c.path), c.name) << c.path;
        EXPECT_EQ(platform::FolderOfPath(c.path), c.folder) << c.path;
        EXPECT_EQ(platform::ReplaceExtension(c.path, ".bin"), c.withBin) << c.path;
    }
    // An extension given without its dot still gets one.
    EXPECT_EQ(platform::ReplaceExtension("a/b.txt", "bin"), "a/b.bin");
    // JoinPath adds a '/' only when the first part does not already end in one.
    EXPECT_EQ(platform::JoinPath("a/", "b"), "a/b");
    EXPECT_EQ(platform::JoinPath("a", "b"), "a/b");
}

TEST(Files, WholeFileWriteReplacesAndReadsBack) {
    testsupport::TempDir dir;
    std::string path = dir / "scene.X2";
    ASSERT_TRUE(platform::WriteWholeFile(path, platform::Bytes{1, 2, 3}));
    ASSERT_TRUE(platform::WriteWholeFile(path, platform::Bytes{9, 8}));
    auto bytes = platform::ReadWholeFile(path);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, (platform::Bytes{9, 8}));
    EXPECT_EQ(platform::FileSize(path), 2u);
    // A missing file has size 0, while reading it gives no value at all rather than empty bytes.
    EXPECT_EQ(platform::FileSize(dir / "missing"), 0u);
    EXPECT_FALSE(platform::ReadWholeFile(dir / "missing").has_value());
    // No temporary file is left beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(Files, FailedWriteKeepsTheOldFile) {
    testsupport::TempDir dir;
    std::string path = dir / "keep.P3";
    ASSERT_TRUE(platform::WriteWholeFile(path, platform::Bytes{7, 7, 7}));
    // A file-size limit makes the write of the new contents fail part way,
    // even for root.
    rlimit old{};
    // The old limit and the old SIGXFSZ handler are saved so both can be put back. Ignoring
    // SIGXFSZ turns a write past the limit into a failed write instead of a signal that ends the
    // process.
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // A 16-byte cap still lets the process run, but a 4096-byte write cannot fit under it.
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);
    bool wrote = platform::WriteWholeFile(path, platform::Bytes(4096, 1));
    // The limit and the handler are restored before any check, so the reads below and later tests
    // run unlimited.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(wrote);
    // The old three bytes are intact and the folder still holds one entry, so the failed write
    // left neither a partial target nor a stray temporary file.
    EXPECT_EQ(*platform::ReadWholeFile(path), (platform::Bytes{7, 7, 7}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(Files, WriteIntoAMissingFolderFailsCleanly) {
    testsupport::TempDir dir;
    // The folders in the path are not created by the write, so it returns false.
    EXPECT_FALSE(platform::WriteWholeFile(dir / "no/such/folder/f.bin", platform::Bytes{1}));
}

TEST(Files, FindsFilesWithoutRegardToCase) {
    testsupport::TempDir dir;
    ASSERT_TRUE(platform::WriteWholeFile(dir / "Water00.BMP", platform::Bytes{1}));
    EXPECT_EQ(platform::FindFileNoCase(dir.Path(), "Water00.BMP"), dir / "Water00.BMP");
    EXPECT_EQ(platform::FindFileNoCase(dir.Path(), "water00.bmp"), dir / "Water00.BMP");
    EXPECT_FALSE(platform::FindFileNoCase(dir.Path(), "water01.bmp").has_value());
    EXPECT_FALSE(platform::FindFileNoCase(dir / "missing", "water00.bmp").has_value());
    // An empty name matches no file, even though the folder exists.
    EXPECT_FALSE(platform::FindFileNoCase(dir.Path(), "").has_value());
}

TEST(Files, FindsWindowsPathsFolderByFolderWithoutRegardToCase) {
    testsupport::TempDir dir;
    ASSERT_TRUE(platform::MakeFolders(dir / "Textures/Rock"));
    ASSERT_TRUE(platform::WriteWholeFile(dir / "Textures/Rock/Base.jpg", platform::Bytes{1}));
    ASSERT_TRUE(platform::WriteWholeFile(dir / "Textures/Sand.bmp", platform::Bytes{1}));
    const std::string base = dir / "Textures/Rock/Base.jpg";
    const std::string sand = dir / "Textures/Sand.bmp";
    struct Case {
        std::string wanted;
        std::optional<std::string> found;
    };
    // Each case pairs a wanted path with the expected result: the on-disk spelling, or nullopt
    // when no file matches.
    const Case cases[] = {
        {dir / "Textures/Rock/Base.jpg", base},
        {dir.Path() + "\\textures\\rock\\BASE.JPG", base},
        {dir.Path() + "/TEXTURES\\\\Sand.BMP", sand},  // a doubled separator
        {dir.Path() + "//textures///rock/base.jpg", base},
        {dir.Path() + "/Textures/./Rock/../Sand.bmp", dir / "Textures/./Rock/../Sand.bmp"},
        {dir / "Textures/Rock", std::nullopt},  // a folder is no file
        {dir / "Textures/Base.jpg", std::nullopt},
        {dir / "Textures/Rock/Base.jpg/x", std::nullopt},
        {"", std::nullopt},
        {"\\\\", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::FindPathNoCase(c.wanted), c.found) << c.wanted;
    }
    // Relative paths start at the working folder, as Windows opened them.
    platform::WorkingFolderGuard inside(dir.Path());
    // A relative path comes back relative, using the on-disk case and '/' separators, and a
    // doubled backslash counts as one separator.
    EXPECT_EQ(platform::FindPathNoCase("textures\\rock\\base.JPG"), "Textures/Rock/Base.jpg");
    EXPECT_EQ(platform::FindPathNoCase("TEXTURES\\\\sand.bmp"), "Textures/Sand.bmp");
}

}  // namespace

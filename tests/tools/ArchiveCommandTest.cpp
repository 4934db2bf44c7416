/*
 * Runs the archive tool's command function in-process on files in a temporary folder. A build
 * writes a tank archive from name=path pairs; the archive is then opened directly with the tank
 * key, listed, and extracted back. Malformed calls are checked for their exit codes.
 */
#include "ArchiveCommand.h"

#include <gtest/gtest.h>

#include "platform/Files.h"
#include "store/PackedArchive.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ArchiveCommand, BuildsATankAndExtractsItsEntries) {
    testsupport::TempDir dir;
    platform::WriteWholeFile(dir / "record", Bytes{1, 2, 3});
    platform::WriteWholeFile(dir / "movie", Bytes{9});
    // Each name=path pair becomes an entry named by the part before the equals sign, as the
    // extraction checks below confirm.
    ASSERT_EQ(tool::ArchiveCommand({"build", "--tank", dir / "t.NR", "pr=" + dir / "record",
                                    "pflash=" + dir / "movie"}),
              0);
    auto tank = platform::ReadWholeFile(dir / "t.NR");
    ASSERT_TRUE(tank.has_value());
    store::PackedArchive archive;
    ASSERT_TRUE(archive.Open(*tank, store::PackedArchive::TankKey()));
    EXPECT_EQ(archive.Entries().size(), 2u);

    EXPECT_EQ(tool::ArchiveCommand({"list", dir / "t.NR"}), 0);
    // Extraction recreates each entry under its name inside the given folder, here out/pr and
    // out/pflash.
    ASSERT_EQ(tool::ArchiveCommand({"extract", dir / "t.NR", dir / "out"}), 0);
    EXPECT_EQ(*platform::ReadWholeFile(dir / "out/pr"), (Bytes{1, 2, 3}));
    EXPECT_EQ(*platform::ReadWholeFile(dir / "out/pflash"), (Bytes{9}));
}

TEST(ArchiveCommand, RefusesBadArgumentsAndFiles) {
    testsupport::TempDir dir;
    platform::WriteWholeFile(dir / "junk", Bytes(50, 7));
    // The tests expect 2 when arguments are missing or malformed, and 1 when they parse but a file
    // is missing or is not a valid archive.
    EXPECT_EQ(tool::ArchiveCommand({}), 2);
    EXPECT_EQ(tool::ArchiveCommand({"list"}), 2);
    EXPECT_EQ(tool::ArchiveCommand({"list", dir / "junk"}), 1);
    EXPECT_EQ(tool::ArchiveCommand({"list", dir / "missing"}), 1);
    EXPECT_EQ(tool::ArchiveCommand({"build", "--tank", dir / "t.NR", "noequals"}), 2);
    EXPECT_EQ(tool::ArchiveCommand(
                  {"build", "--tank", dir / "t.NR", std::string(28, 'n') + "=" + dir / "junk"}),
              1);
    EXPECT_EQ(
        tool::ArchiveCommand({"build", "--program", dir / "junk", dir / "s", "a=" + dir / "junk"}),
        1);
    // A failed program build must leave no output file behind.
    EXPECT_FALSE(platform::FileExists(dir / "s"));
}

}  // namespace

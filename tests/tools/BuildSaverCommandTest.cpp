#include "BuildSaverCommand.h"

#include <gtest/gtest.h>

#include "platform/Files.h"
#include "support/TempDir.h"

namespace {

TEST(BuildSaverCommand, RefusesMissingAndForeignProjectFiles) {
    testsupport::TempDir dir;
    testsupport::IsolatedHome home;
    platform::WriteWholeFile(dir / "junk.P3", platform::Bytes{1, 2, 3});
    EXPECT_EQ(tool::BuildSaverCommand({}), 2);
    EXPECT_EQ(tool::BuildSaverCommand({"a.P3", "b.P3"}), 2);
    EXPECT_EQ(tool::BuildSaverCommand({dir / "missing.P3"}), 1);
    EXPECT_EQ(tool::BuildSaverCommand({dir / "junk.P3"}), 1);
    EXPECT_EQ(tool::BuildSaverCommand({"--help"}), 0);
}

}  // namespace

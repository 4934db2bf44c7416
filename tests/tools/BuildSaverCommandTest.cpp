/*
 * Checks the build-saver command's exit codes inside an isolated home: 2 for no project path or
 * too many, 1 for a missing or unreadable project file, and 0 for --help.
 */
#include "BuildSaverCommand.h"

#include <gtest/gtest.h>

#include "app/setup/AppSetup.h"
#include "platform/Files.h"
#include "support/TempDir.h"

namespace {

TEST(BuildSaverCommand, RefusesMissingAndForeignProjectFiles) {
    testsupport::TempDir dir;
    testsupport::IsolatedHome home;
    app::AppSetup setup;
    platform::WriteWholeFile(dir / "junk.P3", platform::Bytes{1, 2, 3});
    EXPECT_EQ(tool::BuildSaverCommand(setup, {}), 2);
    EXPECT_EQ(tool::BuildSaverCommand(setup, {"a.P3", "b.P3"}), 2);
    EXPECT_EQ(tool::BuildSaverCommand(setup, {dir / "missing.P3"}), 1);
    EXPECT_EQ(tool::BuildSaverCommand(setup, {dir / "junk.P3"}), 1);
    EXPECT_EQ(tool::BuildSaverCommand(setup, {"--help"}), 0);
}

}  // namespace

/*
 * Checks how ParseCommandLine turns a command line, a marked flag, an install's folders and an
 * optional window id from the environment into a StartRequest: run mode, parent window, player and
 * hack flags, built saver path and frame options. HackFrameTime and DrawsIntoGivenWindow are
 * checked on parsed requests, and the install-sat case against files in a temporary data folder.
 * Document arguments are taken out before the rest is joined and parsed. The shipped hack entry's
 * XML is read back into switches that must parse as the full-screen saver.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>

#include "platform/Files.h"
#include "support/TempDir.h"

namespace {

using app::RunMode;

struct ModeCase {
    const char* line;
    bool marked;
    RunMode mode;
    uint64_t parent;
};

TEST(CommandLine, ChoosesTheRunMode) {
    platform::Folders folders = platform::Folders::FromInstall("/opt/nerulia");
    // Switches ignore case. An unmarked program stays the editor even for /s, unless /f names a
    // built saver. Unknown switches such as /x exit, and /c:1234 still configures. In /s /p 99, /p
    // keeps its window but not its mode.
    const ModeCase cases[] = {
        {"", false, RunMode::Editor, 0},
        {"", true, RunMode::Saver, 0},
        {"/S", true, RunMode::Saver, 0},
        {"/s", false, RunMode::Editor, 0},
        {"/c", true, RunMode::Configure, 0},
        {"/c:1234", true, RunMode::Configure, 0},
        {"/a", true, RunMode::ChangePassword, 0},
        {"/p 123", true, RunMode::Preview, 123},
        {"/P 4567", true, RunMode::Preview, 4567},
        {"/s /p 99", true, RunMode::Saver, 99},
        {"/testpreview", true, RunMode::Exit, 0},
        {"/x", true, RunMode::Exit, 0},
        {"/f '/home/me/saver.nr'", false, RunMode::Saver, 0},
        {"/f '/home/me/config/preview.nr' /c", false, RunMode::Configure, 0},
        {"/f '/srv/a.nr' /p 12", false, RunMode::Preview, 12},
        {"-root", true, RunMode::Saver, 0},
        {"-window-id 0x2a00007", true, RunMode::Preview, 0x2a00007},
        {"--window", true, RunMode::Saver, 0},
        {"--install /c", true, RunMode::Saver, 0},
    };
    for (const auto& c : cases) {
        app::StartRequest request = app::ParseCommandLine(c.line, c.marked, folders);
        EXPECT_EQ(request.mode, c.mode) << "'" << c.line << "' marked " << c.marked;
        EXPECT_EQ(request.parentWindow, c.parent) << "'" << c.line << "'";
        // The player flag follows the marked flag or a line beginning with /f.
        EXPECT_EQ(request.player, c.marked || std::string(c.line).find("/f") == 0) << c.line;
    }
}

TEST(CommandLine, BuiltSaverPathNeedsExactlyOneBlankAndKeepsCase) {
    platform::Folders folders = platform::Folders::FromInstall("/opt/nerulia");
    struct Case {
        const char* line;
        const char* path;
    };
    // The path starts one blank after /f, just past a quote there, and runs to the next quote or
    // the line's end. With two blanks the quote itself opens the path.
    const Case cases[] = {
        {"/f '/home/Me/Reef.scr'", "/home/Me/Reef.scr"},
        {"/F '/x/y.NR' /s", "/x/y.NR"},
        // Two blanks: the path starts at the quote and ends before the closing one.
        {"/f  '/x/y.nr'", "'/x/y.nr"},
        {"/f '/unterminated", "/unterminated"},
        {"/f", ""},
    };
    for (const auto& c : cases) {
        app::StartRequest request = app::ParseCommandLine(c.line, false, folders);
        EXPECT_TRUE(request.player) << c.line;
        EXPECT_EQ(request.builtSaverPath, c.path) << c.line;
    }
}

TEST(CommandLine, XScreenSaverWindowFromTheEnvironmentRunsTheSaverInIt) {
    platform::Folders folders = platform::Folders::FromInstall("/opt/nerulia");
    // A marked program with no switches runs the saver inside the environment's window, its id
    // read as hex.
    app::StartRequest request = app::ParseCommandLine("", true, folders, "0x1e00004");
    EXPECT_EQ(request.mode, RunMode::Saver);
    EXPECT_EQ(request.parentWindow, 0x1e00004u);
}

TEST(CommandLine, XScreenSaverSwitchesMakeAHackThatDrawsIntoItsWindow) {
    platform::Folders folders = platform::Folders::FromInstall("/opt/nerulia");
    struct Case {
        const char* line;
        const char* environment;
        RunMode mode;
        uint64_t parent;
        bool root;
        const char* saver;
    };
    // -root draws into the environment's window when one is given and on the root otherwise.
    // -window-id, also as --window-id=77, beats the environment's window. A path after /f that
    // holds -root is no switch. /c wins over all and clears the parent.
    const Case cases[] = {
        // The full-screen hack: into XScreenSaver's window, or on the root.
        {"-root", "0x1e00004", RunMode::Saver, 0x1e00004, false, ""},
        {"-root", "", RunMode::Saver, 0, true, ""},
        {"--root", "", RunMode::Saver, 0, true, ""},
        // The settings' preview box.
        {"-window-id 0x2a00007", "0x1e00004", RunMode::Preview, 0x2a00007, false, ""},
        {"--window-id=77", "", RunMode::Preview, 77, false, ""},
        // The built screensaver given with "/f", its path holding "-root".
        {"/f '/srv/x-root/a.scr' -window-id 0x30", "", RunMode::Preview, 0x30, false,
         "/srv/x-root/a.scr"},
        {"/f '/srv/a.scr'", "0x44", RunMode::Saver, 0x44, false, "/srv/a.scr"},
        {"/f '/srv/a.scr' -fps -delay 20000 -root", "", RunMode::Saver, 0, true, "/srv/a.scr"},
        // The program's own switches win over the environment.
        {"/f '/srv/a.scr' /c", "0x44", RunMode::Configure, 0, false, "/srv/a.scr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        app::StartRequest request = app::ParseCommandLine(c.line, false, folders, c.environment);
        EXPECT_EQ(request.mode, c.mode);
        EXPECT_EQ(request.parentWindow, c.parent);
        EXPECT_EQ(request.rootWindow, c.root);
        EXPECT_EQ(request.builtSaverPath, c.saver);
        EXPECT_TRUE(request.player);
        // Every mode here but Configure is a hack drawing into a given window, whether parent or
        // root.
        EXPECT_EQ(request.hack, c.mode != RunMode::Configure);
        EXPECT_EQ(app::DrawsIntoGivenWindow(request), c.mode != RunMode::Configure);
        EXPECT_FALSE(request.windowed);
    }

    app::StartRequest options =
        app::ParseCommandLine("/f '/srv/a.scr' -fps -delay 20000 -root", false, folders);
    EXPECT_TRUE(options.showFrameCounter);
    EXPECT_EQ(options.frameDelayMicroseconds, 20000);
    // Without XScreenSaver's switches an unmarked program stays the editor,
    // and "--window" is not taken from "--window-id".
    EXPECT_EQ(app::ParseCommandLine("-fps", false, folders).mode, RunMode::Editor);
    // --window is a switch of its own: a windowed saver drawing into no given window.
    app::StartRequest windowed = app::ParseCommandLine("--window", true, folders);
    EXPECT_TRUE(windowed.windowed);
    EXPECT_FALSE(app::DrawsIntoGivenWindow(windowed));
}

TEST(CommandLine, HacksRunAtThirtyFramesAndPreviewsAtFifteen) {
    platform::Folders folders = platform::Folders::FromInstall("/opt/nerulia");
    struct Case {
        const char* line;
        float settingsFrameTime;
        float expected;
    };
    // Milliseconds: the default is 1000 / 30 for the full-screen hack and 1000 / 15 for a preview,
    // and a nonzero settings value replaces it. -delay in microseconds wins over both, so 50000
    // gives 50 and 0 gives 0.
    const Case cases[] = {
        {"-root", 0.0f, 1000.0f / 30.0f},
        {"-root", 25.0f, 25.0f},  // the settings' limit when it is on
        {"-root -delay 50000", 25.0f, 50.0f},
        {"-root -delay 0", 0.0f, 0.0f},  // as fast as it goes
        {"-window-id 9", 0.0f, 1000.0f / 15.0f},
        {"-window-id 9 -delay 100000", 0.0f, 100.0f},
    };
    for (const Case& c : cases) {
        app::StartRequest request = app::ParseCommandLine(c.line, true, folders);
        EXPECT_FLOAT_EQ(app::HackFrameTime(request, c.settingsFrameTime), c.expected) << c.line;
    }
}

TEST(CommandLine, TankSwitchPlaysAFileFromTheDataFolder) {
    platform::Folders folders = platform::Folders::FromInstall("/opt/nerulia");
    // Only the file name after /t is kept, in its own case, and placed in the data folder; /s
    // becomes the working line.
    app::StartRequest request = app::ParseCommandLine("/t /mnt/Tanks/Reef.NR", true, folders);
    EXPECT_EQ(request.mode, RunMode::Saver);
    EXPECT_EQ(request.playFile, "/opt/nerulia/data/Reef.NR");
    EXPECT_EQ(request.workingLine, "/s");
}

TEST(CommandLine, InstallSatPlaysAtOnceWhenTheSameFileIsInstalled) {
    testsupport::TempDir dir;
    platform::Folders folders = platform::Folders::FromInstall(dir / "install");
    platform::MakeFolders(folders.data);
    std::string tank = dir / "Lagoon.NR";
    platform::WriteWholeFile(tank, platform::Bytes(100, 1));

    // The parsed path keeps the opening quote but not the closing one. With no installed copy the
    // mode is Configure.
    app::StartRequest fresh = app::ParseCommandLine("/installsat \"" + tank + "\"", true, folders);
    EXPECT_EQ(fresh.mode, RunMode::Configure);
    EXPECT_EQ(fresh.installSatPath, "\"" + tank);

    app::StartRequest unquoted = app::ParseCommandLine("/installsat " + tank, true, folders);
    EXPECT_EQ(unquoted.installSatPath, tank);
    EXPECT_EQ(unquoted.mode, RunMode::Configure);

    // A file of the same name and size in the data folder counts as installed though its bytes
    // differ, so the saver plays at once; one byte shorter and it configures again.
    platform::WriteWholeFile(folders.data + "Lagoon.NR", platform::Bytes(100, 2));
    EXPECT_EQ(app::ParseCommandLine("/installsat " + tank, true, folders).mode, RunMode::Saver);
    platform::WriteWholeFile(folders.data + "Lagoon.NR", platform::Bytes(99, 2));
    EXPECT_EQ(app::ParseCommandLine("/installsat " + tank, true, folders).mode, RunMode::Configure);
}

TEST(CommandLine, InstallIgnoresTheRestOfTheLine) {
    platform::Folders folders = platform::Folders::FromInstall("/opt/nerulia");
    // Everything after --install is dropped, so /p 5 sets no parent window.
    app::StartRequest request = app::ParseCommandLine("--install /p 5", true, folders);
    EXPECT_TRUE(request.installRequested);
    EXPECT_EQ(request.mode, RunMode::Saver);
    EXPECT_EQ(request.parentWindow, 0u);
}

TEST(CommandLine, TakesTheDocumentOutBeforeTheSwitchesAreMatched) {
    struct Case {
        std::vector<std::string> arguments;
        std::string document;
        std::string rest;
    };
    // reef.X2 and Show.p3 are taken out while other.x2 after it stays, as do notes.x2.txt and
    // --x2. JoinArguments rejoins the rest with single blanks.
    const Case cases[] = {
        {{"/home/sam/scenes/reef.X2"}, "/home/sam/scenes/reef.X2", ""},
        {{"--window", "Show.p3", "other.x2"}, "Show.p3", "--window other.x2"},
        {{"/s"}, "", "/s"},
        {{"-window-id", "42", "notes.x2.txt"}, "", "-window-id 42 notes.x2.txt"},
        {{"--x2"}, "", "--x2"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        EXPECT_EQ(app::TakeDocumentArgument(arguments), c.document) << c.rest;
        EXPECT_EQ(app::JoinArguments(arguments), c.rest);
    }
    // The path held "/s" and "/p", yet the editor starts.
    std::vector<std::string> arguments{"/srv/proj/a.x2"};
    app::TakeDocumentArgument(arguments);
    platform::Folders folders = platform::Folders::FromInstall("/opt/nerulia");
    EXPECT_EQ(app::ParseCommandLine(app::JoinArguments(arguments), false, folders).mode,
              app::RunMode::Editor);
}

}  // namespace

namespace {

// The hack entry XScreenSaver reads: its command and every option, with the
// option's default filled in, are switches the program understands.
TEST(HackEntry, OptionsMapOntoTheProgramSwitches) {
    QFile file(QLX_SOURCE_DIR "/dist/nerulia.xml");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList arguments;
    QString name;
    QString label;
    // Collects, in document order, the command's arg, each number's arg with % replaced by its
    // default, and each boolean's arg-set.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == QLatin1String("screensaver")) {
            name = attributes.value("name").toString();
            label = attributes.value("_label").toString();
        } else if (xml.name() == QLatin1String("command")) {
            arguments << attributes.value("arg").toString();
        } else if (xml.name() == QLatin1String("number")) {
            arguments << attributes.value("arg").toString().replace(
                "%", attributes.value("default").toString());
        } else if (xml.name() == QLatin1String("boolean")) {
            arguments << attributes.value("arg-set").toString();
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(name, "nerulia");
    EXPECT_EQ(label, "Nerulia");
    // Joined with blanks, these must parse as the full-screen hack: root window, saver mode, a
    // 33333-microsecond delay, the frame counter, and /s as the working line.
    EXPECT_EQ(arguments, (QStringList{"--root", "--delay 33333", "--fps"}));

    platform::Folders folders = platform::Folders::FromInstall("/opt/nerulia");
    app::StartRequest request =
        app::ParseCommandLine(arguments.join(' ').toStdString(), false, folders);
    EXPECT_TRUE(request.player);
    EXPECT_TRUE(request.hack);
    EXPECT_TRUE(request.rootWindow);
    EXPECT_EQ(request.mode, app::RunMode::Saver);
    EXPECT_EQ(request.frameDelayMicroseconds, 33333);
    EXPECT_TRUE(request.showFrameCounter);
    EXPECT_EQ(request.workingLine, "/s");
}

}  // namespace

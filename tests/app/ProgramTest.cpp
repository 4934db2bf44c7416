// The programs as a user starts them: qlxm-tool writes the demo, qlxm shows
// it in its window on the display, and a second qlxm says why it ends.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <string>

#include "platform/Files.h"
#include "store/ProjectRecord.h"
#include "support/QtApp.h"
#include "support/TempDir.h"

namespace {

// Paths are built at compile time from QLX_BIN_DIR, so the tests run the binaries of this build.
const QString kQlxm = QStringLiteral(QLX_BIN_DIR "/qlxm");
const QString kTool = QStringLiteral(QLX_BIN_DIR "/qlxm-tool");

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::EnsureQtApplication();
        if (!testsupport::HasDisplay()) {
            GTEST_SKIP() << "needs an X server (scripts/test runs the suite under xvfb-run)";
        }
        // Each child gets its config and data folders inside a per-test temporary home, so runs
        // neither read nor leave user settings.
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home / "config"));
        environment.insert("XDG_DATA_HOME", QString::fromStdString(home / "data"));
    }

    // Runs a program to its end; its exit code, or -1 when it did not end.
    int Run(const QString& program, const QStringList& arguments, QString* out = nullptr) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        // A program still running after 60 s is killed and reported as -1.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        // Standard output comes first, then standard error, in one string; the checks only search
        // it.
        if (out != nullptr) {
            *out =
                QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        }
        // A crash also gives -1, so it can never pass as exit code 0.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Starts qlxm and waits until it has drawn frames for a while.
    void StartEditor(QProcess& process, const QStringList& arguments) {
        process.setProcessEnvironment(environment);
        process.start(kQlxm, arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
        // Three seconds of event processing lets the program draw before the test checks that it
        // has not exited; if it has, its error output is shown.
        WaitFor(3000);
        ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().data();
    }

    static void WaitFor(int milliseconds) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds) {
            QCoreApplication::processEvents();
            // Events keep being processed while waiting, so Qt work in the test process is not
            // stalled.
            QThread::msleep(20);
        }
    }

    // Where the top-level window titled title lies on the screen (the largest
    // one, as the X server lists them), or an empty rectangle.
    QRect WindowOnScreen(const QString& title) {
        QString tree;
        // Goes through Run, so xwininfo gets the same environment and timeout as the programs.
        if (Run("xwininfo", {"-root", "-tree"}, &tree) != 0) {
            return {};
        }
        // Captures the size and then the absolute position that xwininfo prints after the relative
        // geometry: a line ending in "400x300+0+0  +40+40" yields QRect(40, 40, 400, 300).
        const QRegularExpression line(
            "\"" + QRegularExpression::escape(title) +
            "\".*\\s(\\d+)x(\\d+)[+-]-?\\d+[+-]-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)");
        QRect best;
        for (const QString& text : tree.split('\n')) {
            const QRegularExpressionMatch match = line.match(text);
            if (!match.hasMatch()) {
                continue;
            }
            const QRect rect(match.captured(3).toInt(), match.captured(4).toInt(),
                             match.captured(1).toInt(), match.captured(2).toInt());
            // The empty starting rectangle has area 0, so the first match with a positive area
            // replaces it; among several windows with the same title the largest wins.
            if (rect.width() * rect.height() > best.width() * best.height()) {
                best = rect;
            }
        }
        return best;
    }

    static void Stop(QProcess& process) {
        process.terminate();
        // Terminate first; after 10 s without an exit the process is killed.
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
        }
    }

    // Separate temporary folders for the children's home and for built files, so built files never
    // mix with what the programs write under XDG paths.
    testsupport::TempDir home;
    testsupport::TempDir work;
    QProcessEnvironment environment;
};

TEST_F(ProgramTest, TheWindowShowsTheDemoWithItsTextures) {
    QString printed;
    ASSERT_EQ(Run(kTool, {"make-demo", QString::fromStdString(work.Path())}, &printed), 0)
        << printed.toStdString();
    // make-demo wrote this scene into the work folder just above.
    const QString scene = QString::fromStdString(work / "demo.X2");

    QProcess editor;
    StartEditor(editor, {scene});
    // GUI tests hold the display alone: nothing covers the window. The
    // picture is the editor's viewport inside its main window.
    const QRect window = WindowOnScreen("Quillax Viewport");
    const QRect frame = WindowOnScreen("Nerulia 3D");
    QImage shot;
    // The grab must happen while the editor runs; after Stop the window is gone.
    if (window.isValid()) {
        shot = QGuiApplication::primaryScreen()
                   ->grabWindow(0, window.x(), window.y(), window.width(), window.height())
                   .toImage();
    }
    // The editor is ended before the assertions, because a failing ASSERT returns at once.
    Stop(editor);
    ASSERT_TRUE(window.isValid()) << "no viewport of the editor on the display";
    // The viewport must lie inside the main window titled "Nerulia 3D".
    EXPECT_TRUE(frame.contains(window));
    ASSERT_FALSE(shot.isNull());
    if (const char* out = std::getenv("QLX_WRITE_IMAGES")) {
        shot.save(QString(out) + "/qlxm-demo.png");
    }

    // The floor fills the lower part of the view. Textured, it shows the
    // checker's dark squares and the stripes' blue; drawn without its
    // textures it would be one lit grey.
    int dark = 0;
    int blue = 0;
    int bright = 0;
    // Only the bottom quarter is scanned: for a 300-pixel-high shot that is rows 225 to 299.
    for (int y = shot.height() * 3 / 4; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            if (qRed(p) < 70 && qGreen(p) < 70 && qBlue(p) < 110) {
                ++dark;
            }
            if (qBlue(p) > qRed(p) + 50 && qBlue(p) > qGreen(p) + 50) {
                ++blue;
            }
            if (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200) {
                ++bright;
            }
        }
    }
    // The area counts only the scanned rows, so each count below must exceed 5% of them.
    const int area = shot.width() * (shot.height() - shot.height() * 3 / 4);
    EXPECT_GT(dark, area / 20);
    EXPECT_GT(blue, area / 20);
    EXPECT_GT(bright, area / 20);
}

TEST_F(ProgramTest, ConfigureModeOpensTheSetup) {
    QString printed;
    ASSERT_EQ(Run(kTool, {"make-demo", QString::fromStdString(work.Path())}, &printed), 0)
        << printed.toStdString();
    store::ProjectRecord record;
    record.name = "Coral Dreams";
    // The project record names the demo scene as its first scene and coral.NR in the work folder
    // as its output.
    record.scenePaths[0] = work / "demo.X2";
    record.outputPath = work / "coral.NR";
    const std::string project = work / "coral.P3";
    ASSERT_TRUE(platform::WriteWholeFile(project, record.Build().SerializeToVector()));
    const std::string aquarium = work / "aquarium.scr";
    const std::string plain = work / "plain.scr";
    // The same project is built twice, once with "--aquarium", so the two cases differ only in
    // that flag.
    ASSERT_EQ(
        Run(kTool,
            {QString::fromStdString(std::string("build-saver")), QString::fromStdString(project),
             "--out", QString::fromStdString(aquarium), "--aquarium"},
            &printed),
        0)
        << printed.toStdString();
    ASSERT_EQ(Run(kTool,
                  {"build-saver", QString::fromStdString(project), "--out",
                   QString::fromStdString(plain)},
                  &printed),
              0)
        << printed.toStdString();
    // The installed tank, as /installsat leaves it.
    const std::string data = home / "data/Nerulia 2/data/";
    ASSERT_TRUE(platform::MakeFolders(data));
    // The read result is dereferenced without a check; the test relies on coral.NR existing in the
    // work folder by this point.
    ASSERT_TRUE(
        platform::WriteWholeFile(data + "coral.NR", *platform::ReadWholeFile(work / "coral.NR")));

    // An aquarium build opens the setup form, any other build dialog 180.
    const std::pair<std::string, QString> cases[] = {{aquarium, "Nerulia 2"},
                                                     {plain, "Coral Dreams Setup"}};
    for (const auto& [saver, title] : cases) {
        QProcess configure;
        configure.setProcessEnvironment(environment);
        // The saver path is passed inside single quotes, as one argument after "/f".
        configure.start(kQlxm, {"/f", QString::fromStdString("'" + saver + "'"), "/c"});
        ASSERT_TRUE(configure.waitForStarted(10000));
        QRect window;
        QElapsedTimer timer;
        timer.start();
        // Polls every 200 ms for up to 20 s and gives up early if the program exits, since then no
        // window can appear.
        while (!window.isValid() && timer.elapsed() < 20000 &&
               configure.state() == QProcess::Running) {
            WaitFor(200);
            window = WindowOnScreen(title);
        }
        // Whether it was still running is read before Stop, which ends it either way.
        const bool running = configure.state() == QProcess::Running;
        Stop(configure);
        EXPECT_TRUE(running) << configure.readAllStandardError().data();
        EXPECT_TRUE(window.isValid()) << "no window titled " << title.toStdString();
    }
}

TEST_F(ProgramTest, ASecondCopySaysWhyItEnds) {
    QProcess first;
    StartEditor(first, {});
    QString printed;
    // No arguments, started while the first copy runs; the expected result is exit code 0 together
    // with the printed reason, not a second window.
    const int code = Run(kQlxm, {}, &printed);
    Stop(first);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(printed.contains("another copy of the program is running"))
        << printed.toStdString();
}

}  // namespace

// The player as XScreenSaver and a user start it: qlxm-tool builds a
// screensaver from the demo project, the demo's files are removed, and the
// built file plays by itself: run directly (it is marked), or given to qlxm
// with "/f". Inside a plain X window given with "-window-id" or
// $XSCREENSAVER_WINDOW, and full screen: the picture shows the demo scene and
// moves, SIGTERM ends it within a second, and the files it extracted into the
// temp folder are gone while other files there stay.

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Files.h"
#include "support/QtApp.h"
#include "support/TempDir.h"

namespace {

const QString kQlxm = QStringLiteral(QLX_BIN_DIR "/qlxm");
const QString kTool = QStringLiteral(QLX_BIN_DIR "/qlxm-tool");

void WaitFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

// What a grab of the demo shows: the floor's checker and stripes fill the
// lower quarter of the picture when its textures came from the pack.
struct DemoLook {
    int dark = 0;
    int blue = 0;
    int lit = 0;  // pixels that are not black
    int area = 0;
};

DemoLook Look(const QImage& shot) {
    DemoLook look;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            if (qRed(p) + qGreen(p) + qBlue(p) > 30) {
                ++look.lit;
            }
            if (y < shot.height() * 3 / 4) {
                continue;
            }
            if (qRed(p) < 70 && qGreen(p) < 70 && qBlue(p) < 110) {
                ++look.dark;
            }
            if (qBlue(p) > qRed(p) + 50 && qBlue(p) > qGreen(p) + 50) {
                ++look.blue;
            }
        }
    }
    look.area = shot.width() * shot.height();
    return look;
}

int DifferentPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return a.width() * a.height();
    }
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                    std::abs(qBlue(p) - qBlue(q)) >
                30) {
                ++count;
            }
        }
    }
    return count;
}

class PlayerProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::EnsureQtApplication();
        if (!testsupport::HasDisplay()) {
            GTEST_SKIP() << "needs an X server (scripts/test runs the suite under xvfb-run)";
        }
        environment = QProcessEnvironment::systemEnvironment();
        environment.remove("XSCREENSAVER_WINDOW");
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home / "config"));
        environment.insert("XDG_DATA_HOME", QString::fromStdString(home / "data"));
        temp = home / "data/Nerulia 2/temp";

        // The demo project, built into a screensaver; then only the built
        // file is left to play from.
        const std::string demo = work / "demo";
        ASSERT_EQ(Run(kTool, {"make-demo", QString::fromStdString(demo)}), 0);
        saver = work / "Demo.scr";
        ASSERT_EQ(Run(kTool, {"build-saver", QString::fromStdString(demo + "/demo.P3"), "--out",
                              QString::fromStdString(saver)}),
                  0);
        std::filesystem::remove_all(demo);
        // Somebody else's file in the temp folder.
        ASSERT_TRUE(platform::MakeFolders(temp));
        ASSERT_TRUE(platform::WriteWholeFile(temp + "/notes.txt", platform::Bytes{'h', 'i'}));
    }

    int Run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // A plain X window on the screen, as XScreenSaver makes one.
    std::unique_ptr<QWindow> MakeHostWindow(int width, int height) {
        auto window = std::make_unique<QWindow>();
        window->setFlags(Qt::Window | Qt::FramelessWindowHint);
        window->setGeometry(40, 40, width, height);
        window->show();
        WaitFor(300);
        return window;
    }

    static QString Hex(QWindow& window) {
        return "0x" + QString::number(static_cast<qulonglong>(window.winId()), 16);
    }

    // Starts a player and lets it draw for a while.
    void Start(QProcess& process, const QString& program, const QStringList& arguments,
               const QString& xscreensaverWindow = {}) {
        QProcessEnvironment env = environment;
        if (!xscreensaverWindow.isEmpty()) {
            env.insert("XSCREENSAVER_WINDOW", xscreensaverWindow);
        }
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
        WaitFor(3000);
        ASSERT_EQ(process.state(), QProcess::Running)
            << process.readAllStandardError().toStdString();
    }

    static QImage Grab(QWindow& window) {
        return QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
    }

    void Save(const QImage& image, const char* name) {
        if (const char* out = std::getenv("QLX_WRITE_IMAGES")) {
            image.save(QString(out) + "/" + name);
        }
    }

    // SIGTERM ends the player within a second. Returns the milliseconds.
    static qint64 Terminate(QProcess& process) {
        QElapsedTimer timer;
        timer.start();
        process.terminate();
        const bool ended = process.waitForFinished(1000);
        const qint64 took = timer.elapsed();
        if (!ended) {
            process.kill();
            process.waitForFinished();
            return 100000;
        }
        return took;
    }

    // The window shows the moving demo scene.
    void ExpectTheDemoPlays(QWindow& host, const char* name) {
        const QImage first = Grab(host);
        WaitFor(700);
        const QImage second = Grab(host);
        Save(first, name);
        ASSERT_EQ(first.size(), host.size() * host.devicePixelRatio());
        const DemoLook look = Look(first);
        EXPECT_GT(look.lit, look.area * 8 / 10) << name << ": black";
        EXPECT_GT(look.dark, look.area / 4 / 20) << name << ": no checker";
        EXPECT_GT(look.blue, look.area / 4 / 20) << name << ": no stripes";
        EXPECT_GT(DifferentPixels(first, second), 200) << name << ": it does not move";
    }

    void ExpectOnlyItsFilesSwept() {
        EXPECT_FALSE(platform::FileExists(temp + "/demo.mid"));
        EXPECT_TRUE(platform::FileExists(temp + "/notes.txt"));
    }

    testsupport::TempDir home;
    testsupport::TempDir work;
    QProcessEnvironment environment;
    std::string temp;
    std::string saver;
};

TEST_F(PlayerProgramTest, BuiltSaverDrawsIntoTheWindowXScreenSaverGivesAndEndsOnSigterm) {
    std::unique_ptr<QWindow> host = MakeHostWindow(480, 360);
    QProcess player;
    // Marked: the built file plays its own archive.
    Start(player, QString::fromStdString(saver), {"-window-id", Hex(*host)});
    EXPECT_TRUE(platform::FileExists(temp + "/demo.mid"));  // music is used from temp
    ExpectTheDemoPlays(*host, "player-window-id.png");

    // The picture follows the window's size.
    host->resize(320, 400);
    WaitFor(800);
    const QImage resized = Grab(*host);
    Save(resized, "player-window-id-resized.png");
    ASSERT_EQ(resized.size(), QSize(320, 400));
    const DemoLook look = Look(resized);
    EXPECT_GT(look.lit, look.area * 8 / 10);
    EXPECT_GT(look.dark + look.blue, look.area / 4 / 10);

    EXPECT_LT(Terminate(player), 1000);
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    ExpectOnlyItsFilesSwept();
}

TEST_F(PlayerProgramTest, SaverGivenWithFDrawsIntoXScreenSaverWindowFromTheEnvironment) {
    std::unique_ptr<QWindow> host = MakeHostWindow(400, 300);
    QProcess player;
    // "-fps": the frame counter at the top left, white over its black shadow.
    Start(player, kQlxm, {"/f", "'" + QString::fromStdString(saver) + "'", "-fps"}, Hex(*host));
    ExpectTheDemoPlays(*host, "player-environment.png");
    const QImage corner = Grab(*host).copy(0, 0, 90, 40);
    int white = 0;
    int black = 0;
    for (int y = 0; y < corner.height(); ++y) {
        for (int x = 0; x < corner.width(); ++x) {
            const QRgb p = corner.pixel(x, y);
            white += qRed(p) > 235 && qGreen(p) > 235 && qBlue(p) > 235 ? 1 : 0;
            black += qRed(p) < 30 && qGreen(p) < 30 && qBlue(p) < 30 ? 1 : 0;
        }
    }
    EXPECT_GT(white, 20);
    EXPECT_GT(black, 10);
    EXPECT_LT(Terminate(player), 1000);
    ExpectOnlyItsFilesSwept();
}

TEST_F(PlayerProgramTest, PreviewsRunSideBySideAndNeverOutliveTheirWindows) {
    // Two previews at once ("-window-id" and the Windows form "/p"): the
    // single-instance rule leaves hacks alone.
    std::unique_ptr<QWindow> first = MakeHostWindow(320, 240);
    std::unique_ptr<QWindow> second = MakeHostWindow(320, 240);
    second->setPosition(400, 40);
    QProcess one;
    QProcess two;
    Start(one, kQlxm, {"/f", "'" + QString::fromStdString(saver) + "'", "-window-id", Hex(*first)});
    Start(two, kQlxm,
          {"/f", "'" + QString::fromStdString(saver) + "'", "/p",
           QString::number(static_cast<qulonglong>(second->winId()))});
    ExpectTheDemoPlays(*first, "player-preview.png");
    ExpectTheDemoPlays(*second, "player-preview-p.png");

    // The window goes: the preview ends by itself.
    QElapsedTimer timer;
    timer.start();
    first->destroy();
    while (one.state() != QProcess::NotRunning && timer.elapsed() < 2000) {
        one.waitForFinished(50);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(one.state(), QProcess::NotRunning);
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(one.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(two.state(), QProcess::Running);
    EXPECT_LT(Terminate(two), 1000);
    ExpectOnlyItsFilesSwept();
}

// "-root" without $XSCREENSAVER_WINDOW: an older XScreenSaver marks its
// window on the root with __SWM_VROOT, and the hack draws there.
TEST_F(PlayerProgramTest, RootDrawsIntoTheVirtualRoot) {
    std::unique_ptr<QWindow> host = MakeHostWindow(360, 270);
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* connection = x11->connection();
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, 11, "__SWM_VROOT"), nullptr);
    ASSERT_NE(atom, nullptr);
    const xcb_window_t id = static_cast<xcb_window_t>(host->winId());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom->atom, XCB_ATOM_WINDOW, 32, 1,
                        &id);
    xcb_flush(connection);
    std::free(atom);

    QProcess player;
    Start(player, kQlxm, {"/f", "'" + QString::fromStdString(saver) + "'", "-root"});
    ExpectTheDemoPlays(*host, "player-vroot.png");
    EXPECT_LT(Terminate(player), 1000);
    ExpectOnlyItsFilesSwept();
}

// Installed into a prefix, with the default screensaver where the default
// content goes: XScreenSaver's "nerulia" finds it, and the program its
// resources, with nothing else set up.
TEST_F(PlayerProgramTest, InstalledPlayerPlaysTheScreensaverOfItsPrefix) {
    const std::string prefix = work / "prefix";
    ASSERT_EQ(Run(QLX_CMAKE_COMMAND,
                  {"--install", QLX_BUILD_DIR, "--prefix", QString::fromStdString(prefix)}),
              0);
    for (const char* file :
         {"bin/qlxm", "bin/qlxm-tool", "bin/nerulia", "share/qlxm/spot.x", "share/qlxm/point.x",
          "share/qlxm/camera.x", "share/applications/quillax.desktop",
          "share/xscreensaver/config/nerulia.xml"}) {
        EXPECT_TRUE(platform::FileExists(prefix + "/" + file)) << file;
    }
    EXPECT_EQ(std::filesystem::read_symlink(prefix + "/bin/nerulia"), "qlxm");
    ASSERT_TRUE(platform::MakeFolders(prefix + "/share/nerulia"));
    // The demo stands in for the default screensaver the install put there.
    std::filesystem::copy_file(saver, prefix + "/share/nerulia/Nerulia.scr",
                               std::filesystem::copy_options::overwrite_existing);

    std::unique_ptr<QWindow> host = MakeHostWindow(400, 300);
    QProcess player;
    Start(player, QString::fromStdString(prefix + "/bin/nerulia"), {"-window-id", Hex(*host)});
    ExpectTheDemoPlays(*host, "player-installed.png");
    EXPECT_LT(Terminate(player), 1000);
    ExpectOnlyItsFilesSwept();
}

TEST_F(PlayerProgramTest, MarkedSaverRunsFullScreen) {
    QProcess player;
    Start(player, QString::fromStdString(saver), {});
    QProcess list;
    list.start("xwininfo", {"-root", "-tree"});
    ASSERT_TRUE(list.waitForFinished(10000));
    const QString tree = QString::fromUtf8(list.readAllStandardOutput());
    const QRegularExpression line("\"Screen Saver\".*\\s(\\d+)x(\\d+)\\+");
    QSize largest;
    for (const QString& text : tree.split('\n')) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch()) {
            const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
            if (size.width() * size.height() > largest.width() * largest.height()) {
                largest = size;
            }
        }
    }
    const QSize screen = QGuiApplication::primaryScreen()->size();
    EXPECT_EQ(largest, screen) << tree.toStdString();
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    Save(shot, "player-fullscreen.png");
    const DemoLook look = Look(shot);
    EXPECT_GT(look.lit, look.area * 8 / 10);
    EXPECT_GT(look.dark, look.area / 4 / 20);
    EXPECT_GT(look.blue, look.area / 4 / 20);
    EXPECT_LT(Terminate(player), 1000);
    ExpectOnlyItsFilesSwept();
}

}  // namespace

// The program's window under a real X server: frames paced by the render tick
// reach the screen with the cleared colour and the statistics text.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdlib>
#include <regex>

#include "app/MainApp.h"
#include "app/qt/RenderWindow.h"
#include "scene/Project.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/SceneRuntime.h"
#include "support/QtApp.h"
#include "support/TempDir.h"

namespace {

// Counts the pixels whose red, green and blue each differ from the colour by at most the
// tolerance, with both ends included.
int CountColour(const QImage& image, QRgb colour, int tolerance) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) <= tolerance &&
                std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
                std::abs(qBlue(p) - qBlue(colour)) <= tolerance) {
                ++count;
            }
        }
    }
    return count;
}

// The window is grabbed from inside the event loop after 2.5 s, and then the loop is quit, so
// exec() returns with the shot taken.
TEST(ShellWindow, EditorWindowDrawsFramesPacedByTheTick) {
    QApplication& application = testsupport::EnsureQtApplication();
    if (!testsupport::HasDisplay()) {
        GTEST_SKIP() << "needs an X server (scripts/test runs the suite under xvfb-run)";
    }
    testsupport::IsolatedHome home;

    app::MainApp mainApp;
    ASSERT_TRUE(mainApp.InitInstance(""));
    ASSERT_NE(mainApp.MainWindow(), nullptr);
    EXPECT_EQ(mainApp.Request().mode, app::RunMode::Editor);
    EXPECT_TRUE(mainApp.Shell().Ready());
    // The frames draw the current scene, the first scene here.
    ASSERT_NE(mainApp.Shell().FirstScene(), nullptr);
    // 0.2 and 0.4 scale to 51 and 102, that is 0x33 and 0x66, the colour counted below.
    mainApp.Shell().FirstScene()->SetBackground({0.0f, 0.2f, 0.4f, 1.0f});

    QImage shot;
    QTimer::singleShot(2500, &application, [&] {
        QWidget* central = mainApp.MainWindow()->centralWidget();
        shot = QGuiApplication::primaryScreen()->grabWindow(central->winId()).toImage();
        application.quit();
    });
    application.exec();

    // More than a second of frames: the statistics line has been built.
    std::string stats = mainApp.Shell().FrameStats();
    // A line such as "60.00 fps (1280x1024x32) (D24S8)" is expected, with a 32-bit back buffer.
    EXPECT_TRUE(std::regex_match(stats, std::regex(R"(\d+\.\d\d fps \(\d+x\d+x32\) \(D\w+\))")))
        << stats;
    EXPECT_GT(mainApp.Shell().FramesPerSecond(), 1.0f);  // frames keep coming, whatever the load
    EXPECT_EQ(mainApp.Shell().DeviceStats().rfind("HAL (hw vp): ", 0), 0u)
        << mainApp.Shell().DeviceStats();

    // What reached the screen.
    ASSERT_FALSE(shot.isNull());
    // If QLX_WRITE_IMAGES names a folder, the shot is saved there for inspection.
    if (const char* out = std::getenv("QLX_WRITE_IMAGES")) {
        shot.save(QString(out) + "/shell-window.png");
    }
    // The scene's background fills the view.
    int area = shot.width() * shot.height();
    // At least 80% of the view must be within 3 of the background colour.
    EXPECT_GT(CountColour(shot, qRgb(0x00, 0x33, 0x66), 3), area * 8 / 10);
    // The yellow text is checked with a looser tolerance, and only 100 pixels are needed.
    EXPECT_GT(CountColour(shot, qRgb(0xff, 0xff, 0x00), 40), 100);  // the yellow text
    mainApp.ExitInstance();
}

TEST(ShellWindow, EditorOpensTheSceneNamedOnItsCommandLineAndPlaysIt) {
    QApplication& application = testsupport::EnsureQtApplication();
    if (!testsupport::HasDisplay()) {
        GTEST_SKIP() << "needs an X server (scripts/test runs the suite under xvfb-run)";
    }
    testsupport::IsolatedHome home;
    testsupport::TempDir dir;
    const std::string path = dir / "green.X2";
    {
        scene::Scene saved;
        saved.SetBackground({0.0f, 0.6f, 0.2f, 1.0f});
        ASSERT_TRUE(scene::SaveScene(saved, path));
    }

    app::MainApp mainApp;
    // startDocument must be set before InitInstance, which opens it.
    mainApp.Shell().startDocument = path;
    ASSERT_TRUE(mainApp.InitInstance(""));
    QImage shot;
    QTimer::singleShot(1200, &application, [&] {
        QWidget* central = mainApp.MainWindow()->centralWidget();
        shot = QGuiApplication::primaryScreen()->grabWindow(central->winId()).toImage();
        application.quit();
    });
    application.exec();

    // The scene runtime's current scene is the opened file, and its clock runs forward.
    scene::Scene* current = scene::GetSceneRuntime().currentScene;
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->FilePath(), path);
    EXPECT_EQ(current->Clock().Direction(), 1);  // playing
    EXPECT_GT(current->Clock().Time(), 0.0f);
    ASSERT_FALSE(shot.isNull());
    // 0.6 and 0.2 scale to 153 and 51, that is 0x99 and 0x33, and they must cover more than half
    // the view.
    EXPECT_GT(CountColour(shot, qRgb(0x00, 0x99, 0x33), 3), shot.width() * shot.height() / 2);
    mainApp.ExitInstance();
}

TEST(ShellWindow, TheEditorTicksTheProjectWhileTheUserPlaysIt) {
    QApplication& application = testsupport::EnsureQtApplication();
    if (!testsupport::HasDisplay()) {
        GTEST_SKIP() << "needs an X server (scripts/test runs the suite under xvfb-run)";
    }
    testsupport::IsolatedHome home;
    testsupport::TempDir dir;
    const std::string path = dir / "second.X2";
    {
        scene::Scene saved;
        ASSERT_TRUE(scene::SaveScene(saved, path));
    }
    app::MainApp mainApp;
    ASSERT_TRUE(mainApp.InitInstance(""));
    scene::Project* project = mainApp.Shell().OwnProject();
    ASSERT_NE(project, nullptr);
    // The second scene goes into slot 1; slot 0 holds the editor's first scene.
    ASSERT_EQ(project->OpenSceneIntoProject(path, -1), 1);
    project->SetActiveScene(0);
    project->SetSequenceKey(3, 1);  // 0.3 s at 10 keys per second: scene 1

    // Stopped, the project leaves the user's scene alone frame after frame.
    bool stayed = false;
    // After 600 ms the stopped project is still on slot 0; it is then played once, and the loop
    // quits 1.2 s later, well past the 0.3 s key.
    QTimer::singleShot(600, &application, [&] {
        stayed = project->CurrentSlot() == 0;
        project->Clock().Play(anim::PlayMode::Once);
    });
    QTimer::singleShot(1800, &application, [&] { application.quit(); });
    application.exec();
    EXPECT_TRUE(stayed);
    // Played, it follows its sequence.
    EXPECT_EQ(project->CurrentSlot(), 1);
    EXPECT_GT(project->Clock().Time(), 0.3f);
    mainApp.ExitInstance();
}

}  // namespace

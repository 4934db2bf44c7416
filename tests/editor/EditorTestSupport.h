#pragma once
// The editor as the program starts it (MainApp with the editor's maker) in a
// test of its own: config and data folders in a temporary folder, file
// choosers answered by the test, and a small .x model built in code.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "app/MainApp.h"
#include "editor/CMainFrame.h"
#include "editor/Editor.h"
#include "editor/EditorCommands.h"
#include "gfx/math/Vector.h"
#include "platform/FileChooser.h"
#include "platform/Files.h"
#include "scene/Scene.h"
#include "scene/SceneRuntime.h"
#include "support/QtApp.h"
#include "support/TempDir.h"

namespace editortest {

inline ::testing::AssertionResult VecNear(const gfx::Vec3& actual, const gfx::Vec3& expected,
                                          float tolerance = 1e-4f) {
    if (std::fabs(actual.x - expected.x) <= tolerance &&
        std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x
           << ", " << expected.y << ", " << expected.z << ")";
}

// Lets the event loop run for a while.
inline void Spin(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    } while (timer.elapsed() < milliseconds);
}

// A box mesh of half size h around (cx, cy, cz) as text .x data.
inline std::string BoxMesh(const std::string& name, float h, float cx = 0, float cy = 0,
                           float cz = 0) {
    std::string text = "Mesh " + name + " {\n 8;\n";
    for (int i = 0; i < 8; ++i) {
        const float x = cx + ((i & 1) != 0 ? h : -h);
        const float y = cy + ((i & 2) != 0 ? h : -h);
        const float z = cz + ((i & 4) != 0 ? h : -h);
        text += " " + std::to_string(x) + ";" + std::to_string(y) + ";" + std::to_string(z) +
                (i == 7 ? ";;\n" : ";,\n");
    }
    const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                              {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    text += " 12;\n";
    for (int f = 0; f < 12; ++f) {
        text += " 3;" + std::to_string(faces[f][0]) + "," + std::to_string(faces[f][1]) + "," +
                std::to_string(faces[f][2]) + (f == 11 ? ";;\n" : ";,\n");
    }
    return text + "}\n";
}

// A body with an arm: frame "Body" (a box of half size 1) with a child
// frame "Arm" (a small box, 3 units along x).
inline std::string WriteBodyWithArm(const std::string& path) {
    const std::string text = "xof 0303txt 0032\nFrame Body {\n" + BoxMesh("BodyMesh", 1.0f) +
                             " Frame Arm {\n  FrameTransformMatrix { 1.0,0.0,0.0,0.0, "
                             "0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 3.0,0.0,0.0,1.0;; }\n" +
                             BoxMesh("ArmMesh", 0.25f) + " }\n}\n";
    platform::WriteWholeFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return path;
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::EnsureQtApplication();
        if (!testsupport::HasDisplay()) {
            GTEST_SKIP() << "needs an X server (scripts/test runs the suite under xvfb-run)";
        }
        home = std::make_unique<testsupport::IsolatedHome>();
        Start();
    }

    void TearDown() override {
        Stop();
        platform::SetOpenFileChooser({});
        platform::SetSaveFileChooser({});
        home.reset();
    }

    // Starts the editor (again, with the same profile).
    void Start() {
        mainApp = std::make_unique<app::MainApp>();
        mainApp->SetEditorMaker(&editor::MakeEditorFrame);
        ASSERT_TRUE(mainApp->InitInstance(""));
        frame = dynamic_cast<editor::CMainFrame*>(mainApp->MainWindow());
        ASSERT_NE(frame, nullptr);
        Spin(300);  // the window laid out, the view sized
        platform::SetOpenFileChooser([this](const platform::OpenFileRequest& request) {
            lastRequest = request;
            return openAnswer;
        });
        platform::SetSaveFileChooser([this](const platform::OpenFileRequest& request) {
            lastRequest = request;
            return saveAnswer;
        });
    }

    // Ends the editor as the program does when its event loop ends.
    void Stop() {
        if (mainApp) {
            mainApp->ExitInstance();
            mainApp.reset();
            frame = nullptr;
        }
    }

    scene::Scene& Scene() { return *scene::GetSceneRuntime().currentScene; }
    bool Run(int id) { return frame->Commands().Run(id); }

    std::unique_ptr<testsupport::IsolatedHome> home;
    testsupport::TempDir work;
    std::unique_ptr<app::MainApp> mainApp;
    editor::CMainFrame* frame = nullptr;
    std::optional<std::string> openAnswer;
    std::optional<std::string> saveAnswer;
    std::optional<platform::OpenFileRequest> lastRequest;
};

}  // namespace editortest

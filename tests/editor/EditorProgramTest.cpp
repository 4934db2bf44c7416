// The editor as a user drives it: the real qlxm on the display, keys and
// clicks sent through the X server (xdotool), the scene saved through the
// save command's dialog and read back with qlxm-tool dump.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "support/QtApp.h"
#include "support/TempDir.h"

namespace {

const QString kQlxm = QStringLiteral(QLX_BIN_DIR "/qlxm");
const QString kTool = QStringLiteral(QLX_BIN_DIR "/qlxm-tool");

// A stored entry of a dumped store, by key; null when absent.
std::optional<QJsonObject> Entry(const QJsonObject& store, int key) {
    for (const QJsonValue& value : store.value("entries").toArray()) {
        const QJsonObject entry = value.toObject();
        if (entry.value("key").toInt() == key) {
            return entry;
        }
    }
    return std::nullopt;
}

std::vector<uint8_t> Bytes(const QJsonObject& entry) {
    const QByteArray hex = QByteArray::fromHex(entry.value("hex").toString().toLatin1());
    return {hex.begin(), hex.end()};
}

float FloatAt(const std::vector<uint8_t>& bytes, size_t offset) {
    float value = 0.0f;
    if (offset + 4 <= bytes.size()) {
        std::memcpy(&value, bytes.data() + offset, 4);  // little-endian, as stored
    }
    return value;
}

int32_t IntAt(const std::vector<uint8_t>& bytes, size_t offset) {
    int32_t value = -1;
    if (offset + 4 <= bytes.size()) {
        std::memcpy(&value, bytes.data() + offset, 4);
    }
    return value;
}

class EditorProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::EnsureQtApplication();
        if (!testsupport::HasDisplay()) {
            GTEST_SKIP() << "needs an X server (scripts/test runs the suite under xvfb-run)";
        }
        if (QStandardPaths::findExecutable("xdotool").isEmpty()) {
            GTEST_SKIP() << "needs xdotool (scripts/setup installs it)";
        }
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home / "config"));
        environment.insert("XDG_DATA_HOME", QString::fromStdString(home / "data"));
    }

    void TearDown() override {
        if (editor.state() != QProcess::NotRunning) {
            editor.kill();
            editor.waitForFinished();
        }
    }

    int Run(const QString& program, const QStringList& arguments, QString* out = nullptr) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        if (out != nullptr) {
            *out = QString::fromUtf8(process.readAllStandardOutput());
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    static void Wait(int milliseconds) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
    }

    // Keys and clicks as the X server delivers them to the focused window.
    void Xdo(const QStringList& arguments) {
        ASSERT_EQ(Run("xdotool", arguments), 0) << arguments.join(' ').toStdString();
        Wait(250);
    }
    void Keys(const QStringList& keys) { Xdo(QStringList{"key", "--delay", "120"} + keys); }
    void Type(const std::string& text) {
        Xdo({"type", "--delay", "10", QString::fromStdString(text)});
    }

    // Where the window titled title lies on the screen (the largest one), or
    // an empty rectangle.
    QRect WindowOnScreen(const QString& title) {
        QString tree;
        if (Run("xwininfo", {"-root", "-tree"}, &tree) != 0) {
            return {};
        }
        const QRegularExpression line(
            "\"" + QRegularExpression::escape(title) +
            "\".*\\s(\\d+)x(\\d+)[+-]-?\\d+[+-]-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)");
        QRect best;
        for (const QString& text : tree.split('\n')) {
            const QRegularExpressionMatch match = line.match(text);
            if (match.hasMatch()) {
                const QRect rect(match.captured(3).toInt(), match.captured(4).toInt(),
                                 match.captured(1).toInt(), match.captured(2).toInt());
                if (rect.width() * rect.height() > best.width() * best.height()) {
                    best = rect;
                }
            }
        }
        return best;
    }

    QRect WaitForWindow(const QString& title, int milliseconds = 15000) {
        QElapsedTimer timer;
        timer.start();
        QRect window;
        while (!window.isValid() && timer.elapsed() < milliseconds) {
            Wait(200);
            window = WindowOnScreen(title);
        }
        return window;
    }

    // The dumped scene file as JSON (every blob in full).
    QJsonObject Dump(const std::string& path) {
        QString text;
        EXPECT_EQ(Run(kTool, {"dump", "--full", QString::fromStdString(path)}, &text), 0);
        return QJsonDocument::fromJson(text.toUtf8()).object();
    }

    // The object record of a slot: its root node's kind code and scale x.
    struct ObjectSeen {
        bool present = false;
        int32_t kind = -1;
        float scale = 0.0f;
    };
    static ObjectSeen Object(const QJsonObject& file, int slot) {
        ObjectSeen seen;
        const auto object = Entry(file, 1000 + slot);
        if (!object) {
            return seen;
        }
        seen.present = true;
        const QJsonObject record = object->value("store").toObject();
        const QJsonObject root = Entry(record, 0).value_or(QJsonObject()).value("store").toObject();
        if (const auto header = Entry(root, 1)) {
            seen.kind = IntAt(Bytes(*header), 524);
        }
        const QJsonObject placement =
            Entry(root, 10).value_or(QJsonObject()).value("store").toObject();
        if (const auto data = Entry(placement, 0)) {
            seen.scale = FloatAt(Bytes(*data), 12);
        }
        return seen;
    }

    testsupport::TempDir home;
    testsupport::TempDir work;
    QProcessEnvironment environment;
    QProcess editor;
};

TEST_F(EditorProgramTest, BuildsASceneSavesItAndAsksBeforeChangesAreLost) {
    QString printed;
    ASSERT_EQ(Run(kTool, {"make-demo", QString::fromStdString(work.Path())}, &printed), 0);
    const std::string model = work / "tower.x";
    const std::string saved = work / "built.X2";

    editor.setProcessEnvironment(environment);
    editor.start(kQlxm, {});
    ASSERT_TRUE(editor.waitForStarted(10000));
    ASSERT_TRUE(WaitForWindow("Nerulia 3D").isValid()) << editor.readAllStandardError().data();
    const QRect view = WaitForWindow("Quillax Viewport");
    ASSERT_TRUE(view.isValid());
    const QString x = QString::number(view.center().x());
    const QString y = QString::number(view.center().y());
    Xdo({"mousemove", x, y, "click", "1"});

    // Create: a camera, a directional light and a particle system from the
    // menu, walked with the keyboard (File, then right to Create).
    Keys({"alt+f", "Right", "Right", "Right", "Return"});
    Keys({"alt+f", "Right", "Right", "Right", "Down", "Return"});
    Keys({"alt+f", "Right", "Right", "Right", "Down", "Down", "Down", "Down", "Return"});
    // F4 loads an object through "Load X-Files".
    Keys({"F4"});
    ASSERT_TRUE(WaitForWindow("Load X-Files").isValid());
    Type(model);
    Keys({"Return"});
    Wait(500);
    // Ctrl+click selects the object in the middle of the view; keypad +
    // makes it 3 % larger.
    Xdo({"mousemove", x, y, "keydown", "ctrl", "click", "1", "keyup", "ctrl"});
    Keys({"KP_Add"});
    // Recording on, the camera flies up while Up is held, and its release
    // records a position key.
    Keys({"alt+a"});
    Xdo({"keydown", "Up", "sleep", "0.4", "keyup", "Up"});
    Keys({"alt+a"});
    if (const char* out = std::getenv("QLX_WRITE_IMAGES")) {
        const QRect frame = WindowOnScreen("Nerulia 3D");
        QGuiApplication::primaryScreen()
            ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
            .save(QString(out) + "/editor-built.png");
    }

    // File, Save Scene: the dialog is answered with the file's path.
    Keys({"alt+f", "s"});
    ASSERT_TRUE(WaitForWindow("Save Scene").isValid());
    Type(saved);
    Keys({"Return"});
    Wait(800);
    const QJsonObject first = Dump(saved);
    ASSERT_FALSE(first.isEmpty()) << "nothing saved at " << saved;

    // The objects: the particle system (kind 103) and the mesh.
    const ObjectSeen particles = Object(first, 0);
    const ObjectSeen mesh = Object(first, 1);
    EXPECT_TRUE(particles.present);
    EXPECT_EQ(particles.kind, 103);
    ASSERT_TRUE(mesh.present);
    EXPECT_EQ(mesh.kind, 0);
    EXPECT_GT(mesh.scale, 0.0f);
    EXPECT_TRUE(Entry(first, 1901).has_value()) << "the new camera";
    EXPECT_TRUE(Entry(first, 2000).has_value()) << "the light";
    // The default camera flew up from y = 3 and keeps a position key at
    // frame 0 (the clock stands at 0).
    const QJsonObject camera = Entry(first, 1900).value_or(QJsonObject()).value("store").toObject();
    const QJsonObject placement =
        Entry(camera, 1).value_or(QJsonObject()).value("store").toObject();
    EXPECT_GT(FloatAt(Bytes(Entry(placement, 0).value_or(QJsonObject())), 4), 3.5f);
    const QJsonObject channel =
        Entry(placement, 10).value_or(QJsonObject()).value("store").toObject();
    const auto track = Entry(channel, 10);
    ASSERT_TRUE(track.has_value()) << "no key in the camera's position channel";
    EXPECT_EQ(IntAt(Bytes(*track), 0), 1);  // one key
    EXPECT_EQ(IntAt(Bytes(*track), 4), 0);  // at frame 0

    // Without a window manager the focus stays with the closed dialog: a
    // click gives it back to the editor.
    Xdo({"mousemove", x, y, "click", "1"});
    // Delete the selected mesh and undo: it comes back. Then one more edit.
    Keys({"ctrl+Delete"});
    Keys({"ctrl+z"});
    Keys({"KP_Add"});

    // Closing asks; Escape cancels and the editor stays.
    Keys({"alt+f", "x"});
    EXPECT_TRUE(WaitForWindow("Unsaved Changes").isValid());
    Keys({"Escape"});
    Wait(800);
    EXPECT_EQ(editor.state(), QProcess::Running);
    EXPECT_FALSE(WindowOnScreen("Unsaved Changes").isValid());
    Xdo({"mousemove", x, y, "click", "1"});
    // Closing again and answering Save (the default) writes the scene to its
    // file and ends the program.
    Keys({"alt+f", "x"});
    ASSERT_TRUE(WaitForWindow("Unsaved Changes").isValid());
    Keys({"Return"});
    // (waitForFinished is false for a process that has already ended.)
    ASSERT_TRUE(editor.state() == QProcess::NotRunning || editor.waitForFinished(20000));
    EXPECT_EQ(editor.exitCode(), 0);

    const ObjectSeen kept = Object(Dump(saved), 1);
    EXPECT_TRUE(kept.present) << "undo brought the mesh back";
    EXPECT_NEAR(kept.scale, mesh.scale * 1.03f, mesh.scale * 1e-4f);
}

}  // namespace

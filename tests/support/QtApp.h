#pragma once
// One QApplication for a whole test binary: on the X display when there is
// one (scripts/test runs under xvfb-run), else on Qt's offscreen platform.

#include <QApplication>
#include <cstdlib>

namespace testsupport {

inline QApplication& EnsureQtApplication() {
    if (auto* existing = qobject_cast<QApplication*>(QApplication::instance())) {
        return *existing;
    }
    if (std::getenv("DISPLAY") == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "qlxm-test";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

inline bool HasDisplay() {
    return QGuiApplication::platformName() == "xcb";
}

}  // namespace testsupport

// qlxm: the scene editor Quillax and the aquarium player Nerulia.

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/MainApp.h"
#include "editor/Editor.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"

int main(int argc, char** argv) {
    // The program name is left out of the argument list.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // The document argument is removed before joining, so commandLine holds only the remaining
    // switches.
    std::string document = app::TakeDocumentArgument(arguments);
    std::string commandLine = app::JoinArguments(arguments);
    // The version check runs before QApplication is made, so printing the version does not start
    // the GUI.
    if (commandLine == "--version") {
        std::printf("qlxm %s\n", QLX_VERSION);
        return 0;
    }
    QApplication application(argc, argv);
    application.setApplicationName("QLXM");
    application.setOrganizationName("Vortane");
    // Messages go to a message box while the program has windows.
    platform::SetMessageSink([](const std::string& title, const std::string& text) {
        std::string shown = text;
        // Trailing newlines, which many ErrorText messages have, are stripped before printing and
        // showing.
        while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) {
            shown.pop_back();
        }
        std::fprintf(stderr, "%s: %s\n", title.c_str(), shown.c_str());
        QMessageBox::information(nullptr, QString::fromStdString(title),
                                 QString::fromStdString(shown));
    });

    app::MainApp mainApp;
    // The program runs as the player when it is started under the player's executable name.
    mainApp.SetStartedAsPlayer(argc > 0 &&
                               platform::FileNameOfPath(argv[0]) == app::MainApp::kPlayerName);
    mainApp.SetEditorMaker(&editor::MakeEditorFrame);
    mainApp.Shell().startDocument = document;
    // A refused start returns 0 without entering the event loop.
    if (!mainApp.InitInstance(commandLine)) {
        return 0;
    }
    int result = application.exec();
    // ExitInstance runs after the event loop has returned.
    mainApp.ExitInstance();
    return result;
}

// verkehrsmessung: the desktop program. Its only argument, when given and not empty, is the
// document to open at start-up; --version prints the version instead and opens no window.
#include "document/WindowService.h"
#include "document/gui/MainWindow.h"
#include "document/gui/QtWindows.h"
#include "foundation/gui/QtDialogs.h"
#include "foundation/gui/VmApplication.h"
#include "programs/Version.h"

#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    // Answered before the application exists, so it needs no display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("verkehrsmessung %s\n", VersionNumber);
        return 0;
    }
    VmApplication app(argc, argv);
    QtDialogs dialogs;
    SetDialogs(&dialogs);
    QtWindows windows;
    SetWindows(&windows);
    int result = 0;
    {
        MainWindow mainWindow;
        // Closing the main window ends the program, whatever record windows are open.
        QObject::connect(&mainWindow, &MainWindow::Closed, &app, &QApplication::quit);
        // Ending the program from the error dialog asks about unsaved work as closing does.
        app.MayEnd = [&mainWindow] { return mainWindow.Document.FormClose(); };
        mainWindow.show();
        // Opened from the event loop, so an error (a missing file) reaches the error dialog
        // like that of any command, and the window shows the empty document.
        const std::string fileName = argc > 1 ? argv[1] : "";
        QTimer::singleShot(0, &mainWindow,
                           [&mainWindow, fileName] { mainWindow.OpenCommandLineFile(fileName); });
        result = app.exec();
        app.MayEnd = nullptr;
    }
    SetWindows(nullptr);
    SetDialogs(nullptr);
    return result;
}

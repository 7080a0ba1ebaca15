// verkehrsmessung: the desktop program. Its only argument, when given and not empty, is the
// document to open at start-up.
#include "document/gui/MainWindow.h"
#include "foundation/gui/QtDialogs.h"
#include "document/gui/QtWindows.h"
#include "foundation/gui/VmApplication.h"
#include "routes/Route.h"

#include <QTimer>

#include <string>

int main(int argc, char** argv) {
    // The one route of the program outlives the application object and every window.
    TCurrentRouteScope currentRoute;
    VmApplication app(argc, argv);
    QtDialogs dialogs;
    SetDialogs(&dialogs);
    QtWindows windows;
    SetWindows(&windows);
    int result = 0;
    {
        TForm3 mainWindow(*CurrentRoute);
        // Closing the main window ends the program, whatever record windows are open.
        QObject::connect(&mainWindow, &TForm3::Closed, &app, &QApplication::quit);
        mainWindow.show();
        // Opened from the event loop, so an error (a missing file) reaches the error dialog
        // like that of any command, and the window shows the empty document.
        const std::string fileName = argc > 1 ? argv[1] : "";
        QTimer::singleShot(0, &mainWindow,
                           [&mainWindow, fileName] { mainWindow.OpenCommandLineFile(fileName); });
        result = app.exec();
    }
    SetWindows(nullptr);
    SetDialogs(nullptr);
    return result;
}

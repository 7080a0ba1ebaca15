// verkehrsmessung: the desktop program.
#include "app/gui/QtDialogs.h"
#include "app/gui/StartForm.h"
#include "app/gui/VmApplication.h"
#include "routes/Route.h"

int main(int argc, char** argv) {
    // The one route of the program outlives the application object and every window.
    TCurrentRouteScope currentRoute;
    VmApplication app(argc, argv);
    QtDialogs dialogs;
    SetDialogs(&dialogs);
    int result = 0;
    {
        TStartForm mainWindow;
        mainWindow.show();
        result = app.exec();
    }
    SetDialogs(nullptr);
    return result;
}

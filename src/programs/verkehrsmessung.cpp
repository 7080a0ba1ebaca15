// verkehrsmessung: the desktop program.
#include "app/QtDialogs.h"
#include "app/StartForm.h"
#include "app/VmApplication.h"

int main(int argc, char** argv) {
    VmApplication app(argc, argv);
    QtDialogs dialogs;
    SetDialogs(&dialogs);
    TStartForm mainWindow;
    mainWindow.show();
    const int result = app.exec();
    SetDialogs(nullptr);
    return result;
}

/*
 * Gives the main window its caption and initial size.
 */
#include "app/gui/StartForm.h"

TStartForm::TStartForm(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle("Verkehrsmessung");
    resize(640, 480);
}

#pragma once

// VehicleDialog: "Fahrzeug…" of the measurement window, a field per figure of the vehicle model.
// OK reads them through VehicleFromTexts; a field that makes no sense is named in a message and
// gets the focus, and the dialog stays open.

#include "measurement/VehicleModel.h"

#include <QDialog>

class QDialogButtonBox;
class QLineEdit;

class VehicleDialog : public QDialog {
    Q_OBJECT
public:
    // Shows `vehicle` in the fields.
    VehicleDialog(const TVehicleModel& vehicle, QWidget* parent);

    QLineEdit* nameEdit;
    QLineEdit* figureEdits[VehicleFigureCount]; // in the order of TVehicleFigure
    QDialogButtonBox* buttons;                  // OK and "Abbrechen"

    // The vehicle read when OK closed the dialog; the one shown before that.
    const TVehicleModel& Vehicle() const { return vehicle_; }

    void accept() override;

private:
    TVehicleModel vehicle_;
};

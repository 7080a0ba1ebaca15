#pragma once

// VehicleDialog: "Fahrzeug…" of the measurement window. One field per figure of the vehicle
// model with its German label (VehicleFigureLabel), and the name. OK reads the fields through
// VehicleFromTexts (measurement core): a field that is no number or makes no physical sense is
// named in a message (IDialogs::ShowMessage) and gets the focus, and the dialog stays open;
// otherwise the dialog closes accepted with the vehicle read. Cancel closes it and changes
// nothing.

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

/*
 * Turns a vehicle into editable texts and back. The constructor fills one line edit per text and
 * keeps a copy of the vehicle; OK collects the texts in the same index order and hands them, with
 * that copy, to the parser. An empty fault string ends the dialog, any other keeps it open for
 * correction.
 */
#include "measurement/gui/VehicleDialog.h"

#include "foundation/Services.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

VehicleDialog::VehicleDialog(const TVehicleModel& vehicle, QWidget* parent)
    : QDialog(parent), vehicle_(vehicle) {
    setWindowTitle("Fahrzeug");
    const TVehicleTexts texts = VehicleTexts(vehicle);
    auto* form = new QFormLayout;
    nameEdit = new QLineEdit(QString::fromStdString(texts.Name), this);
    form->addRow(QString::fromUtf8(VehicleNameLabel), nameEdit);
    // The index is both the array position and the TVehicleFigure value, so label, text and edit
    // of a row belong together; accept() relies on the same pairing.
    for (std::size_t figure = 0; figure < VehicleFigureCount; ++figure) {
        figureEdits[figure] = new QLineEdit(QString::fromStdString(texts.Figures[figure]), this);
        form->addRow(QString::fromUtf8(VehicleFigureLabel(static_cast<TVehicleFigure>(figure))),
                     figureEdits[figure]);
    }
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText("Abbrechen");
    connect(buttons, &QDialogButtonBox::accepted, this, &VehicleDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &VehicleDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void VehicleDialog::accept() {
    TVehicleTexts texts;
    texts.Name = nameEdit->text().toStdString();
    for (std::size_t figure = 0; figure < VehicleFigureCount; ++figure)
        texts.Figures[figure] = figureEdits[figure]->text().toStdString();
    const std::string fault = VehicleFromTexts(texts, vehicle_);
    if (fault.empty()) {
        // The qualified call reaches the base class, which closes the dialog with the result
        // Accepted; unqualified, it would recurse.
        QDialog::accept();
        return;
    }
    Dialogs().ShowMessage(fault);
    // The field the message names: its label begins the message.
    QLineEdit* field = nameEdit;
    // The name field stays chosen when the message begins with no figure's label.
    for (std::size_t figure = 0; figure < VehicleFigureCount; ++figure)
        if (fault.starts_with(VehicleFigureLabel(static_cast<TVehicleFigure>(figure))))
            field = figureEdits[figure];
    field->setFocus();
    field->selectAll();
}

#include "foundation/gui/QtDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

QWidget* DialogParent() {
    return QApplication::activeWindow();
}

TAnswer AnswerOf(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Yes:
        return TAnswer::Yes;
    case QMessageBox::No:
        return TAnswer::No;
    case QMessageBox::Abort:
        return TAnswer::Abort;
    case QMessageBox::Ignore:
        return TAnswer::Ignore;
    case QMessageBox::Save:
        return TAnswer::Save;
    case QMessageBox::Discard:
        return TAnswer::Discard;
    default:
        return TAnswer::Closed;
    }
}

// The question with "Ja", "Nein" and "Verwerfen"; the third button's name is the program's own,
// whatever the translation of Qt calls it.
QMessageBox::StandardButton AskYesNoDiscard(const std::string& caption,
                                            const std::string& message) {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption),
                    QString::fromStdString(message),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Discard, DialogParent());
    box.setDefaultButton(QMessageBox::NoButton);
    if (QAbstractButton* discard = box.button(QMessageBox::Discard))
        discard->setText(QStringLiteral("Verwerfen"));
    if (box.exec() == -1)
        return QMessageBox::NoButton;
    return box.standardButton(box.clickedButton());
}

} // namespace

void QtDialogs::ShowMessage(const std::string& text) {
    QMessageBox::information(DialogParent(), QApplication::applicationDisplayName(),
                             QString::fromStdString(text), QMessageBox::Ok);
}

TAnswer QtDialogs::Ask(const std::string& caption, const std::string& message, TButtons buttons) {
    if (buttons == TButtons::YesSaveAbort)
        return AskYesSaveAbort(caption, message);
    QMessageBox::StandardButtons pair = QMessageBox::Yes | QMessageBox::No;
    if (buttons == TButtons::YesAbort)
        pair = QMessageBox::Yes | QMessageBox::Abort;
    else if (buttons == TButtons::AbortIgnore)
        pair = QMessageBox::Abort | QMessageBox::Ignore;
    if (buttons == TButtons::YesNoDiscard)
        return AnswerOf(AskYesNoDiscard(caption, message));
    return AnswerOf(QMessageBox::question(DialogParent(), QString::fromStdString(caption),
                                          QString::fromStdString(message), pair,
                                          QMessageBox::NoButton));
}

TAnswer QtDialogs::AskYesSaveAbort(const std::string& caption, const std::string& message) {
    // The texts are set here, whatever translation Qt loaded; "Abbrechen" is the default, so
    // Enter never throws work away, and Escape answers it too.
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption),
                    QString::fromStdString(message),
                    QMessageBox::Yes | QMessageBox::Save | QMessageBox::Abort, DialogParent());
    box.button(QMessageBox::Yes)->setText("Ja");
    box.button(QMessageBox::Save)->setText("Speichern");
    box.button(QMessageBox::Abort)->setText("Abbrechen");
    box.setDefaultButton(QMessageBox::Abort);
    box.setEscapeButton(QMessageBox::Abort);
    box.exec();
    return AnswerOf(box.standardButton(box.clickedButton()));
}

bool QtDialogs::ReportError(const std::string& text) {
    const auto answer = QMessageBox::critical(
        DialogParent(), QApplication::applicationDisplayName(), QString::fromStdString(text),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    return answer != QMessageBox::Cancel;
}

bool QtDialogs::ChooseOpenFile(std::string& fileName) {
    // No filter and no default extension: a document may have any name.
    const QString chosen =
        QFileDialog::getOpenFileName(DialogParent(), QString(), QString::fromStdString(fileName));
    if (chosen.isEmpty())
        return false;
    fileName = chosen.toStdString();
    return true;
}

bool QtDialogs::ChooseSaveFile(std::string& fileName) {
    // The main window asks its own question before it overwrites a file.
    const QString chosen =
        QFileDialog::getSaveFileName(DialogParent(), QString(), QString::fromStdString(fileName),
                                     QString(), nullptr, QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return false;
    fileName = chosen.toStdString();
    return true;
}

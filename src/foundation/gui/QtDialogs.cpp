/*
 * Shows modal Qt dialogs over the active window and turns what the user did into plain answers: a
 * TAnswer, a bool or an index. Texts come in as std::string and are converted to QString and back
 * at this border. Ask takes one of three routes by the button set, and each ends in AnswerOf. The
 * file choosers use fileName both as the proposal and as the result, and write it only when a file
 * was chosen.
 */
#include "foundation/gui/QtDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace {

// With no active window this is null, and the dialog then opens as a window without a parent.
QWidget* DialogParent() {
    return QApplication::activeWindow();
}

// NoButton, like a button not listed here, becomes Closed, so a caller has to expect that answer
// beside the buttons it offered.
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
    // Yes and No also serve a button set that none of the tests here names.
    QMessageBox::StandardButtons pair = QMessageBox::Yes | QMessageBox::No;
    if (buttons == TButtons::YesAbort)
        pair = QMessageBox::Yes | QMessageBox::Abort;
    else if (buttons == TButtons::AbortIgnore)
        pair = QMessageBox::Abort | QMessageBox::Ignore;
    if (buttons == TButtons::YesNoDiscard)
        return AnswerOf(AskYesNoDiscard(caption, message));
    // With no default named, Qt picks one itself. Escape answers No in the first pair and Abort in
    // the other two, because Qt takes the only button with a reject or no role as the escape
    // button.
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
    // The return value of exec is not needed: closing the box records the escape button as the
    // clicked one, so it comes out as Abort and not as Closed.
    return AnswerOf(box.standardButton(box.clickedButton()));
}

// False only for Cancel. Enter gives OK; Escape or closing the box gives Cancel, which Qt makes
// the escape button by itself.
bool QtDialogs::ReportError(const std::string& text) {
    const auto answer = QMessageBox::critical(
        DialogParent(), QApplication::applicationDisplayName(), QString::fromStdString(text),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    return answer != QMessageBox::Cancel;
}

// A path to a file opens the dialog in that file's folder with the file selected. After a cancel
// the string still holds what the caller passed.
bool QtDialogs::ChooseOpenFile(std::string& fileName) {
    // No filter and no default extension: a document may have any name.
    const QString chosen =
        QFileDialog::getOpenFileName(DialogParent(), QString(), QString::fromStdString(fileName));
    if (chosen.isEmpty())
        return false;
    fileName = chosen.toStdString();
    return true;
}

void QtDialogs::ShowError(const std::string& text) {
    QMessageBox::warning(DialogParent(), QApplication::applicationDisplayName(),
                         QString::fromStdString(text), QMessageBox::Ok);
}

bool QtDialogs::ChooseOpenFileIn(const std::string& caption,
                                 const std::vector<std::string>& filters, const std::string& folder,
                                 std::string& fileName) {
    QStringList filterList;
    for (const std::string& filter : filters)
        filterList.push_back(QString::fromStdString(filter));
    // Qt expects the filters in one string, parted by double semicolons: "A (*.a)" and "B (*.b)"
    // become "A (*.a);;B (*.b)". A file already named takes precedence over the folder as the
    // starting place.
    const QString chosen = QFileDialog::getOpenFileName(
        DialogParent(), QString::fromStdString(caption),
        QString::fromStdString(fileName.empty() ? folder : fileName), filterList.join(";;"));
    if (chosen.isEmpty())
        return false;
    fileName = chosen.toStdString();
    return true;
}

std::optional<std::size_t> QtDialogs::ChooseItem(const std::string& caption,
                                                 const std::string& prompt,
                                                 const std::vector<std::string>& items) {
    QDialog dialog(DialogParent());
    dialog.setWindowTitle(QString::fromStdString(caption));
    auto* layout = new QVBoxLayout(&dialog);
    auto* promptLabel = new QLabel(QString::fromStdString(prompt), &dialog);
    auto* itemList = new QListWidget(&dialog);
    itemList->setObjectName(QStringLiteral("itemList"));
    for (const std::string& item : items)
        itemList->addItem(QString::fromStdString(item));
    // On an empty list this selects nothing and currentRow stays -1, which the check after exec
    // turns into no choice even on OK.
    itemList->setCurrentRow(0);
    promptLabel->setBuddy(itemList);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    layout->addWidget(promptLabel);
    layout->addWidget(itemList);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The first click has already made the item current, so the signal's argument can be dropped
    // and the row is read after exec, as for OK.
    QObject::connect(itemList, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted || itemList->currentRow() < 0)
        return std::nullopt;
    // Rows were added in the order of items, so the row is the index into it: the third item gives
    // 2.
    return static_cast<std::size_t>(itemList->currentRow());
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

/*
 * Turns each recovery record found in the folder into a question and carries out the answer.
 * OfferRecovery restores a record in memory first, because the question quotes the summary of what
 * came back, and touches the open document only after a yes. The text helpers build the German
 * wording from the record's info. A record is removed only when it restored nothing, was taken
 * over by the document, or was discarded after a second question.
 */
#include "document/RecoveryOffer.h"

#include "document/Document.h"
#include "foundation/DateTime.h"
#include "foundation/Services.h"

#include <cstdio>
#include <exception>
#include <vector>

namespace {

// "am 17.05.2024 um 06:30 Uhr", or nothing for a time outside the calendar.
std::string WhenText(double dateTime) {
    if (!InCalendar(dateTime))
        return {};
    const TDateParts parts = DecodeDateTime(dateTime);
    // The text for a four-digit year takes 26 characters and the closing null, so 48 bytes leave
    // room; snprintf would cut a longer one off.
    char text[48];
    std::snprintf(text, sizeof text, "am %02d.%02d.%04d um %02d:%02d Uhr", parts.Day, parts.Month,
                  parts.Year, parts.Hour, parts.Minute);
    return text;
}

// "des Dokuments „PATH“", or of a new one.
std::string DocumentText(const TRecoveryInfo& info) {
    if (info.DocumentPath.empty())
        return "eines neuen Dokuments ohne Namen";
    return "des Dokuments „" + info.DocumentPath + "“";
}

} // namespace

std::string RecoveryQuestion(const TRecoveryInfo& info, const TRecoveredDocument& restored) {
    const std::string when = WhenText(info.Time);
    std::string question = "Das Programm wurde beendet, ohne die Arbeit " + DocumentText(info) +
                           " zu sichern" + (when.empty() ? "" : " (begonnen " + when + ")") +
                           ". Erhalten sind: " + restored.Summary + ".";
    // A path in the record with no file name in the result means the work comes back unnamed; a
    // document that never had a name skips this sentence.
    if (!info.DocumentPath.empty() && restored.FileName.empty())
        question += " Die Datei gibt es nicht mehr; die Arbeit wird in ein neues Dokument ohne "
                    "Namen wiederhergestellt.";
    question += "\n\nJetzt wiederherstellen? „Ja“ öffnet das Dokument mit dieser Arbeit als "
                "ungesicherte Änderungen, „Nein“ fragt beim nächsten Start wieder, „Verwerfen“ "
                "löscht die Wiederherstellungsdaten.";
    return question;
}

std::string RecoveryDiscardQuestion(const TRecoveryInfo& info) {
    return "Sollen die Wiederherstellungsdaten " + DocumentText(info) +
           " gelöscht werden? Die Arbeit, die sie enthalten, ist dann verloren.";
}

bool OfferRecovery(TDocument& document, const std::string& folder) {
    std::vector<TOrphanedRecord> records = FindOrphanedRecords(folder);
    for (TOrphanedRecord& record : records) {
        TRecoveredDocument restored;
        try {
            restored = record.Restore();
        } catch (const std::exception& error) {
            Dialogs().ShowMessage(error.what());
            continue;
        }
        // Only recovery errors are caught below. Any other exception from opening the document
        // leaves the function before Remove is reached, so the record survives.
        try {
            if (restored.Summary.empty()) {
                // Begun, but killed before it held anything.
                record.Remove();
                continue;
            }
            switch (Dialogs().Ask(RecoveryCaption, RecoveryQuestion(record.Info(), restored),
                                  TButtons::YesNoDiscard)) {
            case TAnswer::Yes:
                // The document keeps its own record of the restored work before this one goes.
                document.OpenRestored(restored.Lines, restored.FileName);
                for (const std::string& fault : restored.Faults)
                    Dialogs().ShowMessage(fault);
                // Caught here and not by the outer handler, which would go on to the next record:
                // a second yes would then replace the document just restored.
                try {
                    record.Remove();
                } catch (const TRecoveryError& error) {
                    Dialogs().ShowMessage(error.what());
                }
                return true;
            case TAnswer::Discard:
                if (Consents(Dialogs().Ask(RecoveryCaption, RecoveryDiscardQuestion(record.Info()),
                                           TButtons::YesNo),
                             TAnswer::No))
                    record.Remove();
                break;
            // This break leaves only the switch: the record stays untouched and the loop asks
            // about the next one.
            default:
                break;
            }
        } catch (const TRecoveryError& error) {
            Dialogs().ShowMessage(error.what());
        }
    }
    return false;
}

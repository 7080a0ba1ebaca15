#pragma once

// The offer at start-up of the recovery records that programs gone left in the state folder
// (recovery/RecoveryRecord.h): one question per record, captioned "Wiederherstellung", naming
// the document, when its record began and what would be restored, with three answers:
//  - "Ja" opens the document with the work restored, as unsaved changes (a count or recording
//    that ran stands stopped at its last event; nothing is written to the file), then tells
//    what could not be restored;
//  - "Nein" (or a dialog closed without an answer) leaves the record for the next start;
//  - "Verwerfen" removes the record, after a second question.
// Records are offered oldest first. Only one document is open at a time: after a "Ja" the
// later records are not asked about now but at the next start, so that no answer is given that
// could not be carried out.

#include "recovery/RecoveryRecord.h"

#include <string>

class TDocument;

// The caption of the questions and messages.
inline constexpr const char* RecoveryCaption = "Wiederherstellung";

// The question about a record that restores as `restored`.
std::string RecoveryQuestion(const TRecoveryInfo& info, const TRecoveredDocument& restored);
// The second question before a record is removed.
std::string RecoveryDiscardQuestion(const TRecoveryInfo& info);

// Offers the records of `folder` whose programs have gone, through the dialogs. Returns whether
// one was restored into `document`. A record that restores nothing is removed without a
// question; one that cannot be read is named in a message and stays.
bool OfferRecovery(TDocument& document, const std::string& folder);

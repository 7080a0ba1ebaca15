#pragma once

// What the counting window decides, without any widget: the start and stop of a count, the
// vehicles clicked or keyed in (each with its moment) and their undo, the direction of the route
// on the screen, the time fields and the apply button, and the table of intervals with its
// length. The window (count/gui) forwards the user's events here and shows the state the logic
// hands it through ICountingView; the data lives in the count record, the state of the
// conversation (running, direction, changed time fields, the undo history, the caption, the
// interval length) here.

#include "count/CountIntervals.h"
#include "count/CountRecord.h"
#include "foundation/DateTime.h"
#include "foundation/Keys.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The contents of the date, hour and minute fields (the date-time 0 by default) and of the
// duration field. StartEmpty: the date, hour and minute fields show nothing (a count never
// started has no start to show); the date-time 0 stands in them.
struct TCountTimeFields : TDateFields {
    std::string DurationText = "0";
    bool StartEmpty = false;
};

// Which way a clicked arrow button points.
enum class TArrow { Left, Right };

// A key pressed in the counting window and the modifiers held; a digit is the same key from the
// main keys or the numeric keypad.
struct TCountKey {
    TKey Key = TKey::Other;
    bool Ctrl = false;
    bool Alt = false;
    bool Shift = false;
    bool Meta = false;
    // The key is held down and the platform repeats it.
    bool AutoRepeat = false;
};

// What a key does in the counting window.
struct TKeyCommand {
    enum class TKind { None, Count, Undo };
    TKind Kind = TKind::None;
    // For Count: the class, and whether the vehicle travels with the route (entry 2k) or
    // against it (entry 2k + 1).
    int32_t VehicleClass = 0;
    bool WithRoute = false;
    friend bool operator==(const TKeyCommand&, const TKeyCommand&) = default;
};

// The tooltips of the arrow buttons, in class order: which key counts as the button does in the
// present direction.
struct TArrowToolTips {
    std::array<std::string, TCountRecord::ClassCount> Left;
    std::array<std::string, TCountRecord::ClassCount> Right;
};

// The table of intervals below the counters.
struct TIntervalState {
    int32_t Minutes = DefaultIntervalMinutes; // the length chosen
    // Above the table, or in its place when the count has no moments (IntervalTable).
    std::string Note;
    // The column titles, the class word and the direction on two lines ("PKW\nmit"); empty
    // when there is no table.
    std::vector<std::string> Header;
    // One row per interval, then the sum row.
    std::vector<std::vector<std::string>> Rows;
    // The lines below the table (WindowFigureLines).
    std::vector<std::string> FigureLines;
    friend bool operator==(const TIntervalState&, const TIntervalState&) = default;
};

// What the counting window shows, as one update.
struct TCountingWindowState {
    std::string StartStopCaption; // the start/stop button
    bool MemoReadOnly = false;    // the memo takes no typing while a count runs
    std::string Total;            // the total of the counters
    std::string DirectionArrow;   // the direction button
    std::string Caption;          // the window's caption
    TArrowToolTips ToolTips;
    TIntervalState Intervals;
    // Present only when they change: otherwise the memo and the time fields keep what the user
    // typed into them.
    std::optional<TLineList> MemoLines;
    std::optional<TCountTimeFields> TimeFields;
};

// The counting window as its logic drives it.
class ICountingView {
public:
    virtual ~ICountingView() = default;
    // Shows the state; every control takes what the state says.
    virtual void Show(const TCountingWindowState& state) = 0;
};

// Hears each change of a running count as the logic makes it, once the record holds it: the
// document keeps its recovery record with them. Called on the window's thread; never throws.
class ICountObserver {
public:
    virtual ~ICountObserver() = default;
    // StartStop started a count (TCountRecord::StartCount at the record's StartTime).
    virtual void CountStarted(const TCountRecord& record) = 0;
    // A vehicle raised the counter of `vehicleClass` with or against the route at `now`.
    virtual void VehicleCounted(const TCountRecord& record, int32_t vehicleClass, bool withRoute,
                                double now) = 0;
    // Undo took back the vehicle of counter `entry`.
    virtual void VehicleTakenBack(const TCountRecord& record, std::size_t entry) = 0;
    // StartStop stopped the count at `now`.
    virtual void CountStopped(const TCountRecord& record, double now) = 0;
    // SetData applied the fields while the count runs (also when the duration's error ends it).
    virtual void CountApplied(const TCountRecord& record) = 0;
};

class CountingWindowLogic {
public:
    static constexpr const char* FirstStartCaption = "Neue Zählung starten";
    static constexpr const char* StopCaption = "Messung Stoppen";
    static constexpr const char* StartAgainCaption = "Neue Messung Starten";
    static constexpr const char* LeftArrow = "←";
    static constexpr const char* RightArrow = "→";
    // The window's caption while the record has no title yet.
    static constexpr const char* UntitledCaption = "Verkehrszählung";
    // The keys that count with the route (classes 0 to 4) and against it.
    static constexpr std::array<TKey, TCountRecord::ClassCount> WithRouteKeys = {
        TKey::Digit1, TKey::Digit2, TKey::Digit3, TKey::Digit4, TKey::Digit5};
    static constexpr std::array<TKey, TCountRecord::ClassCount> AgainstRouteKeys = {
        TKey::Q, TKey::W, TKey::E, TKey::R, TKey::T};
    // The key that, with Ctrl, takes back the last counted vehicle.
    static constexpr TKey UndoKey = TKey::Z;
    // The line of help the window shows.
    static constexpr const char* KeyHelp = "Tasten: 1–5 mit der Route, Q W E R T gegen die Route, "
                                           "Strg+Z nimmt das letzte Fahrzeug zurück";
    // The question before a new start discards a count that holds data.
    static constexpr const char* NewCountCaption = "Neue Zählung";
    static constexpr const char* NewCountQuestion =
        "Die Zählung enthält bereits gezählte Fahrzeuge. Sollen sie verworfen und eine neue "
        "Zählung gestartet werden?";
    // The question about a line of the count text that would be passed over.
    static constexpr const char* InvalidLineCaption = "Ungültige Zeile";
    // The message that refuses a negative duration.
    static constexpr const char* NegativeDurationMessage = "Die Dauer darf nicht negativ sein.";
    // The date field shows the years 100 to 9999 only.
    static constexpr int FirstFieldYear = 100;
    static constexpr int LastFieldYear = 9999;

    // Shows the record's count text and total, the first start caption, the left arrow, the
    // arrow buttons' keys and the record's title as caption (UntitledCaption while it has
    // none). Nothing runs, the direction is to the left and no time field counts as changed.
    CountingWindowLogic(TCountRecord& record, ICountingView& view);
    CountingWindowLogic(const CountingWindowLogic&) = delete;
    CountingWindowLogic& operator=(const CountingWindowLogic&) = delete;

    TCountRecord& Record() const { return record_; }
    // The observer of the count's changes (not owned); none (nullptr) by default.
    void SetObserver(ICountObserver* observer) { observer_ = observer; }
    // The direction of the route on the screen: false to the left, true to the right.
    bool Direction() const { return direction_; }
    // A count is running; it is nothing but the record's StartTime, no timer runs.
    bool Counting() const { return counting_; }
    // The user edited a time field (date, hour, minute or duration) since the last apply.
    bool TimeChanged() const { return startChanged_ || durationChanged_; }
    // The user edited the memo since the last apply.
    bool MemoChanged() const { return memoChanged_; }
    // The length of the table's intervals in minutes; DefaultIntervalMinutes at first, and not
    // stored anywhere.
    int32_t IntervalMinutes() const { return intervalMinutes_; }

    // The window is shown. The first time it fills the time fields with the record's StartTime
    // (date, hour and minute of the time of day) and Duration; a window shown again keeps what
    // the user typed. A start the date field cannot show (outside the calendar, as in a damaged
    // file, or before the year 100) shows as the date-time 0, 30.12.1899 00:00. A count never
    // started (NeverStarted) shows empty start fields. Fields the logic fills are no edit of
    // the user's.
    void Open();
    // The document is about to store the record: a running count stores the time counted so
    // far (as the stop computes it) in Duration and goes on; the window shows what it showed.
    void BeforeWriteBack();
    // What would end or be lost if the window closed now: `die Zählung "TITLE"` while a count
    // runs, `der nicht übernommene Text der Zählung "TITLE"` while the memo or a time field
    // holds an edit not applied, else empty.
    std::string PendingWork() const;
    // The user agreed to close the window: a running count stops as StartStop stops it; text
    // not applied is left as it is.
    void EndPendingWork();
    // Starts a count at Clock().Now() or stops the running one there. A new count has moments,
    // none yet (TCountRecord::StartCount). Either way nothing is left to undo. A start over a
    // record that holds data (HoldsData) asks first (NewCountCaption, Yes/No); No or a closed
    // dialog leaves everything as it was. The title and the caption follow the new start.
    void StartStop();
    // One vehicle of class `vehicleClass` passed, clicked on the arrow that points `arrow`: it
    // travels with the route when the arrow points the way Direction says, and its moment is
    // Clock().Now(). Nothing happens while no count runs.
    void Add(int32_t vehicleClass, TArrow arrow);
    // Turns the direction of the route on the screen; the counts stay as they are. The arrow
    // buttons' tooltips follow: the keys count with and against the route, whatever the
    // arrows show.
    void TurnDirection();

    // What a key does, whether a count runs or not: 1 to 5 count classes 0 to 4 with the route
    // and Q, W, E, R, T against it (Shift may be held, as with Caps Lock; Ctrl, Alt and Meta
    // may not); Ctrl+Z, with no other modifier, undoes. Every other key does nothing.
    static TKeyCommand CommandOfKey(const TCountKey& key);
    // A key pressed where the window takes it: while a count runs, a counting key counts one
    // vehicle and Ctrl+Z undoes. A key does so once per press: a press of a key that is down
    // already (since its last release), like every press marked as a repeat, does
    // nothing, whether a count runs or not. Returns whether the key was a counting or undo key
    // while counting, and so is used up; the window passes every other key on.
    bool KeyDown(const TCountKey& key);
    // A key released in the window: it counts again at its next press. A release marked as a
    // repeat changes nothing.
    void KeyUp(const TCountKey& key);
    // The window lost the keyboard: every key counts as released.
    void KeysLost();
    // Takes back the last vehicle counted since the start, by key or arrow button, with its
    // moment, and shows the counts and the intervals; nothing when there is none (and Ctrl+Z
    // does nothing while no count runs). A stop, a new start and an apply (SetData) end the
    // history: what was counted before them is taken back only by typing the totals.
    void Undo();
    // The record is a new count that nothing was counted or typed into yet: no start, no
    // duration, no vehicle and no moments. Its window shows empty start fields and no interval
    // note, since nothing was typed by hand.
    bool NeverStarted() const;
    // How many vehicles Undo can take back.
    std::size_t UndoDepth() const { return counted_.size(); }
    // The tooltip of an arrow button in the present direction.
    std::string ArrowToolTip(int32_t vehicleClass, TArrow arrow) const;
    // The user edited the date, hour or minute field.
    void DateChange();
    // The user edited the duration field.
    void DurationChange();
    // The user edited the memo.
    void MemoChange();
    // Applies the window. First, before anything changes: an edited duration that is no signed
    // 32-bit whole number raises ConversionError (invalid integer), and one that is negative is
    // refused (NegativeDurationMessage); either ends the apply with nothing changed, the edits
    // still not applied. Then each line of the memo that would be passed over
    // (InvalidCountLines) is asked about (InvalidLineCaption, Abort/Ignore): Ignore goes on,
    // Abort or a closed dialog ends the apply with nothing changed. Then, when the date, hour
    // or minute was edited, the start from those fields (seconds 0), the title from it and the
    // caption; when the duration was edited, the duration; then the counters from the memo
    // lines, also while counting. Nothing is left to undo after an apply that was made. The
    // moments stay as they were: totals typed by hand that differ from
    // them are what the count holds, and the interval table says that its moments no longer
    // account for the totals. A new start of the date moves the intervals' times with it.
    void SetData(const TCountTimeFields& fields, const TLineList& memoLines);
    // The user chose the length of the intervals, one of IntervalMinuteChoices; any other
    // length changes nothing.
    void ChooseIntervals(int32_t minutes);

private:
    // Hands the view the state, with the memo's text and the time fields when given.
    void Update(std::optional<TLineList> memoLines = std::nullopt,
                std::optional<TCountTimeFields> timeFields = std::nullopt);
    void ShowCounts();
    void ShowTimeFields();
    // The time fields showing the record's start and duration.
    TCountTimeFields TimeFieldsOfRecord() const;
    TArrowToolTips ToolTips() const;
    // The table of intervals of the record as it is now: up to the time counted so far while a
    // count runs (read from the clock; no timer runs), else up to its duration.
    TIntervalState Intervals() const;
    // Counts one vehicle and remembers its entry for Undo; a counter at its limit stays and
    // leaves nothing to undo.
    void Count(int32_t vehicleClass, bool withRoute);
    // Whether an arrow button counts with the route in the present direction.
    bool CountsWithRoute(TArrow arrow) const;

    TCountRecord& record_;
    ICountingView& view_;
    bool direction_ = false;
    bool counting_ = false;
    // The window has been shown and its time fields filled.
    bool opened_ = false;
    // Edits of the user not applied yet.
    bool startChanged_ = false;
    bool durationChanged_ = false;
    bool memoChanged_ = false;
    // The keys pressed and not released yet.
    std::set<TKey> keysDown_;
    const char* startStopCaption_ = FirstStartCaption;
    std::string caption_;
    // The entries of Counts raised since the start, the last at the back.
    std::vector<std::size_t> counted_;
    int32_t intervalMinutes_ = DefaultIntervalMinutes;
    ICountObserver* observer_ = nullptr;
};

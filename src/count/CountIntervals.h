#pragma once

// A count's vehicles in intervals of time, from the moments the counting window stores: per
// interval the vehicles of each class in each direction and their sum, the mean flow in vehicles
// per hour, the peak hour (the busiest four consecutive 15-minute intervals) and the shares of
// lorries and of vans and buses; beside them the peak hour factor of the peak hour and the
// morning's and the afternoon's peak hours with theirs (PeakHours). The counting window shows the
// table and the report program prints it (`counts --intervals`); both take its texts from
// IntervalTable.
//
// The intervals are counted from the count's start: interval i holds the vehicles whose moment
// (whole seconds since the start) lies in [i L, (i + 1) L). Their starts are shown as the time of
// day of the count's start plus i L, so a count over midnight runs on at 00:00.

#include "count/CountRecord.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The interval lengths the counting window offers, in minutes, and the one it starts with.
constexpr std::array<int32_t, 4> IntervalMinuteChoices = {5, 10, 15, 60};
constexpr int32_t DefaultIntervalMinutes = 15;
// The peak hour is found among 15-minute intervals, whatever the length of the table.
constexpr int32_t PeakIntervalSeconds = 900;
constexpr int32_t PeakIntervalsPerHour = 4;
// A table of more intervals than this is not built: only moments far from the start, as in a
// damaged file, lead there (10000 intervals of 5 minutes are more than a month).
constexpr int64_t MaxIntervalRows = 10000;

// Whether `minutes` is one of IntervalMinuteChoices.
bool IsIntervalChoice(int32_t minutes);

struct TIntervalRow {
    int64_t Start = 0; // s from the count's start; negative before it
    std::array<int64_t, TCountRecord::EntryCount> Counts{};
    int64_t Total = 0;
};

struct TPeakHour {
    int64_t Start = 0;    // s from the count's start
    int64_t Vehicles = 0; // in that hour, and so its flow in vehicles per hour
};

// A peak hour with its busiest quarter and its peak hour factor PHF = V / (4 V15,max), V the
// vehicles of the hour and V15,max those of its busiest quarter: 1 when the four quarters carry
// the same, 0,25 when one quarter carries all.
struct TPeakHourFactor {
    TPeakHour Hour;
    int64_t BusiestQuarter = 0; // vehicles, V15,max
    // None when the hour has no vehicle.
    std::optional<double> Factor;
};

// The peak hour of the whole count and, apart, the morning's and the afternoon's: the busiest
// hour of four consecutive quarters, within the time covered, that starts before 12:00 of the
// clock, and the busiest that starts at 12:00 or later (a count over midnight starts its next
// morning at 00:00). Each is none where the count covers no such hour; the earliest of equals.
struct TPeakHours {
    std::optional<TPeakHourFactor> Whole;
    std::optional<TPeakHourFactor> Morning;
    std::optional<TPeakHourFactor> Afternoon;
};

struct TCountIntervals {
    int32_t Length = PeakIntervalSeconds; // s
    // Every interval from the one of the earliest moment (or the start) to the one of the latest
    // moment or the end of the count, empty ones included; none when there would be more than
    // MaxIntervalRows (TooManyRows).
    std::vector<TIntervalRow> Rows;
    bool TooManyRows = false;
    // Every moment, by counter, and their number.
    std::array<int64_t, TCountRecord::EntryCount> Counts{};
    int64_t Total = 0;
    // The time the count covers, in s from its start: from the start (or an earlier moment, as
    // after a clock set back) to its end (or a later moment, as after a duration typed by hand).
    int64_t Begin = 0;
    int64_t End = 0;
    // Vehicles per hour over that time; none while it is shorter than one 15-minute interval
    // (PeakIntervalSeconds), whatever the length of the rows.
    std::optional<double> Flow;
    // The four consecutive 15-minute intervals, within the time covered, with the most vehicles
    // (the earliest of equals); none when the count covers less than an hour.
    std::optional<TPeakHour> PeakHour;
    // Shares of Total in per cent: the peak hour's, the lorries' (LKW) and the vans' and buses'
    // (Transporter); none without vehicles.
    std::optional<double> PeakShare;
    std::optional<double> TruckShare;
    std::optional<double> VanShare;
};

// The intervals of `length` seconds (greater than 0) of a count whose moments are `moments` and
// which lasted `end` seconds (its duration, or the time counted so far while it runs). Moments of
// an entry outside the counters are not counted.
TCountIntervals CountIntervals(std::span<const TCountMoment> moments, int64_t end, int32_t length);

// The peak hours of a count that covers [begin, end] s from its start (TCountIntervals::Begin
// and End) and started at the date-time `startTime` (a start outside the calendar counts from
// midnight, as IntervalClockText does). The factor is defined on quarters, so the hours are
// always made of the 15-minute intervals from the count's start, as PeakHour is, whatever the
// length of the table beside them: 5-minute rows, 10-minute rows and hours give the same peaks
// and factors. Whole is the same hour as TCountIntervals::PeakHour.
TPeakHours PeakHours(std::span<const TCountMoment> moments, int64_t begin, int64_t end,
                     double startTime);

// The table as texts, for the window and the report alike.
struct TIntervalFigure {
    std::string Label; // "Verkehrsstärke"
    std::string Unit;  // "Fz/h", "%" or empty
    std::string Value; // empty when there is none
    friend bool operator==(const TIntervalFigure&, const TIntervalFigure&) = default;
};

struct TIntervalTable {
    // What the reader must know first: that the count has no moments (and so no table), that the
    // moments do not account for the totals typed by hand, or that the table would be too long.
    // Empty otherwise.
    std::string Note;
    // "Beginn", the class word and direction of each counter ("PKW mit", "PKW gegen"), "Summe";
    // empty without a table.
    std::vector<std::string> Header;
    // One row per interval: its start as a time of day, the counters, the sum; then the row
    // "Summe" of every moment.
    std::vector<std::vector<std::string>> Rows;
    // Verkehrsstärke (Fz/h), Spitzenstunde ab, Spitzenstunde (Fz/h), Anteil der Spitzenstunde
    // (%), Anteil LKW (%), Anteil Transporter/Bus (%); rounded to a tenth. Empty without moments.
    std::vector<TIntervalFigure> Figures;
    // The peak hours (PeakHours) apart from Figures: Spitzenstundenfaktor, then Morgenspitze ab,
    // Morgenspitze (Fz/h), Spitzenstundenfaktor der Morgenspitze and the same three of the
    // Nachmittagsspitze; the factors with two decimals. Empty without moments.
    std::vector<TIntervalFigure> PeakFigures;
    friend bool operator==(const TIntervalTable&, const TIntervalTable&) = default;
};

// The notes of IntervalTable.
constexpr const char* NoMomentsNote =
    "Diese Zählung hat keine Zeitpunkte: Ihre Summen wurden von Hand eingegeben oder mit einer "
    "älteren Version des Programms gezählt. Intervalle gibt es nur für Fahrzeuge, die nach einem "
    "Start der Zählung im Zählfenster gezählt werden.";

// The table of `record` with intervals of `minutes`, the count lasting `end` seconds. Without
// moments it has only the note NoMomentsNote. With moments that do not account for the counters
// (MomentsMatchCounts) the note says how many vehicles the table shows and how many the totals
// name.
TIntervalTable IntervalTable(const TCountRecord& record, int64_t end, int32_t minutes);

// The time of day `offset` seconds after the date-time `start`, "hh:mm", or "hh:mm:ss" when the
// start does not fall on a whole minute; a start outside the calendar counts from midnight.
std::string IntervalClockText(double start, int64_t offset);

// The figures as the counting window shows them below the table, one line each:
// "Verkehrsstärke: 412,5 Fz/h", "Spitzenstunde ab 07:15: 530 Fz/h, 18,2 % der Zählung",
// "Anteil LKW: 4,1 %, Anteil Transporter/Bus: 6 %"; a figure that has no value shows "–". Empty
// when the table has no figures.
std::vector<std::string> IntervalFigureLines(const TIntervalTable& table);

// The peak hours' figures as lines in the style of IntervalFigureLines: "Spitzenstundenfaktor:
// 0,83", "Morgenspitze ab 07:00: 488 Fz/h, PHF 0,83", "Nachmittagsspitze: – (keine volle Stunde
// der Zählung beginnt ab 12:00)". Empty when the table has no peak figures.
std::vector<std::string> PeakHourLines(const TIntervalTable& table);

// The lines under the counting window's table: IntervalFigureLines with, after the peak hour's
// line, its peak hour factor and the morning's and the afternoon's peak hours the count covers
// (PeakHourLines without the lines of "–"); without a peak hour just IntervalFigureLines.
std::vector<std::string> WindowFigureLines(const TIntervalTable& table);

// The figures as the report prints them: Figures with PeakFigures after the peak hour's share.
std::vector<TIntervalFigure> FiguresWithPeakHours(const TIntervalTable& table);

// A figure as the report prints it: its value after the label with its unit, "Anteil LKW/%",
// "Verkehrsstärke/(Fz/h)", "Spitzenstunde ab".
std::string FigureCaption(const TIntervalFigure& figure);

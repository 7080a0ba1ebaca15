#pragma once

// Date-times of the document: a 64-bit float counting days since 1899-12-30, the fraction being
// the time of day (local time). 0 means that nothing has started yet.

#include <cstdint>
#include <string>

struct TDateParts {
    uint16_t Year = 1899;
    uint16_t Month = 12;
    uint16_t Day = 30;
    uint16_t DayOfWeek = 7; // 1 = Sunday ... 7 = Saturday
    uint16_t Hour = 0;
    uint16_t Minute = 0;
    uint16_t Second = 0;
    uint16_t Millisecond = 0;
};

// What a window's date field and its hour and minute fields hold: a calendar date and a time of
// day to the minute. The day zero of the date-times is the default.
struct TDateFields {
    int Year = 1899;
    int Month = 12;
    int Day = 30;
    int Hour = 0;
    int Minute = 0;
    friend bool operator==(const TDateFields&, const TDateFields&) = default;
};

constexpr double SecondsPerDay = 86400.0;

// Days since 1899-12-30 of a calendar date (proleptic Gregorian calendar).
int64_t DaysFromDate(int year, int month, int day);

// The date-time of a date and a time of day.
double EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                      int millisecond);

// Whether a date-time lies in the years 1 to 9999, the calendar that DecodeDateTime covers. A
// hand-edited or damaged file may hold any number as a start.
bool InCalendar(double dateTime);

// The calendar parts of a date-time, rounded to the millisecond. A value outside the years
// 1 to 9999 raises "Invalid floating point operation".
TDateParts DecodeDateTime(double dateTime);

// The title text of a date-time: "YYYY.MM.DD hh:nn".
std::string DateTimeTitle(double dateTime);

// The local time of the system clock as a date-time.
double SystemNow();

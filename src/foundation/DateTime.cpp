#include "foundation/DateTime.h"

#include "numerics/FloatError.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// Days since 1970-01-01 of a civil date (the well-known era-based conversion, exact for every
// date of the proleptic Gregorian calendar).
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& year, unsigned& month, unsigned& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2);
}

constexpr int64_t EpochShift = DaysFromCivil(1899, 12, 30);
// The calendar the date-times cover: 0001-01-01 to 9999-12-31.
constexpr double FirstDay = static_cast<double>(DaysFromCivil(1, 1, 1) - EpochShift);
constexpr double LastDay = static_cast<double>(DaysFromCivil(9999, 12, 31) - EpochShift) + 1;
constexpr int64_t MsPerDay = 86400000;

} // namespace

int64_t DaysFromDate(int year, int month, int day) {
    return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
           EpochShift;
}

double EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                      int millisecond) {
    const double date = static_cast<double>(DaysFromDate(year, month, day));
    const double time =
        static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + millisecond) /
        static_cast<double>(MsPerDay);
    // Before the epoch the fraction counts away from zero, as the day count does.
    return date < 0 ? date - time : date + time;
}

bool InCalendar(double dateTime) {
    return dateTime > FirstDay - 1 && dateTime < LastDay;
}

TDateParts DecodeDateTime(double dateTime) {
    // A value outside the calendar (or no number at all) has no date: the rounding to whole
    // milliseconds below would be undefined, so it fails as an invalid operation.
    if (!InCalendar(dateTime))
        throw FloatError(FloatError::Kind::InvalidOperation);
    // Round the whole value to the millisecond first, so 23:59:59.9996 becomes the next day.
    const auto totalMs = static_cast<int64_t>(std::llround(std::fabs(dateTime) * MsPerDay));
    int64_t days = totalMs / MsPerDay;
    const int64_t msOfDay = totalMs % MsPerDay;
    if (dateTime < 0)
        days = -days;

    TDateParts parts;
    int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(days + EpochShift, year, month, day);
    parts.Year = static_cast<uint16_t>(year);
    parts.Month = static_cast<uint16_t>(month);
    parts.Day = static_cast<uint16_t>(day);
    parts.DayOfWeek = static_cast<uint16_t>(((days % 7 + 7) % 7 + 6) % 7 + 1);
    parts.Hour = static_cast<uint16_t>(msOfDay / 3600000);
    parts.Minute = static_cast<uint16_t>(msOfDay / 60000 % 60);
    parts.Second = static_cast<uint16_t>(msOfDay / 1000 % 60);
    parts.Millisecond = static_cast<uint16_t>(msOfDay % 1000);
    return parts;
}

std::string DateTimeTitle(double dateTime) {
    const TDateParts p = DecodeDateTime(dateTime);
    char text[32];
    std::snprintf(text, sizeof text, "%04u.%02u.%02u %02u:%02u", unsigned{p.Year},
                  unsigned{p.Month}, unsigned{p.Day}, unsigned{p.Hour}, unsigned{p.Minute});
    return text;
}

double SystemNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec, static_cast<int>(ms));
}

#pragma once

// The settings of the study of a route: which runs are left out, the stop threshold, the
// reference speeds of segments and the error margin of the number of runs needed. Plain data,
// stored in the route element as the child "STUDIE" (DocumentLayout.h) only when a setting
// differs from its default, so a document that never set them keeps its bytes.

#include "xml/XmlTree.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A fault of the study's input (a setting, the route), with its message for the user.
class StudyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A run named in the settings. A run is the element at Index among the child elements of the
// route's "MESSUNGEN" (counted from 0, as the report numbers measurements) with that title: the
// index alone would name another run once one before it is deleted, the title alone is not
// unique (two runs started in the same second, or runs without a date). Both must match, so a
// setting never moves over to another run; a run whose index moved is included again.
struct TStudyRunKey {
    int32_t Index = 0;
    std::string Title;
    friend bool operator==(const TStudyRunKey&, const TStudyRunKey&) = default;
};

// The reference speed of the segment from waypoint From to waypoint To, in km/h (for example the
// speed limit). The direction is in the order of the names: A to B is not B to A.
struct TReferenceSpeed {
    std::string From;
    std::string To;
    double Speed = 0;
    friend bool operator==(const TReferenceSpeed&, const TReferenceSpeed&) = default;
};

constexpr double DefaultStopThreshold = 5; // km/h
constexpr double DefaultErrorMargin = 2;   // km/h
// A stop ends only when the speed rises this far above the threshold (km/h), so a speed that
// wobbles around the threshold makes one stop.
constexpr double StopHysteresis = 2;

struct TStudySettings {
    std::vector<TStudyRunKey> LeftOut;
    double StopThreshold = DefaultStopThreshold;
    std::vector<TReferenceSpeed> ReferenceSpeeds;
    double ErrorMargin = DefaultErrorMargin;

    friend bool operator==(const TStudySettings&, const TStudySettings&) = default;
    bool IsDefault() const { return *this == TStudySettings{}; }

    bool IsLeftOut(int32_t index, const std::string& title) const;
    // Leaves the run out of the statistics, or takes it in again.
    void SetLeftOut(int32_t index, const std::string& title, bool leftOut);
    // The reference speed of a segment, none when it has none.
    std::optional<double> ReferenceSpeed(const std::string& from, const std::string& to) const;
    // Sets (speed > 0) or removes (none) the reference speed of a segment. Raises StudyError
    // for a speed that is not above 0, and then changes nothing.
    void SetReferenceSpeed(const std::string& from, const std::string& to,
                           std::optional<double> speed);
    // Raise StudyError for a value that is no positive number, and then change nothing.
    void SetStopThreshold(double kmh);
    void SetErrorMargin(double kmh);

    // The "STUDIE" element: the threshold and the margin as attributes, a child per run left out
    // and per reference speed.
    std::unique_ptr<XML::TElement> SaveToXML() const;
    // Reads a "STUDIE" element; what it lacks, or holds out of range, keeps its default.
    void LoadFromXML(const XML::TElement& element);
};

// The texts of the faults of the settings, without the value.
constexpr const char* StopThresholdFault = "Die Haltegrenze muss eine positive Zahl (km/h) sein";
constexpr const char* ErrorMarginFault = "Die Fehlergrenze muss eine positive Zahl (km/h) sein";
constexpr const char* ReferenceSpeedFault = "Die Bezugsgeschwindigkeit muss größer als 0 km/h sein";

// A setting typed as text (decimal comma or point), for the settings above: raises StudyError
// with `fault` when the text is no positive number.
double PositiveSettingNumber(const std::string& text, const char* fault);

// The settings stored in a route element ("ROUTEDATA"): its first "STUDIE" child, or the
// defaults when it has none.
TStudySettings StudySettingsOfRoute(const XML::TElement& route);
// Stores the settings in the route element: replaces its "STUDIE" child in place, appends one
// after the other children when there is none, and removes it when every setting is at its
// default.
void StoreStudySettings(XML::TElement& route, const TStudySettings& settings);

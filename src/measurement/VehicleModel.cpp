/*
 * Converts a vehicle to and from the texts of its input fields and judges whether its figures are
 * usable. One table ties each figure to its member and width, and both directions loop over it, so
 * a figure formatted by one is read back by the other. Reading fills a local vehicle, has it
 * judged as a whole and hands it to the caller only if no message came back. Problems are reported
 * as German text built from the field's label, and an empty string means success.
 */
#include "measurement/VehicleModel.h"

#include "numerics/FloatError.h"
#include "numerics/NumberText.h"
#include "numerics/ParseNumber.h"
#include "numerics/Polynom.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be private to its source file.
const TVehicleModel DefaultVehicle;

const char* VehicleFigureLabel(TVehicleFigure figure) {
    switch (figure) {
    case TVehicleFigure::Mass:
        return "Masse (kg)";
    case TVehicleFigure::FrontalArea:
        return "Stirnfläche (m²)";
    case TVehicleFigure::DragCoefficient:
        return "Luftwiderstandsbeiwert cw";
    case TVehicleFigure::RollingBase:
        return "Rollwiderstand c0 (N)";
    case TVehicleFigure::RollingScale:
        return "Rollwiderstand c1 (N·m/s)";
    case TVehicleFigure::RollingOffset:
        return "Rollwiderstand c2 (m/s)";
    case TVehicleFigure::LowEfficiency:
        return "Kleinster Wirkungsgrad";
    case TVehicleFigure::HighEfficiency:
        return "Größter Wirkungsgrad";
    case TVehicleFigure::BaseDraw:
        return "Grundlast (W)";
    }
    // Reached only by a value outside the enumerators. Without a default label, compilers can warn
    // when a new figure has no case here.
    return "";
}

namespace {

// The figures of a vehicle in the dialog's order, each in its own width.
struct TFigureField {
    TVehicleFigure Figure;
    // Exactly one of the two pointers is set. The loops test only Single and otherwise go through
    // Double, so an entry with neither would dereference a null member pointer.
    float TVehicleModel::*Single;
    double TVehicleModel::*Double;
};
// The order decides which unreadable field is reported first. A missing entry still compiles and
// leaves a last element with two null pointers, so a new figure needs its row here as well as a
// higher count.
constexpr TFigureField FigureFields[VehicleFigureCount] = {
    {TVehicleFigure::Mass, &TVehicleModel::Mass, nullptr},
    {TVehicleFigure::FrontalArea, &TVehicleModel::FrontalArea, nullptr},
    {TVehicleFigure::DragCoefficient, &TVehicleModel::DragCoefficient, nullptr},
    {TVehicleFigure::RollingBase, &TVehicleModel::RollingBase, nullptr},
    {TVehicleFigure::RollingScale, &TVehicleModel::RollingScale, nullptr},
    {TVehicleFigure::RollingOffset, &TVehicleModel::RollingOffset, nullptr},
    {TVehicleFigure::LowEfficiency, nullptr, &TVehicleModel::LowEfficiency},
    {TVehicleFigure::HighEfficiency, nullptr, &TVehicleModel::HighEfficiency},
    {TVehicleFigure::BaseDraw, &TVehicleModel::BaseDraw, nullptr},
};

// Gives, for example, "Masse (kg): Das Feld ist leer."
std::string FieldMessage(const char* label, const std::string& problem) {
    return std::string(label) + ": " + problem;
}

std::string FigureMessage(TVehicleFigure figure, const std::string& problem) {
    return FieldMessage(VehicleFigureLabel(figure), problem);
}

// The text without its leading and trailing blanks (spaces and tabs).
std::string Trimmed(const std::string& text) {
    // For " 12 " begin is 1 and the last non-blank is at 2, so two characters are kept. Text of
    // blanks alone has no begin, and substr would throw on npos.
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return "";
    }
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

} // namespace

TVehicleTexts VehicleTexts(const TVehicleModel& vehicle) {
    TVehicleTexts texts;
    texts.Name = vehicle.Name;
    for (const TFigureField& field : FigureFields) {
        // Each figure is formatted in its own width: 0.31f widened to 64 bits is about
        // 0.3100000024 and would no longer read as 0.31.
        texts[field.Figure] =
            field.Single ? FormatFloat(vehicle.*field.Single) : FormatFloat(vehicle.*field.Double);
    }
    return texts;
}

std::string VehicleFault(const TVehicleModel& vehicle) {
    using F = TVehicleFigure;
    const std::string positive = "Der Wert muss größer als 0 sein.";
    const std::string notNegative = "Der Wert darf nicht negativ sein.";
    const std::string efficiency = "Der Wert muss größer als 0 und höchstens 1 sein.";
    // Written as "not within" so that a NaN, which no text gives, is refused as well.
    const auto above0 = [](double x) { return std::isgreater(x, 0.0); };
    const auto atLeast0 = [](double x) { return std::isgreaterequal(x, 0.0); };
    const auto fraction = [](double x) {
        return std::isgreater(x, 0.0) && std::islessequal(x, 1.0);
    };
    if (Trimmed(vehicle.Name).empty()) {
        return FieldMessage(VehicleNameLabel, "Das Feld ist leer.");
    }
    // Widening a float to double is exact, so the limits judge the stored 32-bit value itself.
    if (!above0(static_cast<double>(vehicle.Mass))) {
        return FigureMessage(F::Mass, positive);
    }
    if (!atLeast0(static_cast<double>(vehicle.FrontalArea))) {
        return FigureMessage(F::FrontalArea, notNegative);
    }
    if (!atLeast0(static_cast<double>(vehicle.DragCoefficient))) {
        return FigureMessage(F::DragCoefficient, notNegative);
    }
    if (!atLeast0(static_cast<double>(vehicle.RollingBase))) {
        return FigureMessage(F::RollingBase, notNegative);
    }
    if (!atLeast0(static_cast<double>(vehicle.RollingScale))) {
        return FigureMessage(F::RollingScale, notNegative);
    }
    if (!above0(static_cast<double>(vehicle.RollingOffset))) {
        return FigureMessage(F::RollingOffset, positive);
    }
    if (!fraction(vehicle.LowEfficiency)) {
        return FigureMessage(F::LowEfficiency, efficiency);
    }
    if (!fraction(vehicle.HighEfficiency)) {
        return FigureMessage(F::HighEfficiency, efficiency);
    }
    // Both efficiencies have passed the range check by now, so neither is NaN and a plain
    // comparison will do. Equal values pass; 0.4 against 0.35 is refused under the lower one's
    // label.
    if (vehicle.LowEfficiency > vehicle.HighEfficiency) {
        return FigureMessage(F::LowEfficiency,
                             "Der Wert darf nicht größer sein als der größte Wirkungsgrad.");
    }
    if (!atLeast0(static_cast<double>(vehicle.BaseDraw))) {
        return FigureMessage(F::BaseDraw, notNegative);
    }
    return "";
}

std::string VehicleFromTexts(const TVehicleTexts& texts, TVehicleModel& vehicle) {
    TVehicleModel read;
    read.Name = Trimmed(texts.Name);
    // VehicleFault tests the name too, but runs only once every figure has been read. Testing here
    // keeps an empty name ahead of an unreadable figure.
    if (read.Name.empty()) {
        return FieldMessage(VehicleNameLabel, "Das Feld ist leer.");
    }
    for (const TFigureField& field : FigureFields) {
        const std::string text = Trimmed(texts[field.Figure]);
        if (text.empty()) {
            return FigureMessage(field.Figure, "Das Feld ist leer.");
        }
        const std::string notANumber = "\"" + text + "\" ist keine gültige Zahl.";
        double value = 0;
        try {
            value = ParseNumber(text, PolynomD::NaN());
            if (PolynomD::IsNaN(value)) {
                return FigureMessage(field.Figure, notANumber);
            }
            if (field.Single) {
                // Narrowing stays inside the try so that its FloatError becomes the range message:
                // 1e39 fits 64 bits but exceeds the 32-bit maximum of about 3.4e38.
                read.*field.Single = NarrowToSingle(value);
            } else {
                read.*field.Double = value;
            }
        } catch (const FloatError&) {
            return FigureMessage(field.Figure,
                                 "\"" + text + "\" liegt außerhalb des Zahlenbereichs.");
        } catch (const ConversionError&) {
            return FigureMessage(field.Figure, notANumber);
        }
    }
    // Values are judged after all texts are read, so a mass of "-5" beside a base draw of "abc"
    // reports the base draw first.
    std::string fault = VehicleFault(read);
    if (fault.empty()) {
        vehicle = std::move(read);
    }
    return fault;
}

// The vehicle: the texts of the dialog "Fahrzeug…" and the judgement of its fields.
#include "measurement/VehicleModel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// A vehicle without drag and rolling resistance, so that the traction force the model is
// given is the inertia alone (ModelInputsAt).
TVehicleModel ProbeVehicle() {
    TVehicleModel vehicle;
    vehicle.Name = "Probe";
    vehicle.DragCoefficient = 0;
    vehicle.RollingBase = 0;
    vehicle.RollingScale = 0;
    return vehicle;
}

} // namespace

// The dialog's texts of a vehicle: the shortest number text of each figure's width, which reads
// back to the same figure.
TEST(VehicleTexts, TheDefaultVehicleAsTheDialogShowsIt) {
    const TVehicleTexts texts = VehicleTexts(DefaultVehicle);
    EXPECT_EQ(texts.Name, "Standard");
    EXPECT_EQ(texts.Figures,
              (std::array<std::string, VehicleFigureCount>{"1400", "2,26", "0,31", "30", "100",
                                                           "20", "0,04", "0,35", "11000"}));
    TVehicleModel read;
    read.Name = "anders";
    EXPECT_EQ(VehicleFromTexts(texts, read), "");
    EXPECT_EQ(read, DefaultVehicle);
    // The efficiencies are 64-bit figures: 0,04 is the 64-bit value, not the 32-bit one widened.
    EXPECT_EQ(read.LowEfficiency, 0.04);
}

// Each field that is no number or makes no physical sense is refused with a message naming it,
// and the vehicle stays as it was; the limits themselves are taken.
TEST(VehicleTexts, ValuesThatMakeNoSenseAreRefusedByName) {
    using F = TVehicleFigure;
    struct Case {
        std::optional<F> Figure; // none: the name
        const char* Text;
        const char* Message; // empty: taken
    };
    const Case cases[] = {
        {std::nullopt, "", "Name: Das Feld ist leer."},
        {std::nullopt, "  ", "Name: Das Feld ist leer."},
        {std::nullopt, " Transporter ", ""},
        {F::Mass, "", "Masse (kg): Das Feld ist leer."},
        {F::Mass, "schwer", "Masse (kg): \"schwer\" ist keine gültige Zahl."},
        {F::Mass, "1e400", "Masse (kg): \"1e400\" ist keine gültige Zahl."},
        {F::Mass, "1e39", "Masse (kg): \"1e39\" liegt außerhalb des Zahlenbereichs."},
        {F::Mass, "0", "Masse (kg): Der Wert muss größer als 0 sein."},
        {F::Mass, "-1400", "Masse (kg): Der Wert muss größer als 0 sein."},
        {F::Mass, "1e-45", ""},
        {F::FrontalArea, "-0,1", "Stirnfläche (m²): Der Wert darf nicht negativ sein."},
        {F::FrontalArea, "0", ""},
        {F::DragCoefficient, "-0,3",
         "Luftwiderstandsbeiwert cw: Der Wert darf nicht negativ sein."},
        {F::RollingBase, "-30", "Rollwiderstand c0 (N): Der Wert darf nicht negativ sein."},
        {F::RollingScale, "-1", "Rollwiderstand c1 (N·m/s): Der Wert darf nicht negativ sein."},
        {F::RollingOffset, "0", "Rollwiderstand c2 (m/s): Der Wert muss größer als 0 sein."},
        {F::LowEfficiency, "0",
         "Kleinster Wirkungsgrad: Der Wert muss größer als 0 und höchstens 1 sein."},
        {F::LowEfficiency, "0,5",
         "Kleinster Wirkungsgrad: Der Wert darf nicht größer sein als der größte Wirkungsgrad."},
        {F::LowEfficiency, "0,35", ""},
        {F::HighEfficiency, "1,01",
         "Größter Wirkungsgrad: Der Wert muss größer als 0 und höchstens 1 sein."},
        {F::HighEfficiency, "1", ""},
        {F::HighEfficiency, "0,03",
         "Kleinster Wirkungsgrad: Der Wert darf nicht größer sein als der größte Wirkungsgrad."},
        {F::BaseDraw, "-1", "Grundlast (W): Der Wert darf nicht negativ sein."},
        {F::BaseDraw, "0", ""},
        {F::BaseDraw, "11000,5", ""},
    };
    for (const Case& c : cases) {
        TVehicleTexts texts = VehicleTexts(DefaultVehicle);
        (c.Figure ? texts[*c.Figure] : texts.Name) = c.Text;
        TVehicleModel vehicle = ProbeVehicle();
        EXPECT_EQ(VehicleFromTexts(texts, vehicle), c.Message) << c.Text;
        if (*c.Message != '\0') {
            EXPECT_EQ(vehicle, ProbeVehicle()) << c.Text;
            continue;
        }
        EXPECT_NE(vehicle, ProbeVehicle()) << c.Text;
        EXPECT_EQ(VehicleFault(vehicle), "") << c.Text;
    }
}

#include "program/geometry/sine_table.h"

#include "platform/platform.h"

PROGRAM_VARIABLE int16_t SineTable[256];
PROGRAM_VARIABLE uint8_t AngleX;
PROGRAM_VARIABLE uint8_t AngleY;
PROGRAM_VARIABLE uint8_t AngleZ;
PROGRAM_VARIABLE int16_t SinX;
PROGRAM_VARIABLE int16_t CosX;
PROGRAM_VARIABLE int16_t SinY;
PROGRAM_VARIABLE int16_t CosY;
PROGRAM_VARIABLE int16_t SinZ;
PROGRAM_VARIABLE int16_t CosZ;

namespace {

// The table's rule, sin(i * 2pi / 256) * 256 rounded to the nearest whole number with halves away
// from zero, evaluated in double precision by the compiler. The 16-bit target has no FPU to count
// on, so both targets carry the same 256 values; no entry lies near a rounding tie.
constexpr double Pi = 3.14159265358979323846;

constexpr double Sine(double x) {  // Taylor series; converges fast for |x| <= pi
    double term = x, sum = x;
    for (int n = 1; n < 30; ++n) {
        term *= -x * x / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

constexpr int16_t RoundHalfAway(double value) {
    return value >= 0 ? static_cast<int16_t>(value + 0.5) : static_cast<int16_t>(-(-value + 0.5));
}

struct Table {
    int16_t Values[256];
};

constexpr Table RuleTable() {
    Table table{};
    for (int i = 0; i < 256; ++i) {
        double x = static_cast<double>(i) * (2 * Pi / 256);
        if (x > Pi) x -= 2 * Pi;  // keep the series where it is accurate
        table.Values[i] = RoundHalfAway(Sine(x) * 256);
    }
    return table;
}

constexpr Table Rule = RuleTable();
static_assert(Rule.Values[64] == 256 && Rule.Values[192] == -256 && Rule.Values[229] == -157);

}  // namespace

void BuildSineTable() {
    for (int i = 0; i < 256; ++i) SineTable[i] = Rule.Values[i];
}

void AdvanceAngles(int16_t stepX, int16_t stepY, int16_t stepZ) {
    // The low 8 bits of the 16-bit sum are the sum mod 256, for any step.
    AngleX = static_cast<uint8_t>(AngleX + stepX);
    AngleY = static_cast<uint8_t>(AngleY + stepY);
    AngleZ = static_cast<uint8_t>(AngleZ + stepZ);
    SinX = SineTable[AngleX];
    CosX = SineTable[static_cast<uint8_t>(AngleX + 64)];
    SinY = SineTable[AngleY];
    CosY = SineTable[static_cast<uint8_t>(AngleY + 64)];
    SinZ = SineTable[AngleZ];
    CosZ = SineTable[static_cast<uint8_t>(AngleZ + 64)];
}

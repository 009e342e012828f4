#pragma once

// Short texts of measured values shown on the pages, in reports and in the
// placement figure. Written the same in every locale; any thread, except
// frequencyText, which translates.

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

// The distance in centimetres (mm / 10) or inches (mm / 25.4), rounded to one
// decimal, a trailing ".0" dropped; negative or not a number gives "0".
std::string distanceText(double mm, bool inches);

// distanceText followed by " in" or " cm".
std::string distanceWithUnit(double mm, bool inches);

// At most two decimals, trailing zeros dropped; not above 0 gives "0".
std::string numberText(double x);

// Whole degrees (halves away from zero) followed by "°"; 0 when not finite or
// beyond the 32-bit range.
std::string angleText(double degrees);

// Tenths: clamped to 0..3600 (not a number as 0), rounded to the nearest tenth
// with ties to even, the decimal written only when it is not 0 ("2.5", "3").
std::string tenthsText(double x);

// The distance in the display unit as a number: inches to one decimal, or
// whole millimetres (halves away from zero); not finite or not above 0 gives 0.
double distanceInUnit(double mm, bool inches);

// The same rounded down, with a millionth of a step of slack, so that a value
// a rounding error short of a whole step counts as that step.
double distanceFloorInUnit(double mm, bool inches);

// The smaller of distanceInUnit(valueMm) and distanceFloorInUnit(limitMm),
// with one decimal for inches and none for millimetres ("30", "11.8").
std::string distanceLimitText(double valueMm, bool inches, double limitMm);

// A millimetre value on the 0.01 mm grid (halves away from zero); -1 when it
// is not finite or lies outside 0..10000.
double cleanMm(double mm);

// A radius scan's step may be stored: finite, 1 to 50 mm, at most two decimals.
bool isValidScanStep(double stepMm);

// A value typed or slid in the display unit as millimetres: rounded to the
// unit's step (a tenth of an inch, a whole millimetre; halves away from zero),
// clamped to 0 and to the limit rounded down to that step. Nothing when the
// value is not finite.
std::optional<double> toMillimetres(double value, bool inches, double limitMm);

// A frequency as the number of its text and whether that number is in kHz:
// up to 999 Hz whole hertz ("80"), then kHz with up to two decimals below
// 10 kHz ("1.25", "2") and one from there ("12.5"), trailing zeros dropped;
// halves round to even. Not above 0 gives "0" Hz.
struct HzNumber
{
    std::string text;
    bool kHz = false;

    friend bool operator==(const HzNumber&, const HzNumber&) = default;
};
HzNumber hzNumberText(double hz);

// "{number} Hz" or "{number} kHz", translated (message thread).
juce::String frequencyText(double hz);

// A sample rate in kilohertz with at most one decimal ("44.1", "48");
// not above 0 gives "0".
std::string kHzText(double rate);

#pragma once

// Short texts of measured values shown on the pages, in reports and in the
// placement figure. Written the same in every locale.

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

#pragma once
// Numbers written as text without the C library's printf (which brings its long-double code into
// the page). The digits are the exact decimal value of the double rounded half to even, so the
// texts are the same as printf's for the same conversion, on every platform.
#include <cstdint>
#include <string>

namespace engine {

// printf("%.*g", precision, v): `precision` significant digits (0 counts as 1), trailing zeros
// dropped, exponent form when the exponent is below -4 or at least the precision. "nan", "inf".
void AppendGeneral(std::string& out, double v, int precision);
// printf("%.*f", decimals, v), for |v| < 1e17 (larger values are written by AppendGeneral with 17 digits).
void AppendFixed(std::string& out, double v, int decimals);
// The fewest significant digits that read back as exactly `v` (DecimalValue), laid out as JSON
// documents write numbers: "1.5", "100.0", "0.001", "1e-05", "1.5e+20"; "null" for nan and inf.
void AppendShortest(std::string& out, double v);
// A whole number in decimal.
void AppendWhole(std::string& out, int64_t v);
void AppendWhole(std::string& out, uint64_t v);

// The same, as a new text.
std::string General(double v, int precision);
std::string Fixed(double v, int decimals);

}  // namespace engine

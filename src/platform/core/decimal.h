// Whole-text decimal numbers: std::from_chars where the standard library has the floating-point
// overloads, and the same rules on strtod where it does not (the browser build's libc++).
#pragma once
#include <string_view>

namespace platform {

// True when the whole of `text` is one decimal number in from_chars' general format: an optional
// '-', digits with an optional fraction and exponent, or "inf"/"nan". No '+', no leading space, no
// hexadecimal; a value out of range is refused. `out` is left alone on failure.
bool parse_decimal(std::string_view text, double& out);
bool parse_decimal(std::string_view text, float& out);

}  // namespace platform

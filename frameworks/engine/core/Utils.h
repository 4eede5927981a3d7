#pragma once
// Small number and time helpers used across the engine. All are pure
// functions (apart from the clock) and may be called on any thread.
#include <cstdint>

namespace ge {

// The smallest power of two not below x, for x from 1 to 2^30; 0 for x <= 0
// and for x above 2^30 (no 32-bit signed power of two holds it).
int32_t geNextPOT(int32_t x);

namespace utils {

// Reads a number from text, keeping at most seven digits after the first
// decimal point (any exponent is kept). Always uses "." as the decimal
// point, whatever the process locale. A null text gives 0; text that does
// not start with a number gives 0, like the C library's atof.
double atof(const char* text);

// Seconds from a monotonic clock: differences between two calls measure
// elapsed time, unaffected by changes of the system clock.
double gettime();

}  // namespace utils
}  // namespace ge

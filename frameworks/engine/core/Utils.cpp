#include "core/Utils.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>
#include <system_error>

namespace ge {

int32_t geNextPOT(int32_t x) {
    if (x <= 0 || x > (1 << 30)) {
        return 0;
    }
    uint32_t y = static_cast<uint32_t>(x) - 1;
    y |= y >> 1;
    y |= y >> 2;
    y |= y >> 4;
    y |= y >> 8;
    y |= y >> 16;
    return static_cast<int32_t>(y + 1);
}

namespace utils {

namespace {

// Numbers are short: longer text is read only this far.
constexpr size_t kMaxNumberText = 255;
constexpr size_t kMaxDecimals = 7;

// A number written plainly ("-12", "0.5": an optional minus, digits, and
// at most kMaxDecimals decimals, nothing around it), as nearly all numbers
// in content files are: read without the copy and the locale-aware parse,
// to the same nearest double. False for any other text.
bool readPlainNumber(const char* text, double* out) {
    const char* at = text;
    if (*at == '-') ++at;
    const char* digits = at;
    while (*at >= '0' && *at <= '9' && at - text < 32) ++at;
    if (at == digits) return false;
    if (*at == '.') {
        const char* decimals = ++at;
        while (*at >= '0' && *at <= '9' && at - decimals <= static_cast<std::ptrdiff_t>(kMaxDecimals)) ++at;
        if (at == decimals || at - decimals > static_cast<std::ptrdiff_t>(kMaxDecimals)) return false;
    }
    if (*at != '\0') return false;
    const auto [end, error] = std::from_chars(text, at, *out);
    return error == std::errc() && end == at;
}

}  // namespace

double atof(const char* text) {
    if (!text) {
        return 0.0;
    }
    double plain = 0.0;
    if (readPlainNumber(text, &plain)) {
        return plain;
    }
    std::string copy(text, strnlen(text, kMaxNumberText));

    // Drop the digits beyond the seventh after the first point, keeping what
    // follows them (an exponent in particular).
    const size_t point = copy.find('.');
    if (point != std::string::npos) {
        size_t end = point + 1;
        while (end < copy.size() && copy[end] >= '0' && copy[end] <= '9') {
            ++end;
        }
        const size_t keep = point + 1 + kMaxDecimals;
        if (end > keep) {
            copy.erase(keep, end - keep);
        }
    }

    // The C library's parse in the "C" locale, so "," never replaces "."
    // whatever locale the process has set.
    // The "C" locale always exists; the fallback only guards a failed
    // allocation.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(copy.c_str(), nullptr, cLocale ? cLocale : LC_GLOBAL_LOCALE);
}

double gettime() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count();
}

}  // namespace utils
}  // namespace ge

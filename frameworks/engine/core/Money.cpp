/*
 * Turns decimal text into an exact integer count of hundredths, and back, without floating point.
 * scanDecimal splits the text into sign, digit runs and exponent; Money::read joins the digits and
 * moves the decimal point by counting places. The public text readers differ in the number of
 * decimals they pass (0 for hundredths, 2 for units), and the price readers go through readPrice,
 * which adds the refusal of zero. A refusal is an empty optional, with the reason stored when the
 * caller passes a pointer for it.
 */
#include "core/Money.h"

#include <cstdio>

namespace ge {

namespace {

// The parts of a decimal number's text.
struct DecimalParts {
    bool negative = false;
    // Both views point into the scanned text, so the parts must not outlive it.
    std::string_view whole;     // digits before the point (at least one)
    std::string_view fraction;  // digits after it (none without a point)
    int64_t exponent = 0;       // saturated far beyond any amount
};

// Exponent digits stop accumulating once the value reaches this bound, so it never exceeds
// 9,999,999,999 and int64_t cannot overflow, however long the exponent is.
constexpr int64_t kExponentBound = 1'000'000'000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

size_t digitsAt(std::string_view text, size_t at) {
    size_t end = at;
    while (end < text.size() && isDigit(text[end])) ++end;
    return end - at;
}

// Accepts the text only when it is consumed to its end. "1.", ".5" and "1e" fail for want of
// digits; leading zeros ("007") pass.
std::optional<DecimalParts> scanDecimal(std::string_view text) {
    DecimalParts parts;
    size_t at = 0;
    if (at < text.size() && text[at] == '-') {
        parts.negative = true;
        ++at;
    }
    size_t count = digitsAt(text, at);
    if (count == 0) return std::nullopt;
    parts.whole = text.substr(at, count);
    at += count;
    if (at < text.size() && text[at] == '.') {
        count = digitsAt(text, ++at);
        if (count == 0) return std::nullopt;
        parts.fraction = text.substr(at, count);
        at += count;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        bool negativeExponent = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) negativeExponent = text[at++] == '-';
        count = digitsAt(text, at);
        if (count == 0) return std::nullopt;
        for (size_t i = at; i < at + count; ++i) {
            if (parts.exponent < kExponentBound) parts.exponent = parts.exponent * 10 + (text[i] - '0');
        }
        if (negativeExponent) parts.exponent = -parts.exponent;
        at += count;
    }
    if (at != text.size()) return std::nullopt;
    return parts;
}

}  // namespace

bool isDecimalNumberText(std::string_view text, size_t maxDigits) {
    std::optional<DecimalParts> parts = scanDecimal(text);
    // Leading zeros count towards the limit, exponent digits do not: "1.50e9" has three.
    return parts && parts->whole.size() + parts->fraction.size() <= maxDigits;
}

std::optional<Money> Money::fromHundredthsText(std::string_view text, Problem* problem) {
    return read(text, 0, problem);
}

std::optional<Money> Money::fromUnitsText(std::string_view text, Problem* problem) { return read(text, 2, problem); }

std::optional<Money> Money::priceFromHundredthsText(std::string_view text, Problem* problem) {
    return readPrice(text, 0, problem);
}

std::optional<Money> Money::priceFromUnitsText(std::string_view text, Problem* problem) {
    return readPrice(text, 2, problem);
}

std::optional<Money> Money::readPrice(std::string_view text, int decimals, Problem* problem) {
    std::optional<Money> price = read(text, decimals, problem);
    if (price && price->_hundredths == 0) {
        if (problem) *problem = Problem::Zero;
        return std::nullopt;
    }
    return price;
}

std::optional<Money> Money::fromHundredths(int64_t hundredths) {
    if (hundredths < 0 || hundredths > kMaxHundredths) return std::nullopt;
    return Money(hundredths);
}

std::optional<Money> Money::read(std::string_view text, int decimals, Problem* problem) {
    auto refuse = [problem](Problem why) -> std::optional<Money> {
        if (problem) *problem = why;
        return std::nullopt;
    };
    // Reset first, so a caller's variable reused after an earlier refusal reads None on success.
    if (problem) *problem = Problem::None;
    std::optional<DecimalParts> parts = scanDecimal(text);
    if (!parts) return refuse(Problem::NotANumber);

    // The significant digits, and where the point of hundredths falls
    // relative to their end (positive: that many zeros follow).
    std::string digits(parts->whole);
    digits.append(parts->fraction);
    const size_t firstSignificant = digits.find_first_not_of('0');
    // Decided before sign and exponent are looked at, so "-0" and "0e999" are both zero.
    if (firstSignificant == std::string::npos) return Money(0);  // zero, whatever its sign
    digits.erase(0, firstSignificant);
    if (parts->negative) return refuse(Problem::Negative);
    // "6.5" in units gives digits "65" and shift 0 + 2 - 1 = 1, hence 650; "600.0" in hundredths
    // gives "6000" and shift -1, hence 600.
    const int64_t shift = parts->exponent + decimals - static_cast<int64_t>(parts->fraction.size());

    if (shift < 0) {
        // The last -shift digits lie below a hundredth: all must be zero.
        const uint64_t below = static_cast<uint64_t>(-shift);
        // The first digit is not zero here, so dropping every digit would lose value: "0.004"
        // units is refused. This also keeps the subtractions below from wrapping.
        if (below >= digits.size()) return refuse(Problem::NotWholeHundredths);
        if (digits.find_first_not_of('0', digits.size() - below) != std::string::npos) {
            return refuse(Problem::NotWholeHundredths);
        }
        digits.resize(digits.size() - below);
    }
    const uint64_t zeros = shift > 0 ? static_cast<uint64_t>(shift) : 0;
    constexpr size_t kMaxDigits = 16;  // kMaxHundredths has 16 digits
    // At most 16 digits reach the loops below, so they cannot overflow int64_t; 16-digit values
    // above the maximum are caught afterwards.
    if (zeros > kMaxDigits || digits.size() + zeros > kMaxDigits) return refuse(Problem::TooLarge);
    int64_t hundredths = 0;
    for (char c : digits) hundredths = hundredths * 10 + (c - '0');
    for (uint64_t i = 0; i < zeros; ++i) hundredths *= 10;
    if (hundredths > kMaxHundredths) return refuse(Problem::TooLarge);
    return Money(hundredths);
}

const char* Money::describe(Problem problem) {
    switch (problem) {
        case Problem::None: return "the amount is good";
        case Problem::NotANumber: return "the amount is not a decimal number";
        case Problem::Negative: return "the amount is negative";
        case Problem::NotWholeHundredths: return "the amount has a fraction of a hundredth";
        case Problem::TooLarge: return "the amount is too large";
        case Problem::Zero: return "the amount is zero";
    }
    return "the amount is unusable";
}

std::string Money::unitsText() const {
    char text[32];
    // The remainder is padded to two digits: 605 becomes "6.05".
    std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(_hundredths / 100),
                  static_cast<long long>(_hundredths % 100));
    return text;
}

}  // namespace ge

#pragma once
// Amounts of money, held exactly in whole hundredths of the currency unit
// (fen) and read from and written as decimal text. A price goes from a
// script's order to the pay sheet through this type only, never through a
// floating-point number, so each of its digits arrives as it was given.
//
//   std::optional<Money> price = Money::fromHundredthsText("600");  // 6.00
//   price->unitsText();                                                // "6.00"
//
// Both readers take the text of a decimal number exactly: digits, an
// optional fraction, an optional exponent ("6e2"), as JSON writes numbers.
// Blanks, a "+" sign, hexadecimal, "inf" and "nan" are not numbers.
//
// A price (what a charge or a top-up asks the player to pay) is read with
// the price readers, which also refuse zero in any spelling ("0", "-0",
// "0e9", "0.00", "000"): nothing is ordered for nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ge {

// Whether `text` is a decimal number as written in JSON: an optional "-",
// digits, optionally "." and digits, optionally "e" or "E", a sign and
// digits; nothing before or after it. `maxDigits` bounds the digits before
// the exponent (a text with more is refused).
bool isDecimalNumberText(std::string_view text, size_t maxDigits = 63);

class Money {
public:
    // Amounts from zero up to this, inclusive: 89,999,999,999,999.99.
    static constexpr int64_t kMaxHundredths = 8'999'999'999'999'999;

    // Why a text is not an amount.
    enum class Problem { None, NotANumber, Negative, NotWholeHundredths, TooLarge, Zero };

    // A count of hundredths ("600" is 6.00; "600.0" and "6e2" too).
    static std::optional<Money> fromHundredthsText(std::string_view text, Problem* problem = nullptr);
    // An amount in currency units with at most two decimals ("6", "6.5",
    // "6.00").
    static std::optional<Money> fromUnitsText(std::string_view text, Problem* problem = nullptr);
    // A price: as the readers above, and above zero.
    static std::optional<Money> priceFromHundredthsText(std::string_view text, Problem* problem = nullptr);
    static std::optional<Money> priceFromUnitsText(std::string_view text, Problem* problem = nullptr);
    // nullopt outside 0...kMaxHundredths.
    static std::optional<Money> fromHundredths(int64_t hundredths);
    // What a problem means, for log lines ("the price is too large").
    static const char* describe(Problem problem);

    Money() = default;
    int64_t hundredths() const { return _hundredths; }
    // Units with exactly two decimals: "6.00", "0.01", "89999999999999.99".
    std::string unitsText() const;

    bool operator==(const Money& other) const { return _hundredths == other._hundredths; }
    bool operator!=(const Money& other) const { return _hundredths != other._hundredths; }

private:
    explicit Money(int64_t hundredths) : _hundredths(hundredths) {}
    static std::optional<Money> read(std::string_view text, int decimals, Problem* problem);
    static std::optional<Money> readPrice(std::string_view text, int decimals, Problem* problem);
    int64_t _hundredths = 0;
};

}  // namespace ge

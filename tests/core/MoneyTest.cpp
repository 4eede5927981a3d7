// Amounts of money read exactly from decimal text.
#include <gtest/gtest.h>

#include "core/Money.h"

namespace {

using ge::Money;
using Problem = Money::Problem;

// The table reads one syntax in two scales: "0.4" is forty hundredths as units ("0.40"), but as a
// count of hundredths it is a fraction and is refused. Exponents and trailing zeros are judged by
// value, so "6000e-1" and "600.000" both count 600 hundredths. The size limit falls between
// 8999999999999999 and 9000000000000000 hundredths. The exponent with 21 nines fits no 64-bit
// integer, yet must still come out as TooLarge.
TEST(Money, HundredthsAndUnitsTextsAreReadExactly) {
    const struct {
        const char* text;
        bool hundredths;  // read as a count of hundredths, else as units
        const char* units;  // null: refused with `problem`
        Problem problem;
    } cases[] = {
        {"600", true, "6.00", Problem::None},
        {"8999999999999999", true, "89999999999999.99", Problem::None},
        {"9000000000000000", true, nullptr, Problem::TooLarge},
        {"6e2", true, "6.00", Problem::None},
        {"6000e-1", true, "6.00", Problem::None},
        {"600.000", true, "6.00", Problem::None},
        {"0", true, "0.00", Problem::None},
        {"-0", true, "0.00", Problem::None},
        {"0.4", true, nullptr, Problem::NotWholeHundredths},
        {"1e-300", true, nullptr, Problem::NotWholeHundredths},
        {"1e300", true, nullptr, Problem::TooLarge},
        {"1e999999999999999999999", true, nullptr, Problem::TooLarge},
        {"-100", true, nullptr, Problem::Negative},
        {"89999999999999.99", false, "89999999999999.99", Problem::None},
        {"90000000000000", false, nullptr, Problem::TooLarge},
        {"0.4", false, "0.40", Problem::None},
        {"6", false, "6.00", Problem::None},
        {"6.5", false, "6.50", Problem::None},
        {"1.005", false, nullptr, Problem::NotWholeHundredths},
        {"0000000000000000000000001.10", false, "1.10", Problem::None},
        {"", false, nullptr, Problem::NotANumber},
        {"0x1A", false, nullptr, Problem::NotANumber},
        {"12abc", false, nullptr, Problem::NotANumber},
        {" 12", false, nullptr, Problem::NotANumber},
        {"12 ", false, nullptr, Problem::NotANumber},
        {"+12", false, nullptr, Problem::NotANumber},
        {".5", false, nullptr, Problem::NotANumber},
        {"5.", false, nullptr, Problem::NotANumber},
        {"1e", false, nullptr, Problem::NotANumber},
        {"inf", false, nullptr, Problem::NotANumber},
        {"nan", false, nullptr, Problem::NotANumber},
    };
    for (const auto& c : cases) {
        // The same text can appear in both scales with different results, so the trace names the
        // scale as well.
        SCOPED_TRACE(std::string(c.text) + (c.hundredths ? " (hundredths)" : " (units)"));
        // Starts at None, so an accepted row also proves that the reader reported no problem.
        Problem problem = Problem::None;
        std::optional<Money> money =
            c.hundredths ? Money::fromHundredthsText(c.text, &problem) : Money::fromUnitsText(c.text, &problem);
        EXPECT_EQ(problem, c.problem);
        // Leaves the test on a mismatch, so c.units is not null when it is compared below.
        ASSERT_EQ(money.has_value(), c.units != nullptr);
        if (money) {
            EXPECT_EQ(money->unitsText(), c.units);
        }
    }
    // The integer factory has no problem to report; one step outside either end of the range just
    // gives an empty optional.
    EXPECT_FALSE(Money::fromHundredths(-1));
    EXPECT_FALSE(Money::fromHundredths(Money::kMaxHundredths + 1));
    EXPECT_EQ(Money::fromHundredths(1)->unitsText(), "0.01");
}

// A price is an amount above zero: zero in any spelling is refused as
// zero, and everything else reads as the plain readers read it.
TEST(Money, PricesRefuseZeroInEverySpelling) {
    // Zero is decided by value and before sign: "-0.0e-5" is Zero, not Negative. "0.001" units is
    // a tenth of a hundredth, which is not zero, so it is refused as NotWholeHundredths instead.
    const struct {
        const char* text;
        bool hundredths;
        const char* units;  // null: refused with `problem`
        Problem problem;
    } cases[] = {
        {"0", true, nullptr, Problem::Zero},
        {"-0", true, nullptr, Problem::Zero},
        {"0e9", true, nullptr, Problem::Zero},
        {"0.000", true, nullptr, Problem::Zero},
        {"000", true, nullptr, Problem::Zero},
        {"0", false, nullptr, Problem::Zero},
        {"0.00", false, nullptr, Problem::Zero},
        {"000", false, nullptr, Problem::Zero},
        {"-0.0e-5", false, nullptr, Problem::Zero},
        {"1", true, "0.01", Problem::None},
        {"0.01", false, "0.01", Problem::None},
        {"8999999999999999", true, "89999999999999.99", Problem::None},
        {"-1", true, nullptr, Problem::Negative},
        {"0.001", false, nullptr, Problem::NotWholeHundredths},
        {"zero", false, nullptr, Problem::NotANumber},
        {"9e15", true, nullptr, Problem::TooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.hundredths ? " (hundredths)" : " (units)"));
        Problem problem = Problem::None;
        std::optional<Money> price = c.hundredths ? Money::priceFromHundredthsText(c.text, &problem)
                                                  : Money::priceFromUnitsText(c.text, &problem);
        EXPECT_EQ(problem, c.problem);
        ASSERT_EQ(price.has_value(), c.units != nullptr);
        if (price) {
            EXPECT_EQ(price->unitsText(), c.units);
        }
    }
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(Money::describe(Problem::Zero), "the amount is zero");
}

// Only the form is judged here, so a negative number passes although no amount may be negative.
TEST(Money, DecimalNumberTextsAreBoundedInDigits) {
    EXPECT_TRUE(ge::isDecimalNumberText("-12.5e3"));
    EXPECT_TRUE(ge::isDecimalNumberText(std::string(63, '9')));
    // One digit more than the longest run accepted above, which pins the bound from both sides.
    EXPECT_FALSE(ge::isDecimalNumberText(std::string(64, '9')));
    for (const char* text : {"0x1A", "12abc", " 1", "1 ", "", "-", "1.e3", "inf"}) {
        EXPECT_FALSE(ge::isDecimalNumberText(text)) << text;
    }
}

}  // namespace

namespace {

// Every cut and every single-byte change of a few amounts reads as an
// amount in range or as nothing, and an amount read writes back to itself.
TEST(Money, CutAndMutatedTextsReadSafely) {
    // The last seed is 1 followed by 300 zeros, scaled back down by e-300. Its value is plain 1,
    // but a cut within the exponent leaves a huge number.
    const std::string seeds[] = {"89999999999999.99", "6e2", "0.40", "-1.5E-3", "1" + std::string(300, '0') + "e-300"};
    const char bytes[] = {'\0', '-', '+', '.', 'e', 'E', '0', '9', 'x', ' ', '\xff'};
    // An ASSERT that fails in this lambda returns from the lambda only, so the loops below go on
    // to the next text.
    auto check = [](const std::string& text) {
        for (bool hundredths : {true, false}) {
            std::optional<Money> money = hundredths ? Money::fromHundredthsText(text) : Money::fromUnitsText(text);
            std::optional<Money> price =
                hundredths ? Money::priceFromHundredthsText(text) : Money::priceFromUnitsText(text);
            // Ties the two families of readers together: a price exists exactly when the plain
            // reader gives an amount above zero. A refused text and a zero must both give no
            // price.
            ASSERT_EQ(price.has_value(), money && money->hundredths() > 0) << text;
            if (!money) continue;
            ASSERT_GE(money->hundredths(), 0) << text;
            ASSERT_LE(money->hundredths(), Money::kMaxHundredths) << text;
            // unitsText writes units whichever reader was used, so the way back is fromUnitsText.
            // "6e2" as hundredths becomes "6.00" and must read back as 600 hundredths.
            ASSERT_EQ(Money::fromUnitsText(money->unitsText()), money) << text;
        }
        // The result is not checked, as a mutated text may or may not be a number; the call only
        // has to return.
        ge::isDecimalNumberText(text);
    };
    for (const std::string& seed : seeds) {
        // Runs from the empty text up to and including the whole seed, hence the <=.
        for (size_t cut = 0; cut <= seed.size(); ++cut) check(seed.substr(0, cut));
        for (size_t at = 0; at < seed.size(); ++at) {
            for (char byte : bytes) {
                // A fresh copy for each byte keeps every text at most one byte away from its seed.
                // The 17 characters of the first seed give 17 * 11 = 187 texts.
                std::string mutated = seed;
                mutated[at] = byte;
                check(mutated);
            }
        }
    }
}

}  // namespace

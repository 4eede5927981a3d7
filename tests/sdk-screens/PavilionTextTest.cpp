// The resource pavilion's texts: prices, countdown lines, date texts and
// the seconds left across a change of the clocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>
#include <sstream>
#include <vector>

#include "TestPaths.h"
#include <string>

#include "operations/core/SdkSettings.h"
#include "operations/facade/SdkTimers.h"
#include "operations/pavilion/PavilionText.h"
#include "operations/pavilion/ResourcePavilion.h"

namespace {

using namespace pavilion;

// Sets TZ for one test and puts the old one back.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        // The old value is copied because the pointer from `getenv` may not survive the `setenv`
        // below.
        if (const char* old = std::getenv("TZ")) _old = old;
        setenv("TZ", zone, 1);
        // The C library reads TZ again only when told to, here and after the restore.
        tzset();
    }
    ~TimeZone() {
        // A variable that was not set is removed again, since an empty TZ is not the same as none.
        if (_old) setenv("TZ", _old->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> _old;
};

TEST(PavilionText, PricesHaveAtMostTwoDigitsRoundedHalfToEven) {
    // 0.125 and 0.375 are exact in binary, so they are true ties: the first goes down to the even
    // 2, the second up to the even 8. Trailing zeros are dropped, as 6.10 shows, and a value that
    // is no number gives an empty text.
    const struct {
        ge::Value price;
        const char* shown;
    } cases[] = {
        {ge::Value(12.346), "12.35"}, {ge::Value(12), "12"},       {ge::Value(0.125), "0.12"},
        {ge::Value("0.375"), "0.38"}, {ge::Value("19.99"), "19.99"}, {ge::Value("6.10"), "6.1"},
        {ge::Value(1234567.5), "1234567.5"} /* no grouping */,       {ge::Value("-2.5"), "-2.5"},
        {ge::Value("abc"), ""},       {ge::Value(), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(formatPrice(c.price), c.shown) << c.price.getDescription();
}

// Texts that are not plain decimal numbers, and numbers too long to show
// digit for digit, are refused rather than shown as other numbers.
TEST(PavilionText, PriceTextsThatAreNotPlainNumbersAreRefused) {
    for (const std::string& text : {std::string("0x1A"), std::string("12abc"), std::string(" 12"), std::string("12 "),
                                    std::string("+12"), std::string("inf"), std::string("nan"), std::string(""),
                                    std::string(64, '9'), std::string("1") + std::string(63, '0'), std::string("1e70")}) {
        EXPECT_EQ(formatPrice(ge::Value(text)), "") << text;
    }
    // The length limit holds for numbers as it does for texts.
    EXPECT_EQ(formatPrice(ge::Value(1e70)), "");
    EXPECT_EQ(formatPrice(ge::Value(std::string(20, '9'))), "100000000000000000000") << "a double's rounding, as a number";
    // An exponent alone is no reason to refuse a text; 1e70 above fails by its size.
    EXPECT_EQ(formatPrice(ge::Value("1e2")), "100");
}

// The same prices through another binding of the number formatter, the
// Debian Python's (python3-icu): ties, tiny and large values and a seeded
// spread of prices with up to four decimals.
TEST(PavilionText, PricesMatchTheFormatterSeenFromPython) {
    // 2.675 and 1.005 have no exact binary form and lie just below the tie that their decimal text
    // stands on, so they show whether both sides round from the same digits.
    std::vector<std::string> prices = {"12.346", "12", "0.125", "0.375", "2.675", "1.005", "0.005", "0.015",
                                       "1e-7",   "-1e-7", "99999999.995", "-2.5", "100", "0"};
    // The fixed seed gives a build the same prices on each run, so a failure can be repeated.
    std::mt19937 random(62);
    for (int i = 0; i < 200; ++i) {
        char text[32];
        // The value runs from 0 to 9999.999 and is printed with 0 to 4 decimals: 1234567 with one
        // decimal becomes "1234.6".
        std::snprintf(text, sizeof text, "%.*f", int(random() % 5), double(random() % 10000000) / 1000.0);
        prices.push_back(text);
    }
    std::string command = "/usr/bin/python3 " + std::string(GE_SOURCE_DIR) + "/tests/sdk-screens/format_prices.py";
    // The prices go to the shell unquoted, which works because they hold only digits, points,
    // minus signs and the exponent's "e".
    for (const std::string& price : prices) command += " " + price;
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // The output was read to its end first, so the script cannot be stuck on a full pipe when
    // `pclose` waits for it. A status other than 0 means that it failed.
    ASSERT_EQ(pclose(pipe), 0) << "python3-icu is needed: " << out;
    std::istringstream lines(out);
    std::string line;
    size_t i = 0;
    // The script prints one line per price in the order given. If it prints too few, the loop ends
    // early and the count after it fails.
    while (std::getline(lines, line) && i < prices.size()) {
        // Each price is checked as a number and as text, because `formatPrice` takes both and they
        // must agree.
        EXPECT_EQ(formatPrice(ge::Value(std::strtod(prices[i].c_str(), nullptr))), line) << prices[i];
        EXPECT_EQ(formatPrice(ge::Value(prices[i])), line) << "as text: " << prices[i];
        ++i;
    }
    EXPECT_EQ(i, prices.size());
}

TEST(PavilionText, CountdownLinesSplitSecondsIntoTwoDigitParts) {
    // 3660 is one hour and one minute. Below, 93784 is 86400 + 2 × 3600 + 3 × 60 + 4. Two digits
    // are the least width and not a limit, as the 100 days show.
    EXPECT_EQ(resourceCountdownText(3660), "倒计时:00天01小时01分00秒");
    EXPECT_EQ(resourceCountdownText(60), "倒计时:00天00小时01分00秒");
    EXPECT_EQ(privilegeCountdownText(93784), "01天02时03分04秒");
    EXPECT_EQ(privilegeCountdownText(90060), "01天01时01分00秒");
    EXPECT_EQ(privilegeCountdownText(100 * 86400), "100天00时00分00秒");
}

TEST(PavilionText, DateTextsAndElapsedTexts) {
    // The epoch seconds expected below, and the text that stands for second 5, hold only in UTC,
    // so the machine's own zone must not count.
    TimeZone zone("UTC");
    EXPECT_EQ(getDateDifferenceWithNowDateStr("2026-01-01 00:00:00", "2026-01-02 01:01:01"), 90061);
    EXPECT_EQ(getDateDifferenceWithNowDateStr("26-01-01 00:00:00", "2026-01-01 00:00:10"), 10) << "two-digit years";
    EXPECT_EQ(getDateDifferenceWithNowDateStr("not a date", "1970-01-01 00:00:05"), 5) << "unreadable: the instant 0";
    EXPECT_FALSE(localDateSeconds("2026-13-01 00:00:00"));
    EXPECT_FALSE(localDateSeconds("2026-01-01 00:00:00 trailing"));
    // Days the month does not have, and blanks or signs around a field.
    for (const char* text : {"2026-02-31 00:00:00", "2026-02-29 00:00:00", "2026-04-31 12:00:00", "2100-02-29 00:00:00",
                             " 2026-01-01 00:00:00", "2026-01-01  00:00:00", "2026- 1-01 00:00:00",
                             "+2026-01-01 00:00:00", "2026-01-01 00:00:-1", "2026-01-01 00:00:001"}) {
        EXPECT_FALSE(localDateSeconds(text)) << text;
    }
    // 2024 is a leap year by the rule of four and 2000 by the rule of 400, while 2100 in the list
    // above is none.
    EXPECT_EQ(localDateSeconds("2024-02-29 00:00:00"), 1709164800);
    EXPECT_EQ(localDateSeconds("2000-02-29 00:00:00"), 951782400);
    // Units above the largest one that is not zero are left out, but each smaller unit stays even
    // at zero: one hour and five seconds still shows 0 minutes.
    const struct {
        const char *start, *end, *text;
    } elapsed[] = {
        {"2026-01-01 00:00:00", "2026-01-01 00:00:07", "耗时7秒"},
        {"2026-01-01 00:00:00", "2026-01-01 00:00:00", "耗时0秒"},
        {"2026-01-01 00:00:00", "2026-01-01 00:02:05", "耗时2分5秒"},
        {"2026-01-01 00:00:00", "2026-01-01 01:00:05", "耗时1小时0分5秒"},
        {"2026-01-01 00:00:00", "2026-01-03 00:00:01", "耗时2天0小时0分1秒"},
    };
    for (const auto& e : elapsed) EXPECT_EQ(dateTimeDifferenceWithStartTime(e.start, e.end), e.text) << e.end;
}

// Across the autumn change of the clocks the local texts of two instants
// an hour apart can be equal: the countdown works on epoch seconds.
TEST(PavilionText, SecondsLeftStayExactAcrossADaylightSavingChange) {
    TimeZone zone("Europe/Berlin");
    const int64_t beforeChange = 1792886400;  // 2026-10-25 00:00 UTC, 02:00 summer time
    const int64_t afterChange = beforeChange + 3600;  // 02:00 winter time
    SdkClock::setNowForTesting(beforeChange);
    EXPECT_EQ(secondsUntil(ge::Value(afterChange)), 3600);
    EXPECT_EQ(secondsUntil(ge::Value(std::to_string(afterChange))), 3600);
    EXPECT_EQ(HCCountdown::dateWithTimeStamp(beforeChange), HCCountdown::dateWithTimeStamp(afterChange))
        << "the texts cannot tell the two instants apart";
    EXPECT_EQ(secondsUntil(ge::Value()), -beforeChange) << "no end time: long over";
    // Subtracting the present time from the smallest 64-bit value would overflow, so the result
    // has to stop at that value.
    EXPECT_EQ(secondsUntil(ge::Value("-9223372036854775808")), INT64_MIN) << "saturates";
    SdkClock::setNowForTesting(-1);
}

TEST(PavilionText, LayoutClassesFollowTheHeightWithTheNearestBelowForOthers) {
    // A height between two classes takes the lower one, so 700 gives 667 although 736 is as good
    // as next to it. Below the smallest class there is nothing lower and 568 is used; above the
    // largest it stays 926.
    const struct {
        double height;
        int layout;
    } cases[] = {{568, 568}, {667, 667}, {736, 736}, {812, 812}, {844, 844}, {896, 896}, {926, 926},
                 {480, 568}, {700, 667}, {852, 844}, {932, 926}, {667.5, 667}, {1920, 926}};
    for (const auto& c : cases) EXPECT_EQ(layoutClassForHeight(c.height), c.layout) << c.height;
}

TEST(PavilionText, SpinToValuesAreFourTurnsPlusTheStopAngleInSinglePrecision) {
    // Four turns are 8π, about 25.1327. A stop angle of 45 degrees adds π/4, about 0.7854, which
    // gives 25.9181. The comparison is exact, so a change in the order or precision of the
    // arithmetic can fail it.
    EXPECT_EQ(ResourcePavilion::spinToValue(0), 25.132741928100586f);
    EXPECT_EQ(ResourcePavilion::spinToValue(45), 25.91813850402832f);
    EXPECT_EQ(ResourcePavilion::spinToValue(315), 30.63052749633789f);
}

}  // namespace

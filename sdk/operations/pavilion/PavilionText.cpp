/*
 * Turns prices and second counts into display text, and local date-time texts into epoch seconds.
 * Prices pass through numberOf, which filters out whatever does not read as a number, and then
 * through an ICU formatter. The countdown lines share partsOf and twoDigits, while both difference
 * functions rest on localDateSeconds. Nothing here throws on bad input by design: a price becomes
 * an empty text, a date an empty optional, which the differences then count as 0.
 */
#include "operations/pavilion/PavilionText.h"

#include <unicode/unum.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <memory>

#include "core/Money.h"
#include "operations/core/SdkSettings.h"
#include "operations/giftbag/GiftBagModels.h"

namespace pavilion {

namespace {

// Goes together with the 1e63 bound and the 64-unit buffer in formatPrice: 63 digits and a minus
// sign fill that buffer exactly, so raising one means raising the others.
constexpr size_t kMostPriceDigits = 63;

// Texts are checked strictly before conversion, scalar types convert directly, and null or a
// container gives no number.
std::optional<double> numberOf(const ge::Value& value) {
    if (value.isNull()) return std::nullopt;
    if (value.getType() == ge::Value::Type::STRING) {
        // A decimal number and nothing else: no blanks, no hexadecimal, no
        // trailing letters, and fewer than 64 digits (a double would show
        // longer ones as other numbers).
        const std::string& text = value.asString();
        if (!ge::isDecimalNumberText(text, kMostPriceDigits)) return std::nullopt;
        // The whole text has already been checked, so strtod needs no end pointer to detect
        // leftovers.
        return std::strtod(text.c_str(), nullptr);
    }
    switch (value.getType()) {
        case ge::Value::Type::BYTE:
        case ge::Value::Type::INTEGER:
        case ge::Value::Type::FLOAT:
        case ge::Value::Type::DOUBLE:
        case ge::Value::Type::BOOLEAN: return value.asDouble();
        default: return std::nullopt;
    }
}

// Lets a unique_ptr own the ICU handle, so the early returns in formatPrice close it as well.
struct NumberFormatCloser {
    void operator()(UNumberFormat* format) const { unum_close(format); }
};

// The width is a minimum, not a limit: 7 gives "07", 123 gives "123" and -5 gives "-5".
std::string twoDigits(int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(value));
    return text;
}

struct Parts {
    int64_t days, hours, minutes, seconds;
};
// 93784 splits into 1 day, 2 hours, 3 minutes and 4 seconds. Division truncates toward zero, so a
// negative count gives negative parts: -61 is -1 minute and -1 second.
Parts partsOf(int64_t s) { return {s / 86400, (s % 86400) / 3600, (s / 60) % 60, s % 60}; }

}  // namespace

std::string formatPrice(const ge::Value& price) {
    std::optional<double> number = numberOf(price);
    // A float or double value can hold infinity or NaN, which the digit check for texts does not
    // see. The size bound keeps the integer part within 63 digits.
    if (!number || !std::isfinite(*number) || std::fabs(*number) >= 1e63) return std::string();
    UErrorCode status = U_ZERO_ERROR;
    static const UChar pattern[] = u"##.##";
    // The length -1 marks the pattern as zero-terminated, and the fixed POSIX locale keeps "." as
    // the decimal point whatever language the device uses.
    std::unique_ptr<UNumberFormat, NumberFormatCloser> format(
        unum_open(UNUM_PATTERN_DECIMAL, pattern, -1, "en_US_POSIX", nullptr, &status));
    if (U_FAILURE(status)) return std::string();
    // Ties go to the even digit: 0.375 becomes "0.38" and 0.625 becomes "0.62".
    unum_setAttribute(format.get(), UNUM_ROUNDING_MODE, UNUM_ROUND_HALFEVEN);
    UChar out[64];
    int32_t length = unum_formatDouble(format.get(), *number, out, 64, nullptr, &status);
    // A text of exactly 64 units leaves no room for a terminator. ICU reports that as a warning,
    // which U_FAILURE lets pass, so the code below relies on the length and not on a terminator.
    if (U_FAILURE(status) || length < 0) return std::string();
    // A UTF-16 unit takes at most three bytes in UTF-8, so 64 units need no more than 192.
    char utf8[256];
    int32_t written = 0;
    u_strToUTF8(utf8, sizeof utf8, &written, out, length, &status);
    if (U_FAILURE(status)) return std::string();
    return std::string(utf8, size_t(written));
}

// 93784 seconds read "倒计时:01天02小时03分04秒".
std::string resourceCountdownText(int64_t seconds) {
    Parts p = partsOf(seconds);
    return "倒计时:" + twoDigits(p.days) + "天" + twoDigits(p.hours) + "小时" + twoDigits(p.minutes) + "分" +
           twoDigits(p.seconds) + "秒";
}

std::string privilegeCountdownText(int64_t seconds) {
    Parts p = partsOf(seconds);
    return twoDigits(p.days) + "天" + twoDigits(p.hours) + "时" + twoDigits(p.minutes) + "分" + twoDigits(p.seconds) +
           "秒";
}

namespace {

// Reads `minDigits` to `maxDigits` digits at `at` (and nothing else: no
// blanks or signs), then the separator `then` unless it is 0.
bool readField(const std::string& text, size_t& at, size_t minDigits, size_t maxDigits, char then, long long* out) {
    // On failure the position may already have moved and the output stays untouched, so a caller
    // has to give up the whole text. Callers ask for at most four digits, which keeps the sum far
    // from overflow.
    size_t digits = 0;
    long long value = 0;
    while (at < text.size() && digits < maxDigits && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at++] - '0');
        ++digits;
    }
    if (digits < minDigits) return false;
    if (then != 0) {
        if (at >= text.size() || text[at] != then) return false;
        ++at;
    }
    *out = value;
    return true;
}

// The month indexes the table, so it must already be known to lie in 1 to 12. The caller's
// condition tests that first and short-circuits.
int daysInMonth(long long year, long long month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

std::optional<int64_t> localDateSeconds(const std::string& text) {
    long long year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    size_t at = 0;
    if (!readField(text, at, 1, 4, '-', &year)) return std::nullopt;
    // The position now stands behind the "-", so one less is the count of year digits. Digits are
    // counted rather than the value compared: "24" becomes 2024, while "0024" stays the year 24.
    const size_t yearDigits = at - 1;
    if (!readField(text, at, 1, 2, '-', &month) || !readField(text, at, 1, 2, ' ', &day) ||
        !readField(text, at, 1, 2, ':', &hour) || !readField(text, at, 1, 2, ':', &minute) ||
        !readField(text, at, 1, 2, 0, &second) || at != text.size())
        return std::nullopt;
    if (yearDigits <= 2) year += 2000;  // a two-digit year is of this century
    // A date that is not in the calendar (the 31st of February) is refused,
    // not carried into the next month.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 60)
        return std::nullopt;
    std::tm local{};
    local.tm_year = int(year - 1900);
    local.tm_mon = int(month - 1);
    local.tm_mday = int(day);
    local.tm_hour = int(hour);
    local.tm_min = int(minute);
    local.tm_sec = int(second);
    // A negative flag makes mktime work out for itself whether daylight saving applies on that
    // date.
    local.tm_isdst = -1;
    std::time_t seconds = std::mktime(&local);
    if (seconds == std::time_t(-1)) return std::nullopt;
    return static_cast<int64_t>(seconds);
}

int64_t getDateDifferenceWithNowDateStr(const std::string& now, const std::string& deadline) {
    return localDateSeconds(deadline).value_or(0) - localDateSeconds(now).value_or(0);
}

std::string dateTimeDifferenceWithStartTime(const std::string& start, const std::string& end) {
    const int64_t wide = localDateSeconds(end).value_or(0) - localDateSeconds(start).value_or(0);
    // Clamped before narrowing, because an unreadable text counts as 0 and the difference can then
    // exceed 32 bits.
    const int32_t d = static_cast<int32_t>(std::clamp<int64_t>(wide, INT32_MIN, INT32_MAX));
    // 90061 seconds give "耗时1天1小时1分1秒"; units below the first non-zero one are written even when
    // they are 0.
    const int32_t days = d / 86400, hours = (d % 86400) / 3600, minutes = (d / 60) % 60, seconds = d % 60;
    char text[96];
    if (days != 0) std::snprintf(text, sizeof text, "耗时%d天%d小时%d分%d秒", days, hours, minutes, seconds);
    else if (hours != 0) std::snprintf(text, sizeof text, "耗时%d小时%d分%d秒", hours, minutes, seconds);
    else if (minutes != 0) std::snprintf(text, sizeof text, "耗时%d分%d秒", minutes, seconds);
    else std::snprintf(text, sizeof text, "耗时%d秒", seconds);
    return text;
}

int64_t secondsUntil(const ge::Value& endTime) {
    const int64_t end = giftbag::int64Value(endTime);
    const int64_t now = SdkClock::nowSeconds();
    int64_t left = 0;
    // The end time comes from data and may be extreme. On overflow the result sticks to the limit
    // on the side of the end time's sign instead of wrapping round.
    if (__builtin_sub_overflow(end, now, &left)) return end < 0 ? INT64_MIN : INT64_MAX;
    return left;
}

}  // namespace pavilion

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

#include "operations/core/SdkSettings.h"
#include "operations/giftbag/GiftBagModels.h"

namespace pavilion {

namespace {

std::optional<double> numberOf(const ge::Value& value) {
    if (value.isNull()) return std::nullopt;
    if (value.getType() == ge::Value::Type::STRING) {
        const std::string& text = value.asString();
        char* end = nullptr;
        double number = std::strtod(text.c_str(), &end);
        if (end == text.c_str()) return std::nullopt;
        return number;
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

struct NumberFormatCloser {
    void operator()(UNumberFormat* format) const { unum_close(format); }
};

std::string twoDigits(int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(value));
    return text;
}

struct Parts {
    int64_t days, hours, minutes, seconds;
};
Parts partsOf(int64_t s) { return {s / 86400, (s % 86400) / 3600, (s / 60) % 60, s % 60}; }

}  // namespace

std::string formatPrice(const ge::Value& price) {
    std::optional<double> number = numberOf(price);
    if (!number || !std::isfinite(*number)) return std::string();
    UErrorCode status = U_ZERO_ERROR;
    static const UChar pattern[] = u"##.##";
    std::unique_ptr<UNumberFormat, NumberFormatCloser> format(
        unum_open(UNUM_PATTERN_DECIMAL, pattern, -1, "en_US_POSIX", nullptr, &status));
    if (U_FAILURE(status)) return std::string();
    unum_setAttribute(format.get(), UNUM_ROUNDING_MODE, UNUM_ROUND_HALFEVEN);
    UChar out[64];
    int32_t length = unum_formatDouble(format.get(), *number, out, 64, nullptr, &status);
    if (U_FAILURE(status) || length < 0) return std::string();
    char utf8[256];
    int32_t written = 0;
    u_strToUTF8(utf8, sizeof utf8, &written, out, length, &status);
    if (U_FAILURE(status)) return std::string();
    return std::string(utf8, size_t(written));
}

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

std::optional<int64_t> localDateSeconds(const std::string& text) {
    long long year = 0;
    int month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0, yearEnd = 0;
    if (std::sscanf(text.c_str(), "%lld%n-%d-%d %d:%d:%d%n", &year, &yearEnd, &month, &day, &hour, &minute, &second,
                    &used) != 6 ||
        size_t(used) != text.size())
        return std::nullopt;
    if (yearEnd <= 2) year += 2000;  // a two-digit year is of this century
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 60 || year < 1 || year > 9999)
        return std::nullopt;
    std::tm local{};
    local.tm_year = int(year - 1900);
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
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
    const int32_t d = static_cast<int32_t>(std::clamp<int64_t>(wide, INT32_MIN, INT32_MAX));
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
    if (__builtin_sub_overflow(end, now, &left)) return end < 0 ? INT64_MIN : INT64_MAX;
    return left;
}

}  // namespace pavilion

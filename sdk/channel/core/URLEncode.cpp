#include "channel/core/URLEncode.h"

#include <iconv.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>

#include "channel/core/ChannelSettings.h"
#include "channel/core/KSKeyChain.h"
#include "channel/core/ShareVale.h"
#include "core/FileUtils.h"
#include "core/StringUtils.h"
#include "foundation/Crypto.h"
#include "views/Controls.h"

namespace URLEncode {
namespace {

// Longer texts than any address or number a player types are refused
// before a pattern sees them (the pattern engine recurses per character).
constexpr size_t kMaxPatternInput = 320;

bool matchesWhole(const std::string& text, const std::regex& pattern) {
    return text.size() <= kMaxPatternInput && std::regex_match(text, pattern);
}

std::u32string wide(const std::string& text, bool* ok = nullptr) {
    std::u32string out;
    bool converted = ge::StringUtils::UTF8ToUTF32(text, out);
    if (ok) *ok = converted;
    return out;
}

std::string narrow(const std::u32string& text) {
    std::string out;
    ge::StringUtils::UTF32ToUTF8(text, out);
    return out;
}

bool isLineBreak(char32_t c) { return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029; }

std::string trimmed(const std::string& text, bool (*strip)(char32_t)) {
    bool ok = false;
    std::u32string chars = wide(text, &ok);
    if (!ok) return text;
    size_t begin = 0, end = chars.size();
    while (begin < end && strip(chars[begin])) ++begin;
    while (end > begin && strip(chars[end - 1])) --end;
    return narrow(chars.substr(begin, end - begin));
}

bool isSpaceOrTab(char32_t c) { return c == ' ' || c == '\t'; }
bool isWhiteSpaceOrLineBreak(char32_t c) { return c == '\t' || isLineBreak(c) || ge::StringUtils::isUnicodeSpace(c); }

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string wholeNumber(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
}

// Decimal amounts for the money arithmetic: mantissa × 10^-scale.
struct Decimal {
    __int128 mantissa = 0;
    int scale = 0;
};

constexpr __int128 kMaxMantissa = static_cast<__int128>(1000000000000000000LL) * 1000000000000000000LL * 100;  // 10^38

bool scaleUp(Decimal* value, int scale) {
    while (value->scale < scale) {
        if (__builtin_mul_overflow(value->mantissa, 10, &value->mantissa)) return false;
        ++value->scale;
    }
    return value->mantissa < kMaxMantissa && value->mantissa > -kMaxMantissa;
}

// The leading decimal number of a text ("12.5", "-3", "1e2"); nullopt when
// it has no digits or more than fit.
std::optional<Decimal> parseDecimal(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const char* at = text->c_str();
    while (*at == ' ' || *at == '\t') ++at;
    bool negative = false;
    if (*at == '+' || *at == '-') negative = *at++ == '-';
    Decimal value;
    bool digits = false, fraction = false;
    for (;; ++at) {
        if (*at >= '0' && *at <= '9') {
            digits = true;
            if (__builtin_mul_overflow(value.mantissa, 10, &value.mantissa) ||
                __builtin_add_overflow(value.mantissa, *at - '0', &value.mantissa) || value.mantissa >= kMaxMantissa) {
                return std::nullopt;
            }
            if (fraction) ++value.scale;
        } else if (*at == '.' && !fraction) {
            fraction = true;
        } else {
            break;
        }
    }
    if (!digits) return std::nullopt;
    if ((*at == 'e' || *at == 'E') && ((at[1] >= '0' && at[1] <= '9') || ((at[1] == '-' || at[1] == '+') && at[2] >= '0' && at[2] <= '9'))) {
        long exponent = std::strtol(at + 1, nullptr, 10);
        if (exponent > 38 || exponent < -38) return std::nullopt;
        value.scale -= static_cast<int>(exponent);
        if (value.scale < 0) {
            int up = -value.scale;
            value.scale = 0;
            Decimal grown{value.mantissa, 0};
            grown.scale = -up;
            if (!scaleUp(&grown, 0)) return std::nullopt;
            value.mantissa = grown.mantissa;
        }
    }
    if (negative) value.mantissa = -value.mantissa;
    return value;
}

// Rounded up (towards positive infinity) to two places.
Decimal roundUpToCents(Decimal value) {
    while (value.scale > 2) {
        __int128 quotient = value.mantissa / 10;
        if (value.mantissa % 10 > 0) ++quotient;
        value.mantissa = quotient;
        --value.scale;
    }
    return value;
}

std::string plainText(Decimal value) {
    while (value.scale > 0 && value.mantissa % 10 == 0) {
        value.mantissa /= 10;
        --value.scale;
    }
    bool negative = value.mantissa < 0;
    unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(value.mantissa) : value.mantissa;
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude > 0);
    if (value.scale > 0) {
        if (digits.size() <= static_cast<size_t>(value.scale)) digits.insert(0, value.scale - digits.size() + 1, '0');
        digits.insert(digits.size() - value.scale, ".");
    }
    return negative ? "-" + digits : digits;
}

void describeInto(const ge::Value& value, std::string* out);

void describeScalar(const ge::Value& value, std::string* out) {
    switch (value.getType()) {
        case ge::Value::Type::NONE: *out += "<null>"; break;
        case ge::Value::Type::MAP:
        case ge::Value::Type::VECTOR: describeInto(value, out); break;
        default: *out += value.asString(); break;
    }
}

void describeInto(const ge::Value& value, std::string* out) {
    std::string text;
    if (value.getType() == ge::Value::Type::MAP) {
        const ge::ValueMap& map = value.asValueMap();
        std::vector<const std::string*> keys;
        for (const auto& entry : map) keys.push_back(&entry.first);
        std::sort(keys.begin(), keys.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
        text = "{\n";
        for (const std::string* key : keys) {
            text += "\t" + *key + " : ";
            describeScalar(map.at(*key), &text);
            text += ",\n";
        }
        text += "}";
    } else if (value.getType() == ge::Value::Type::VECTOR) {
        text = "[\n";
        for (const ge::Value& item : value.asValueVector()) {
            text += "\t";
            describeScalar(item, &text);
            text += ",\n";
        }
        text += "]";
    } else {
        describeScalar(value, out);
        return;
    }
    size_t lastComma = text.rfind(',');
    if (lastComma != std::string::npos) text.erase(lastComma, 1);
    *out += text;
}

}  // namespace

std::string md5String(const std::string& text) { return platform::crypto::hexLower(platform::crypto::md5(text)); }

std::string stringFromBytes(const unsigned char* bytes, int32_t length) {
    if (!bytes || length <= 0) return "";
    return platform::crypto::hexLower(std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)));
}

std::string addressEscapedString(const std::string& text, bool keepFragment) {
    // What an address may hold as it is, besides letters and digits.
    static const std::string kAllowed = "-._~!$&'()*+,;=:@/?%";
    return ge::StringUtils::percentEncoded(text, keepFragment ? kAllowed + "#[]" : kAllowed);
}

std::string URLEncodedString(const std::string& text) {
    if (text.empty()) return "";
    iconv_t converter = iconv_open("GB18030", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) return "";
    std::string encoded(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* out = encoded.data();
    size_t outLeft = encoded.size();
    size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
    if (result == static_cast<size_t>(-1) || inLeft != 0) return "";
    encoded.resize(encoded.size() - outLeft);
    return ge::StringUtils::percentEncoded(encoded, "-._");
}

bool isEmptyOrWhitespace(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

std::string trimmedWhitespaceString(const std::string& text) { return trimmed(text, isSpaceOrTab); }

std::string trimmedWhitespaceAndNewlineString(const std::string& text) { return trimmed(text, isWhiteSpaceOrLineBreak); }

bool isTelephone(const std::string& text) {
    static const std::regex kPatterns[] = {
        std::regex(R"(^1(3[0-9]|5[0-35-9]|8[025-9])\d{8}$)"),
        std::regex(R"(^1(34[0-8]|(3[5-9]|5[017-9]|8[278])\d)\d{7}$)"),
        std::regex(R"(^1(3[0-2]|5[256]|8[56])\d{8}$)"),
        std::regex(R"(^1((33|53|8[09])[0-9]|349)\d{7}$)"),
        std::regex(R"(^0(10|2[0-5789]|\d{3})\d{7,8}$)"),
    };
    return std::any_of(std::begin(kPatterns), std::end(kPatterns),
                       [&](const std::regex& pattern) { return matchesWhole(text, pattern); });
}

bool isEmail(const std::string& text) {
    static const std::regex kPattern(
        R"((?:[a-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\.[a-z0-9!#$%&'*+/=?^_`{|}~-]+)*)"
        R"(|"(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21\x23-\x5b\x5d-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])*"))"
        R"(@(?:(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?)"
        R"(|\[(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3})"
        R"((?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?|[a-z0-9-]*[a-z0-9]:)"
        R"((?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21-\x5a\x53-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])+)\]))");
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return matchesWhole(lower, kPattern);
}

bool isWeakPswd(const std::string& text) {
    bool ok = false;
    std::u32string chars = wide(text, &ok);
    if (!ok) return false;
    size_t units = 0;
    bool digit = false, letter = false;
    for (char32_t c : chars) {
        if (isLineBreak(c)) return false;
        units += c >= 0x10000 ? 2 : 1;
        digit = digit || (c >= '0' && c <= '9');
        letter = letter || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }
    return units >= 6 && units <= 20 && digit && letter;
}

bool isSignWithUserName(const std::string& sign, const std::string& userName, const std::string& appKey,
                        const std::string& sinceTime) {
    return sign == md5String("username=" + userName + "&appkey=" + appKey + "&logintime=" + sinceTime);
}

std::string getImagePath(const std::string& name) {
    std::error_code error;
    std::string root = ge::FileUtils::getInstance()->getResourceRoot();
    return std::filesystem::is_directory(root + "REVID.bundle", error) ? "REVID.bundle/" + name : name;
}

bool isURL(const std::string& text) {
    bool ok = false;
    std::u32string chars = wide(text, &ok);
    if (!ok) return false;
    size_t at = 0;
    while (at < chars.size() && ((chars[at] >= 'a' && chars[at] <= 'z') || (chars[at] >= 'A' && chars[at] <= 'Z'))) ++at;
    if (at == 0 || chars.compare(at, 3, U"://") != 0) return false;
    return std::none_of(chars.begin() + static_cast<long>(at) + 3, chars.end(), isWhiteSpaceOrLineBreak);
}

std::string getWebViewURLArgument() {
    ShareVale* session = ShareVale::sharedInstance();
    std::string gameID = session->gameID().value_or("");
    std::string userName = session->userName().value_or("");
    std::string time = wholeNumber(nowSeconds());
    std::string sign = md5String("username=" + userName + "&appkey=" + ChannelSettings::current().pageSignKey +
                                 "&logintime=" + time);
    return "?gid=" + URLEncodedString(gameID) + "&gameid=" + URLEncodedString(gameID) +
           "&sid=" + URLEncodedString(session->sid().value_or("")) + "&username=" + URLEncodedString(userName) +
           "&logintime=" + time + "&sign=" + sign + "&device=ios";
}

std::string getBundlePath() {
    std::error_code error;
    std::string root = ge::FileUtils::getInstance()->getResourceRoot();
    return std::filesystem::is_directory(root + "REVID.bundle", error) ? root + "REVID.bundle/" : root;
}

std::string getSdkBundle() { return getBundlePath(); }

std::string getOrderNumber() {
    double milliseconds = nowSeconds() * 1000.0;
    uint32_t random = 0;
    std::string bytes = platform::crypto::randomBytes(sizeof random);
    std::memcpy(&random, bytes.data(), std::min(bytes.size(), sizeof random));
    uint32_t tail = static_cast<uint32_t>(random + 1000u) % 10000u;
    return wholeNumber(std::floor(milliseconds)) + std::to_string(tail);
}

bool isNumber(const std::optional<std::string>& text) {
    if (!text || text->empty()) return false;
    return text->find_first_not_of("0123456789.") == std::string::npos;
}

std::string getNowTimeTimestamp() { return wholeNumber(nowSeconds()); }

double getHeightWithText(const std::optional<std::string>& text, double width, double fontSize) {
    std::string measured = text && !text->empty() ? *text : "无";
    platform::ui::Size size = platform::ui::measureText(measured, platform::ui::Font::system(fontSize > 0 ? fontSize : 13),
                                                        width > 0 ? width : 0, 0);
    return std::ceil(size.height);
}

KSAttributedText getPriceAttribute(const std::string& text, const platform::ui::Font& firstFont) {
    KSAttributedText attributed;
    attributed.text = text;
    if (text.empty()) return attributed;
    size_t first = 1;
    unsigned char lead = static_cast<unsigned char>(text[0]);
    if (lead >= 0xF0) first = 4;
    else if (lead >= 0xE0) first = 3;
    else if (lead >= 0xC0) first = 2;
    attributed.firstCharacterBytes = std::min(first, text.size());
    attributed.firstCharacterFont = firstFont;
    return attributed;
}

std::string calculateMoney(const std::optional<std::string>& money, const std::optional<std::string>& money1,
                           const std::optional<std::string>& way) {
    if (!way || (*way != "-" && *way != "*")) return "(null)";
    std::optional<Decimal> a = parseDecimal(money), b = parseDecimal(money1);
    if (!a || !b) return "NaN";
    Decimal result;
    if (*way == "-") {
        int scale = std::max(a->scale, b->scale);
        if (!scaleUp(&*a, scale) || !scaleUp(&*b, scale)) return "NaN";
        result = {a->mantissa - b->mantissa, scale};
    } else {
        if (__builtin_mul_overflow(a->mantissa, b->mantissa, &result.mantissa)) return "NaN";
        result.scale = a->scale + b->scale;
    }
    return plainText(roundUpToCents(result));
}

std::string createUUID() {
    std::optional<ge::Value> stored = KSKeyChain::load(ks_keys::kDeviceIdentifierService);
    if (stored && stored->getType() == ge::Value::Type::STRING && !stored->asString().empty()) return stored->asString();
    std::string made = platform::crypto::newUUID();
    KSKeyChain::save(ks_keys::kDeviceIdentifierService, ge::Value(made));
    return made;
}

std::string describe(const ge::Value& value) {
    std::string out;
    describeInto(value, &out);
    return out;
}

}  // namespace URLEncode

/*
 * Turns text into digests, escapes, verdicts, amounts and identifiers through small hand-written
 * scanners. The helpers in the unnamed namespace do the parsing and the public functions combine
 * them: isEmail checks the local part and then the domain, while calculateMoney runs parseDecimal,
 * a common scale or a product, roundUpToCents and plainText. No mutable state is held here;
 * session values come from ShareVale, the page key from ChannelSettings and the device identifier
 * from KSKeyChain. Bad input shows in the return value (false, an empty string, "NaN"), so callers
 * have to look at it.
 */
#include "channel/core/URLEncode.h"

#include <iconv.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "channel/core/ChannelSettings.h"
#include "channel/core/KSKeyChain.h"
#include "channel/core/ShareVale.h"
#include "core/FileUtils.h"
#include "core/StringUtils.h"
#include "foundation/Crypto.h"
#include "views/Controls.h"

namespace URLEncode {
namespace {

// ASCII digits by plain comparison: no locale is involved, and a negative char from a UTF-8 byte
// is simply not a digit.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Empty text must be false here, because all_of is true for an empty range; isTelephone reads
// text[0] and isOctet calls stoi on the strength of this.
bool allDigits(const std::string& text) { return !text.empty() && std::all_of(text.begin(), text.end(), isDigit); }

// The e-mail form's pieces, read by hand: a player's text reaches no
// pattern engine, which would recurse per character.
bool isLowerAlnum(char c) { return isDigit(c) || (c >= 'a' && c <= 'z'); }

// The zero test is needed because strchr also finds the string's terminator, which would let a NUL
// byte pass as an atom character.
bool isAtomCharacter(char c) {
    return isLowerAlnum(c) || (c != 0 && std::strchr("!#$%&'*+/=?^_`{|}~-", c) != nullptr);
}

// What may follow a backslash in a quoted text.
bool isQuotedPairCharacter(unsigned char c) { return c >= 0x01 && c <= 0x7f && c != 0x0a && c != 0x0d; }

// dot-atom: atoms of atom characters joined by single dots.
bool isDotAtom(const std::string& text) {
    // Refusing a dot at the end here is also what keeps the text[i + 1] look-ahead below inside
    // the text.
    if (text.empty() || text.front() == '.' || text.back() == '.') return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '.') {
            if (text[i + 1] == '.') return false;
        } else if (!isAtomCharacter(text[i])) {
            return false;
        }
    }
    return true;
}

// The end of a quoted local part ("..." of plain quoted characters and
// backslash pairs) that starts the text: the index after its closing
// quote, or npos.
size_t quotedLocalPartEnd(const std::string& text) {
    // For isEmail, npos means "not a quoted local part", and it then tries the dot-atom form.
    if (text.empty() || text[0] != '"') return std::string::npos;
    // Example: for "a\"b"@x.cc with its quotes, the backslash at 2 takes the quote at 3 with it,
    // the quote at 5 closes, and 6, the place of '@', is returned.
    for (size_t i = 1; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"') return i + 1;
        if (c == '\\') {
            if (i + 1 >= text.size() || !isQuotedPairCharacter(static_cast<unsigned char>(text[i + 1]))) break;
            // Steps over the escaped character, so that an escaped quote does not close the text.
            ++i;
        } else if (c == 0x0a || c == 0x0d || c == 0x09 || c == 0x20 || c == 0 || c > 0x7f) {
            break;
        }
    }
    return std::string::npos;
}

// A label: letters and digits, hyphens inside.
bool isLabel(const std::string& text, size_t begin, size_t end) {
    // The begin >= end test catches the empty label left by two dots in a row or a dot at the end,
    // and guards text[end - 1].
    if (begin >= end || !isLowerAlnum(text[begin]) || !isLowerAlnum(text[end - 1])) return false;
    for (size_t i = begin; i < end; ++i) {
        if (!isLowerAlnum(text[i]) && text[i] != '-') return false;
    }
    return true;
}

// Two labels or more, joined by dots.
bool isDomainName(const std::string& text) {
    size_t begin = 0;
    int labels = 0;
    // The loop ends through its returns. "a.bc" checks "a", moves begin to 2, finds no further
    // dot, checks "bc" and returns true with two labels; "abc" stops with one and is false.
    for (size_t dot = text.find('.'); ; dot = text.find('.', begin)) {
        const size_t end = dot == std::string::npos ? text.size() : dot;
        if (!isLabel(text, begin, end)) return false;
        ++labels;
        if (dot == std::string::npos) return labels >= 2;
        begin = dot + 1;
    }
}

// 0 to 255, one to three digits (a leading zero allowed, as in "010").
bool isOctet(const std::string& text) {
    // The length and digit tests come first because stoi throws on text that is not a number or
    // does not fit an int.
    if (text.empty() || text.size() > 3 || !allDigits(text)) return false;
    return std::stoi(text) <= 255;
}

// [a.b.c.d], or [a.b.c.tag:text] with a tag of letters, digits and hyphens
// (not ending in one) and text of printable characters and backslash pairs.
bool isDomainLiteral(const std::string& text) {
    if (text.size() < 2 || text.front() != '[' || text.back() != ']') return false;
    size_t at = 1;
    for (int octet = 0; octet < 3; ++octet) {
        const size_t dot = text.find('.', at);
        if (dot == std::string::npos || !isOctet(text.substr(at, dot - at))) return false;
        at = dot + 1;
    }
    const std::string last = text.substr(at, text.size() - 1 - at);
    if (isOctet(last)) return true;
    const size_t colon = last.find(':');
    // The tag needs at least one character before the colon; testing colon == 0 first keeps
    // last[colon - 1] in range.
    if (colon == std::string::npos || colon == 0 || last[colon - 1] == '-') return false;
    for (size_t i = 0; i < colon; ++i) {
        if (!isLowerAlnum(last[i]) && last[i] != '-') return false;
    }
    // The text runs up to and with the closing bracket; a tab or a blank
    // only right after a backslash.
    const std::string rest = text.substr(at + colon + 1);
    // The closing bracket counts as one of these characters, so fewer than two means nothing
    // follows the colon.
    if (rest.size() < 2) return false;
    for (size_t i = 0; i < rest.size(); ++i) {
        const auto c = static_cast<unsigned char>(rest[i]);
        // Leaves out NUL, tab, line feed, carriage return, blank and bytes above 0x7f; tab and
        // blank get their second chance through the backslash test.
        const bool plain = (c >= 0x01 && c <= 0x08) || c == 0x0b || c == 0x0c || (c >= 0x0e && c <= 0x1f) ||
                           (c >= 0x21 && c <= 0x7f);
        const bool paired = (c == 0x09 || c == 0x20) && i > 0 && rest[i - 1] == '\\';
        if (!plain && !paired) return false;
    }
    return true;
}

// One element per code point, so callers can test characters where bytes would split them. Through
// ok a caller tells text that failed to convert from text that is empty.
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

// Besides the ASCII breaks this covers the Unicode next line, line separator and paragraph
// separator.
bool isLineBreak(char32_t c) { return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029; }

std::string trimmed(const std::string& text, bool (*strip)(char32_t)) {
    bool ok = false;
    std::u32string chars = wide(text, &ok);
    // Text that is not valid UTF-8 comes back unchanged, not emptied or cut.
    if (!ok) return text;
    size_t begin = 0, end = chars.size();
    while (begin < end && strip(chars[begin])) ++begin;
    while (end > begin && strip(chars[end - 1])) --end;
    // When everything was stripped, begin equals end and the result is empty.
    return narrow(chars.substr(begin, end - begin));
}

bool isSpaceOrTab(char32_t c) { return c == ' ' || c == '\t'; }
bool isWhiteSpaceOrLineBreak(char32_t c) { return c == '\t' || isLineBreak(c) || ge::StringUtils::isUnicodeSpace(c); }

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Rounds to the nearest whole number: 12.6 gives "13". A caller that must not run ahead floors
// first, as getOrderNumber does.
std::string wholeNumber(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
}

// Decimal amounts for the money arithmetic: mantissa × 10^-scale.
struct Decimal {
    // 12.50 is held as mantissa 1250 with scale 2, so amounts stay exact where a double would not.
    __int128 mantissa = 0;
    int scale = 0;
};

// Multiplied together from parts because no integer literal is this large; 10^38 still fits a
// signed 128-bit integer, whose limit is about 1.7 × 10^38.
constexpr __int128 kMaxMantissa = static_cast<__int128>(1000000000000000000LL) * 1000000000000000000LL * 100;  // 10^38

// Raises the scale without changing the amount: {125, 1} brought to scale 3 becomes {12500, 3}. On
// false the value may be half scaled, so callers drop it. A value already at the scale just has
// its range checked.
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
    // Reads the sign and steps past it in one go; the sign is applied at the end, so the mantissa
    // stays non-negative during the scan and one upper bound is enough.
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
            // Digits after the point go into the same mantissa and are counted in the scale:
            // "12.5" ends as 125 with scale 1.
            if (fraction) ++value.scale;
        } else if (*at == '.' && !fraction) {
            fraction = true;
        } else {
            // The first character that does not fit ends the number, a second point included, and
            // what follows is ignored: "12.5abc" reads as 12.5.
            break;
        }
    }
    if (!digits) return std::nullopt;
    // An exponent counts only when a digit follows, directly or after a sign, so "1e" and "1e+"
    // read as 1. The terminator stops the look-ahead at the end of the text.
    if ((*at == 'e' || *at == 'E') && ((at[1] >= '0' && at[1] <= '9') || ((at[1] == '-' || at[1] == '+') && at[2] >= '0' && at[2] <= '9'))) {
        long exponent = std::strtol(at + 1, nullptr, 10);
        // The bound keeps the cast to int exact and also refuses the extreme values strtol returns
        // on overflow.
        if (exponent > 38 || exponent < -38) return std::nullopt;
        value.scale -= static_cast<int>(exponent);
        // A negative scale means zeros are still owed. "1e2" has scale -2, so the mantissa is
        // multiplied by ten twice and becomes 100 at scale 0; "1.5e1" lands on 15 at scale 0 and
        // skips this.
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
    // Drops one decimal a turn, and a round-up carries into the next turn: 1.2301 goes 12301,
    // 1231, 124, giving 1.24. Amounts with two decimals or fewer pass unchanged.
    while (value.scale > 2) {
        __int128 quotient = value.mantissa / 10;
        // Division truncates towards zero, which is already up for a negative amount, whose
        // remainder is not above 0: -1.239 becomes -1.23.
        if (value.mantissa % 10 > 0) ++quotient;
        value.mantissa = quotient;
        --value.scale;
    }
    return value;
}

std::string plainText(Decimal value) {
    // Zeros are removed only while they stand behind the point: 1.50 becomes 1.5, but 100 at scale
    // 0 keeps its zeros.
    while (value.scale > 0 && value.mantissa % 10 == 0) {
        value.mantissa /= 10;
        --value.scale;
    }
    bool negative = value.mantissa < 0;
    // Negated as unsigned because the lowest signed value has no positive counterpart.
    unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(value.mantissa) : value.mantissa;
    std::string digits;
    // The body runs at least once, so zero prints as "0".
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude > 0);
    if (value.scale > 0) {
        // Pads so that a digit stands before the point: 5 at scale 2 becomes "005" and then
        // "0.05".
        if (digits.size() <= static_cast<size_t>(value.scale)) digits.insert(0, value.scale - digits.size() + 1, '0');
        digits.insert(digits.size() - value.scale, ".");
    }
    return negative ? "-" + digits : digits;
}

// Declared ahead because the two functions call each other for nested containers.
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
        // Sorted by key, so the output does not depend on the map's own order; pointers spare
        // copying the keys and stay valid while the map is only read.
        std::vector<const std::string*> keys;
        for (const auto& entry : map) keys.push_back(&entry.first);
        std::sort(keys.begin(), keys.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
        text = "{\n";
        for (const std::string* key : keys) {
            text += "\t" + *key + " : ";
            // A nested container brings its own single tabs, so deeper levels are not indented
            // further.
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
        // Neither a map nor an array reaches this call, so describeScalar does not come back here.
        describeScalar(value, out);
        return;
    }
    // The last comma is the separator after the final entry, even when a value holds commas. An
    // empty container has none and stays as its two brackets. Working on text leaves what out
    // already holds alone.
    size_t lastComma = text.rfind(',');
    if (lastComma != std::string::npos) text.erase(lastComma, 1);
    *out += text;
}

}  // namespace

std::string md5String(const std::string& text) { return platform::crypto::hexLower(platform::crypto::md5(text)); }

std::string stringFromBytes(const unsigned char* bytes, int32_t length) {
    // A negative length cast to size_t would turn into a huge one, so it is stopped here together
    // with zero and null.
    if (!bytes || length <= 0) return "";
    return platform::crypto::hexLower(std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)));
}

std::string addressEscapedString(const std::string& text, bool keepFragment) {
    // What an address may hold as it is, besides letters and digits.
    static const std::string kAllowed = "-._~!$&'()*+,;=:@/?%";
    // '%' is among the kept characters so that an address escaped before is not escaped twice,
    // with "%20" turning into "%2520".
    return ge::StringUtils::percentEncoded(text, keepFragment ? kAllowed + "#[]" : kAllowed);
}

std::string URLEncodedString(const std::string& text) {
    if (text.empty()) return "";
    iconv_t converter = iconv_open("GB18030", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) return "";
    // Four bytes per input byte are enough: a character takes at least one byte in UTF-8 and at
    // most four in GB 18030, so the conversion does not run out of room.
    std::string encoded(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* out = encoded.data();
    size_t outLeft = encoded.size();
    size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
    // Closed before the result is looked at, so the failure return below does not leak the
    // converter.
    iconv_close(converter);
    // Text that cannot be converted whole gives an empty string, not its first part.
    if (result == static_cast<size_t>(-1) || inLeft != 0) return "";
    encoded.resize(encoded.size() - outLeft);
    // The escapes stand for GB 18030 bytes: "中" is escaped from D6 D0, not from its three UTF-8
    // bytes, so the receiver has to decode with the same charset.
    return ge::StringUtils::percentEncoded(encoded, "-._");
}

bool isEmptyOrWhitespace(const std::string& text) {
    // True for empty text; a line break counts as content here.
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

std::string trimmedWhitespaceString(const std::string& text) { return trimmed(text, isSpaceOrTab); }

std::string trimmedWhitespaceAndNewlineString(const std::string& text) { return trimmed(text, isWhiteSpaceOrLineBreak); }

bool isTelephone(const std::string& text) {
    // Also refuses empty text, which makes the index reads below valid.
    if (!allDigits(text)) return false;
    // Mobile numbers: 11 digits, 13x, 15x but 154, 180 and 182 to 189 but 183 and 184.
    if (text.size() == 11 && text[0] == '1') {
        if (text[1] == '3') return true;
        if (text[1] == '5') return text[2] != '4';
        if (text[1] == '8') return std::strchr("0256789", text[2]) != nullptr;
        return false;
    }
    // Fixed lines: 0, a three-digit area and 7 or 8 digits, or a two-digit
    // area (10, 20 to 25, 27 to 29) and 7.
    if (text[0] != '0') return false;
    // The area digits are not looked at for these lengths. A two-digit area with an 8-digit number
    // has 11 digits as well and passes here.
    if (text.size() == 11 || text.size() == 12) return true;
    return text.size() == 10 && (text.compare(1, 2, "10") == 0 || (text[1] == '2' && text[2] != '6'));
}

bool isEmail(const std::string& text) {
    // No address is longer (RFC 3696 with its erratum).
    if (text.size() > 320) return false;
    // The checkers know lower-case letters only, so ASCII capitals are folded first; other bytes
    // stay as they are.
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    // A quoted local part may hold '@'; a dot-atom ends at the first.
    size_t at = quotedLocalPartEnd(lower);
    // Both branches leave at on the '@' that ends the local part. A second '@' after a dot-atom
    // falls into the domain and fails there.
    if (at == std::string::npos) {
        at = lower.find('@');
        if (at == std::string::npos || !isDotAtom(lower.substr(0, at))) return false;
    } else if (at >= lower.size() || lower[at] != '@') {
        return false;
    }
    const std::string domain = lower.substr(at + 1);
    return isDomainName(domain) || isDomainLiteral(domain);
}

// True means the password is acceptable: 6 to 20 units, with at least one ASCII digit and one
// ASCII letter. Other characters may be present, but a line break or invalid UTF-8 makes it false.
bool isWeakPswd(const std::string& text) {
    bool ok = false;
    std::u32string chars = wide(text, &ok);
    if (!ok) return false;
    size_t units = 0;
    bool digit = false, letter = false;
    for (char32_t c : chars) {
        if (isLineBreak(c)) return false;
        // Length is counted in UTF-16 units, so a character above U+FFFF, such as an emoji, counts
        // as two.
        units += c >= 0x10000 ? 2 : 1;
        digit = digit || (c >= '0' && c <= '9');
        letter = letter || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }
    return units >= 6 && units <= 20 && digit && letter;
}

// The text and its field order must match what getWebViewURLArgument signs. The comparison is
// exact, so a sign in upper-case hex does not match.
bool isSignWithUserName(const std::string& sign, const std::string& userName, const std::string& appKey,
                        const std::string& sinceTime) {
    return sign == md5String("username=" + userName + "&appkey=" + appKey + "&logintime=" + sinceTime);
}

// Gives a name relative to the resource root, where getBundlePath gives a full folder path. The
// error argument makes a missing folder read as false instead of throwing.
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

// The time is read once, so the signed and the sent value agree. The sign covers the user name as
// it is, while the query carries it escaped. Absent session values go in as empty text.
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
    // Copies no more than was delivered; bytes that are absent stay zero.
    std::memcpy(&random, bytes.data(), std::min(bytes.size(), sizeof random));
    // The tail is not padded, so the length of the order number varies: a random value of 9500
    // gives 10500 % 10000, appended as "500".
    uint32_t tail = static_cast<uint32_t>(random + 1000u) % 10000u;
    return wholeNumber(std::floor(milliseconds)) + std::to_string(tail);
}

// Tests characters and does not parse: "1.2.3" passes, while a sign or a blank makes it false.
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
    // The lead byte tells how long the first UTF-8 character is: "¥" starts with C2 and takes 2
    // bytes, a CJK character usually 3. The min below keeps the count inside a text that is cut
    // short.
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
    // The operation is checked before the amounts, so an unknown one gives "(null)" even when the
    // amounts are unreadable too.
    if (!way || (*way != "-" && *way != "*")) return "(null)";
    std::optional<Decimal> a = parseDecimal(money), b = parseDecimal(money1);
    if (!a || !b) return "NaN";
    Decimal result;
    if (*way == "-") {
        // Mantissas can be subtracted only at the same scale. "10" - "0.125" becomes 10000 - 125 =
        // 9875 at scale 3, rounds up to 988 at scale 2 and prints "9.88".
        int scale = std::max(a->scale, b->scale);
        if (!scaleUp(&*a, scale) || !scaleUp(&*b, scale)) return "NaN";
        result = {a->mantissa - b->mantissa, scale};
    } else {
        // A product needs no common scale because the scales add: "12.5" * "0.88" is 125 × 88 =
        // 11000 at scale 3, printed as "11".
        if (__builtin_mul_overflow(a->mantissa, b->mantissa, &result.mantissa)) return "NaN";
        result.scale = a->scale + b->scale;
    }
    return plainText(roundUpToCents(result));
}

std::string createUUID() {
    std::optional<ge::Value> stored = KSKeyChain::load(ks_keys::kDeviceIdentifierService);
    // A stored value that is not a string, or is an empty one, counts as absent, and a new
    // identifier is saved under the same name.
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

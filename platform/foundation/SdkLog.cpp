#include "foundation/SdkLog.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <vector>

#include "core/StringUtils.h"
#include "foundation/Json.h"

namespace sdk_log {
namespace {

// The redaction table. A key is secret when it contains one of these words
// (any case)...
constexpr std::string_view kSecretParts[] = {
    "token", "password", "passwd", "pwd", "secret", "sign", "key", "uid", "id_card", "idcard", "id_name",
    "id_no", "idno", "identity", "name_card", "true_name", "truename", "realname", "real_name", "mobile",
    "phone_no", "phonenum", "phone_num", "device_id", "deviceid", "idfa", "idfv", "imei", "receipt",
    "verification", "verify", "yzm", "newcode", "sms_text", "sms_code", "smscode", "ticket", "session",
    "sessid", "cookie", "authorization", "email", "openid", "open_id", "unionid", "union_id", "auth_code",
    "authcode", "prepayid", "prepay_id", "credential", "bearer", "otp_", "_otp",
};
// ...or is one of these (SMS codes, phone numbers and session ids under short
// names).
// The channel's login token travels as "tk"; one-time passwords as "otp".
constexpr std::string_view kSecretNames[] = {"code", "vcode", "captcha", "tel", "phone", "telephone", "sid", "tk",
                                             "otp", "otpcode"};

std::string lowered(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

// Texts inside texts (JSON in a JSON value in a JSON value...) are opened at
// most this deep; a value nested deeper is not shown at all.
constexpr int kDeepestText = 8;

ge::Value redactedValue(const ge::Value& value, int depth);

// The JSON object or array that a text holds, if it holds one.
std::optional<ge::Value> jsonIn(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || (text[first] != '{' && text[first] != '[')) return std::nullopt;
    std::optional<ge::Value> parsed = platform::json::read(text);
    if (!parsed || (parsed->getType() != ge::Value::Type::MAP && parsed->getType() != ge::Value::Type::VECTOR)) {
        return std::nullopt;
    }
    return parsed;
}

// The text with its percent escapes decoded, a few times over (an address
// inside an address's query is escaped twice).
std::string decodedText(const std::string& text) {
    std::string decoded = text;
    for (int round = 0; round < 3 && decoded.find('%') != std::string::npos; ++round) {
        std::string next = ge::StringUtils::percentDecoded(decoded, ge::StringUtils::PlusSign::Plus);
        if (next == decoded) break;
        decoded = std::move(next);
    }
    return decoded;
}

bool holdsSecret(const ge::Value& value, int depth);
std::string redactedKeys(std::string_view text);
std::string redactedEscapes(const std::string& text);

// Whether a text value holds a secret: as JSON text, as free text (a query,
// "key: value"), or once its percent escapes are decoded.
bool textHoldsSecret(const std::string& text, int depth) {
    if (depth > kDeepestText) return true;
    if (std::optional<ge::Value> json = jsonIn(text)) return holdsSecret(*json, depth + 1);
    if (redactedKeys(text) != text) return true;
    const std::string decoded = decodedText(text);
    return decoded != text && textHoldsSecret(decoded, depth + 1);
}

bool holdsSecret(const ge::Value& value, int depth) {
    switch (value.getType()) {
        case ge::Value::Type::MAP:
            for (const auto& [key, item] : value.asValueMap()) {
                if (isSecretKey(key) || holdsSecret(item, depth)) return true;
            }
            return false;
        case ge::Value::Type::VECTOR:
            for (const ge::Value& item : value.asValueVector()) {
                if (holdsSecret(item, depth)) return true;
            }
            return false;
        case ge::Value::Type::STRING: return textHoldsSecret(value.asString(), depth);
        default: return false;
    }
}

// A text value as the log may show it. JSON text keeps its shape with its
// secrets replaced; a text whose secrets hide behind percent escapes is not
// shown at all; any other text goes through the free-text rule (a query's
// "token=...", a "password: ..." line).
std::string redactedString(const std::string& text, int depth) {
    if (depth > kDeepestText) return kRedacted;
    if (std::optional<ge::Value> json = jsonIn(text)) {
        return platform::json::write(redactedValue(*json, depth + 1), false).value_or(kRedacted);
    }
    const std::string decoded = decodedText(text);
    if (decoded != text && textHoldsSecret(decoded, depth + 1)) return kRedacted;
    return redactedText(text);
}

ge::Value redactedValue(const ge::Value& value, int depth) {
    switch (value.getType()) {
        case ge::Value::Type::MAP: {
            ge::ValueMap shown;
            for (const auto& [key, item] : value.asValueMap()) {
                shown[key] = isSecretKey(key) ? ge::Value(kRedacted) : redactedValue(item, depth);
            }
            return ge::Value(std::move(shown));
        }
        case ge::Value::Type::VECTOR: {
            ge::ValueVector shown;
            for (const ge::Value& item : value.asValueVector()) shown.push_back(redactedValue(item, depth));
            return ge::Value(std::move(shown));
        }
        case ge::Value::Type::STRING: return ge::Value(redactedString(value.asString(), depth));
        default: return value;
    }
}

std::string described(const ge::Value& value);

std::string describedMap(const ge::ValueMap& map) {
    std::vector<std::string> keys;
    keys.reserve(map.size());
    for (const auto& entry : map) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    std::string text = "{";
    for (const std::string& key : keys) {
        text += key + " = " + (isSecretKey(key) ? std::string(kRedacted) : described(map.at(key))) + "; ";
    }
    return text + "}";
}

std::string described(const ge::Value& value) {
    switch (value.getType()) {
        case ge::Value::Type::MAP: return describedMap(value.asValueMap());
        case ge::Value::Type::VECTOR: {
            std::string text = "(";
            for (const ge::Value& item : value.asValueVector()) text += described(item) + ", ";
            return text + ")";
        }
        case ge::Value::Type::NONE: return "(null)";
        case ge::Value::Type::DOUBLE:
        case ge::Value::Type::FLOAT: {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.15g", value.asDouble());
            return buffer;
        }
        case ge::Value::Type::STRING: return redactedString(value.asString(), 0);
        default: return value.asString();
    }
}

bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isKeyStart(unsigned char c) { return std::isalpha(c) || c == '_'; }
bool isKeyChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; }

// Whether the text has a percent escape of `byte` (two hex digits, any case)
// at `at`.
bool escapeAt(std::string_view text, size_t at, const char* byte) {
    return at + 3 <= text.size() && text[at] == '%' &&
           std::tolower(static_cast<unsigned char>(text[at + 1])) == byte[0] &&
           std::tolower(static_cast<unsigned char>(text[at + 2])) == byte[1];
}

// Whether a key may start at `at`: a letter or '_' that does not go on a word
// before it. A percent escape ("%3F", "%22") ends the word before it.
bool startsKey(std::string_view text, size_t at) {
    if (!isKeyStart(static_cast<unsigned char>(text[at]))) return false;
    if (at == 0 || !isKeyChar(static_cast<unsigned char>(text[at - 1]))) return true;
    return at >= 3 && text[at - 3] == '%' && isHexDigit(text[at - 2]) && isHexDigit(text[at - 1]);
}

// A quote as a text shows it: '"', '"' escaped once or more inside a JSON
// string held by another ("\"", "\\\""), "%22", or a single quote ("'",
// "%27"). Its length at `at` (0 when there is none); `backslashes` tells how
// many lead it.
size_t quoteAt(std::string_view text, size_t at, size_t* backslashes) {
    size_t k = at;
    while (k < text.size() && text[k] == '\\') ++k;
    *backslashes = k - at;
    if (k < text.size() && text[k] == '"') return k + 1 - at;
    *backslashes = 0;
    if (at < text.size() && text[at] == '\'') return 1;
    return escapeAt(text, at, "22") || escapeAt(text, at, "27") ? 3 : 0;
}

// The length of the separator between a key and its value at `at`: "=" (or
// "=="...), ":", or their percent escapes "%3D", "%3A"; 0 when none is there.
size_t separatorAt(std::string_view text, size_t at) {
    size_t k = at;
    if (k < text.size() && text[k] == ':') return 1;
    if (escapeAt(text, k, "3a")) return 3;
    while (k < text.size() && (text[k] == '=' || escapeAt(text, k, "3d"))) k += text[k] == '=' ? 1 : 3;
    return k - at;
}

// Where a quoted value that opened with `marker` (the quote and the
// backslashes before it) ends: after the quote that closes it at the same
// depth of escaping, or at the end of the text when none does.
size_t quotedValueEnd(std::string_view text, size_t from, std::string_view marker, size_t backslashes) {
    if (marker.size() == 3 && marker[0] == '%') {
        const char* byte = std::tolower(static_cast<unsigned char>(marker[2])) == '7' ? "27" : "22";
        for (size_t at = from; at < text.size(); ++at) {
            if (escapeAt(text, at, byte)) return at + 3;
        }
        return text.size();
    }
    if (marker == "'") {
        const size_t end = text.find('\'', from);
        return end == std::string_view::npos ? text.size() : end + 1;
    }
    // A string nested d times in others opens and closes with b = 2^d - 1
    // backslashes before its quote; a quote inside it has 2b + 1, and each
    // backslash of its own text 2b + 2 more: the closing quote is the first
    // whose run of backslashes is b modulo 2b + 2.
    const size_t period = 2 * backslashes + 2;
    size_t run = 0;
    for (size_t at = from; at < text.size(); ++at) {
        if (text[at] == '\\') {
            ++run;
            continue;
        }
        if (text[at] == '"' && run % period == backslashes) return at + 1;
        run = 0;
    }
    return text.size();
}

// Where a value written without quotes ends: at a line's end or a mark
// that ends a pair ('&', ';', ',', a closing bracket, a quote, a backslash
// before one, or the escapes of '&' and '"'). A blank does not end it: a
// password or a name may hold blanks.
size_t plainValueEnd(std::string_view text, size_t from) {
    size_t at = from;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '\n' || c == '\r' || c == '&' || c == ';' || c == ',' || c == '}' || c == ']' || c == '"' ||
            c == '\\' || escapeAt(text, at, "26") || escapeAt(text, at, "22")) {
            break;
        }
        ++at;
    }
    return at;
}

// Whether a text escaped once or more holds a secret behind its escapes:
// each round of decoding is read as free text again ("info=%257B%2522token"
// is a JSON text with a token, escaped twice), as many rounds as a value's
// text is opened; what is deeper than that counts as a secret.
bool escapedHoldsSecret(const std::string& text, int depth) {
    if (depth > kDeepestText) return true;
    const std::string decoded = ge::StringUtils::percentDecoded(text, ge::StringUtils::PlusSign::Plus);
    if (decoded == text) return false;
    return redactedKeys(decoded) != decoded || escapedHoldsSecret(decoded, depth + 1);
}

bool endsPiece(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '?' || c == '&' || c == ';' || c == ',' ||
           c == '"' || c == '\'';
}

// Free text with each piece ("k=v" between blanks, quotes and the marks of a
// query) whose value hides a secret behind percent escapes redacted.
std::string redactedEscapes(const std::string& text) {
    if (text.find('%') == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        if (endsPiece(text[at])) {
            out.push_back(text[at++]);
            continue;
        }
        size_t end = at;
        while (end < text.size() && !endsPiece(text[end])) ++end;
        const std::string piece = text.substr(at, end - at);
        const size_t equals = piece.find('=');
        const size_t valueAt = equals == std::string::npos ? 0 : equals + 1;
        const std::string value = piece.substr(valueAt);
        if (value.find('%') != std::string::npos && escapedHoldsSecret(value, 0)) {
            out += piece.substr(0, valueAt) + kRedacted;
        } else {
            out += piece;
        }
        at = end;
    }
    return out;
}

void write(ge::LogLevel level, const char* format, va_list args) {
    char buffer[16384];
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0) return;
    const size_t length = std::min(static_cast<size_t>(n), sizeof buffer - 1);
    ge::logAt(level, "%s%s", kPrefix, redactedText(std::string_view(buffer, length)).c_str());
}

}  // namespace

bool isSecretKey(std::string_view key) {
    const std::string lower = lowered(key);
    if (std::find(std::begin(kSecretNames), std::end(kSecretNames), lower) != std::end(kSecretNames)) return true;
    return std::any_of(std::begin(kSecretParts), std::end(kSecretParts),
                       [&](std::string_view part) { return lower.find(part) != std::string::npos; });
}

std::string redactedParameters(const ge::ValueMap& parameters) {
    return platform::json::write(redactedValue(ge::Value(parameters), 0), false).value_or("{}");
}

std::string describedParameters(const ge::ValueMap& parameters) { return describedMap(parameters); }

std::string redactedPairs(const std::string& pairs) {
    std::string out;
    size_t start = 0;
    while (start <= pairs.size()) {
        size_t end = pairs.find('&', start);
        std::string pair = pairs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t equals = pair.find('=');
        if (start > 0) out.push_back('&');
        if (equals == std::string::npos) {
            out += redactedString(pair, 0);
        } else if (isSecretKey(pair.substr(0, equals))) {
            out += pair.substr(0, equals + 1) + kRedacted;
        } else {
            out += pair.substr(0, equals + 1) + redactedString(pair.substr(equals + 1), 0);
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

std::string redactedText(std::string_view text) { return redactedEscapes(redactedKeys(text)); }

ShownParameters::ShownParameters(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) _names.emplace(name);
}

ShownParameters ShownParameters::with(const ShownParameters& more) const {
    ShownParameters both = *this;
    both._names.insert(more._names.begin(), more._names.end());
    return both;
}

bool ShownParameters::shows(std::string_view name) const { return _names.find(name) != _names.end(); }

std::string requestParameters(const ge::ValueMap& parameters, const ShownParameters& shown) {
    std::vector<std::string> keys;
    keys.reserve(parameters.size());
    for (const auto& entry : parameters) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    std::string text = "{";
    for (const std::string& key : keys) {
        const bool show = shown.shows(key) && !isSecretKey(key);
        text += key + " = " + (show ? described(parameters.at(key)) : std::string(kRedacted)) + "; ";
    }
    return text + "}";
}

std::string requestPairs(const std::string& pairs, const ShownParameters& shown) {
    std::string out;
    size_t start = 0;
    while (start <= pairs.size()) {
        const size_t end = pairs.find('&', start);
        const std::string pair = pairs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t equals = pair.find('=');
        if (start > 0) out.push_back('&');
        const std::string key = pair.substr(0, equals);
        if (equals == std::string::npos) {
            out += kRedacted;  // a value without its name
        } else if (shown.shows(key) && !isSecretKey(key)) {
            out += key + "=" + redactedString(pair.substr(equals + 1), 0);
        } else {
            out += key + "=" + kRedacted;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

namespace {

// The key and value pass of redactedText: every value written after a
// secret key replaced.
std::string redactedKeys(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        if (!startsKey(text, i)) {
            out.push_back(text[i++]);
            continue;
        }
        size_t keyEnd = i;
        while (keyEnd < n && isKeyChar(static_cast<unsigned char>(text[keyEnd]))) ++keyEnd;
        size_t k = keyEnd;
        // A form key's closing brackets ("user[token]=", "a%5Btoken%5D=").
        while (k < n && (text[k] == ']' || escapeAt(text, k, "5d"))) k += text[k] == ']' ? 1 : 3;
        size_t backslashes = 0;
        k += quoteAt(text, k, &backslashes);  // a quoted key's closing quote
        const size_t blanksFrom = k;
        while (k < n && isBlank(text[k])) ++k;
        size_t separator = separatorAt(text, k);
        // Columns split by tabs: a tab after a key is its separator.
        if (separator == 0 && k > blanksFrom && text.substr(blanksFrom, k - blanksFrom).find('\t') != std::string::npos &&
            k < n && text[k] != '\n' && text[k] != '\r') {
            k = blanksFrom + text.substr(blanksFrom).find('\t');
            separator = 1;
        }
        if (separator == 0 || !isSecretKey(text.substr(i, keyEnd - i))) {
            out.append(text.substr(i, keyEnd - i));
            i = keyEnd;
            continue;
        }
        k += separator;
        while (k < n && isBlank(text[k])) ++k;
        out.append(text.substr(i, k - i));
        if (const size_t quote = quoteAt(text, k, &backslashes); quote > 0) {
            const std::string_view marker = text.substr(k, quote);
            i = quotedValueEnd(text, k + quote, marker, backslashes);
            out.append(marker);
            out += kRedacted;
            out.append(marker);
        } else {
            const size_t end = plainValueEnd(text, k);
            if (end > k) out += kRedacted;
            i = end;
        }
    }
    return out;
}

}  // namespace

void debug(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write(ge::LogLevel::Debug, format, args);
    va_end(args);
}

void warning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write(ge::LogLevel::Warning, format, args);
    va_end(args);
}

void error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write(ge::LogLevel::Error, format, args);
    va_end(args);
}

}  // namespace sdk_log

#include "foundation/SdkLog.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "foundation/Json.h"

namespace sdk_log {
namespace {

// The redaction table. A key is secret when it contains one of these words
// (any case)...
constexpr std::string_view kSecretParts[] = {
    "token",    "password", "passwd",     "pwd",    "secret",   "sign",      "key",       "uid",
    "id_card",  "idcard",   "id_name",    "id_no",  "idno",     "identity",  "name_card", "true_name",
    "truename", "realname", "real_name",  "mobile", "phone_no", "phonenum",  "phone_num", "device_id",
    "deviceid", "idfa",     "idfv",       "imei",   "receipt",  "verification", "verify",  "yzm",
    "newcode",  "sms_text",
};
// ...or is one of these (SMS codes, phone numbers under short names).
constexpr std::string_view kSecretNames[] = {"code", "vcode", "captcha", "tel", "phone", "telephone"};

std::string lowered(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

ge::Value redactedValue(const ge::Value& value) {
    if (value.getType() == ge::Value::Type::MAP) {
        ge::ValueMap shown;
        for (const auto& [key, item] : value.asValueMap()) {
            shown[key] = isSecretKey(key) ? ge::Value(kRedacted) : redactedValue(item);
        }
        return ge::Value(std::move(shown));
    }
    if (value.getType() == ge::Value::Type::VECTOR) {
        ge::ValueVector shown;
        for (const ge::Value& item : value.asValueVector()) shown.push_back(redactedValue(item));
        return ge::Value(std::move(shown));
    }
    return value;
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
        default: return value.asString();
    }
}

bool isKeyStart(unsigned char c) { return std::isalpha(c) || c == '_'; }
bool isKeyChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; }
bool endsPlainValue(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '&' || c == ';' || c == ',' || c == '}' ||
           c == ']' || c == '"';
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
    return platform::json::write(redactedValue(ge::Value(parameters)), false).value_or("{}");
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
        if (equals != std::string::npos && isSecretKey(pair.substr(0, equals))) {
            out += pair.substr(0, equals + 1) + kRedacted;
        } else {
            out += pair;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

std::string redactedText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!isKeyStart(c) || (i > 0 && isKeyChar(static_cast<unsigned char>(text[i - 1])))) {
            out.push_back(text[i++]);
            continue;
        }
        size_t keyEnd = i;
        while (keyEnd < n && isKeyChar(static_cast<unsigned char>(text[keyEnd]))) ++keyEnd;
        size_t k = keyEnd;
        if (k < n && text[k] == '"') ++k;  // a quoted key's closing quote
        while (k < n && text[k] == ' ') ++k;
        const bool separated = k < n && (text[k] == '=' || text[k] == ':');
        if (!separated || !isSecretKey(text.substr(i, keyEnd - i))) {
            out.append(text.substr(i, keyEnd - i));
            i = keyEnd;
            continue;
        }
        if (text[k] == ':') {
            ++k;
        } else {
            while (k < n && text[k] == '=') ++k;
        }
        while (k < n && text[k] == ' ') ++k;
        out.append(text.substr(i, k - i));
        size_t end = k;
        if (k < n && text[k] == '"') {
            end = k + 1;
            while (end < n && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
            end = std::min(end + 1, n);
            out += '"';
            out += kRedacted;
            out += '"';
        } else {
            while (end < n && !endsPlainValue(text[end])) ++end;
            if (end > k) out += kRedacted;
        }
        i = end;
    }
    return out;
}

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

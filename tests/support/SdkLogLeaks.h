#pragma once
// Whether the log showed what the SDKs sent as secrets: the values of the
// parameters that are secret (by the names the screens send, listed here
// apart from the SDK log's table so that a gap in the table shows, or by the
// table), at any depth of the parameters and of the JSON and query texts
// they carry, taken from the requests a local server received, looked for in
// the captured log lines.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/StringUtils.h"
#include "core/Value.h"
#include "foundation/Json.h"
#include "foundation/SdkLog.h"

namespace ge::test {

// Values this short (a "1", a test's "t") turn up in any text; the screens'
// real codes, numbers, names and tokens are longer.
constexpr size_t kShortestCheckedSecret = 4;
// A tail of a value after a blank is looked for from this length on (a
// shorter one, "word" of "pass word", turns up inside other words).
constexpr size_t kShortestCheckedTail = 6;

// The names under which the screens send tokens, passwords, SMS codes, phone
// numbers, real names, identity numbers, device identifiers and receipts,
// and under which an SDK would send session ids, tickets, cookies, e-mail
// addresses and open ids.
inline bool sentAsSecret(const std::string& key) {
    static const char* const kNames[] = {
        "token", "TKToken", "chl_token", "password", "new_password", "c_new_password", "passwd", "pwd",
        "code", "verification", "verify", "yzm", "newcode", "mobile", "phone", "tel", "id_name", "id_card",
        "idcard", "true_name", "device_id", "idfa", "imeil", "receipt-data", "uid", "app_key", "sign",
        "ticket", "session", "sid", "cookie", "authorization", "sms_code", "email", "openid", "tk", "auth_code",
        "unionid", "otp", "prepayid", "credential", "bearer",
        // The channel server's short names: a password ("b"), an SMS code
        // ("i"), phone numbers ("z", "sj"), the advertising identifier ("e",
        // and "imel" in the task page's address), an identity number ("id")
        // and a real name ("r").
        "b", "i", "z", "sj", "e", "id", "r", "imel"};
    for (const char* name : kNames) {
        if (key == name) return true;
    }
    return sdk_log::isSecretKey(key);
}

// Texts inside texts are opened this deep at most.
constexpr int kDeepestCheckedText = 8;

inline void collectSecretsIn(const std::string& key, const ge::Value& value, std::vector<std::string>* secrets,
                             int depth);

// The secrets a text value holds under other keys: as JSON text (the direct
// login's channel data inside its "info"), as a query ("...?password=..."),
// or behind percent escapes.
inline void collectSecretsInText(const std::string& text, std::vector<std::string>* secrets, int depth) {
    if (depth > kDeepestCheckedText) return;
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && (text[first] == '{' || text[first] == '[')) {
        if (std::optional<ge::Value> json = platform::json::read(text)) {
            collectSecretsIn("", *json, secrets, depth + 1);
            return;
        }
    }
    const std::string decoded = ge::StringUtils::percentDecoded(text, ge::StringUtils::PlusSign::Space);
    if (decoded != text) collectSecretsInText(decoded, secrets, depth + 1);
    if (text.find('=') == std::string::npos) return;
    const size_t query = text.find('?');
    size_t start = query == std::string::npos ? 0 : query + 1;
    while (start < text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        const std::string pair = text.substr(start, end - start);
        if (const size_t equals = pair.find('='); equals != std::string::npos) {
            collectSecretsIn(pair.substr(0, equals), ge::Value(pair.substr(equals + 1)), secrets, depth + 1);
        }
        start = end + 1;
    }
}

inline void collectSecretsIn(const std::string& key, const ge::Value& value, std::vector<std::string>* secrets,
                             int depth) {
    switch (value.getType()) {
        case ge::Value::Type::MAP:
            for (const auto& [name, item] : value.asValueMap()) collectSecretsIn(name, item, secrets, depth);
            return;
        case ge::Value::Type::VECTOR:
            for (const ge::Value& item : value.asValueVector()) collectSecretsIn(key, item, secrets, depth);
            return;
        case ge::Value::Type::NONE: return;
        default: break;
    }
    const std::string text = value.asString();
    if (!key.empty() && sentAsSecret(key)) {
        if (text.size() >= kShortestCheckedSecret) secrets->push_back(key + " " + text);
        // A value with blanks (a password, a name) cut at one of them shows
        // what follows: each such tail is looked for too.
        for (size_t blank = text.find(' '); blank != std::string::npos; blank = text.find(' ', blank + 1)) {
            if (text.size() - blank - 1 >= kShortestCheckedTail) secrets->push_back(key + " " + text.substr(blank + 1));
        }
        return;
    }
    if (value.getType() == ge::Value::Type::STRING) collectSecretsInText(text, secrets, depth);
}

inline void collectSecrets(const ge::ValueMap& parameters, std::vector<std::string>* secrets) {
    collectSecretsIn("", ge::Value(parameters), secrets, 0);
}

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `line` shows `value`. A value of digits only (an SMS code, a
// phone number) inside a longer run of digits is another number, such as the
// timestamp every request line carries: "4321" is not shown by 1797432149.
inline bool showsValue(const std::string& line, const std::string& value) {
    const bool digitsOnly = !value.empty() && std::all_of(value.begin(), value.end(), isDigit);
    for (size_t at = line.find(value); at != std::string::npos; at = line.find(value, at + 1)) {
        if (!digitsOnly) return true;
        const bool digitBefore = at > 0 && isDigit(line[at - 1]);
        const bool digitAfter = at + value.size() < line.size() && isDigit(line[at + value.size()]);
        if (!digitBefore && !digitAfter) return true;
    }
    return false;
}

// "key value: line" for each secret value that a line shows.
inline std::vector<std::string> linesShowingSecrets(const std::vector<ge::ValueMap>& parameterSets,
                                                    const std::vector<std::string>& lines) {
    std::vector<std::string> secrets;
    for (const ge::ValueMap& parameters : parameterSets) collectSecrets(parameters, &secrets);
    std::vector<std::string> found;
    for (const std::string& secret : secrets) {
        const std::string value = secret.substr(secret.find(' ') + 1);
        for (const std::string& line : lines) {
            if (showsValue(line, value)) found.push_back(secret + ": " + line);
        }
    }
    return found;
}

}  // namespace ge::test

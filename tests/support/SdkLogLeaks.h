#pragma once
// Whether the log showed what the SDKs sent as secrets: the values of the
// parameters that are secret (by the names the screens send, listed here
// apart from the SDK log's table so that a gap in the table shows, or by the
// table), taken from the requests a local server received, looked for in the
// captured log lines.
#include <algorithm>
#include <string>
#include <vector>

#include "core/Value.h"
#include "foundation/SdkLog.h"

namespace ge::test {

// Values this short (a "1", a test's "t") turn up in any text; the screens'
// real codes, numbers, names and tokens are longer.
constexpr size_t kShortestCheckedSecret = 4;

// The names under which the screens send tokens, passwords, SMS codes, phone
// numbers, real names, identity numbers, device identifiers and receipts.
inline bool sentAsSecret(const std::string& key) {
    static const char* const kNames[] = {
        "token", "TKToken", "chl_token", "password", "new_password", "c_new_password", "passwd", "pwd",
        "code", "verification", "verify", "yzm", "newcode", "mobile", "phone", "tel", "id_name", "id_card",
        "idcard", "true_name", "device_id", "idfa", "imeil", "receipt-data", "uid", "app_key", "sign"};
    for (const char* name : kNames) {
        if (key == name) return true;
    }
    return sdk_log::isSecretKey(key);
}

inline void collectSecrets(const ge::ValueMap& parameters, std::vector<std::string>* secrets) {
    for (const auto& [key, value] : parameters) {
        if (value.getType() == ge::Value::Type::MAP) {
            collectSecrets(value.asValueMap(), secrets);
        } else if (sentAsSecret(key) && value.getType() != ge::Value::Type::VECTOR) {
            std::string text = value.asString();
            if (text.size() >= kShortestCheckedSecret) secrets->push_back(key + " " + text);
        }
    }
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

/*
 * Hides credential values in parameter maps and "k=v" texts before they are logged. Both forms ask
 * isSecretKey() about the name alone; the value is never examined.
 */
#include "operations/core/SdkLog.h"

#include <algorithm>
#include <cctype>

#include "foundation/Json.h"

namespace sdk_log {
namespace {
constexpr const char* kRedacted = "<redacted>";
}

// Matches a word anywhere in the name, ignoring case, so "app_key" is hidden and so is "uuid",
// which contains "uid". New words must be lower case to match.
bool isSecretKey(const std::string& key) {
    std::string lower = key;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    static const char* const kWords[] = {"token", "key", "pwd", "password", "sign", "uid", "id_card", "idcard",
                                         "true_name", "name_card"};
    return std::any_of(std::begin(kWords), std::end(kWords),
                       [&](const char* word) { return lower.find(word) != std::string::npos; });
}

std::string redactedParameters(const ge::ValueMap& parameters) {
    ge::ValueMap shown;
    // Fills a separate map, so the caller's parameters keep their real values.
    for (const auto& [key, value] : parameters) shown[key] = isSecretKey(key) ? ge::Value(kRedacted) : value;
    return platform::json::write(ge::Value(std::move(shown)), false).value_or("{}");
}

std::string redactedPairs(const std::string& pairs) {
    std::string out;
    size_t start = 0;
    while (start <= pairs.size()) {
        size_t end = pairs.find('&', start);
        std::string pair = pairs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t equals = pair.find('=');
        // Testing start as well keeps the separator after an empty first pair, so "&a=1" comes out
        // unchanged. "uid=7&os=x" becomes "uid=<redacted>&os=x".
        if (!out.empty() || start > 0) out.push_back('&');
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

}  // namespace sdk_log

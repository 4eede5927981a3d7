/*
 * Stateless helpers that order, convert and clean up values and texts; failures in the JSON
 * routines are logged and reported through the return value.
 */
#include "operations/core/SH_FKEngineUtils.h"

#include <algorithm>
#include <vector>

#include "foundation/SdkLog.h"
#include "core/StringUtils.h"
#include "foundation/Json.h"
#include "operations/core/SdkSettings.h"

ge::ValueVector SH_FKEngineUtils::SH_sortedDict(const ge::ValueMap& dictionary) {
    // Pointers avoid copying the keys and stay valid because the dictionary is not changed here.
    // The comparison must look through them, or the order would follow memory addresses.
    std::vector<const std::string*> keys;
    for (const auto& entry : dictionary) keys.push_back(&entry.first);
    std::sort(keys.begin(), keys.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
    ge::ValueVector values;
    for (const std::string* key : keys) values.push_back(dictionary.at(*key));
    return values;
}

std::string SH_FKEngineUtils::SH_currentTimestamp() { return std::to_string(SdkClock::nowSeconds()); }

std::string SH_FKEngineUtils::SH_convertToJsonData(const ge::ValueMap& dictionary) {
    auto text = platform::json::write(ge::Value(dictionary), false);
    if (!text) {
        sdk_log::warning("the dictionary cannot be written as JSON");
        // Empty text marks the failure; callers have to check for it before sending the result.
        return {};
    }
    return *text;
}

std::string SH_FKEngineUtils::SH_replaceString(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Tabs and carriage returns stay: "a b\r\n" becomes "ab\r". Spaces inside quoted JSON
        // strings are removed too.
        if (c != '\n' && c != ' ') out.push_back(c);
    }
    return out;
}

std::optional<ge::Value> SH_FKEngineUtils::SH_dictionaryWithJsonString(const std::string& text) {
    auto value = platform::json::read(text);
    if (!value) sdk_log::warning("json解析失败：%s", "the text is not JSON");
    return value;
}

std::string SH_FKEngineUtils::SH_URLEncode(const std::string& text) { return ge::StringUtils::percentEncoded(text, "-._~"); }

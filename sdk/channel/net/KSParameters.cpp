/*
 * Writes optional values into a request map as text; a ge::Value first passes through mappedText,
 * whose empty result means the key is left out.
 */
#include "channel/net/KSParameters.h"

#include "channel/net/KSResponses.h"

namespace ks_params {

void put(ge::ValueMap& parameters, const char* key, const std::optional<std::string>& value) {
    // An empty string is still sent; only an absent one is skipped.
    if (value) parameters[key] = ge::Value(*value);
}

void put(ge::ValueMap& parameters, const char* key, const std::optional<ge::Value>& value) {
    if (!value) return;
    // A JSON number is read as a double: sent as its decimal text ("8", not "8.0").
    std::string text = mappedText(*value);
    if (!text.empty()) parameters[key] = ge::Value(std::move(text));
}

std::string mappedText(const ge::Value& value) {
    switch (value.getType()) {
        case ge::Value::Type::STRING: return value.asString();
        case ge::Value::Type::BYTE:
        case ge::Value::Type::INTEGER:
        case ge::Value::Type::FLOAT:
        case ge::Value::Type::DOUBLE: return ks_reply::text(value);
        // Booleans land here too and are dropped.
        default: return "";
    }
}

}  // namespace ks_params

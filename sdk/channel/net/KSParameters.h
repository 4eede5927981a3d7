#pragma once
// Building request parameters: a value that is absent is left out of the
// request. The session's login token is added by the transports
// (ks_net::sessionScoped), so that the server answers only the account's
// owner.
#include <optional>
#include <string>

#include "core/Value.h"

namespace ks_params {
void put(ge::ValueMap& parameters, const char* key, const std::optional<std::string>& value);
// A text or number value as its text (an id sent back as the server gave
// it); left out when absent, empty or of another type.
void put(ge::ValueMap& parameters, const char* key, const std::optional<ge::Value>& value);
// A string property as the JSON-to-model mapper fills it: text as it is, a
// number as its decimal text, anything else (missing, null, a list or a
// dictionary) empty.
std::string mappedText(const ge::Value& value);
}  // namespace ks_params

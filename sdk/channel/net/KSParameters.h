#pragma once
// Building request parameters: a value that is absent is left out of the
// request, and an account-scoped request carries the session's login token
// so that the server answers only the account's owner.
#include <optional>
#include <string>

#include "core/Value.h"

namespace ks_params {
void put(ge::ValueMap& parameters, const char* key, const std::optional<std::string>& value);
// A text or number value as its text (an id sent back as the server gave
// it); left out when absent, empty or of another type.
void put(ge::ValueMap& parameters, const char* key, const std::optional<ge::Value>& value);
// "token" = the session's login token (left out when there is none).
void putToken(ge::ValueMap& parameters);
// A string property as the JSON-to-model mapper fills it: text as it is, a
// number as its decimal text, anything else (missing, null, a list or a
// dictionary) empty.
std::string mappedText(const ge::Value& value);
}  // namespace ks_params

#pragma once
// What the SDK writes to the log about requests and signatures, with the
// values of credentials (tokens, keys, passwords, user ids, signatures)
// replaced, so that no secret reaches the log.
#include <string>

#include "core/Value.h"

namespace sdk_log {

// Whether a parameter of this name carries a credential.
bool isSecretKey(const std::string& key);
// The parameters' JSON text with the values of secret keys replaced.
std::string redactedParameters(const ge::ValueMap& parameters);
// "k1=v1&k2=v2..." with the values of secret keys replaced.
std::string redactedPairs(const std::string& pairs);

}  // namespace sdk_log

#pragma once
// The one way SDK code (both SDKs and the app's SDK glue) writes to the log.
// Every line goes through the redaction table, so the values of credentials
// and personal data (tokens, keys, passwords, SMS codes, phone numbers, real
// names, identity numbers, device identifiers, receipts) never reach it, and
// carries the prefix "sdk: ", so a reader (and a test) knows where it came
// from. Request dumps and the SDKs' chatter are debug lines (shown with
// ge-client --verbose); what a player or developer must see (a refused
// request, a missing setting) is a warning. tools/check_sdk_logging.py fails
// when SDK code logs around this file.
#include <string>
#include <string_view>

#include "core/LogLevel.h"
#include "core/Value.h"

namespace sdk_log {

// What the table puts in place of a secret value.
inline constexpr const char* kRedacted = "<redacted>";
// What every SDK line starts with.
inline constexpr const char* kPrefix = "sdk: ";

// Whether a parameter of this name (any case) carries a credential or
// personal data: the redaction table.
bool isSecretKey(std::string_view key);

// The parameters' JSON text with the values of secret keys replaced, at
// every depth.
std::string redactedParameters(const ge::ValueMap& parameters);
// The parameters as "{k1 = v1; k2 = v2; }", keys in order, secret values
// replaced at every depth.
std::string describedParameters(const ge::ValueMap& parameters);
// "k1=v1&k2=v2..." with the values of secret keys replaced.
std::string redactedPairs(const std::string& pairs);
// A free text line with every value written after a secret key replaced:
// "key=value", "key==value", "key = value;", "key: value", "\"key\":\"value\""
// (a value ends at a blank, '&', ';', ',', '}', ']' or its closing quote).
std::string redactedText(std::string_view text);

// The SDK's log lines, formatted, redacted (redactedText), prefixed and
// written at their level.
void debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void error(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace sdk_log

#pragma once
// The one way SDK code (both SDKs and the app's SDK glue) writes to the log.
// Every line goes through the redaction table, so the values of credentials
// and personal data (tokens, keys, passwords, SMS codes, session ids,
// tickets, cookies, phone numbers, e-mail addresses, real names, identity
// numbers, open ids, device identifiers, receipts) never reach it, and
// carries the prefix "sdk: ", so a reader (and a test) knows where it came
// from. Request dumps and the SDKs' chatter are debug lines (shown with
// ge-client --verbose); what a player or developer must see (a refused
// request, a missing setting) is a warning. tools/check_sdk_logging.py fails
// when SDK code logs around this file.
#include <initializer_list>
#include <set>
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

// A text value of the parameters is read for what it may carry: JSON text
// (an object or an array, at any depth of text inside text) keeps its shape
// with its secrets replaced; free text (a query, "key: value") goes through
// redactedText; a text whose secrets show only once its percent escapes are
// decoded is replaced whole.

// The parameters' JSON text with the values of secret keys replaced, at
// every depth.
std::string redactedParameters(const ge::ValueMap& parameters);
// The parameters as "{k1 = v1; k2 = v2; }", keys in order, secret values
// replaced at every depth.
std::string describedParameters(const ge::ValueMap& parameters);
// "k1=v1&k2=v2..." with the values of secret keys replaced (and the other
// values read as above).
std::string redactedPairs(const std::string& pairs);
// A free text line with every value written after a secret key replaced:
// "key=value", "key==value", "key = value;", "key: value", "\"key\":\"value\"",
// the same inside JSON text held by a JSON string (\"key\":\"value\", at any
// depth of escaping) or percent-escaped ("key%3Dvalue", "%22key%22%3A...").
// A quoted value ends at its closing quote; any other at the line's end, '&',
// ';', ',', '}', ']', a quote or a backslash. A blank does not end a value:
// passwords and names hold blanks.
std::string redactedText(std::string_view text);

// The names of a request's parameters whose values its builder marks as safe
// to show in the log; every other value is shown as kRedacted. The
// transports take them with the parameters (none when a builder gives none),
// so a new parameter, whatever its name (the channel server's "b", "i",
// "z"...), stays out of the log until its builder says otherwise.
class ShownParameters {
public:
    ShownParameters() = default;  // none
    ShownParameters(std::initializer_list<std::string_view> names);
    // These names and those of `more`.
    ShownParameters with(const ShownParameters& more) const;
    bool shows(std::string_view name) const;

private:
    std::set<std::string, std::less<>> _names;
};

// "{k1 = v1; k2 = <redacted>; }", keys in order: the values of the names
// `shown` holds (through the redaction table as well), every other one
// replaced. The one way a request's parameters reach the log.
std::string requestParameters(const ge::ValueMap& parameters, const ShownParameters& shown);
// "k1=v1&k2=<redacted>": a "key=value" text (a signature's input) the same way.
std::string requestPairs(const std::string& pairs, const ShownParameters& shown);

// The SDK's log lines, formatted, redacted (redactedText), prefixed and
// written at their level.
void debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void error(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace sdk_log

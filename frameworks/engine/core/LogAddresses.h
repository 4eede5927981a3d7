#pragma once
// The log's own rule for addresses: every line the log writes (the engine's,
// the SDKs', the client's, the local servers') passes through here first, so
// an address in it shows its scheme, host, port and path only, whoever built
// the line and however the address reached it. User information, the query
// and the fragment (where passwords, tokens and signatures travel) are cut.
//
// An address is whatever follows "//" up to a blank, a control byte, a quote
// or an angle bracket: "scheme://...", a protocol-relative "//...", after any
// leading text. The slashes may be written as "\/" (JSON text) or "%2F"
// (an address inside a query), and so may '@', '?', '#' and ':' ("%40",
// "%3F", "%23", "%3A"); an address whose slashes are escaped also ends at
// '&' (the next parameter of the query that holds it). Within an address:
// - the user information ends at the last '@' before the first '/' (or '\'),
//   so a password holding '?' or '#' goes with it;
// - the host and port run from there to the first '/', '\', '?' or '#';
// - the path runs from its '/' to the first '?' or '#'; the rest is cut.
// A line without "//" in any of its spellings is left as it is after a scan
// for '/' and for '%'; the log pays that for every line (bench/log_lines.cpp).
#include <cstddef>
#include <string>
#include <string_view>

namespace ge {

// Rewrites `line[0..length)` in place (it only ever shrinks) and returns its
// new length.
size_t cutAddressSecrets(char* line, size_t length);

// The same over a copy.
std::string withAddressSecretsCut(std::string_view line);

}  // namespace ge

#pragma once
// The log's own rule for addresses: every line the log writes (the engine's,
// the SDKs', the client's, the local servers') passes through here first, so
// an address in it shows its scheme, host, port and path only, whoever built
// the line and however the address reached it. User information, the query
// and the fragment (where passwords, tokens and signatures travel) are cut.
//
// An address starts after its scheme's slashes: after "http:", "https:",
// "ws:", "wss:" or "ftp:" any run of '/' and '\' (as browsers and web
// content read "http:\\host", "http:/\host" or "http:/host"), and after
// any other scheme, or none ("//host", a protocol-relative address, after
// any leading text), "//". The slashes may be written as "\/" (JSON text) or
// "%2F" and "%5C" (an address inside a query), and so may '@', '?', '#' and
// ':' ("%40", "%3F", "%23", "%3A"). An address ends at a blank or a control
// byte, not at an apostrophe, a quote or '&', which its password or query
// may hold; one that a quote or '<' opened ends at its closing quote or '>'
// where no more of an address follows it ("'http://host/p?x=1' failed"
// against "'http://host/p?who=O'Brien'"); one whose slashes are
// percent-escaped is a query's value and also ends at a quote, an angle
// bracket or the '&' of the query's next parameter. Within an address:
// - the user information ends at the last '@' before the first '/' (or '\'),
//   so a password holding '?', '#' or an apostrophe goes with it;
// - the host and port run from there to the first '/', '\', '?' or '#';
// - the path runs from its '/' to the first '?' or '#'; the rest is cut.
// A line without "//", a slash or backslash after a ':' or an escaped slash
// or backslash is left as it is after one pass that stops at '/', '\' and
// '%' only; the log pays that for every line (bench/log_lines.cpp).
#include <cstddef>
#include <string>
#include <string_view>

namespace ge {

// Rewrites `line[0..length)` in place (it only ever shrinks) and returns its
// new length.
size_t cutAddressSecrets(char* line, size_t length);

// The same over a copy.
std::string withAddressSecretsCut(std::string_view line);

// Whether, after `scheme` and its ':', any run of '/' and '\' (one slash
// too) starts the authority, as the URL standard reads its special schemes
// (http, https, ws, wss, ftp; any case). ge::loggableURL reads them so too.
bool specialSchemeReadsAnySlashes(std::string_view scheme);

}  // namespace ge

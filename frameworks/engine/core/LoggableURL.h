#pragma once
// What a log line may tell of an address: its scheme, host, port and path.
// User information, the query and the fragment (where tokens, signatures
// and passwords travel) never reach the log. Every log line that names an
// address goes through it, in the engine, the platform stand-ins, the SDKs
// and the client alike (tools/check_logged_urls.py).
#include <string>

namespace ge {

// "scheme://host[:port]/path" of `url`, without "user:password@", "?..." or
// "#..."; bytes that are not printable ASCII become '?'.
std::string loggableURL(const std::string& url);

}  // namespace ge

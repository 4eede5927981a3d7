#pragma once
// What a log line may tell of an address: its scheme, host, port and path.
// User information, the query and the fragment (where tokens, signatures
// and passwords travel) never reach the log. Every log line of the network
// code and its bindings that names an address goes through it.
#include <string>

namespace ge::network {

// "scheme://host[:port]/path" of `url`, without "user:password@", "?..." or
// "#..."; bytes that are not printable ASCII become '?'.
std::string loggableURL(const std::string& url);

}  // namespace ge::network

#pragma once
// What the engine may show of an address (on screen, in a message): its
// scheme, host, port and path. User information, the query and the fragment
// (where tokens, signatures and passwords travel) are left out. The log
// applies the same rule to every line by itself (core/LogAddresses.h).
#include <string>

namespace ge {

// "scheme://host[:port]/path" of `url`, without "user:password@", "?..." or
// "#..."; bytes that are not printable ASCII become '?'. After http, https,
// ws, wss and ftp any run of '/' and '\' starts the authority, as browsers
// read "http:\\host" or "http:/host" (core/LogAddresses.h).
std::string loggableURL(const std::string& url);

}  // namespace ge

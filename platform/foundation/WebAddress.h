#pragma once
// Web addresses as the transfers see them. Every decision about an address
// (is it a web address, which host does it name, may it go in clear, what
// does a page's relative link lead to) parses it here with libcurl's URL
// parser, the one that connects, so a check cannot read one host out of an
// address while the transfer goes to another ("http://127.0.0.1:1@host/",
// "http://host\@127.0.0.1/", "http://127.0.0.1#@host/").
#include <optional>
#include <string>
#include <utility>

namespace platform::web {

struct Address {
    std::string scheme;    // lower case
    std::string host;      // lower case; an IPv6 address without its brackets
    std::string port;      // as written; empty when the address names none
    bool hasUserInfo = false;
    std::string path;      // at least "/"
    std::string query;     // without "?"
    std::string fragment;  // without "#"
};

// The parts of an http or https address; nullopt for any other scheme and
// for what the parser refuses.
std::optional<Address> parse(const std::string& url);

// The parts of a WebSocket address ("ws" or "wss"), read by the same parser;
// nullopt for any other scheme and for what the parser refuses (a port past
// 65535 among them). Its port is as written: empty when the address names
// none.
std::optional<Address> parseWebSocket(const std::string& url);

// The authority as a request names it in its "Host" header: the host (an
// IPv6 address in brackets), then ":port" unless the address names none or
// the scheme's own (80 for http and ws, 443 for https and wss).
std::string hostHeader(const Address& address);

// The address's origin as its "Origin" header and its referrer name it:
// "scheme://" and the host header ("https://[::1]:8443", "ws://host").
std::string origin(const Address& address);

// "localhost" and the loopback addresses (127.0.0.0/8, ::1 and the
// IPv4-mapped 127.0.0.0/8), as `parse` gives hosts. Any other name, one
// that merely starts with "127." or ends in a dot among them, is not.
bool isLoopbackHost(const std::string& host);

// Why a request to the address may not be sent (empty when it may): https
// to any host, plain http only to a loopback host, never with user
// information in the address.
std::string transportRefusal(const std::string& url);

// What a link on the page at `base` leads to: a reference with a scheme of
// its own as it stands, any other resolved against the page's address
// (empty when the page's address is not a web address).
std::string resolve(const std::string& reference, const std::string& base);

// The "Referer" header that a request made by the page at `leaving` to
// `target` carries: the page's origin ("https://host:port/") and never its
// path, query or fragment, whichever host the target is on (a redirect of
// the target may take it to any other); none when the page is not a web
// address or the request goes from https to plain http. Every header of
// that name goes through here (tools/check_referrers.py).
std::optional<std::pair<std::string, std::string>> referrerHeader(const std::string& leaving,
                                                                  const std::string& target);

}  // namespace platform::web

/*
 * Splits, checks and resolves addresses with libcurl's URL API. Address text is loaded into a
 * fresh CURLU handle by parsedAs, which admits only a given pair of schemes, and addressIn copies
 * the parts out into an Address. hostHeader and origin build text from those parts, while
 * transportRefusal and referrerHeader base their decisions on them and not on the raw text.
 * Nothing is kept between calls.
 */
#include "foundation/WebAddress.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>

namespace platform::web {

namespace {

struct HandleDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using Handle = std::unique_ptr<CURLU, HandleDeleter>;

// Taking each character as unsigned char matters: std::tolower is undefined for the negative
// values that bytes above 127 have where char is signed.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The part, or empty when the address has none.
std::string part(CURLU* handle, CURLUPart which) {
    // libcurl allocates the text, so it is copied into the string and given back with curl_free.
    char* text = nullptr;
    if (curl_url_get(handle, which, &text, 0) != CURLUE_OK || !text) return {};
    std::string value(text);
    curl_free(text);
    return value;
}

// Tells a part that is present but empty from one that is absent; `part` returns an empty string
// for both.
bool hasPart(CURLU* handle, CURLUPart which) {
    char* text = nullptr;
    if (curl_url_get(handle, which, &text, 0) != CURLUE_OK) return false;
    curl_free(text);
    return true;
}

// An address of one of the two schemes in the handle, or null. `flags`
// lets the parser read a scheme libcurl itself does not transfer.
Handle parsedAs(const std::string& url, const char* plain, const char* secure, unsigned flags) {
    // c_str() ends at the first null byte, so without this check the parser would judge only the
    // text before it.
    if (url.find('\0') != std::string::npos) return nullptr;
    Handle handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), flags) != CURLUE_OK) return nullptr;
    const std::string scheme = lower(part(handle.get(), CURLUPART_SCHEME));
    if (scheme != plain && scheme != secure) return nullptr;
    return handle;
}

// A web address in the handle, or null.
Handle parsed(const std::string& url) { return parsedAs(url, "http", "https", 0); }

std::optional<Address> addressIn(CURLU* handle) {
    Address address;
    address.scheme = lower(part(handle, CURLUPART_SCHEME));
    const std::string host = lower(part(handle, CURLUPART_HOST));
    std::string_view bare(host);
    // "[::1]" becomes "::1", the form that inet_pton takes in isLoopbackHost; hostHeader puts the
    // brackets back.
    if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
    address.host.assign(bare.data(), bare.size());
    if (address.host.empty()) return std::nullopt;
    address.port = part(handle, CURLUPART_PORT);
    // Any one of the three parts is enough. They are tested for presence, not content, so an empty
    // user name that the parser reports still counts.
    address.hasUserInfo = hasPart(handle, CURLUPART_USER) || hasPart(handle, CURLUPART_PASSWORD) ||
                          hasPart(handle, CURLUPART_OPTIONS);
    address.path = part(handle, CURLUPART_PATH);
    if (address.path.empty()) address.path = "/";
    address.query = part(handle, CURLUPART_QUERY);
    address.fragment = part(handle, CURLUPART_FRAGMENT);
    return address;
}

// A scheme per RFC 3986 ("letter *( letter / digit / "+" / "-" / "." ) ':'")
// before any '/', '?' or '#'.
bool hasScheme(const std::string& reference) {
    // An empty reference, or one such as "//host/x" or "?q=1", fails here and is treated as
    // relative.
    if (reference.empty() || !std::isalpha(static_cast<unsigned char>(reference[0]))) return false;
    for (char c : reference) {
        if (c == ':') return true;
        // A '/', '?' or '#' ends the search, so the colon in "a/b:c" does not make "a" a scheme.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

}  // namespace

std::optional<Address> parse(const std::string& url) {
    Handle handle = parsed(url);
    if (!handle) return std::nullopt;
    return addressIn(handle.get());
}

std::optional<Address> parseWebSocket(const std::string& url) {
    // This libcurl may not transfer WebSockets itself: its parser reads the
    // scheme's addresses as any other's.
    Handle handle = parsedAs(url, "ws", "wss", CURLU_NON_SUPPORT_SCHEME);
    if (!handle) return std::nullopt;
    return addressIn(handle.get());
}

std::string hostHeader(const Address& address) {
    // A colon in the host can only come from an IPv6 address whose brackets addressIn removed.
    // Host "::1" with scheme "https" gives "[::1]" for port "443" and "[::1]:8443" for port
    // "8443".
    std::string header = address.host.find(':') == std::string::npos ? address.host : "[" + address.host + "]";
    const bool secure = address.scheme == "https" || address.scheme == "wss";
    const bool defaultPort = address.port.empty() || address.port == (secure ? "443" : "80");
    if (!defaultPort) header += ":" + address.port;
    return header;
}

std::string origin(const Address& address) { return address.scheme + "://" + hostHeader(address); }

bool isLoopbackHost(const std::string& host) {
    if (host == "localhost") return true;
    if (host.find('\0') != std::string::npos) return false;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

std::string transportRefusal(const std::string& url) {
    const std::optional<Address> address = parse(url);
    if (!address) return "not an http or https address";
    // This comes before the scheme test so that it also covers https and loopback addresses.
    if (address->hasUserInfo) return "an address with user information is refused";
    if (address->scheme == "https" || isLoopbackHost(address->host)) return "";
    return "plain http is allowed only to the loopback host; use https";
}

std::string resolve(const std::string& reference, const std::string& base) {
    // Returned unparsed, whatever the base is, so the result need not be a web address: "mailto:x"
    // comes back unchanged.
    if (hasScheme(reference)) return reference;
    Handle handle = parsed(base);
    if (!handle || reference.find('\0') != std::string::npos) return "";
    // A URL set over one the handle holds is read relative to it.
    if (curl_url_set(handle.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK) return "";
    return part(handle.get(), CURLUPART_URL);
}

std::optional<std::pair<std::string, std::string>> referrerHeader(const std::string& leaving,
                                                                  const std::string& target) {
    const std::optional<Address> from = parse(leaving);
    const std::optional<Address> to = parse(target);
    if (!from || !to) return std::nullopt;
    // Only the step down from https is held back; a page on plain http still names its origin to
    // an https target.
    if (from->scheme == "https" && to->scheme != "https") return std::nullopt;
    return std::make_pair(std::string("Referer"), origin(*from) + "/");
}

}  // namespace platform::web

#include "core/LoggableURL.h"

#include <cctype>

namespace ge {

std::string loggableURL(const std::string& url) {
    // The scheme, when the address starts with one.
    std::string scheme;
    // Blanks and control bytes before an address are skipped by the parsers
    // that read it, so they do not hide its user information here either.
    size_t first = 0;
    while (first < url.size() && static_cast<unsigned char>(url[first]) <= 0x20) ++first;
    std::string rest = url.substr(first);
    const size_t separator = rest.find("://");
    if (separator != std::string::npos && separator > 0 && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        bool plain = true;
        for (size_t i = 0; i < separator; ++i) {
            const unsigned char c = static_cast<unsigned char>(rest[i]);
            plain = plain && (std::isalnum(c) || c == '+' || c == '-' || c == '.');
        }
        if (plain) {
            scheme = rest.substr(0, separator + 3);
            rest = rest.substr(separator + 3);
        }
    }
    // A protocol-relative address ("//host/path") takes its scheme from the
    // page: its authority follows the two slashes.
    const auto isSlash = [](char c) { return c == '/' || c == '\\'; };
    if (scheme.empty() && rest.size() >= 2 && isSlash(rest[0]) && isSlash(rest[1])) {
        scheme = rest.substr(0, 2);
        rest = rest.substr(2);
    }
    rest = rest.substr(0, rest.find_first_of("?#"));
    // The authority ends at the first slash (or backslash, which parsers
    // read as one); user information ends at its last '@'.
    const size_t authorityEnd = rest.find_first_of("/\\");
    std::string authority = rest.substr(0, authorityEnd);
    const std::string path = authorityEnd == std::string::npos ? "" : rest.substr(authorityEnd);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    std::string shown = scheme + authority + path;
    for (char& c : shown) {
        if (!std::isprint(static_cast<unsigned char>(c))) c = '?';
    }
    return shown;
}

}  // namespace ge

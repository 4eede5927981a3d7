#include "core/LoggableURL.h"

#include <cctype>

namespace ge {

std::string loggableURL(const std::string& url) {
    // The scheme, when the address starts with one.
    std::string scheme;
    std::string rest = url;
    const size_t separator = url.find("://");
    if (separator != std::string::npos && separator > 0 && std::isalpha(static_cast<unsigned char>(url[0]))) {
        bool plain = true;
        for (size_t i = 0; i < separator; ++i) {
            const unsigned char c = static_cast<unsigned char>(url[i]);
            plain = plain && (std::isalnum(c) || c == '+' || c == '-' || c == '.');
        }
        if (plain) {
            scheme = url.substr(0, separator + 3);
            rest = url.substr(separator + 3);
        }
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

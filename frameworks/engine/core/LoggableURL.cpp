#include "core/LoggableURL.h"

#include <cctype>
#include <string_view>

#include "core/LogAddresses.h"

namespace ge {
namespace {

bool isSlash(char c) { return c == '/' || c == '\\'; }

// The length of the scheme `text` starts with ("http" of "http:..."), 0
// when it starts with none.
size_t schemeLength(std::string_view text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return 0;
    size_t at = 1;
    while (at < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') break;
        ++at;
    }
    return at < text.size() && text[at] == ':' ? at : 0;
}

size_t slashRun(std::string_view text, size_t at) {
    size_t end = at;
    while (end < text.size() && isSlash(text[end])) ++end;
    return end - at;
}

}  // namespace

std::string loggableURL(const std::string& url) {
    // Blanks and control bytes before an address are skipped by the parsers
    // that read it, so they do not hide its user information here either.
    size_t first = 0;
    while (first < url.size() && static_cast<unsigned char>(url[first]) <= 0x20) ++first;
    std::string_view rest(url);
    rest.remove_prefix(first);
    // What comes before the authority: the scheme and its slashes, as
    // written.
    size_t lead = 0;
    if (const size_t scheme = schemeLength(rest)) {
        if (specialSchemeReadsAnySlashes(rest.substr(0, scheme))) {
            // "http:\\host", "http:/\host", "http:/host", even "http:host":
            // the authority follows whatever run of slashes there is.
            lead = scheme + 1 + slashRun(rest, scheme + 1);
        } else if (rest.substr(scheme, 3) == "://") {
            lead = scheme + 3;
        }
    } else if (rest.size() >= 2 && isSlash(rest[0]) && isSlash(rest[1])) {
        // A protocol-relative address ("//host/path") takes its scheme from
        // the page: its authority follows the slashes.
        lead = slashRun(rest, 0);
    }
    std::string shown(rest.substr(0, lead));
    rest.remove_prefix(lead);
    rest = rest.substr(0, rest.find_first_of("?#"));
    // The authority ends at the first slash (or backslash, which parsers
    // read as one); user information ends at its last '@'.
    const size_t authorityEnd = rest.find_first_of("/\\");
    std::string_view authority = rest.substr(0, authorityEnd);
    const std::string_view path = authorityEnd == std::string_view::npos ? "" : rest.substr(authorityEnd);
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);
    shown.append(authority);
    shown.append(path);
    for (char& c : shown) {
        if (!std::isprint(static_cast<unsigned char>(c))) c = '?';
    }
    return shown;
}

}  // namespace ge

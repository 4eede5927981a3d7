#include "core/LogAddresses.h"

#include <cstring>

namespace ge {
namespace {

// One character of an address as the text spells it: itself, an escaped
// slash of JSON text ("\/"), or a percent escape of one of the characters
// that shape an address.
struct Mark {
    char c;
    size_t length;
    bool escaped;
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The escaped forms, apart so that the plain bytes' path stays small.
Mark escapedMarkAt(const char* text, size_t at, size_t end) {
    const char c = text[at];
    if (c == '%' && at + 2 < end) {
        const int high = hexValue(text[at + 1]);
        const int low = hexValue(text[at + 2]);
        if (high >= 0 && low >= 0) {
            const char decoded = static_cast<char>(high * 16 + low);
            if (std::strchr("/?#@:\\", decoded) != nullptr) return {decoded, 3, true};
        }
    }
    if (c == '\\' && at + 1 < end && text[at + 1] == '/') return {'/', 2, true};
    return {c, 1, false};
}

inline Mark markAt(const char* text, size_t at, size_t end) {
    const char c = text[at];
    if (c != '%' && c != '\\') return {c, 1, false};
    return escapedMarkAt(text, at, end);
}

// Where an address may not go on: a blank, a control byte, a quote or an
// angle bracket; for an address whose slashes are escaped (a query's value),
// also the '&' of the next parameter. A table per form: the scan to an
// address's end is the rule's longest loop.
struct EndTable {
    bool ends[256];
};

constexpr EndTable endTable(bool escapedForm) {
    EndTable table{};
    for (int byte = 0; byte < 256; ++byte) {
        table.ends[byte] = byte <= 0x20 || byte == 0x7f || byte == '"' || byte == '\'' || byte == '<' ||
                           byte == '>' || byte == '`' || (escapedForm && byte == '&');
    }
    return table;
}

constexpr EndTable kPlainEnds = endTable(false);
constexpr EndTable kEscapedEnds = endTable(true);

inline bool endsAddress(char c, bool escapedForm) {
    return (escapedForm ? kEscapedEnds : kPlainEnds).ends[static_cast<unsigned char>(c)];
}

// The length of "//" (in any of its spellings) at `at`, 0 when there is
// none; `escaped` tells whether either slash was escaped.
size_t slashesAt(const char* text, size_t at, size_t end, bool* escaped) {
    if (text[at] != '/' && text[at] != '\\' && text[at] != '%') return 0;
    const Mark first = markAt(text, at, end);
    if (first.c != '/' || at + first.length >= end) return 0;
    const Mark second = markAt(text, at + first.length, end);
    if (second.c != '/') return 0;
    *escaped = first.escaped || second.escaped;
    return first.length + second.length;
}

// The line may hold "//", "\/" or an escaped slash ("%2F"): the cheap test
// every line takes before any parsing (two vectorised byte searches for a
// line of plain text).
bool mayHoldAddress(const char* text, size_t length) {
    const char* end = text + length;
    for (const char* p = static_cast<const char*>(std::memchr(text, '/', length)); p != nullptr;
         p = static_cast<const char*>(std::memchr(p + 1, '/', static_cast<size_t>(end - p - 1)))) {
        if ((p + 1 < end && p[1] == '/') || (p > text && p[-1] == '\\')) return true;
    }
    for (const char* p = static_cast<const char*>(std::memchr(text, '%', length)); p != nullptr;
         p = static_cast<const char*>(std::memchr(p + 1, '%', static_cast<size_t>(end - p - 1)))) {
        if (end - p >= 3 && p[1] == '2' && (p[2] == 'f' || p[2] == 'F')) return true;
    }
    return false;
}

// Where the next byte that may start "//" in one of its spellings is, from
// `at` on.
size_t nextSlashOrEscape(const char* text, size_t at, size_t length) {
    while (at < length && text[at] != '/' && text[at] != '\\' && text[at] != '%') ++at;
    return at;
}

}  // namespace

size_t cutAddressSecrets(char* line, size_t length) {
    if (!mayHoldAddress(line, length)) return length;
    size_t read = 0;
    size_t written = 0;
    while (read < length) {
        // Plain text up to the next byte that may start an address's slashes.
        const size_t next = nextSlashOrEscape(line, read, length);
        std::memmove(line + written, line + read, next - read);
        written += next - read;
        read = next;
        if (read >= length) break;
        bool escaped = false;
        const size_t slashes = slashesAt(line, read, length, &escaped);
        if (slashes == 0 || read + slashes >= length || endsAddress(line[read + slashes], escaped)) {
            line[written++] = line[read++];
            continue;
        }
        // The slashes stay, with whatever came before them (a scheme, text).
        std::memmove(line + written, line + read, slashes);
        written += slashes;
        const size_t start = read + slashes;
        const bool* ends = (escaped ? kEscapedEnds : kPlainEnds).ends;
        size_t end = start;
        while (end < length && !ends[static_cast<unsigned char>(line[end])]) ++end;
        // The user information ends at the last '@' before the first slash;
        // host and port, then the path, run to the query or the fragment.
        size_t hostStart = start;
        size_t kept = start;
        const size_t span = end - start;
        if (std::memchr(line + start, '%', span) == nullptr && std::memchr(line + start, '\\', span) == nullptr) {
            // Nothing escaped: the characters are what they say.
            for (size_t at = start; at < end && line[at] != '/'; ++at) {
                if (line[at] == '@') hostStart = at + 1;
            }
            kept = hostStart;
            while (kept < end && line[kept] != '?' && line[kept] != '#') ++kept;
        } else {
            for (size_t at = start; at < end;) {
                const Mark mark = markAt(line, at, end);
                if (mark.c == '/' || mark.c == '\\') break;
                at += mark.length;
                if (mark.c == '@') hostStart = at;
            }
            kept = hostStart;
            while (kept < end) {
                const Mark mark = markAt(line, kept, end);
                if (mark.c == '?' || mark.c == '#') break;
                kept += mark.length;
            }
        }
        std::memmove(line + written, line + hostStart, kept - hostStart);
        written += kept - hostStart;
        read = end;
    }
    return written;
}

std::string withAddressSecretsCut(std::string_view line) {
    std::string text(line);
    text.resize(cutAddressSecrets(text.data(), text.size()));
    return text;
}

}  // namespace ge

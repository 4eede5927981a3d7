#include "core/LogAddresses.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ge {
namespace {

// One character of an address as the text spells it: itself, an escaped
// slash of JSON text ("\/"), or a percent escape of one of the characters
// that shape an address.
struct Mark {
    char c;
    size_t length;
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
            if (std::strchr("/?#@:\\", decoded) != nullptr) return {decoded, 3};
        }
    }
    if (c == '\\' && at + 1 < end && text[at + 1] == '/') return {'/', 2};
    return {c, 1};
}

inline Mark markAt(const char* text, size_t at, size_t end) {
    const char c = text[at];
    if (c != '%' && c != '\\') return {c, 1};
    return escapedMarkAt(text, at, end);
}

// Where an address may not go on. A plain one (what a browser or a script
// reads as it stands) ends at a blank or a control byte only: an apostrophe,
// a quote or '&' may be part of its password or its query (the quote that
// opened it is looked for apart). One whose slashes are percent-escaped is a
// query's value: it also ends at a quote, an angle bracket and the '&' of the
// query's next parameter, none of which it can hold unescaped. A table per
// form: the scan to an address's end is the rule's longest loop.
struct EndTable {
    bool ends[256];
};

constexpr EndTable endTable(bool percentForm) {
    EndTable table{};
    for (int byte = 0; byte < 256; ++byte) {
        table.ends[byte] = byte <= 0x20 || byte == 0x7f ||
                           (percentForm && (byte == '"' || byte == '\'' || byte == '<' || byte == '>' ||
                                            byte == '`' || byte == '&'));
    }
    return table;
}

constexpr EndTable kPlainEnds = endTable(false);
constexpr EndTable kPercentEnds = endTable(true);

inline bool endsAddress(char c, bool percentForm) {
    return (percentForm ? kPercentEnds : kPlainEnds).ends[static_cast<unsigned char>(c)];
}

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isAlnum(char c) { return isAlpha(c) || (c >= '0' && c <= '9'); }

bool isSchemeChar(char c) { return isAlnum(c) || c == '+' || c == '-' || c == '.'; }

bool isPercentEscape(const char* text, size_t at, size_t end, char high, char low) {
    return at + 2 < end && text[at] == '%' && text[at + 1] == high && (text[at + 2] | 0x20) == low;
}

// The scheme written just before `at` (as "http:" or, inside a query,
// "http%3A"), when there is one.
struct SchemeBefore {
    size_t start = 0;
    bool found = false;
    bool special = false;
    bool percentColon = false;
};

SchemeBefore schemeBefore(const char* text, size_t at) {
    SchemeBefore scheme;
    size_t colon;
    if (at >= 1 && text[at - 1] == ':') {
        colon = at - 1;
    } else if (at >= 3 && isPercentEscape(text, at - 3, at, '3', 'a')) {
        colon = at - 3;
        scheme.percentColon = true;
    } else {
        return scheme;
    }
    size_t start = colon;
    while (start > 0 && isSchemeChar(text[start - 1])) --start;
    if (start == colon || !isAlpha(text[start])) return scheme;
    scheme.start = start;
    scheme.found = true;
    scheme.special = specialSchemeReadsAnySlashes(std::string_view(text + start, colon - start));
    return scheme;
}

// A run of slashes and backslashes at `at`, as written or percent-escaped
// ("%2F", "%5C"): its length in bytes, 0 when there is none.
size_t slashRunAt(const char* text, size_t at, size_t end, bool* percent) {
    size_t run = at;
    while (run < end) {
        if (text[run] == '/' || text[run] == '\\') {
            ++run;
        } else if (isPercentEscape(text, run, end, '2', 'f') || isPercentEscape(text, run, end, '5', 'c')) {
            run += 3;
            *percent = true;
        } else {
            break;
        }
    }
    return run - at;
}

// The length of "//" (in any of its spellings) at `at`, 0 when there is
// none; `percent` tells whether either slash was percent-escaped.
size_t slashesAt(const char* text, size_t at, size_t end, bool* percent) {
    if (text[at] != '/' && text[at] != '\\' && text[at] != '%') return 0;
    const Mark first = markAt(text, at, end);
    if (first.c != '/' || at + first.length >= end) return 0;
    const Mark second = markAt(text, at + first.length, end);
    if (second.c != '/') return 0;
    *percent = first.length == 3 || second.length == 3;
    return first.length + second.length;
}

// What closes an address that a quote (or an angle bracket) opened; 0 for
// any other byte.
char closerOf(char opener) {
    switch (opener) {
        case '"':
        case '\'':
        case '`':
            return opener;
        case '<':
            return '>';
        default:
            return 0;
    }
}

// Whether `c` may go on an address after a quote inside it: an apostrophe
// inside a name or a password ("O'Brien", "pa'ss@host") is followed by one
// of these; the quote that closes the address is followed by a blank or
// punctuation.
bool continuesAddress(char c) { return isAlnum(c) || std::strchr("&=%+-_~@/\\?#", c) != nullptr; }

// Whether the '/', '\\' or '%' at `at` may start an address's slashes:
// "//", "\/", a slash or backslash after a ':', or an escaped slash or
// backslash ("%2F", "%5C").
bool startsSlashes(const char* text, size_t at, size_t length) {
    const char c = text[at];
    const char before = at > 0 ? text[at - 1] : '\0';
    if (c == '/') return (at + 1 < length && text[at + 1] == '/') || before == '\\' || before == ':';
    if (c == '\\') return before == ':';
    return isPercentEscape(text, at, length, '2', 'f') || isPercentEscape(text, at, length, '5', 'c');
}

inline bool isMarkByte(char c) { return c == '/' || c == '\\' || c == '%'; }

#if defined(__SSE2__)
// The bits of the sixteen bytes at `text` that are '/', '\\' or '%'.
inline unsigned markBits(const char* text) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const __m128i marks = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('/')), _mm_cmpeq_epi8(block, _mm_set1_epi8('\\'))),
        _mm_cmpeq_epi8(block, _mm_set1_epi8('%')));
    return static_cast<unsigned>(_mm_movemask_epi8(marks));
}

// Whether a mark among `bits` (of the bytes from `base` on) starts slashes.
inline bool anyStartsSlashes(const char* text, size_t base, unsigned bits, size_t length) {
    for (; bits != 0; bits &= bits - 1) {
        if (startsSlashes(text, base + static_cast<size_t>(__builtin_ctz(bits)), length)) return true;
    }
    return false;
}
#endif

// The cheap test every line takes before any parsing: one pass over the
// line, sixteen bytes at a time where the processor can, that looks closer
// only at '/', '\\' and '%'. A line of plain text costs what two byte
// searches did when the test looked for "//" and "%2F" alone.
bool mayHoldAddress(const char* text, size_t length) {
    size_t at = 0;
#if defined(__SSE2__)
    constexpr size_t kBlock = 16;
    for (; at + kBlock <= length; at += kBlock) {
        if (anyStartsSlashes(text, at, markBits(text + at), length)) return true;
    }
    if (at < length && length >= kBlock) {
        // The last block ends with the line; the bytes it shares with the
        // one before were looked at.
        const size_t base = length - kBlock;
        return anyStartsSlashes(text, base, markBits(text + base) & (~0u << (at - base)), length);
    }
#endif
    for (; at < length; ++at) {
        if (isMarkByte(text[at]) && startsSlashes(text, at, length)) return true;
    }
    return false;
}

// Where the next byte that may start an address's slashes is, from `at` on.
size_t nextSlashOrEscape(const char* text, size_t at, size_t length) {
    while (at < length && !isMarkByte(text[at])) ++at;
    return at;
}

}  // namespace

bool specialSchemeReadsAnySlashes(std::string_view scheme) {
    // The URL standard's special schemes but "file" (whose host holds no
    // user information), compared without case.
    static constexpr std::string_view kSpecial[] = {"http", "https", "ws", "wss", "ftp"};
    for (std::string_view name : kSpecial) {
        if (scheme.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) same = (scheme[i] | 0x20) == name[i];
        if (same) return true;
    }
    return false;
}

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
        // What came before stays as it was written: the scheme is read there.
        const SchemeBefore scheme = schemeBefore(line, written);
        bool percent = scheme.percentColon;
        size_t slashes = 0;
        if (scheme.special) {
            // As a browser reads "http:\\", "http:/\" or "http:/": any run of
            // slashes and backslashes starts the authority.
            slashes = slashRunAt(line, read, length, &percent);
        } else {
            // Any other address starts with "//"; more slashes after it are
            // read as the browser reads them too.
            slashes = slashesAt(line, read, length, &percent);
            if (slashes > 0) slashes += slashRunAt(line, read + slashes, length, &percent);
        }
        if (slashes == 0 || read + slashes >= length || endsAddress(line[read + slashes], percent)) {
            line[written++] = line[read++];
            continue;
        }
        // The slashes stay, with whatever came before them (a scheme, text).
        std::memmove(line + written, line + read, slashes);
        const size_t addressStart = scheme.found ? scheme.start : written;
        const char closer = addressStart > 0 ? closerOf(line[addressStart - 1]) : 0;
        written += slashes;
        const size_t start = read + slashes;
        const bool* ends = (percent ? kPercentEnds : kPlainEnds).ends;
        size_t end = start;
        while (end < length && !ends[static_cast<unsigned char>(line[end])]) ++end;
        if (closer != 0 && !percent) {
            // A quoted address ends at the quote that opened it, where no
            // more of an address follows that quote.
            for (size_t at = start; at < end; ++at) {
                if (line[at] == closer && (at + 1 == end || !continuesAddress(line[at + 1]))) {
                    end = at;
                    break;
                }
            }
        }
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

/*
 * Converts text between UTF-8 and UTF-32, counts characters, replaces substrings, formats
 * printf-style and handles percent escapes. On the UTF-8 side the lead byte first announces a
 * length, then the legality test decides whether those bytes form one well-formed sequence;
 * decoding and counting both rest on this pair. The cursor-based converters report how far they
 * got, while the whole-string wrappers size a buffer for the worst case, run them strictly and
 * hand over the result only on success.
 */
#include "core/StringUtils.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace ge {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kMaxLegalUTF32 = 0x10FFFF;
constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kSurrogateLast = 0xDFFF;

// Trailing bytes announced by a lead byte. Continuation bytes count as
// single-byte sequences here; the legality test rejects them.
int trailingBytesFor(unsigned char lead) {
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    // Leads from 0xF8 up announce 5 or 6 bytes, which the legality test refuses as longer than 4.
    if (lead < 0xFC) return 4;
    return 5;
}

bool isSurrogate(char32_t ch) { return ch >= kSurrogateFirst && ch <= kSurrogateLast; }

bool isContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// Expects a value up to U+10FFFF; the encoder substitutes larger ones before it asks.
int utf8LengthFor(char32_t ch) {
    if (ch < 0x80) return 1;
    if (ch < 0x800) return 2;
    if (ch < 0x10000) return 3;
    return 4;
}

}  // namespace

bool isLegalUTF8Sequence(const unsigned char* source, int length) {
    if (source == nullptr || length < 1 || length > 4) return false;
    const unsigned char lead = source[0];
    // Lead byte ranges of Table 3-7 and the range each allows for the second
    // byte; the remaining bytes are plain continuation bytes.
    int expected;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead <= 0x7F) {
        expected = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        expected = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        expected = 3;
        // A second byte below 0xA0 would spell a value under U+0800, which fits in two bytes.
        if (lead == 0xE0) secondLow = 0xA0;
        // From 0xA0 on, the sequence would encode a surrogate: ED A0 80 is U+D800.
        if (lead == 0xED) secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        expected = 4;
        // Below 0x90 the value would be under U+10000 and fit in three bytes.
        if (lead == 0xF0) secondLow = 0x90;
        // Above 0x8F the value would pass U+10FFFF.
        if (lead == 0xF4) secondHigh = 0x8F;
    } else {
        return false;
    }
    if (length != expected) return false;
    if (length >= 2 && (source[1] < secondLow || source[1] > secondHigh)) return false;
    for (int i = 2; i < length; ++i) {
        if (!isContinuation(source[i])) return false;
    }
    return true;
}

ConversionResult convertUTF8ToUTF32(const unsigned char** sourceStart, const unsigned char* sourceEnd,
                                    char32_t** targetStart, char32_t* targetEnd, ConversionFlags flags) {
    static const char32_t offsets[6] = {0x00000000, 0x00003080, 0x000E2080,
                                        0x03C82080, 0xFA082080, 0x82082080};
    ConversionResult result = conversionOK;
    const unsigned char* source = *sourceStart;
    char32_t* target = *targetStart;
    while (source < sourceEnd) {
        const int trailing = trailingBytesFor(*source);
        // Comes before the legality test so that test cannot read past sourceEnd. With only E2 82
        // left, trailing is 2 and 2 bytes remain, so the sequence is incomplete.
        if (trailing >= sourceEnd - source) {
            result = sourceExhausted;
            break;
        }
        if (!isLegalUTF8Sequence(source, trailing + 1)) {
            result = sourceIllegal;
            break;
        }
        char32_t ch = 0;
        // Adds the bytes with their marker bits still in; the offset for this length then removes
        // all markers in one subtraction. For C3 A9, (0xC3 << 6) + 0xA9 is 0x3169, and less 0x3080
        // that gives U+00E9.
        for (int i = 0; i <= trailing; ++i) {
            if (i > 0) ch <<= 6;
            ch += source[i];
        }
        ch -= offsets[trailing];
        // Checked before the source moves on, so the character that found no room can be converted
        // again with a new target.
        if (target >= targetEnd) {
            result = targetExhausted;
            break;
        }
        if (ch > kMaxLegalUTF32) {
            *target++ = kReplacementCharacter;
            result = sourceIllegal;
        } else if (isSurrogate(ch)) {
            if (flags == strictConversion) {
                result = sourceIllegal;
                break;
            }
            *target++ = kReplacementCharacter;
        } else {
            *target++ = ch;
        }
        source += trailing + 1;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult convertUTF32ToUTF8(const char32_t** sourceStart, const char32_t* sourceEnd,
                                    unsigned char** targetStart, unsigned char* targetEnd, ConversionFlags flags) {
    static const unsigned char leadMarks[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
    ConversionResult result = conversionOK;
    const char32_t* source = *sourceStart;
    unsigned char* target = *targetStart;
    while (source < sourceEnd) {
        char32_t ch = *source;
        if (isSurrogate(ch)) {
            if (flags == strictConversion) {
                result = sourceIllegal;
                break;
            }
            // Writing a surrogate would make ill-formed UTF-8.
            ch = kReplacementCharacter;
        }
        bool illegal = false;
        if (ch > kMaxLegalUTF32) {
            ch = kReplacementCharacter;
            illegal = true;
        }
        const int length = utf8LengthFor(ch);
        // The whole sequence must fit before a byte is written, so the target never ends in a
        // partial character.
        if (targetEnd - target < length) {
            result = targetExhausted;
            break;
        }
        // Fills from the last byte back, six bits at a time, leaving the top bits for the lead.
        // U+20AC gives AC, then 82, and the remaining 2 with mark 0xE0 gives E2.
        for (int i = length - 1; i > 0; --i) {
            target[i] = static_cast<unsigned char>((ch & 0x3F) | 0x80);
            ch >>= 6;
        }
        target[0] = static_cast<unsigned char>(ch | leadMarks[length]);
        target += length;
        ++source;
        if (illegal) result = sourceIllegal;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

int getUTF8StringLength(const unsigned char* utf8) {
    if (utf8 == nullptr) return 0;
    int count = 0;
    const unsigned char* p = utf8;
    while (*p) {
        const int length = trailingBytesFor(*p) + 1;
        // Looks for the zero one byte at a time, so neither this loop nor the legality test after
        // it reads beyond the terminator.
        for (int i = 1; i < length; ++i) {
            if (p[i] == 0) return 0;  // runs past the terminating zero
        }
        if (!isLegalUTF8Sequence(p, length)) return 0;
        ++count;
        p += length;
    }
    return count;
}

std::string& replaceAllSubstrings(std::string& text, const std::string& search, const std::string& replacement) {
    if (search.empty()) return text;
    size_t position = 0;
    while ((position = text.find(search, position)) != std::string::npos) {
        text.replace(position, search.size(), replacement);
        // Steps over the inserted text; otherwise replacing "a" by "aa" would never end.
        position += replacement.size();
    }
    return text;
}

namespace StringUtils {

std::string format(const char* format, ...) {
    constexpr size_t kBufferSize = 100 * 1024;
    char* buffer = static_cast<char*>(std::malloc(kBufferSize));
    if (buffer == nullptr) return {};
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(buffer, kBufferSize, format, args);
    va_end(args);
    std::string result;
    // vsnprintf returns the length the full text would have had, which can exceed the buffer, and
    // one byte of the buffer holds the terminating zero. An error (negative) or an empty text
    // leaves the result empty.
    if (written > 0) result.assign(buffer, std::min(static_cast<size_t>(written), kBufferSize - 1));
    std::free(buffer);
    return result;
}

// The range ending at U+200A leaves out the zero-width space U+200B, while the no-break spaces
// U+00A0 and U+202F count.
bool isUnicodeSpace(char32_t ch) {
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
           ch == 0x3000;
}

// Covers kana and Hangul syllables as well as ideographs, and the last range takes in many emoji.
// Ideographs from U+20000 up are not included.
bool isCJKUnicode(char32_t ch) {
    return (ch >= 0x2E80 && ch <= 0x2FDF) || (ch >= 0x2FF0 && ch <= 0x9FBF) || (ch >= 0xAC00 && ch <= 0xD7AF) ||
           (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFE30 && ch <= 0xFE4F) || (ch >= 0x1F004 && ch <= 0x1F682);
}

bool UTF8ToUTF32(const std::string& utf8, std::u32string& outUtf32) {
    if (utf8.empty()) {
        outUtf32.clear();
        return true;
    }
    // Each code point takes at least one byte, so one slot per byte is always enough; the unused
    // tail is cut off below.
    std::u32string working(utf8.size(), U'\0');
    const auto* source = reinterpret_cast<const unsigned char*>(utf8.data());
    char32_t* target = working.data();
    ConversionResult result = convertUTF8ToUTF32(&source, source + utf8.size(), &target,
                                                 working.data() + working.size(), strictConversion);
    if (result != conversionOK) return false;
    working.resize(static_cast<size_t>(target - working.data()));
    outUtf32 = std::move(working);
    return true;
}

bool UTF32ToUTF8(const std::u32string& utf32, std::string& outUtf8) {
    if (utf32.empty()) {
        outUtf8.clear();
        return true;
    }
    // Four bytes is the longest encoding of a code point, so the target cannot run out.
    std::string working(utf32.size() * 4, '\0');
    const char32_t* source = utf32.data();
    auto* start = reinterpret_cast<unsigned char*>(working.data());
    unsigned char* target = start;
    ConversionResult result =
        convertUTF32ToUTF8(&source, source + utf32.size(), &target, start + working.size(), strictConversion);
    if (result != conversionOK) return false;
    working.resize(static_cast<size_t>(target - start));
    outUtf8 = std::move(working);
    return true;
}

// Counts up to the first zero byte, even when the string holds more after it.
int getCharacterCountInUTF8String(const std::string& utf8) {
    return getUTF8StringLength(reinterpret_cast<const unsigned char*>(utf8.c_str()));
}

int countUTF8Characters(const std::string& utf8) { return getCharacterCountInUTF8String(utf8); }

namespace {
bool isAsciiLetterOrDigit(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// A multi-byte character becomes one escape per byte: C3 A9 turns into "%C3%A9". A "%" in the text
// is escaped too unless `keep` contains it.
std::string percentEncoded(const std::string& text, const std::string& keep) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned, so that c >> 4 stays within 0 to 15 as an index for bytes from 0x80 up.
    for (unsigned char c : text) {
        const bool kept =
            isAsciiLetterOrDigit(c) || (c != 0 && c < 0x80 && keep.find(static_cast<char>(c)) != std::string::npos);
        if (kept) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kDigits[c >> 4]);
            out.push_back(kDigits[c & 0x0f]);
        }
    }
    return out;
}

std::string percentDecoded(const std::string& text, PlusSign plus) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Both digits must exist: "%41" passes with 2 < 3, while "%4" is copied as it stands.
        if (c == '%' && i + 2 < text.size()) {
            const int high = hexDigitValue(text[i + 1]);
            const int low = hexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                // Skips the digits, so decoded output is not decoded again: "%2541" becomes "%41".
                i += 2;
                continue;
            }
        }
        // Only a literal "+" gets here; one written as "%2B" was appended above and stays a plus
        // in either mode.
        out.push_back(c == '+' && plus == PlusSign::Space ? ' ' : c);
    }
    return out;
}

}  // namespace StringUtils

}  // namespace ge

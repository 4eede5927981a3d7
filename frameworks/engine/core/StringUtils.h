#pragma once
// Text helpers: printf-style formatting into strings, well-formed UTF-8 <->
// UTF-32 conversion (the Unicode standard's definition, Table 3-7), and the
// character classes the text layout code needs.
#include <string>

namespace ge {

// Low-level UTF conversion.
enum ConversionResult {
    conversionOK = 0,
    sourceExhausted = 1,  // a sequence runs past the end of the input
    targetExhausted = 2,  // the output area is full
    sourceIllegal = 3,    // an ill-formed sequence or an illegal code point
};

enum ConversionFlags {
    strictConversion = 0,   // surrogate code points are errors
    lenientConversion = 1,  // surrogate code points become U+FFFD
};

// Both converters advance the cursors past what they consumed and produced;
// on an error the source cursor rests on the offending sequence.
ConversionResult convertUTF8ToUTF32(const unsigned char** sourceStart, const unsigned char* sourceEnd,
                                    char32_t** targetStart, char32_t* targetEnd, ConversionFlags flags);
ConversionResult convertUTF32ToUTF8(const char32_t** sourceStart, const char32_t* sourceEnd,
                                    unsigned char** targetStart, unsigned char* targetEnd, ConversionFlags flags);

// True when the `length` bytes form one well-formed UTF-8 sequence (1 to 4
// bytes; longer sequences are never legal).
bool isLegalUTF8Sequence(const unsigned char* source, int length);

// Number of characters in a zero-terminated UTF-8 text; 0 when any sequence
// is ill-formed or runs past the end.
int getUTF8StringLength(const unsigned char* utf8);

// Replaces, in place and left to right, every occurrence of `search` by
// `replacement`. Text brought in by a replacement is not searched again. An
// empty search text changes nothing. Returns `text`.
std::string& replaceAllSubstrings(std::string& text, const std::string& search, const std::string& replacement);

namespace StringUtils {

// printf-style formatting. The result is cut to 102399 characters.
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

bool isUnicodeSpace(char32_t ch);
bool isCJKUnicode(char32_t ch);

// Strict conversions of whole strings. On failure the output is left as it
// was and false is returned; an empty input gives an empty output.
bool UTF8ToUTF32(const std::string& utf8, std::u32string& outUtf32);
bool UTF32ToUTF8(const std::u32string& utf32, std::string& outUtf8);

// Number of characters in UTF-8 text; 0 when the text is ill-formed.
int getCharacterCountInUTF8String(const std::string& utf8);
// The same count under the name the text and UI code use.
int countUTF8Characters(const std::string& utf8);

// Percent-encoding of URL parts, byte by byte: ASCII letters and digits and
// the ASCII characters of `keep` stay, every other byte becomes "%" and two
// upper-case hexadecimal digits.
std::string percentEncoded(const std::string& text, const std::string& keep);
// How a decoder reads "+": as itself (URLs) or as a space (HTML forms).
enum class PlusSign { Plus, Space };
// Every well-formed escape ("%" and two hexadecimal digits) decoded; a "%"
// not followed by two such digits stays as it is.
std::string percentDecoded(const std::string& text, PlusSign plus);

}  // namespace StringUtils

}  // namespace ge

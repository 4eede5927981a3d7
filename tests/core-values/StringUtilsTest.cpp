#include <gtest/gtest.h>

#include <string>

#include "core/StringUtils.h"

namespace {

using ge::StringUtils::UTF32ToUTF8;
using ge::StringUtils::UTF8ToUTF32;

TEST(StringUtilsTest, FormatWritesAndCutsLongResults) {
    EXPECT_EQ(ge::StringUtils::format("%d-%s-%.2f", 7, "ab", 1.5), "7-ab-1.50");
    EXPECT_EQ(ge::StringUtils::format("%s", ""), "");

    const std::string longText(200000, 'x');
    std::string result = ge::StringUtils::format("%s", longText.c_str());
    EXPECT_EQ(result.size(), 102399u);
    EXPECT_EQ(result, longText.substr(0, 102399));
}

TEST(StringUtilsTest, CharacterClasses) {
    for (char32_t space : {U'\t', U'\r', U' ', U'\u0085', U'\u00A0', U'\u1680', U'\u2000', U'\u200A', U'\u2028',
                           U'\u2029', U'\u202F', U'\u205F', U'\u3000'}) {
        EXPECT_TRUE(ge::StringUtils::isUnicodeSpace(space)) << std::hex << static_cast<unsigned>(space);
    }
    for (char32_t other : {U'a', U'\u0008', U'\u200B', U'\u00A1', U'\u4E2D'}) {
        EXPECT_FALSE(ge::StringUtils::isUnicodeSpace(other)) << std::hex << static_cast<unsigned>(other);
    }

    for (char32_t cjk : {U'\u2E80', U'\u2FDF', U'\u2FF0', U'\u3000', U'\u4E00', U'\u9FBF', U'\uAC00', U'\uD7AF',
                         U'\uF900', U'\uFE30', U'\U0001F004', U'\U0001F682'}) {
        EXPECT_TRUE(ge::StringUtils::isCJKUnicode(cjk)) << std::hex << static_cast<unsigned>(cjk);
    }
    for (char32_t other : {U'A', U'\u2E7F', U'\u2FE0', U'\u2FEF', U'\u9FC0', U'\uFE50', U'\U0001F683'}) {
        EXPECT_FALSE(ge::StringUtils::isCJKUnicode(other)) << std::hex << static_cast<unsigned>(other);
    }
}

TEST(StringUtilsTest, UTF8ToUTF32DecodesWellFormedText) {
    std::u32string out;
    ASSERT_TRUE(UTF8ToUTF32("\xE4\xB8\xAD", out));
    EXPECT_EQ(out, U"\u4E2D");

    ASSERT_TRUE(UTF8ToUTF32("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", out));
    EXPECT_EQ(out, U"a\u00E9\u4E2D\U0001F600");

    out = U"keep";
    ASSERT_TRUE(UTF8ToUTF32("", out));
    EXPECT_TRUE(out.empty());
}

TEST(StringUtilsTest, UTF8ToUTF32RefusesIllFormedTextAndKeepsTheOutput) {
    const char* const illFormed[] = {
        "\xC0",              // lone lead byte
        "\xE4\xB8",          // truncated sequence
        "\x80",              // lone continuation byte
        "\xC0\xAF",          // overlong slash
        "\xC1\xBF",          // overlong
        "\xE0\x80\xAF",      // overlong three-byte form
        "\xED\xA0\x80",      // encoded surrogate
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\xF5\x80\x80\x80",  // lead byte out of range
        "\xF8\x88\x80\x80\x80",
        "ab\xE4\x41\xAD",  // continuation replaced by ASCII
    };
    for (const char* text : illFormed) {
        std::u32string out = U"unchanged";
        EXPECT_FALSE(UTF8ToUTF32(text, out)) << text;
        EXPECT_EQ(out, U"unchanged");
    }
}

TEST(StringUtilsTest, UTF32ToUTF8EncodesAndRefusesSurrogates) {
    std::string out;
    ASSERT_TRUE(UTF32ToUTF8(U"\U0001F600", out));
    EXPECT_EQ(out, "\xF0\x9F\x98\x80");
    ASSERT_TRUE(UTF32ToUTF8(U"a\u00E9\u4E2D", out));
    EXPECT_EQ(out, "a\xC3\xA9\xE4\xB8\xAD");

    out = "keep";
    EXPECT_FALSE(UTF32ToUTF8(std::u32string(1, char32_t(0xD800)), out));
    EXPECT_EQ(out, "keep");
    EXPECT_FALSE(UTF32ToUTF8(std::u32string(1, char32_t(0x110000)), out));
    EXPECT_EQ(out, "keep");
    ASSERT_TRUE(UTF32ToUTF8(U"", out));
    EXPECT_TRUE(out.empty());
}

TEST(StringUtilsTest, CoreConvertersReportWhereTheyStopped) {
    // Target full: the cursor stays on the sequence that did not fit.
    const unsigned char input[] = {'a', 0xE4, 0xB8, 0xAD};
    char32_t output[1];
    const unsigned char* source = input;
    char32_t* target = output;
    EXPECT_EQ(ge::convertUTF8ToUTF32(&source, input + 4, &target, output + 1, ge::strictConversion),
              ge::targetExhausted);
    EXPECT_EQ(source, input + 1);
    EXPECT_EQ(target, output + 1);
    EXPECT_EQ(output[0], U'a');

    // Illegal sequence: stop on its lead byte.
    const unsigned char bad[] = {'x', 0xC0, 0xAF};
    char32_t wide[3];
    source = bad;
    target = wide;
    EXPECT_EQ(ge::convertUTF8ToUTF32(&source, bad + 3, &target, wide + 3, ge::strictConversion), ge::sourceIllegal);
    EXPECT_EQ(source, bad + 1);

    // UTF-32 out of range: replaced, reported, and the rest still converted.
    const char32_t units[] = {0x110000, U'b'};
    unsigned char bytes[8];
    const char32_t* unit = units;
    unsigned char* byte = bytes;
    EXPECT_EQ(ge::convertUTF32ToUTF8(&unit, units + 2, &byte, bytes + 8, ge::strictConversion), ge::sourceIllegal);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), byte - bytes), "\xEF\xBF\xBD" "b");

    // Lenient mode turns a surrogate into U+FFFD instead of failing.
    const char32_t surrogate[] = {0xDC00};
    unit = surrogate;
    byte = bytes;
    EXPECT_EQ(ge::convertUTF32ToUTF8(&unit, surrogate + 1, &byte, bytes + 8, ge::lenientConversion),
              ge::conversionOK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), byte - bytes), "\xEF\xBF\xBD");

    // Not enough room for a four-byte sequence: stop before the unit.
    const char32_t emoji[] = {0x1F600};
    unit = emoji;
    byte = bytes;
    EXPECT_EQ(ge::convertUTF32ToUTF8(&unit, emoji + 1, &byte, bytes + 3, ge::strictConversion), ge::targetExhausted);
    EXPECT_EQ(unit, emoji);
    EXPECT_EQ(byte, bytes);
}

TEST(StringUtilsTest, LegalSequenceFollowsTheStandardTable) {
    struct Case {
        const char* bytes;
        int length;
        bool legal;
    };
    const Case cases[] = {
        {"A", 1, true},           {"\x7F", 1, true},         {"\x80", 1, false},
        {"\xC2\x80", 2, true},    {"\xC1\xBF", 2, false},    {"\xDF\xBF", 2, true},
        {"\xE0\xA0\x80", 3, true}, {"\xE0\x9F\x80", 3, false}, {"\xED\x9F\xBF", 3, true},
        {"\xED\xA0\x80", 3, false}, {"\xF0\x90\x80\x80", 4, true}, {"\xF0\x8F\x80\x80", 4, false},
        {"\xF4\x8F\xBF\xBF", 4, true}, {"\xF4\x90\x80\x80", 4, false}, {"\xE4\xB8", 2, false},
        {"\xF8\x88\x80\x80\x80", 5, false}, {"\xFC\x84\x80\x80\x80\x80", 6, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ge::isLegalUTF8Sequence(reinterpret_cast<const unsigned char*>(c.bytes), c.length), c.legal)
            << testing::PrintToString(std::string(c.bytes, c.length));
    }
}

TEST(StringUtilsTest, CharacterCountIsZeroForIllFormedText) {
    EXPECT_EQ(ge::StringUtils::getCharacterCountInUTF8String("\xE4\xB8\xAD\xE6\x96\x87" "a"), 3);
    EXPECT_EQ(ge::StringUtils::getCharacterCountInUTF8String(""), 0);
    EXPECT_EQ(ge::StringUtils::getCharacterCountInUTF8String("abc\xFF" "def"), 0);
    EXPECT_EQ(ge::StringUtils::getCharacterCountInUTF8String("\xE4\xB8"), 0);
    EXPECT_EQ(ge::StringUtils::countUTF8Characters("h\xC3\xA9llo"), 5);
    EXPECT_EQ(ge::getUTF8StringLength(nullptr), 0);
}

TEST(StringUtilsTest, ReplaceAllSubstrings) {
    struct Case {
        std::string text, search, replacement, expected;
    };
    const Case cases[] = {
        {"C:\\games\\data\\a.png", "\\", "/", "C:/games/data/a.png"},
        {"/already/fine", "\\", "/", "/already/fine"},
        {"banana", "a", "aa", "baanaanaa"},  // text brought in is not searched again
        {"aaaa", "aa", "a", "aa"},
        {"abc", "", "x", "abc"},  // empty search text changes nothing
        {"xyz", "xyz", "", ""},
    };
    for (auto c : cases) {
        std::string& result = ge::replaceAllSubstrings(c.text, c.search, c.replacement);
        EXPECT_EQ(&result, &c.text);
        EXPECT_EQ(c.text, c.expected);
    }
}

TEST(StringUtilsTest, PercentEncodingKeepsLettersDigitsAndTheKeptCharacters) {
    using ge::StringUtils::percentEncoded;
    struct Case {
        std::string text, keep, encoded;
    };
    const Case cases[] = {
        {"", "", ""},
        {"aZ09", "", "aZ09"},
        {"a b&c", "", "a%20b%26c"},
        {"a-b_c.d~e", "-_.~", "a-b_c.d~e"},
        {"\xC3\xA9", "", "%C3%A9"},                    // each byte of a UTF-8 character
        {std::string("a\0b", 3), std::string("\0", 1), "a%00b"},  // NUL is never kept
        {"\xC3\xA9", "\xC3\xA9", "%C3%A9"},          // nor a byte past ASCII
        {"%/?", "%", "%%2F%3F"},
    };
    for (const Case& c : cases) EXPECT_EQ(percentEncoded(c.text, c.keep), c.encoded) << c.text;
}

TEST(StringUtilsTest, PercentDecodingReadsWellFormedEscapesAndLeavesTheRest) {
    using ge::StringUtils::percentDecoded;
    using ge::StringUtils::PlusSign;
    struct Case {
        std::string text;
        PlusSign plus;
        std::string decoded;
    };
    const Case cases[] = {
        {"", PlusSign::Plus, ""},
        {"a%20b%2fc%2F", PlusSign::Plus, "a b/c/"},
        {"%C3%A9", PlusSign::Plus, "\xC3\xA9"},
        {"a+b", PlusSign::Plus, "a+b"},
        {"a+b%2B", PlusSign::Space, "a b+"},
        {"%", PlusSign::Plus, "%"},          // cut escapes stay
        {"%4", PlusSign::Plus, "%4"},
        {"a%4", PlusSign::Plus, "a%4"},
        {"%41", PlusSign::Plus, "A"},        // an escape that ends the text
        {"%zz%4g%%41", PlusSign::Plus, "%zz%4g%A"},
        {"%00", PlusSign::Plus, std::string(1, '\0')},
    };
    for (const Case& c : cases) EXPECT_EQ(percentDecoded(c.text, c.plus), c.decoded) << c.text;
    // Decoding undoes encoding, whatever the bytes.
    std::string everyByte;
    for (int b = 0; b < 256; ++b) everyByte.push_back(static_cast<char>(b));
    EXPECT_EQ(percentDecoded(ge::StringUtils::percentEncoded(everyByte, "-_.~+"), PlusSign::Plus), everyByte);
}

}  // namespace

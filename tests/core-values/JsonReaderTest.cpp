// The bounded JSON reader that the game's requests and the run-time
// configuration go through.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/JsonReader.h"

namespace ge {
namespace {

// Returns the document by value and reports through the pointers. ok is written unconditionally
// and so must not be null. After a refusal the returned document is null, which the refusal test
// relies on.
rapidjson::Document parsed(const std::string& text, bool* ok, std::string* error) {
    rapidjson::Document document;
    *ok = json::parseDocument(text.data(), text.size(), &document, error);
    return document;
}

// Integers keep an exact integer type as long as 64 bits can hold them. 9007199254740993 is 2^53 +
// 1, which a double would round to 9007199254740992, so reading integers through double would fail
// here.
TEST(JsonReader, IntegersStayIntegersAndOtherNumbersAreNearest) {
    bool ok = false;
    std::string error;
    rapidjson::Document d = parsed(
        R"([9007199254740993, -9223372036854775808, 18446744073709551615, 18446744073709551616, 7, -7, 0.1,
            0e86, 0.0800080006008000000800065e-345, 1000000000000000000000000000000000000000000000000000000000000000000000000000000e-286])",
        &ok, &error);
    // Stops the test on a refusal, since indexing below needs an array.
    ASSERT_TRUE(ok) << error;
    ASSERT_TRUE(d.IsArray());
    EXPECT_TRUE(d[0].IsUint64());
    EXPECT_EQ(d[0].GetUint64(), 9007199254740993u);
    EXPECT_TRUE(d[1].IsInt64());
    EXPECT_EQ(d[1].GetInt64(), INT64_MIN);
    EXPECT_EQ(d[2].GetUint64(), UINT64_MAX);
    // 18446744073709551616 is one more than UINT64_MAX, so it falls back to double. As a power of
    // two, 2^64, it is still exact there.
    EXPECT_TRUE(d[3].IsDouble());
    EXPECT_EQ(d[3].GetDouble(), 18446744073709551616.0);
    EXPECT_TRUE(d[4].IsInt());
    EXPECT_EQ(d[4].GetInt(), 7);
    EXPECT_EQ(d[5].GetInt(), -7);
    EXPECT_EQ(d[6].GetDouble(), 0.1);
    // A zero mantissa gives zero whatever its exponent. The next value, about 8e-347, lies below
    // the smallest subnormal double and rounds to zero instead of being refused.
    EXPECT_EQ(d[7].GetDouble(), 0.0);
    EXPECT_EQ(d[8].GetDouble(), 0.0);
    // The long digit run and the exponent have to be combined before rounding: 1e78 times 1e-286
    // is 1e-208.
    EXPECT_EQ(d[9].GetDouble(), 1e-208);
}

// Offsets count bytes from zero. Text that ends early is reported at its length (3 for "[1,"), an
// oversized number at its first digit, and excess nesting at the bracket that goes too deep: the
// 1001st bracket is byte 1000.
TEST(JsonReader, RefusalsSayWhyAndWhere) {
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"[1,", "Invalid value. (at byte 3)"},
        {"{\"a\": 1} x", "The document root must not be followed by other values. (at byte 9)"},
        {"[1" + std::string(78, '0') + "e286]", "Number too big to be stored in double. (at byte 1)"},
        {"[1e400]", "Number too big to be stored in double. (at byte 1)"},
        {std::string(1001, '['), "nesting deeper than 1000 levels (at byte 1000)"},
        {"", "The document is empty. (at byte 0)"},
        // A byte order mark is taken whole, once, before the value only.
        {"\xEF\xBB{}", "Invalid value. (at byte 0)"},
        {"\xEF{}", "Invalid value. (at byte 0)"},
        {"\xEF\xBB", "Invalid value. (at byte 0)"},
        {"\xEF\xBB\xBF", "The document is empty. (at byte 3)"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF{}", "Invalid value. (at byte 3)"},
        {"\xEF\xBB\xBF\xEF\xBB{}", "Invalid value. (at byte 3)"},
        {"[1, \xEF\xBB\xBF" "2]", "Invalid value. (at byte 4)"},
        {"{}\xEF\xBB\xBF", "The document root must not be followed by other values. (at byte 2)"},
        {" \xEF\xBB\xBF{}", "Invalid value. (at byte 1)"},
    };
    for (const Case& c : cases) {
        // Starts as true, the opposite of the expected result, so a stale value cannot pass for a
        // refusal.
        bool ok = true;
        std::string error;
        rapidjson::Document d = parsed(c.text, &ok, &error);
        EXPECT_FALSE(ok) << c.text;
        EXPECT_TRUE(d.IsNull()) << c.text;
        // The message has to match in full. Only the first 40 bytes of the text are printed,
        // because the nesting case is 1001 bytes long.
        EXPECT_EQ(error, c.error) << c.text.substr(0, 40);
    }
    // The accepted side of the same limits: exactly 1000 levels, one leading byte order mark, and
    // a mark followed by a space. Inside a string the three mark bytes are ordinary content.
    for (const std::string& text : {std::string(1000, '[') + std::string(1000, ']'), std::string("\xEF\xBB\xBF{}"),
                                    std::string("\xEF\xBB\xBF [\"\xEF\xBB\xBF\"]")}) {
        bool ok = false;
        std::string error;
        parsed(text, &ok, &error);
        EXPECT_TRUE(ok) << text.substr(0, 40) << ": " << error;
    }
    rapidjson::Document none;
    // A null pointer is refused even when the length claims five bytes. The call also shows that
    // the error argument may be left out.
    EXPECT_FALSE(json::parseDocument(nullptr, 5, &none));
}

// Every cut of a document that holds each kind of value, and single-byte
// changes at every position: refused or read, never a read outside the text
// (run under ASan in the sanitizer build).
TEST(JsonReader, TruncatedAndMutatedTextIsSafe) {
    // The outermost brace closes on the last byte, so no shorter prefix can be a complete
    // document. The escapes, the surrogate pair, the exponents and the literals give the cuts
    // places to fall in the middle of a token.
    const std::string whole =
        R"({"order": {"id": "G-1\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00", "price": -12.5e-3, "n": 18446744073709551615,)"
        R"( "tiny": 0.0800080006008000000800065e-345, "big": 1e308, "list": [true, false, null, [], {}, [[0]]]}})";
    const char replacements[] = {'\0', '"', '\\', '[', '{', ']', '}', '9', 'e', '-', '.', 'u', ',', ':', '\xff'};
    size_t accepted = 0;
    // Runs from the empty text up to and including the full length, so the one acceptance counted
    // below comes from the last round.
    for (size_t n = 0; n <= whole.size(); ++n) {
        // An exact-size copy, so that a read past the end is caught.
        std::vector<char> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        rapidjson::Document document;
        if (json::parseDocument(cut.data(), cut.size(), &document)) ++accepted;
    }
    EXPECT_EQ(accepted, 1u);  // only the whole text
    for (size_t at = 0; at < whole.size(); ++at) {
        for (char c : replacements) {
            std::vector<char> changed(whole.begin(), whole.end());
            changed[at] = c;
            rapidjson::Document document;
            // The result is ignored because some changes leave valid JSON, such as turning G-1
            // into G-9. What matters here is that reading stays inside the buffer.
            json::parseDocument(changed.data(), changed.size(), &document);
        }
    }
}

// Reading in place gives what reading a copy gives: the same document, or
// the same refusal at the same byte, for whole, cut and changed texts (and
// byte order marks, whole or in part).
TEST(JsonReader, InPlaceReadMatchesCopyingRead) {
    const std::string whole =
        R"({"order": {"id": "G-1\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00", "price": -12.5e-3, "n": 18446744073709551615,)"
        R"( "tiny": 0.0800080006008000000800065e-345, "big": 1e308, "list": [true, false, null, [], {}, [[0]]], "k": 7}})";
    std::vector<std::string> texts = {"\xEF\xBB\xBF[1, 2]", "\xEF[1]", "\xEF\xBB{}", "\xBB\xBF{}",
                                      "\xEF\xBB\xBF\xEF\xBB\xBF{}", std::string("[1\0, 2]", 7), "",
                                      std::string(1001, '['), "[1e400]", "{\"a\": 1} x", "[\"a\\u0000b\"]"};
    for (size_t n = 0; n <= whole.size(); ++n) texts.push_back(whole.substr(0, n));
    const char replacements[] = {'\0', '"', '\\', '[', '{', ']', '}', '9', 'e', '-', '.', 'u', ',', ':', '\xff'};
    for (size_t at = 0; at < whole.size(); ++at) {
        for (char c : replacements) {
            texts.push_back(whole);
            texts.back()[at] = c;
        }
    }
    size_t accepted = 0;
    for (const std::string& text : texts) {
        rapidjson::Document copied;
        std::string copiedError;
        const bool copiedOk = json::parseDocument(text.data(), text.size(), &copied, &copiedError);
        // Each text gets its own buffer, so the in-place read cannot alter the text used in the
        // messages. It is declared before inPlace and therefore outlives it, which is needed if
        // the document points into the buffer.
        std::string buffer = text;
        rapidjson::Document inPlace;
        std::string inPlaceError;
        const bool inPlaceOk = json::parseDocumentInPlace(buffer, &inPlace, &inPlaceError);
        // Ends the test at the first disagreement, while differing messages or documents below are
        // collected across all texts.
        ASSERT_EQ(inPlaceOk, copiedOk) << text.substr(0, 60);
        EXPECT_EQ(inPlaceError, copiedError) << text.substr(0, 60);
        // Compares the whole tree by value. After a refusal both documents should be null, so this
        // also catches a half-built result left by only one reader.
        EXPECT_TRUE(inPlace == copied) << text.substr(0, 60);
        accepted += inPlaceOk;
    }
    // Keeps the comparison from passing on refusals alone. Some replacements write the character
    // already at that position, which gives the valid whole text again.
    EXPECT_GT(accepted, 3u);
}

}  // namespace
}  // namespace ge

// The skel runtime's JSON reader: member lookup, numbers, strings and
// escapes, errors, the text's end, nesting depth; python3's json module as
// the oracle on a valid document.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SkelFixture.h"
#include "editor-support/skel/Json.h"

namespace skel::test {
namespace {

// Exercises the JSON reader from single values up to a whole skeleton document. parse hands the
// text over with its length and wraps the resulting tree in a JsonPtr, which disposes it even when
// an assertion leaves the test early. Failed parses give an empty pointer and leave an error
// position that points into the caller's text, so that text must outlive the check. For the whole
// document, flatten writes the tree as lines that are compared with the same lines made by
// python3.
struct JsonDeleter {
    void operator()(skJson* json) const { skJson_dispose(json); }
};
using JsonPtr = std::unique_ptr<skJson, JsonDeleter>;

// Callers often pass a temporary string and read the tree after it is gone, so the tree must not
// depend on the text for its names and values.
JsonPtr parse(const std::string& text) { return JsonPtr(skJson_create(text.data(), text.size())); }

// Writes the bytes as two-digit hex with single spaces between them, so that a failed comparison
// shows the exact UTF-8: the two bytes of U+00E9 become "C3 A9".
std::string bytesOf(const char* text) {
    std::string out;
    char hex[4];
    for (const char* p = text; *p; ++p) {
        // Without the cast a signed char such as C3 would widen to a negative int and print as
        // FFFFFFC3, which the buffer would cut to "FFF". Two digits and the terminator fit in its
        // four bytes.
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(*p));
        out += out.empty() ? "" : " ";
        out += hex;
    }
    return out;
}

TEST(SkelJson, KeysMatchWithoutLetterCaseAndTheFirstOfTwoWins) {
    JsonPtr root = parse(R"({"bones": 1, "BONES": 2, "Name": "x"})");
    ASSERT_TRUE(root);
    EXPECT_EQ(skJson_getInt(root.get(), "Bones", 0), 1);
    EXPECT_STREQ(skJson_getString(root.get(), "name", nullptr), "x");
    EXPECT_EQ(skJson_getItem(root.get(), "missing"), nullptr);
    // The second of the two equal keys is still a member and counts, even though lookups do not
    // reach it.
    EXPECT_EQ(root->size, 3);
}

TEST(SkelJson, MembersReadAsTheirTypeAllows) {
    JsonPtr root = parse(R"({"t": true, "f": false, "n": 3, "s": "x", "z": null})");
    ASSERT_TRUE(root);
    // The default of 9 is for absent members. One that is present is read as it stands, so true
    // has 0 as its float and 1 as its integer.
    EXPECT_EQ(skJson_getFloat(root.get(), "t", 9), 0.0f);
    EXPECT_EQ(skJson_getInt(root.get(), "t", 9), 1);
    EXPECT_EQ(skJson_getInt(root.get(), "f", 9), 0);
    EXPECT_EQ(skJson_getString(root.get(), "n", "default"), nullptr);  // a number is no text
    EXPECT_STREQ(skJson_getString(root.get(), "absent", "default"), "default");
    // A null member is a node of its own, unlike an absent one, for which the lookup returns a
    // null pointer.
    EXPECT_EQ(skJson_getItem(root.get(), "z")->type, SK_JSON_NULL);
}

TEST(SkelJson, NumbersKeepFloatAndTruncatedInteger) {
    // The integer is cut towards zero, so -2.9 gives -2 and not -3. Values beyond the range of int
    // stop at its limits; the lowest is written as -2147483647 - 1 because 2147483648 does not fit
    // an int.
    struct Case {
        const char* text;
        float value;
        int integer;
    } cases[] = {{"2.9", 2.9f, 2},           {"-2.9", -2.9f, -2}, {"1e3", 1000.0f, 1000},
                 {"-0", 0.0f, 0},            {"7", 7.0f, 7},      {"1e20", 1e20f, 2147483647},
                 {"-1e20", -1e20f, -2147483647 - 1}};
    for (const Case& c : cases) {
        JsonPtr value = parse(c.text);
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(value->type, SK_JSON_NUMBER) << c.text;
        EXPECT_FLOAT_EQ(value->valueFloat, c.value) << c.text;
        EXPECT_EQ(value->valueInt, c.integer) << c.text;
    }
}

TEST(SkelJson, EscapesBecomeUtf8) {
    struct Case {
        const char* text;
        const char* bytes;
    } cases[] = {
        {R"("\u00e9")", "C3 A9"},
        {R"("\ud83d\ude00")", "F0 9F 98 80"},
        {R"("a\udc00b")", "61 62"},            // a lone second half: nothing
        {R"("a\ud83db")", "61 62"},            // a first half without its second
        {R"("a\ud83d\u0041b")", "61 62"},      // a second escape out of range: both dropped
        {R"("\u0000x")", "78"},
        {R"("\n\t\"\\\/\q")", "0A 09 22 5C 2F 71"},
        {R"("\u4E2d")", "E4 B8 AD"},
    };
    for (const Case& c : cases) {
        JsonPtr value = parse(c.text);
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(bytesOf(value->valueString), c.bytes) << c.text;
    }
}

TEST(SkelJson, ArraysAndObjects) {
    JsonPtr array = parse("[1 , 2 ,3]");
    ASSERT_TRUE(array);
    EXPECT_EQ(array->type, SK_JSON_ARRAY);
    EXPECT_EQ(array->size, 3);
    // Elements form a list: child is the first and next leads on, so two steps reach the third.
    EXPECT_EQ(array->child->next->next->valueInt, 3);
    JsonPtr empty = parse(" { } ");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size, 0);
    JsonPtr trailing = parse("[1] garbage");  // what follows the value is not read
    ASSERT_TRUE(trailing);
}

TEST(SkelJson, FailuresPointWhereParsingStopped) {
    // The expected text is what remains from the stopping point on. A bad word is reported from
    // its first letter, as in "tru}", and input that ends too soon leaves nothing.
    struct Case {
        const char* text;
        const char* at;
    } cases[] = {
        {"[1 2]", "2]"},            // no comma
        {R"({"a" 1})", "1}"},       // no colon
        {"[1, x]", "x]"},
        {"{\"a\": tru}", "tru}"},
        {"-", "-"},
        {"", ""},
        {"[1, 2", ""},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;  // the error points into it
        JsonPtr value = parse(text);
        EXPECT_FALSE(value) << c.text;
        // The length bounds the copy, so a stop at the very end of the text compares as an empty
        // string.
        std::string at(skJson_getError() ? skJson_getError() : "(none)", skJson_getErrorLength());
        EXPECT_EQ(at, c.at) << c.text;
    }
    EXPECT_FALSE(skJson_create(nullptr));
    // A successful parse leaves no error behind from the failures before it.
    JsonPtr fine = parse("1");
    EXPECT_EQ(skJson_getError(), nullptr);
}

TEST(SkelJson, StopsAtTheEndOfTheGivenBytes) {
    // The text is not zero-terminated; reading past "[1" would find more.
    const char text[] = {'[', '1', ',', '2', ']'};
    EXPECT_FALSE(skJson_create(text, 2));
    // The same bytes parse when all five are given, so the failure above is due to the length
    // alone.
    EXPECT_TRUE(JsonPtr(skJson_create(text, 5)));
    const char string[] = {'"', 'a', '\\', 'u', '0', '0'};
    JsonPtr cut(skJson_create(string, sizeof string));
    ASSERT_TRUE(cut);  // an unterminated string ends with the text
    EXPECT_STREQ(cut->valueString, "a");
}

TEST(SkelJson, DeepNestingFailsInsteadOfExhaustingTheStack) {
    std::string deep(10000, '[');
    deep += std::string(10000, ']');
    EXPECT_FALSE(parse(deep));
    // The limit itself is still allowed: exactly kJsonMaxDepth open brackets must parse.
    std::string allowed(kJsonMaxDepth, '[');
    allowed += std::string(kJsonMaxDepth, ']');
    EXPECT_TRUE(parse(allowed));
}

// Flattens a parsed value into lines "path type value", as the python
// script below does for its own parse.
void flatten(const skJson* node, const std::string& path, std::vector<std::string>* out) {
    // snprintf cuts a line that does not fit, which would then show up as a difference from the
    // python output.
    char line[512];
    switch (node->type) {
        case SK_JSON_NUMBER: std::snprintf(line, sizeof line, "%s n %.6g", path.c_str(), node->valueFloat); break;
        case SK_JSON_STRING: std::snprintf(line, sizeof line, "%s s %s", path.c_str(), node->valueString); break;
        case SK_JSON_TRUE: std::snprintf(line, sizeof line, "%s b 1", path.c_str()); break;
        case SK_JSON_FALSE: std::snprintf(line, sizeof line, "%s b 0", path.c_str()); break;
        case SK_JSON_NULL: std::snprintf(line, sizeof line, "%s z", path.c_str()); break;
        default: {
            // A container writes its own line before its children, with the count that the python
            // side takes from len. Children are named by key, or by position when they have none,
            // giving paths such as "/bones/0/name".
            std::snprintf(line, sizeof line, "%s %c %d", path.c_str(), node->type == SK_JSON_ARRAY ? 'a' : 'o', node->size);
            out->push_back(line);
            int i = 0;
            for (const skJson* child = node->child; child; child = child->next, ++i)
                flatten(child, path + "/" + (child->name ? child->name : std::to_string(i)), out);
            // The container's line is already in the list, so the shared push at the end must be
            // skipped.
            return;
        }
    }
    out->push_back(line);
}

TEST(SkelJson, AgreesWithPythonOnTheHeroSkeleton) {
    std::string path = skelFixtures() + "/hero.json";
    // bool is tested before int because Python's bool is a kind of int. Numbers pass through a
    // 32-bit float first, so that both sides round the same value to six digits.
    const char* script =
        "import json,sys\n"
        "def f(v,p,o):\n"
        "  if isinstance(v,bool): o.append('%s b %d'%(p,v))\n"
        "  elif v is None: o.append('%s z'%p)\n"
        "  elif isinstance(v,(int,float)):\n"
        "    import struct; x=struct.unpack('f',struct.pack('f',v))[0]; o.append('%s n %.6g'%(p,x))\n"
        "  elif isinstance(v,str): o.append('%s s %s'%(p,v))\n"
        "  elif isinstance(v,list):\n"
        "    o.append('%s a %d'%(p,len(v)))\n"
        "    for i,c in enumerate(v): f(c,p+'/'+str(i),o)\n"
        "  else:\n"
        "    o.append('%s o %d'%(p,len(v)))\n"
        "    for k,c in v.items(): f(c,p+'/'+k,o)\n"
        "o=[]\n"
        "f(json.load(open(sys.argv[1])),'',o)\n"
        "print('\\n'.join(o))\n";
    // The script travels in an environment variable: inside double quotes the shell expands it
    // without reading its quotes and line breaks again.
    std::string command = "/usr/bin/python3 -c \"$SKEL_ORACLE\" '" + path + "'";
    // It has to be set before popen, because the child takes a copy of the environment when it
    // starts.
    setenv("SKEL_ORACLE", script, 1);
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string expected;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) expected.append(buffer, n);
    // A non-zero status means that python failed, and its partial output would be no use as the
    // expected text.
    ASSERT_EQ(pclose(pipe), 0);
    unsetenv("SKEL_ORACLE");

    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(file);
    std::string text;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
    JsonPtr root = parse(text);
    ASSERT_TRUE(root);
    std::vector<std::string> lines;
    flatten(root.get(), "", &lines);
    std::string actual;
    // Each line gets a line break, the last one too, because print ends the joined text with one.
    for (const std::string& line : lines) actual += line + "\n";
    EXPECT_EQ(actual, expected);
}

// Every prefix of a document and every single-byte change parse or fail
// cleanly (the sanitizer build watches the memory).
TEST(SkelJson, TruncationAndMutationSweep) {
    const std::string text =
        R"({"a": [1, -2.5e1, "x\u00e9\ud83d\ude00\"", true, false, null], "B": {"c": {}, "d": []}})";
    for (size_t length = 0; length <= text.size(); ++length) {
        std::vector<char> copy(text.begin(), text.begin() + static_cast<long>(length));
        // The temporary pointer disposes a parsed tree at the end of the statement, and an empty
        // one does nothing.
        JsonPtr(skJson_create(copy.data(), copy.size()));
    }
    const char replacements[] = {'"', '\\', 'u', '[', ']', '{', '}', ',', ':', '0', 0, 'e', '-'};
    for (size_t i = 0; i < text.size(); ++i) {
        for (char c : replacements) {
            std::vector<char> copy(text.begin(), text.end());
            copy[i] = c;
            JsonPtr(skJson_create(copy.data(), copy.size()));
        }
    }
    SUCCEED();
}

}  // namespace
}  // namespace skel::test

// The "json" module as scripts use it.
#include <cstring>
#include <string>

#include "LuaTestSupport.h"
#include "scripting/lua-bindings/manual/LuaJson.h"

namespace ge::test {
namespace {

// Fixture that registers the module on the state LuaTest provides and defines the Lua function
// same for the round trips. It walks the keys of both tables, because looking only at those of a
// would miss a key that b alone has.
class JsonModule : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        ASSERT_EQ(lua::register_json_module(L), 1);
        // Registration must leave nothing on the stack, although it returns 1; the nesting test
        // makes the same check at its end.
        ASSERT_EQ(lua_gettop(L), 0);
        // Deep comparison for round trips.
        ok(R"(
            function same(a, b)
              if type(a) ~= type(b) then return false end
              if type(a) ~= 'table' then return a == b end
              for k, v in pairs(a) do if not same(v, b[k]) then return false end end
              for k in pairs(b) do if a[k] == nil then return false end end
              return true
            end
        )");
    }

    // Calls json.decode(text); true with the number when it gave one.
    bool decodeNumber(const std::string& text, double* value, std::string* error) {
        lua_settop(L, 0);
        lua_getglobal(L, "json");
        lua_getfield(L, -1, "decode");
        lua_pushlstring(L, text.data(), text.size());
        // Asking for exactly two results pads a lone value with nil, so the value is at -2 and the
        // message at -1. A raised error leaves just its message on top.
        if (lua_pcall(L, 1, 2, 0) != 0) {
            *error = lua_tostring(L, -1);
            lua_settop(L, 0);
            return false;
        }
        // The type is compared because lua_isnumber would also take a string that reads as a
        // number.
        const bool number = lua_type(L, -2) == LUA_TNUMBER;
        if (number) *value = lua_tonumber(L, -2);
        // Copied before the stack is cleared, since Lua may free the characters once the string is
        // off the stack. With a nil here, error stays as it was.
        if (lua_isstring(L, -1)) *error = lua_tostring(L, -1);
        lua_settop(L, 0);
        return number;
    }
};

TEST_F(JsonModule, RegistersAModuleWithAUniqueNull) {
    EXPECT_EQ(eval("require('json') == json"), "true");
    EXPECT_EQ(eval("type(json.null)"), "userdata");
    lua_getglobal(L, "json");
    lua_getfield(L, -1, "null");
    EXPECT_EQ(lua_type(L, -1), LUA_TLIGHTUSERDATA);
    // Light userdata compare by address, so scripts can test for a JSON null with == against
    // json.null.
    EXPECT_EQ(lua_touserdata(L, -1), lua::jsonNull());
    lua_settop(L, 0);
    EXPECT_EQ(eval("json.decode('null') == json.null"), "true");
}

TEST_F(JsonModule, EncodesValues) {
    struct Case {
        const char* lua;
        const char* json;
    };
    // Both nil and json.null encode to null, and an empty table becomes an object, not an array.
    // Whole numbers are written out in digits up to 1e20 here; at 1e21 the exponent form takes
    // over.
    const Case cases[] = {
        {"nil", "null"},
        {"json.null", "null"},
        {"true", "true"},
        {"42", "42"},
        {"-0.25", "-0.25"},
        {"0.1", "0.1"},
        {"2^53", "9007199254740992"},
        {"'a\"b\\\\c/\\n\\t\\1'", R"("a\"b\\c/\n\t\u0001")"},
        {"'é'", "\"é\""},
        {"{}", "{}"},
        {"{1, 'two', {3}}", R"([1,"two",[3]])"},
        {"{1, json.null, 3}", "[1,null,3]"},
        {"{a = {b = {}}}", R"({"a":{"b":{}}})"},
        // Keys that are not exactly 1..n make an object; number keys become text.
        {"{[1] = 'x', [3] = 'y'}", ""},
        {"{[2] = 'x'}", R"({"2":"x"})"},
        {"{[1.5] = true}", R"({"1.5":true})"},
        // Whole numbers keep their digits, as keys above all.
        {"{[1000000] = 2}", R"({"1000000":2})"},
        {"{[-1e15] = 1e6}", R"({"-1000000000000000":1000000})"},
        {"{[2^63] = -2^62}", R"({"9223372036854775808":-4611686018427387904})"},
        {"1e20", "100000000000000000000"},
        {"1e21", "1e+21"},
        {"1.5e-7", "1.5e-07"},
    };
    for (const Case& c : cases) {
        std::string encoded = eval(std::string("json.encode(") + c.lua + ")");
        if (*c.json) {
            EXPECT_EQ(encoded, c.json) << c.lua;
        } else {
            // Lua does not fix the order in which keys are visited, so for {[1] = 'x', [3] = 'y'}
            // only the opening brace is checked. The gap at 2 is what keeps it from being an
            // array.
            EXPECT_EQ(encoded.front(), '{') << c.lua;
        }
    }
}

TEST_F(JsonModule, DecodesValues) {
    ok(R"(
        doc = json.decode([[ {"name": "caf\u00e9", "smile": "\ud83d\ude00", "list": [1, -2.5e2, null, true, false],
          "empty": {}, "none": [], "big": 12345678901234, "esc": "a\"b\\c\/\n\u0000z"} ]])
    )");
    EXPECT_EQ(eval("doc.name"), "café");
    EXPECT_EQ(eval("doc.smile"), "\xF0\x9F\x98\x80");
    // The null in the list is stored as json.null; a nil there would leave a hole and make the
    // length unreliable.
    EXPECT_EQ(eval("#doc.list"), "5");
    EXPECT_EQ(eval("doc.list[2]"), "-250");
    EXPECT_EQ(eval("doc.list[3] == json.null"), "true");
    EXPECT_EQ(eval("doc.list[4] and not doc.list[5]"), "true");
    EXPECT_EQ(eval("next(doc.empty) == nil and next(doc.none) == nil"), "true");
    EXPECT_EQ(eval("doc.big == 12345678901234"), "true");
    EXPECT_EQ(eval("doc.esc == 'a\"b\\\\c/\\n\\0z'"), "true");
    EXPECT_EQ(eval("json.decode('3.5')"), "3.5");
    EXPECT_EQ(eval("json.decode('\"\"')"), "");
}

// Every number decodes to the double nearest to its text. Rapidjson's
// full-precision arithmetic crashed on the first text, misread "0e86" and the
// 79 nines, and read past a table on the 79-digit power of ten.
TEST_F(JsonModule, NumbersDecodeToTheNearestDouble) {
    struct Case {
        std::string text;
        double value;
    };
    // Hexadecimal literals give the expected bits exactly. 9007199254740993 is 2^53 + 1, midway
    // between 2^53 and 2^53 + 2, and goes to 2^53, whose last mantissa bit is 0. Texts too small
    // for a double become a zero that keeps their sign.
    const Case cases[] = {
        {"0.0800080006008000000800065e-345", 0.0},
        {"-0.0800080006008000000800065e-345", -0.0},
        {"0e86", 0.0},
        {std::string(79, '9') + "e-286", 0x1.48c22ca71a1bdp-688},
        {"0." + std::string(79, '9') + "e286", 0x1.0cfeb353a97dbp+950},
        {"1.2345678912345678901234567890e286", 0x1.4c17adceb32a2p+950},
        {"2.2250738585072011e-308", 0x0.fffffffffffffp-1022},
        {"4.9406564584124654e-324", 0x0.0000000000001p-1022},
        {"2.4703282292062327e-324", 0.0},  // just under half the smallest step
        {"2.4703282292062328e-324", 0x0.0000000000001p-1022},
        {"-1e-400", -0.0},
        {"1.7976931348623157e308", 0x1.fffffffffffffp+1023},
        {"9007199254740993", 9007199254740992.0},  // halfway: to even
        {"123456789012345678901234567890", 0x1.8ee90ff6c373ep+96},
        {"-9223372036854775809", -9223372036854775808.0},
        {"7.450580596923828125e-9", 0x1p-27},
        {"0.1", 0.1},
        {"-0", -0.0},
    };
    for (const Case& c : cases) {
        double value = 1.0;
        std::string error;
        ASSERT_TRUE(decodeNumber(c.text, &value, &error)) << c.text << ": " << error;
        // Compares the bytes, because == treats 0.0 and -0.0 as equal and would hide a lost sign.
        EXPECT_EQ(std::memcmp(&value, &c.value, sizeof value), 0) << c.text << " gave " << value;
    }

    // Too large for a double, whatever the arithmetic on the way.
    for (const std::string& text : {std::string("1") + std::string(78, '0') + "e286", std::string(79, '9') + "e286",
                                    std::string("1e309"), std::string("-1e400"), std::string(400, '9')}) {
        double value = 0;
        std::string error;
        // A 1 with 78 zeros and e286 is 1e364, above the double limit of about 1.8e308; the 400
        // nines pass that limit without any exponent.
        EXPECT_FALSE(decodeNumber(text, &value, &error)) << text << " gave " << value;
        EXPECT_EQ(error.rfind("json: Number too big to be stored in double.", 0), 0u) << text << ": " << error;
    }

    // What encode writes decodes to the same double.
    ok(R"(
        math.randomseed(17)
        mismatches = 0
        for i = 1, 3000 do
          local x = (math.random() - 0.5) * 2 ^ math.random(-1070, 1020)
          if json.decode(json.encode(x)) ~= x then mismatches = mismatches + 1 end
        end
    )");
    // The random exponents run from -1070 to 1020, so the sample reaches subnormal values as well
    // as very large ones, with both signs.
    EXPECT_EQ(eval("mismatches"), "0");
}

// Encode refuses exactly the strings decode refuses, so every text encode
// writes decodes to the same string.
TEST_F(JsonModule, EncodeAndDecodeAgreeOnUtf8) {
    // A bad string is tried on its own, as a key and inside a nested array. Byte 255 never occurs
    // in UTF-8, 233 announces further bytes that do not come, and 237 160 128 spells the surrogate
    // U+D800.
    ok(R"(
        r1, e1 = json.encode('\255')
        r2, e2 = json.encode({['caf\233'] = 1})
        r3, e3 = json.encode({'ok', {'\237\160\128'}})
    )");
    for (const char* n : {"1", "2", "3"}) {
        EXPECT_EQ(eval(std::string("r") + n), "nil");
        EXPECT_EQ(eval(std::string("e") + n), "json: cannot encode a string that is not UTF-8");
    }
    EXPECT_EQ(eval("json.encode({['caf\\195\\169'] = '\\240\\159\\152\\128'})"), "{\"caf\xC3\xA9\":\"\xF0\x9F\x98\x80\"}");

    // All strings of one and two bytes, and longer ones built from the
    // bytes where the rules change.
    ok(R"(
        disagreements = {}
        local function check(s)
          local encoded = json.encode(s)
          local accepted
          if encoded then
            accepted = json.decode(encoded) == s
          else
            accepted = json.decode('"' .. s:gsub('[%c"\\]', ' ') .. '"') ~= nil
          end
          if (encoded ~= nil) ~= accepted then
            if #disagreements < 10 then
              disagreements[#disagreements + 1] = s:gsub('.', function(c) return string.format('%02X', c:byte()) end)
            end
          end
        end
        for a = 0, 255 do
          check(string.char(a))
          for b = 0, 255 do check(string.char(a, b)) end
        end
        local edges = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0,
                       0xF4, 0xF5, 0xFF}
        for _, a in ipairs(edges) do
          for _, b in ipairs(edges) do
            for _, c in ipairs(edges) do
              check(string.char(a, b, c))
              for _, d in ipairs(edges) do check(string.char(a, b, c, d)) end
            end
          end
        end
        disagreementText = table.concat(disagreements, ' ')
    )");
    // When encode refuses a string, the script hands its raw bytes to decode between quotes.
    // Control characters, quotes and backslashes become spaces first, so that only bad UTF-8 can
    // cause a refusal. Mismatches are kept as hex, ten at most, to keep a failure readable.
    EXPECT_EQ(eval("disagreementText"), "");
}

// The number cases of the public JSON test suite keep their verdicts:
// y_ texts decode, n_ texts are refused.
TEST_F(JsonModule, NumberVerdictsOfThePublicSuiteHold) {
    const char* accepted[] = {
        "[123e65]", "[0e+1]", "[0e1]", "[ 4]", "[-0.000000000000000000000000000000000000000000000000000000000000000000000000000001]",
        "[20e1]", "[-0]", "[-123]", "[-1]", "[1E22]", "[1E-2]", "[1E+2]", "[123e45]", "[123.456e78]", "[1e-2]",
        "[1e+2]", "[123]", "[123.456789]", "[100000000000000000000]", "[-1e-400]",
    };
    // The last two are correct in form and refused only because they overflow, while -1e-400 above
    // underflows and is accepted.
    const char* refused[] = {
        "[++1234]", "[+1]", "[-01]", "[-1.0.]", "[-2.]", "[.-1]", "[.2e-3]", "[0.1.2]", "[0.3e+]", "[0.3e]",
        "[0.e1]", "[0E+]", "[0e]", "[1.0e+]", "[1 000.0]", "[2.e+3]", "[9.e+]", "[Inf]", "[NaN]", "[0x1]",
        "[Infinity]", "[-Infinity]", "[-012]", "[1.]", "[.123]", "[012]", "[1+2]", "[-foo]", "[1.5e+9999]",
        "[-1e+9999]",
    };
    for (const char* text : accepted) {
        // None of these texts holds a quote or backslash, so they can stand between single quotes
        // in Lua source unchanged.
        ok(std::string("v = json.decode('") + text + "')");
        EXPECT_EQ(eval("type(v) == 'table' and #v == 1 and type(v[1]) == 'number'"), "true") << text;
    }
    for (const char* text : refused) {
        ok(std::string("v, e = json.decode('") + text + "')");
        EXPECT_EQ(eval("v"), "nil") << text;
        EXPECT_EQ(eval("e:sub(1, 6)"), "json: ") << text;
    }
}

// Every cut of a reply, and single-byte changes at every position, give a
// value or nil and a message; nothing raises or reads outside the text (run
// under ASan in the sanitizer build).
TEST_F(JsonModule, TruncatedAndMutatedTextIsSafe) {
    // The local function try counts a text in raised when decode throws, and also when it returns
    // nil without a message string. Each position is overwritten with 15 different bytes. A
    // changed text may still be valid, so the accepted count is taken right after the cuts, before
    // any byte is replaced.
    ok(R"(
        whole = '{"order": {"id": "G-1\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00", "price": -12.5e-3,'
             .. ' "tiny": 0.0800080006008000000800065e-345, "big": 1e308, "n": 18446744073709551615,'
             .. ' "list": [true, false, null, [], {}, [[0]]]}}'
        assert(json.decode(whole).order.id == 'G-1"\\/\b\f\n\r\t\195\169\240\159\152\128')
        accepted, raised = 0, 0
        local function try(text)
          local good, value, message = pcall(json.decode, text)
          if not good or (value == nil and type(message) ~= 'string') then raised = raised + 1 end
          if value ~= nil then accepted = accepted + 1 end
        end
        for n = 0, #whole do try(whole:sub(1, n)) end
        cutsAccepted = accepted
        for at = 1, #whole do
          for _, c in ipairs({'\0', '"', '\\', '[', '{', ']', '}', '9', 'e', '-', '.', 'u', ',', ':', '\255'}) do
            try(whole:sub(1, at - 1) .. c .. whole:sub(at + 1))
          end
        end
    )");
    // The cuts run from 0 bytes to the full length, and each shorter one lacks at least the last
    // closing brace.
    EXPECT_EQ(eval("cutsAccepted"), "1");  // only the whole text
    EXPECT_EQ(eval("raised"), "0");
}

TEST_F(JsonModule, RoundTripsNestedTables) {
    // JSON keys are text, so [7] comes back as '7' and is put under the number key again before
    // comparing. The entry extra survives because it holds json.null; a nil would have dropped the
    // key.
    ok(R"(
        local value = {
          player = {name = 'a "quoted" \\ name', level = 12, ratio = 0.125, tags = {'x', 'y'}},
          items = {{id = 1, count = 3}, {id = 2, count = 0, extra = json.null}},
          flags = {true, false, true}, [7] = 'seven',
        }
        back = json.decode(json.encode(value))
        ok1 = same(value, {player = back.player, items = back.items, flags = back.flags, [7] = back['7']})
    )");
    EXPECT_EQ(eval("ok1"), "true");
}

TEST_F(JsonModule, InvalidTextGivesNilAndAMessage) {
    const char* inputs[] = {
        "",          "   ",          "{",           "[1,]",           "{'a':1}",      "{\"a\" 1}",
        "tru",       "01",           "1 2",         "[1]]",           "\"abc",        "\"\\x\"",
        "\"\\ud800\"", "\"\\udc00x\"", "1e400",      "NaN",            "\"\xff\"",     "{\"a\":1,}",
        "\"\xed\xa0\x80\"",
    };
    for (const char* input : inputs) {
        lua_settop(L, 0);
        lua_getglobal(L, "json");
        lua_getfield(L, -1, "decode");
        // Pushed through the C API so that quotes, backslashes and the byte 0xFF reach decode
        // without a second layer of escaping.
        lua_pushstring(L, input);
        // A refusal is a pair of return values, not a raised error, so the protected call itself
        // must succeed.
        ASSERT_EQ(lua_pcall(L, 1, 2, 0), 0) << input;
        EXPECT_TRUE(lua_isnil(L, -2)) << input;
        const char* message = lua_tostring(L, -1);
        ASSERT_NE(message, nullptr) << input;
        EXPECT_EQ(std::string(message).rfind("json: ", 0), 0u) << message;
    }
    lua_settop(L, 0);
    // A raw NUL byte, and things that are not text.
    ok(R"(
        v1, e1 = json.decode('[1]\0[2]')
        v2, e2 = json.decode({})
        v3, e3 = json.decode()
    )");
    // If reading stopped at the NUL, v1 would be the table from [1] instead of nil.
    for (const char* n : {"1", "2", "3"}) {
        EXPECT_EQ(eval(std::string("v") + n), "nil");
        EXPECT_EQ(eval(std::string("e") + n).rfind("json: ", 0), 0u);
    }
    // Positions count from 0: '[1,' fills bytes 0 to 2, so byte 3 is the end of the text, where a
    // value was due.
    EXPECT_EQ(eval("select(2, json.decode('[1,'))"), "json: Invalid value. (at byte 3)");
}

TEST_F(JsonModule, ValuesWithoutAJsonFormGiveNilAndAMessage) {
    // One unusable value spoils the whole result: the infinity in {1, {2, {-1/0}}} sits two tables
    // down and still gives nil. Keys are held to rules too, as true and a table are refused there.
    const char* values[] = {"print", "0/0", "1/0", "coroutine.create(print)", "{f = print}", "{[true] = 1}",
                            "{[{}] = 1}", "{1, {2, {-1/0}}}", "newproxy()"};
    for (const char* value : values) {
        std::string code = std::string("r, e = json.encode(") + value + ")";
        ok(code);
        EXPECT_EQ(eval("r"), "nil") << value;
        EXPECT_EQ(eval("e").rfind("json: cannot encode", 0), 0u) << value << ": " << eval("e");
    }
}

TEST_F(JsonModule, NestingIsBoundedBothWays) {
    // On the encode side t is level 1 and the loop adds levels 2 to 1000. Afterwards inner is the
    // deepest table, so giving it one child makes level 1001.
    ok(R"(
        function nested(n) return string.rep('[', n) .. string.rep(']', n) end
        deepest = json.decode(nested(1000))
        tooDeep, tooDeepError = json.decode(nested(1001))
        huge, hugeError = json.decode(string.rep('[', 200000))

        local t = {}
        local inner = t
        for i = 2, 1000 do inner[1] = {}; inner = inner[1] end
        encodedDeepest = json.encode(t)
        inner[1] = {}
        encodedTooDeep, encodedError = json.encode(t)

        local loop = {}
        loop.self = loop
        loopResult, loopError = json.encode(loop)
    )");
    EXPECT_EQ(eval("type(deepest)"), "table");
    EXPECT_EQ(eval("tooDeep"), "nil");
    // The 1001st bracket is the first one too deep, and counting from 0 it stands at byte 1000.
    EXPECT_EQ(eval("tooDeepError"), "json: nesting deeper than 1000 levels (at byte 1000)");
    EXPECT_EQ(eval("huge"), "nil");
    // 999 opening brackets, {} for the empty innermost table and 999 closing brackets make 2000
    // characters.
    EXPECT_EQ(eval("#encodedDeepest"), "2000");
    EXPECT_EQ(eval("encodedTooDeep"), "nil");
    EXPECT_EQ(eval("loopResult"), "nil");
    // A table that holds itself has no bottom, so the depth limit is what ends the walk, and the
    // message names both causes.
    EXPECT_EQ(eval("loopError"), "json: nesting deeper than 1000 levels (or a table that holds itself)");
    EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
}  // namespace ge::test

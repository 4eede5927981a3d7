// The "json" module as scripts use it.
#include <string>

#include "../lua/LuaTestSupport.h"
#include "scripting/lua-bindings/manual/LuaJson.h"

namespace ge::test {
namespace {

class JsonModule : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        ASSERT_EQ(lua::register_json_module(L), 1);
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
};

TEST_F(JsonModule, RegistersAModuleWithAUniqueNull) {
    EXPECT_EQ(eval("require('json') == json"), "true");
    EXPECT_EQ(eval("type(json.null)"), "userdata");
    lua_getglobal(L, "json");
    lua_getfield(L, -1, "null");
    EXPECT_EQ(lua_type(L, -1), LUA_TLIGHTUSERDATA);
    EXPECT_EQ(lua_touserdata(L, -1), lua::jsonNull());
    lua_settop(L, 0);
    EXPECT_EQ(eval("json.decode('null') == json.null"), "true");
}

TEST_F(JsonModule, EncodesValues) {
    struct Case {
        const char* lua;
        const char* json;
    };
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
    };
    for (const Case& c : cases) {
        std::string encoded = eval(std::string("json.encode(") + c.lua + ")");
        if (*c.json) {
            EXPECT_EQ(encoded, c.json) << c.lua;
        } else {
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

TEST_F(JsonModule, RoundTripsNestedTables) {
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
        lua_pushstring(L, input);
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
    for (const char* n : {"1", "2", "3"}) {
        EXPECT_EQ(eval(std::string("v") + n), "nil");
        EXPECT_EQ(eval(std::string("e") + n).rfind("json: ", 0), 0u);
    }
    EXPECT_EQ(eval("select(2, json.decode('[1,'))"), "json: Invalid value. (at byte 3)");
}

TEST_F(JsonModule, ValuesWithoutAJsonFormGiveNilAndAMessage) {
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
    EXPECT_EQ(eval("tooDeepError"), "json: nesting deeper than 1000 levels (at byte 1000)");
    EXPECT_EQ(eval("huge"), "nil");
    EXPECT_EQ(eval("#encodedDeepest"), "2000");
    EXPECT_EQ(eval("encodedTooDeep"), "nil");
    EXPECT_EQ(eval("loopResult"), "nil");
    EXPECT_EQ(eval("loopError"), "json: nesting deeper than 1000 levels (or a table that holds itself)");
    EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
}  // namespace ge::test

/*
 * Checks the Lua state that the fixture sets up: the Lua library in the process, the registry
 * tables the bindings rely on, how a script's result becomes a C++ int, and what its output and
 * errors leave in the log. Scripts run through the engine, and eval reads their globals back
 * afterwards, so a value has to be global to be seen. Several tests end by requiring an empty Lua
 * stack, which catches a call that leaves values behind.
 */
#include <fstream>
#include <string>

#include "LuaTestSupport.h"
#include "TestSupport.h"
#include "core/Log.h"

namespace ge::test {
namespace {

using LuaStackTest = LuaTest;

// The process must carry LuaJIT only: tolua++ and the C modules bind to it.
TEST(LuaRuntime, OnlyLuaJitIsLoaded) {
    // This lists what is mapped into the process, so a library pulled in only through another one
    // shows up too.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    bool luajit = false, puc = false;
    while (std::getline(maps, line)) {
        if (line.find("libluajit-5.1.so") != std::string::npos) luajit = true;
        if (line.find("liblua5.1.so") != std::string::npos) puc = true;
    }
    EXPECT_TRUE(luajit);
    EXPECT_FALSE(puc);
}

TEST_F(LuaStackTest, StateRunsOnLuaJitWithToluaTables) {
    EXPECT_EQ(eval("type(jit)"), "table");
    EXPECT_EQ(eval("jit.version:sub(1, 6)"), "LuaJIT");
    // tolua_open sets this flag, and a later call that finds it set does not build the tables
    // again.
    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_opened");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
    for (const char* table : {TOLUA_REFID_PTR_MAPPING, TOLUA_REFID_TYPE_MAPPING, TOLUA_REFID_FUNCTION_MAPPING,
                              TOLUA_VALUE_ROOT}) {
        lua_getfield(L, LUA_REGISTRYINDEX, table);
        EXPECT_TRUE(lua_istable(L, -1)) << table;
        lua_pop(L, 1);
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaStackTest, PlainScriptFileRunsAndReturnsItsResult) {
    TempDir dir;
    std::string path = dir.write("src/main.lua", "answer = 6 * 7\nreturn answer\n");
    EXPECT_EQ(engine->executeScriptFile(path.c_str()), 42);
    EXPECT_EQ(eval("answer"), "42");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaStackTest, ExecuteStringReturnsFirstResultAsInteger) {
    // A plain C++ cast of -1e20 to int is undefined, so the last case pins a fixed result for
    // numbers below the range.
    EXPECT_EQ(engine->executeString("return 7.9"), 7);
    EXPECT_EQ(engine->executeString("return true"), 1);
    EXPECT_EQ(engine->executeString("return 'x'"), 0);
    EXPECT_EQ(engine->executeString("return -1e20"), INT32_MIN);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaStackTest, PrintGoesToTheLog) {
    LogCapture capture;
    engine->executeString("print('a', 1, nil, true)");
    EXPECT_TRUE(capture.contains("a\t1\tnil\ttrue"));
}

// A script's output and its errors go through the log's rule for
// addresses: an apostrophe in a query, or slashes written as a browser reads
// them, leave no secret in either line.
TEST_F(LuaStackTest, PrintAndErrorLinesShowAddressesWithoutTheirSecrets) {
    LogCapture capture;
    engine->executeString(R"(print("GET http://h.example/p?who=O'Brien&token=SECRET done"))");
    // Lua halves the backslashes again: the four here reach print as two, and the two in the next
    // script reach error as one.
    engine->executeString(R"(print("open http:\\\\user:PASSWORD@h.example/p"))");
    engine->executeString(R"(error("no page at https:/\\user:PASSWORD@h.example/p?who=O'Brien&token=SECRET"))");
    EXPECT_TRUE(capture.contains("GET http://h.example/p done"));
    EXPECT_TRUE(capture.contains(R"(open http:\\h.example/p)"));
    EXPECT_TRUE(capture.contains(R"(no page at https:/\h.example/p)"));
    for (const std::string& line : capture.lines()) {
        EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
        EXPECT_EQ(line.find("PASSWORD"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace ge::test

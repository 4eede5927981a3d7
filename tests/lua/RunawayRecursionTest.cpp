// A script that recurses without end through a library function calling
// back into Lua ends in a Lua error its pcall catches, as any other runaway
// recursion does, and the state goes on working; it used to run the C stack
// out (SIGSEGV) first. The library's functions stay LuaJIT's own, which the
// JIT compiles: the recursion is ended by LuaJIT's own limit on a stack that
// holds it, and by a check where a coroutine starts.
#include <string>
#include <thread>

extern "C" {
#include "lualib.h"
}

#include "LuaTestSupport.h"
#include "TestSupport.h"
#include "scripting/lua-bindings/manual/LuaCStack.h"

namespace ge::test {
namespace {

class RunawayRecursion : public LuaTest {};

TEST_F(RunawayRecursion, EachRecursionThroughTheLibraryEndsInACatchableError) {
    struct Row {
        const char* name;
        const char* recurse;  // Lua: defines `f`, which recurses; `depth` counts
    };
    const Row rows[] = {
        {"gsub", "f = function() depth = depth + 1; return (('x'):gsub('x', f)) end"},
        {"sort comparator", "f = function(a, b) depth = depth + 1; table.sort({3, 2, 1}, f); return a < b end"},
        {"tostring metamethod through format",
         "local t = setmetatable({}, {__tostring = function(s) depth = depth + 1; return string.format('%s', s) end})\n"
         "f = function() return tostring(t) end"},
        {"tostring metamethod through print",
         "local t = setmetatable({}, {__tostring = function(s) depth = depth + 1; print(s); return 'x' end})\n"
         "f = function() return tostring(t) end"},
        {"nested resume",
         "f = function() depth = depth + 1; local ok, e = coroutine.resume(coroutine.create(f)); "
         "if not ok then error(e, 0) end end"},
        {"nested wrap", "f = function() depth = depth + 1; coroutine.wrap(f)() end"},
        {"nested resume of a library function",
         "local t = setmetatable({}, {__tostring = function(s) depth = depth + 1\n"
         "  local ok, e = coroutine.resume(coroutine.create(tostring), s); if not ok then error(e, 0) end\n"
         "  return e end})\n"
         "f = function() return tostring(t) end"},
        {"load reader",
         "f = function() depth = depth + 1; local done = false\n"
         "  local g, e = load(function() if done then return nil end; done = true; f(); return 'return 1' end)\n"
         "  if not g then error(e, 0) end end"},
        {"pcall", "f = function() depth = depth + 1; local ok, e = pcall(f); if not ok then error(e, 0) end end"},
        {"xpcall",
         "f = function() depth = depth + 1; local ok, e = xpcall(f, function(m) return m end); "
         "if not ok then error(e, 0) end end"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ok(std::string("depth = 0\n") + row.recurse);
        ok("caught, message = pcall(f)");
        EXPECT_EQ(eval("caught"), "false");
        EXPECT_EQ(eval("depth > 10"), "true") << eval("depth");
        // The state works on: the same library functions, a coroutine.
        EXPECT_EQ(eval("(('abc'):gsub('b', function() return 'B' end))"), "aBc");
        EXPECT_EQ(eval("coroutine.wrap(function() coroutine.yield(7) end)()"), "7");
        ok("local t = {3, 1, 2}; table.sort(t, function(a, b) return a < b end); assert(t[1] == 1)");
    }
    // Nothing of the reserve was used up for good.
    EXPECT_TRUE(lua::cStackAllowsCall());
}

// A generator through coroutine.wrap still yields across the guard, and an
// error raised inside a guarded call keeps its message.
TEST_F(RunawayRecursion, GuardedLibraryFunctionsBehaveAsTheLibrarysOwn) {
    ok(R"(
        local gen = coroutine.wrap(function() for i = 1, 3 do coroutine.yield(i) end end)
        sum = gen() + gen() + gen()
        local ok, e = pcall(string.gsub, "x", "x", function() error("inner", 0) end)
        message = e
        count = select(2, ("aaa"):gsub("a", "b"))
    )");
    EXPECT_EQ(eval("sum"), "6");
    EXPECT_EQ(eval("message"), "inner");
    EXPECT_EQ(eval("count"), "3");
}

// The functions scripts call every frame are LuaJIT's builtins in the
// engine's state, as in a plain state: no wrapper the JIT cannot compile
// stands in front of them.
TEST_F(RunawayRecursion, TheLibrarysFunctionsAreLuaJitsOwn) {
    const char* const names[] = {
        "string.format", "string.gsub",      "string.find",     "string.rep",   "table.sort",
        "table.concat",  "coroutine.resume", "coroutine.yield", "load",         "loadstring",
        "pcall",         "xpcall",           "tostring",        "select",       "unpack",
    };
    lua_State* plain = luaL_newstate();
    ASSERT_NE(plain, nullptr);
    luaL_openlibs(plain);
    auto name = [](lua_State* state, const std::string& expr) {
        std::string code = "return tostring(" + expr + ")";
        if (luaL_dostring(state, code.c_str()) != 0) return std::string("error");
        std::string text = lua_tostring(state, -1);
        lua_pop(state, 1);
        return text;
    };
    for (const char* function : names) {
        SCOPED_TRACE(function);
        const std::string plainName = name(plain, function);
        EXPECT_EQ(plainName.rfind("function: builtin#", 0), 0u) << plainName;
        EXPECT_EQ(name(L, function), plainName);
    }
    lua_close(plain);
    // What coroutine.wrap makes is the library's too.
    EXPECT_EQ(eval("tostring(coroutine.wrap(function() end)):match('^function: builtin#') ~= nil"), "true");
}

// A coroutine's start still refuses what the library refuses, and a
// coroutine started inside another one works as before.
TEST_F(RunawayRecursion, CoroutineStartsKeepTheLibrarysChecks) {
    struct Row {
        const char* code;
        const char* expected;
    };
    const Row rows[] = {
        {"(select(2, pcall(function() local c = coroutine.create(7); return c end))):match('bad argument.*')",
         "bad argument #1 to 'create' (function expected, got number)"},
        {"(select(2, pcall(function() local c = coroutine.wrap(); return c end))):match('bad argument.*')",
         "bad argument #1 to 'wrap' (function expected, got no value)"},
        {"select(2, coroutine.resume(coroutine.create(function(a, b) return a + b end), 2, 3))", "5"},
        {"select(2, coroutine.resume(coroutine.create(tostring), 5))", "5"},
        {"coroutine.wrap(function() return select(2, coroutine.resume(coroutine.create(function() "
         "coroutine.yield('inner') end))) end)()",
         "inner"},
        {"coroutine.status(coroutine.create(function() end))", "suspended"},
        // Coroutines started inside each other: 150 deep is fine, past 200
        // the start is refused; suspended coroutines do not count.
        {"(function() local function nest(n) if n == 0 then return 'bottom' end\n"
         "  return select(2, coroutine.resume(coroutine.create(nest), n - 1)) end\n"
         "  return nest(150) end)()",
         "bottom"},
        {"(function() local function nest(n) if n == 0 then return 'bottom' end\n"
         "  return select(2, coroutine.resume(coroutine.create(nest), n - 1)) end\n"
         "  return nest(250) end)()",
         "coroutine: more than 200 coroutines started inside each other"},
        {"(function() local all = {}\n"
         "  for i = 1, 1000 do all[i] = coroutine.wrap(function() coroutine.yield() end); all[i]() end\n"
         "  return select(2, coroutine.resume(coroutine.create(function() return 'ran' end))) end)()",
         "ran"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(eval(row.code), row.expected);
    }
}

// Scripts run only on a thread whose stack holds LuaJIT's own limit: the
// tests run on one (as the client does), and a Lua stack made on a thread
// with the usual stack is refused with a line that says why.
TEST_F(RunawayRecursion, ScriptsRunOnlyOnTheScriptStack) {
    EXPECT_TRUE(lua::onScriptStack());
    EXPECT_GE(lua::cStackLeft(), lua::kScriptStackSize - (size_t{8} << 20));
    EXPECT_EQ(lua::runOnScriptStack([] { return lua::onScriptStack() ? 7 : 0; }), 7);

    LogCapture log;
    bool onOrdinaryStack = true;
    bool made = true;
    std::thread ordinary([&] {
        onOrdinaryStack = !lua::onScriptStack();
        made = LuaStack::create() != nullptr;
    });
    ordinary.join();
    ASSERT_TRUE(onOrdinaryStack) << "the test needs a thread with a smaller stack";
    EXPECT_FALSE(made);
    EXPECT_TRUE(log.contains("ge: scripts need a thread with a 96 MB stack (lua::runOnScriptStack)"));
}

}  // namespace
}  // namespace ge::test

// A script that recurses without end through a library function calling
// back into Lua ends in a Lua error its pcall catches, as any other runaway
// recursion does, and the state goes on working; it used to run the C stack
// out (SIGSEGV) first.
#include <string>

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

}  // namespace
}  // namespace ge::test

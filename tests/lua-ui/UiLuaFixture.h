#pragma once
// The ui module registered on a Lua engine drawing into a headless 64 x 64
// view, with the sprite fixtures (2 x 2 red2.png, green2.png, blue2.png) as
// resources. `heard` collects what Lua handlers report.
#include <string>

#include "LuaFrameSupport.h"
#include "platform-linux/GLViewImpl.h"
#include "scripting/lua-bindings/manual/LuaModules.h"

namespace ge::test {

class UiLuaTest : public LuaFrameTest {
protected:
    void SetUp() override {
        LuaFrameTest::SetUp();
        lua::register_ui_module(L);
        ok("heard = {}; function hear(...) local t = {} for i = 1, select('#', ...) do "
           "t[i] = tostring((select(i, ...))) end heard[#heard + 1] = table.concat(t, ' ') end");
    }
    std::string heard() { return eval("table.concat(heard, ',')"); }

    // Touch 1 at GL point (x, y) of the view (origin bottom left).
    void touch(const char* phase, float x, float y) {
        intptr_t id = 1;
        float px = x;
        float py = static_cast<float>(kSide) - y;
        const std::string p = phase;
        if (p == "began") stage->view->handleTouchesBegin(1, &id, &px, &py);
        if (p == "moved") stage->view->handleTouchesMove(1, &id, &px, &py);
        if (p == "ended") stage->view->handleTouchesEnd(1, &id, &px, &py);
        if (p == "cancelled") stage->view->handleTouchesCancel(1, &id, &px, &py);
    }
    void tap(float x, float y) {
        touch("began", x, y);
        touch("ended", x, y);
    }
    void clearHeard() { ok("heard = {}"); }

    struct Case {
        const char* code;      // a chunk
        const char* expected;  // its error text, or for values: tostring of what it returns
    };
    // Each chunk raises exactly the expected text.
    void expectErrors(std::initializer_list<Case> cases) {
        for (const Case& c : cases) EXPECT_EQ(run(c.code), c.expected) << c.code;
    }
    // Each chunk returns a value whose tostring is the expected text.
    void expectValues(std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            int top = lua_gettop(L);
            std::string result;
            if (luaL_loadstring(L, c.code) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
                result = std::string("error: ") + lua_tostring(L, -1);
            } else {
                lua_getglobal(L, "tostring");
                lua_insert(L, -2);
                lua_call(L, 1, 1);
                result = lua_tostring(L, -1);
            }
            lua_settop(L, top);
            EXPECT_EQ(result, c.expected) << c.code;
        }
    }
};

// "<name> has wrong number of arguments: <count>, was expecting <expected>"
// followed by `tail` (" \n" instance functions, "\n " class functions, ""
// overloaded class functions).
inline std::string countText(const std::string& name, int count, int expected, const char* tail) {
    return name + " has wrong number of arguments: " + std::to_string(count) + ", was expecting " +
           std::to_string(expected) + tail;
}

}  // namespace ge::test

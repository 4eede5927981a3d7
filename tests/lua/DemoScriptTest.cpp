// The demo game (demo/src/main.lua) run headless for stepped frames.
#include <algorithm>

#include "LuaFrameSupport.h"
#include "core/Director.h"

namespace ge::test {
namespace {

class DemoScript : public LuaFrameTest {
protected:
    std::string resourceFolder() const override { return std::string(GE_SOURCE_DIR) + "/demo"; }

    bool luaErrorLogged() const {
        const auto lines = log.lines();
        return std::any_of(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.find("[LUA ERROR]") != std::string::npos; });
    }
    int linesWith(const std::string& text) const {
        const auto lines = log.lines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }

    LogCapture log;
};

TEST_F(DemoScript, ShowsTheTitleAndItsPlayItemLeadsIntoTheLevel) {
    engine->executeScriptFile("src/main.lua");
    ASSERT_FALSE(luaErrorLogged());
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_NE(Director::getInstance()->getRunningScene(), nullptr);
    // The title's sky, light blue at the top (rows count from the bottom).
    const RGBA top = pixel(0, kSide - 1);
    EXPECT_NEAR(top[0], 90, 6);
    EXPECT_NEAR(top[1], 170, 6);
    EXPECT_NEAR(top[2], 250, 6);
    EXPECT_EQ(eval("ge.Director:getInstance():getRunningScene():getPhysicsWorld() == nil"), "true");

    // PLAY, as a tap on it would: the fade leads into the level, a physics
    // scene with the tile map, where gems start to fall.
    ok(R"(
        local function find(node)
            if tolua.type(node) == "ge.MenuItemLabel" then return node end
            for _, child in ipairs(node:getChildren()) do
                local found = find(child)
                if found then return found end
            end
        end
        find(ge.Director:getInstance():getRunningScene()):activate()
    )");
    EXPECT_EQ(linesWith("demo: play"), 1);
    for (int i = 0; i < 60; ++i) frame();
    ok(R"(
        local scene = ge.Director:getInstance():getRunningScene()
        world = scene:getPhysicsWorld() ~= nil
        maps, gems = 0, 0
        for _, child in ipairs(scene:getChildren()) do
            if tolua.type(child) == "ge.TMXTiledMap" then maps = maps + 1 end
            if child:getTag() == 2 then gems = gems + 1 end
        end
    )");
    EXPECT_EQ(eval("world"), "true");
    EXPECT_EQ(eval("maps"), "1");
    EXPECT_NE(eval("gems"), "0");
    EXPECT_EQ(linesWith("demo: the level \"The meadow\" starts"), 1);
    EXPECT_FALSE(luaErrorLogged());
}

}  // namespace
}  // namespace ge::test

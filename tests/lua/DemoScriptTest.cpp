// The demo game (demo/src/main.lua) run headless for stepped frames.
#include <algorithm>
#include <cstdlib>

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

TEST_F(DemoScript, RunsItsSceneWithSpritesOverTheColourCycle) {
    engine->executeScriptFile("src/main.lua");
    ASSERT_FALSE(luaErrorLogged());
    for (int i = 0; i < 6; ++i) frame();
    ASSERT_NE(Director::getInstance()->getRunningScene(), nullptr);
    // The colours start at red and turn towards yellow.
    const RGBA corner = pixel(0, 0);
    EXPECT_EQ(corner[0], 255);
    EXPECT_GT(corner[1], 0);
    EXPECT_LT(corner[1], 64);
    EXPECT_EQ(corner[2], 0);
    EXPECT_EQ(pixel(kSide - 1, kSide - 1), corner);
    // The sprites cover a good part of the middle.
    const std::vector<uint8_t> all = stage->pixels();
    int covered = 0;
    for (size_t i = 0; i + 3 < all.size(); i += 4) {
        if (std::abs(all[i] - corner[0]) + std::abs(all[i + 1] - corner[1]) + std::abs(all[i + 2] - corner[2]) > 60) {
            ++covered;
        }
    }
    EXPECT_GT(covered, kSide * kSide / 20);

    // Two seconds in, the call-back runs once and the pulses stop.
    EXPECT_EQ(linesWith("demo: the sprites settle"), 0);
    for (int i = 0; i < 150; ++i) frame();
    EXPECT_EQ(linesWith("demo: the sprites settle"), 1);
    ok(R"(
        pulsing = 0
        local scene = ge.Director:getInstance():getRunningScene()
        for _, ring in ipairs(scene:getChildren()) do
            for _, sprite in ipairs(ring:getChildren()) do
                if sprite:getActionByTag(1) then pulsing = pulsing + 1 end
            end
        end
    )");
    EXPECT_EQ(eval("pulsing"), "0");
    // A second of the cycle later the colour has moved on to yellow and beyond.
    EXPECT_GT(pixel(0, 0)[1], 200);
    EXPECT_FALSE(luaErrorLogged());
}

}  // namespace
}  // namespace ge::test

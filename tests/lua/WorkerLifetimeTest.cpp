// Work handed to another thread, and the completion that comes back from
// it, holds what it touches until it is done: a script may end the engine,
// destroy the files' instance or let go of its own cache while loaders are
// still reading, and the reads go on through what they hold.
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "LuaFrameSupport.h"
#include "armature/ArmatureDataManager.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "scripting/lua-bindings/manual/LuaModules.h"
#include "studio-base/DictionaryHelper.h"

namespace ge::test {
namespace {

std::string fixtureText(const std::string& relative) {
    std::ifstream in(std::string(GE_TEST_FIXTURES) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A JSON array of `count` zeros: padding that keeps a reader busy.
std::string zeros(int count) {
    std::string text = "[0";
    for (int i = 1; i < count; ++i) text += ",0";
    return text + "]";
}

class WorkerLifetime : public LuaFrameTest {
protected:
    std::string resourceFolder() const override { return files.str(); }

    void SetUp() override {
        LuaFrameTest::SetUp();
        lua::register_studio_module(L);
        ok("scene = ge.Scene:create() ge.Director:getInstance():runWithScene(scene)");
        frame();
    }

    void TearDown() override {
        // Joins the armature loader while the engine still stands.
        studio::ArmatureDataManager::destroyInstance();
        studio::DictionaryHelper::destroyInstance();
        LuaFrameTest::TearDown();
    }

    TempDir files;
};

// Thirty background loads, then the Director's end and the main loop that
// purges it (and the files' instance with it) while the loader reads.
TEST_F(WorkerLifetime, AnArmatureLoaderReadsThroughTheFilesItHoldsWhenTheEngineEnds) {
    std::string hero = fixtureText("armature/hero.ExportJson");
    const size_t open = hero.find('{');
    ASSERT_NE(open, std::string::npos);
    hero.insert(open + 1, "\"padding\": " + zeros(20000) + ",");
    for (int i = 1; i <= 30; ++i) files.write("hero" + std::to_string(i) + ".ExportJson", hero);

    LogCapture log;
    ok(R"(
        local manager = studio.ArmatureDataManager:getInstance()
        for i = 1, 30 do manager:addArmatureFileInfoAsync('hero' .. i .. '.ExportJson', function() end) end
        ge.Director:getInstance():endToLua()
    )");
    Director::getInstance()->mainLoop();  // the purge
    studio::ArmatureDataManager::destroyInstance();  // the loader stops after the read it is in
    EXPECT_FALSE(log.contains("could not be read"));
}

// Sheet removals read their files on a worker; the script destroys the
// files' instance in the same tick. Every removal still reads its sheet and
// calls back on the main thread.
TEST_F(WorkerLifetime, SheetRemovalsReadThroughTheFilesTheyHoldWhenTheScriptDestroysThem) {
    std::string frames;
    for (int i = 0; i < 1000; ++i) {
        frames += "<key>f" + std::to_string(i) +
                  ".png</key><dict><key>frame</key><string>{{0,0},{1,1}}</string>"
                  "<key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
                  "<key>sourceSize</key><string>{1,1}</string></dict>";
    }
    files.write("big.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                             "<key>frames</key><dict>" + frames +
                                 "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
                                 "<key>textureFileName</key><string>big.png</string></dict></dict></plist>");
    ok(R"(
        removed = 0
        local cache = ge.SpriteFrameCache:getInstance()
        for i = 1, 20 do cache:removeSpriteFramesFromFileAsync('big.plist', function() removed = removed + 1 end) end
        ge.FileUtils:destroyInstance()
    )");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (eval("removed") != "20" && std::chrono::steady_clock::now() < deadline) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(eval("removed"), "20");
}

// Sheet removals under way when the engine ends: the purge joins the
// worker, and what the worker handed back for the main thread (with its hold
// on the scheduler) goes with the Director instead of keeping it alive. The
// leak check at the process's end sees the difference.
TEST_F(WorkerLifetime, SheetRemovalsUnderWayWhenTheEngineEndsLeaveNothingBehind) {
    files.write("sheet.plist", fixtureText("sheets/sheet-v1.plist"));
    ok(R"(
        removed = 0
        local cache = ge.SpriteFrameCache:getInstance()
        for i = 1, 20 do cache:removeSpriteFramesFromFileAsync('sheet.plist', function() removed = removed + 1 end) end
        ge.Director:getInstance():endToLua()
    )");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // some removals have been read
    Director::getInstance()->mainLoop();  // the purge
    EXPECT_EQ(eval("removed"), "0");
}

// A script's own texture cache, let go of in its last load's callback: the
// poll that called back is done with the cache before it goes.
TEST_F(WorkerLifetime, AScriptsTextureCacheLetGoInItsLastCallbackOutlivesThePoll) {
    files.write("red.png", fixtureText("sprite/red2.png"));
    ok(R"(
        loaded = nil
        local cache = ge.TextureCache:new()
        cache:retain()
        cache:addImage('red.png', function(texture)
            loaded = texture ~= nil
            cache:release()
        end)
    )");
    for (int i = 0; i < 500 && eval("loaded") == "nil"; ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(eval("loaded"), "true");
    frame();
}

}  // namespace
}  // namespace ge::test

// geexp.VideoPlayer from a script: the generated functions, the listener
// with its sender and event numbers, and the hand-written function's errors.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>

#include "../ui/UiFixture.h"
#include "VideoClip.h"
#include "core/ScriptEngine.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/LuaModules.h"

namespace {

// Runs Lua chunks against the geexp.VideoPlayer binding and reads the outcome back from Lua
// globals. SetUp makes the Lua engine the current script engine, registers the modules and stores
// the running scene and the clip's path as globals for the scripts. A chunk goes through run(),
// which returns its error text; ok() requires that text to be empty, and global() fetches a
// result. Frames run from C++ move playback on between chunks.
class VideoPlayerLuaTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ge::LuaEngine* engine = ge::LuaEngine::getInstance();
        ASSERT_NE(engine, nullptr);
        ge::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        ge::lua::register_lua_modules(L, nullptr);
        ok("scene = ge.Director:getInstance():getRunningScene()");
        // Lua's long brackets take the path literally, so quotes or backslashes in it need no
        // escaping.
        ok("clip = [[" + videotest::clipPath() + "]]");
    }
    // Compiles and calls a chunk and returns its error message, or an empty string on success.
    std::string run(const std::string& code) {
        const int top = lua_gettop(L);
        std::string error;
        // The second call is skipped when the chunk does not compile. Either failure leaves its
        // error value on top of the stack, and "?" stands in for one that has no string form.
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        }
        // Drops the error value, so repeated calls do not grow the stack. The message has been
        // copied by then, since Lua may free its own string once it is popped.
        lua_settop(L, top);
        return error;
    }
    void ok(const std::string& code) { EXPECT_EQ(run(code), "") << code; }
    // Converts strings and numbers. Booleans give "nil" just as a missing global does, which is
    // why the scripts store them through tostring.
    std::string global(const char* name) {
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        std::string value = text ? text : "nil";
        lua_pop(L, 1);
        return value;
    }

    lua_State* L = nullptr;
};

TEST_F(VideoPlayerLuaTest, TheListenerHearsThePlayerAndTheEventNumbers) {
    ok(R"(
        seen = ''
        player = geexp.VideoPlayer:create()
        player:setContentSize(64, 64)
        player:setPosition(32, 32)
        scene:addChild(player)
        player:addEventListener(function(sender, event)
            seen = seen .. event .. '(' .. tostring(sender:isPlaying()) .. ',' .. (sender == player and 'same' or 'other') .. ');'
        end)
        player:setFileName(clip)
        player:play()
    )");
    // At 60 frames a second this is about 1.17 seconds, past the end of the one-second clip.
    for (int i = 0; i < 70; ++i) stage->frame();
    // Playing, completed, stopped. The player already reports that it is not playing when
    // completion is announced, and the sender is the same Lua object the script created.
    EXPECT_EQ(global("seen"), "0(true,same);3(false,same);2(false,same);");
    ok("name = player:getFileName()");
    EXPECT_EQ(global("name"), videotest::clipPath());
}

TEST_F(VideoPlayerLuaTest, OnPlayEventAndReplacingTheListener) {
    // No clip is set here: onPlayEvent feeds the event numbers in directly, and 0 and 1 also
    // switch the playing state on and off.
    ok(R"(
        seen = ''
        player = geexp.VideoPlayer:create()
        player:addEventListener(function(_, event) seen = seen .. 'first' .. event .. ';' end)
        player:onPlayEvent(0)
        playing = tostring(player:isPlaying())
        player:onPlayEvent(1)
        paused = tostring(player:isPlaying())
        player:addEventListener(function(_, event) seen = seen .. 'second' .. event .. ';' end)
        player:onPlayEvent(2)
        player:setKeepAspectRatioEnabled(true)
        kept = tostring(player:isKeepAspectRatioEnabled())
        player:setURL('http://127.0.0.1:9/clip.mp4')
        url = player:getURL()
        player:seekTo(0.5)
    )");
    // Event 2 reached the second listener alone, so adding a listener replaces the earlier one.
    EXPECT_EQ(global("seen"), "first0;first1;second2;");
    EXPECT_EQ(global("playing"), "true");
    EXPECT_EQ(global("paused"), "false");
    EXPECT_EQ(global("kept"), "true");
    EXPECT_EQ(global("url"), "http://127.0.0.1:9/clip.mp4");
}

TEST_F(VideoPlayerLuaTest, AddEventListenerErrors) {
    ok("player = geexp.VideoPlayer:create()");
    EXPECT_EQ(run("player:addEventListener()"),
              "geexp.VideoPlayer:addEventListener has wrong number of arguments: 0, was expecting 1\n ");
    // Called with a dot, so nil is passed as self.
    EXPECT_EQ(run("geexp.VideoPlayer.addEventListener(nil, function() end)"),
              "invalid 'self' in function 'lua_ge_experimental_video_VideoPlayer_addEventListener'");
    // Not a function: reference 0, and each event only logs.
    ok("player:addEventListener(42)");
    ok("player:onPlayEvent(0); playing = tostring(player:isPlaying())");
    // The playing state still follows the event, though there is no function to call.
    EXPECT_EQ(global("playing"), "true");
}

// A listener told of the clip's end may set the same clip again and advance
// it at once, while the ended player's own call is still running; and
// replaced players let go of their decoders (and their open files) at once.
TEST_F(VideoPlayerLuaTest, AListenerMayReplaceAndAdvanceThePlayerThatIsTellingIt) {
    // The replaced flag limits the swap to the first completion. The new source is moved on by
    // half a second and then played, all from inside the callback.
    ok(R"(
        seen = ''
        player = geexp.VideoPlayer:create()
        player:setContentSize(64, 64)
        scene:addChild(player)
        player:addEventListener(function(p, event)
            seen = seen .. event .. ';'
            if event == 3 and not replaced then
                replaced = 'yes'
                p:setFileName(clip)
                p:update(0.5)
                p:play()
            end
        end)
        player:setFileName(clip)
        player:play()
    )");
    for (int i = 0; i < 70; ++i) stage->frame();
    // The 3 is followed by the new clip's 0 and not by a 2, so the replaced player's stop is not
    // reported. The second run has not reached its end when the frames run out.
    EXPECT_EQ(global("seen"), "0;3;0;");
    EXPECT_EQ(global("replaced"), "yes");

    // Counts the process's open descriptors. The entries for the directory itself and its parent,
    // and the descriptor used for reading, add the same amount to both counts, so the difference
    // is what matters.
    auto openFiles = [] {
        int count = 0;
        if (DIR* dir = opendir("/proc/self/fd")) {
            while (readdir(dir)) ++count;
            closedir(dir);
        }
        return count;
    };
    const int before = openFiles();
    ok("for i = 1, 200 do player:setFileName(clip) end");
    // Keeping one file open per replacement would add 200, far above the margin of 10.
    EXPECT_LT(openFiles(), before + 10);
    for (int i = 0; i < 2; ++i) stage->frame();
}

}  // namespace

// ge.CSLoader and the timeline classes from Lua: node files by suffix,
// timelines with their frame-event and last-frame functions on the stepped
// clock, the loader's own boxes, and the count and conversion errors.
#include <gtest/gtest.h>

#include "StudioFiles.h"
#include "StudioLuaFixture.h"
#include "scripting/lua-bindings/manual/LuaStack.h"

namespace ge::test {
namespace {

class NodeFileLua : public StudioLuaTest {
protected:
    void SetUp() override {
        StudioLuaTest::SetUp();
        files.write("hero.csb", heroCsb());
        files.write("hero.json", R"({"nodeTree":{"classname":"Node","name":"root","children":[
            {"classname":"Sprite","options":{"name":"s","fileNameData":{"path":"red2.png","resourceType":0}}}]}})");
        files.write("red2.png", "");
    }
};

TEST_F(NodeFileLua, CreateNodeBySuffix) {
    ok(R"(
        csb = ge.CSLoader:createNode('hero.csb')
        json = ge.CSLoader:createNode('hero.json')
        png = ge.CSLoader:createNode('red2.png')
        missing = ge.CSLoader:createNode('missing.csb')
    )");
    EXPECT_EQ(eval("tolua.type(csb)"), "ge.Node");
    EXPECT_EQ(eval("csb:getChildByName('child') ~= nil"), "true");
    EXPECT_EQ(eval("tolua.type(json)"), "ge.Node");
    EXPECT_EQ(eval("png"), "nil");
    EXPECT_EQ(eval("missing"), "nil");
    expectErrors({
        {"ge.CSLoader:createNode()", countText("ge.CSLoader:createNode", 0, 1, "\n ")},
        {"ge.CSLoader:createNode('a.csb', 'p/', 3)", countText("ge.CSLoader:createNode", 3, 1, "\n ")},
        {"ge.CSLoader:createNode({})",
         "invalid arguments in function 'lua_ge_csloader_CSLoader_createNode': argument 1 is a table;"
         " it takes (string, string)"},
    });
}

TEST_F(NodeFileLua, CreateTimelineTakesTextOnly) {
    ok("t = ge.CSLoader:createTimeline('hero.csb')");
    EXPECT_EQ(eval("tolua.type(t)"), "studio.ActionTimeline");
    EXPECT_EQ(eval("t:getDuration()"), "10");
    // A table gives no value at all, a number its text (no reader: nil).
    EXPECT_EQ(eval("select('#', ge.CSLoader:createTimeline({}))"), "0");
    EXPECT_EQ(eval("select('#', ge.CSLoader:createTimeline(42))"), "1");
    EXPECT_EQ(eval("ge.CSLoader:createTimeline(42)"), "nil");
    expectErrors({
        {"ge.CSLoader:createTimeline()", countText("ge.CSLoader:createTimeline", 0, 1, "\n ")},
        {"ge.CSLoader:createTimeline('a', 'b')", countText("ge.CSLoader:createTimeline", 2, 1, "\n ")},
    });
}

TEST_F(NodeFileLua, LoaderBoxes) {
    ok(R"(
        a = ge.CSLoader:getInstance()
        b = ge.CSLoader:getInstance()
        mine = ge.CSLoader:new()
    )");
    EXPECT_EQ(eval("rawequal(a, b)"), "true");
    EXPECT_EQ(eval("rawequal(a, mine)"), "false");
    EXPECT_EQ(eval("mine:isRecordJsonPath()"), "true");
    EXPECT_EQ(eval("select('#', mine:purge())"), "0");
    ok("mine:setRecordJsonPath(false); mine:setJsonPath('x/')");
    EXPECT_EQ(eval("mine:getJsonPath()"), "x/");
    // A loader made by new is deleted with its box (the sanitizer build
    // would report the leak or a wrong delete).
    ok("mine = nil; collectgarbage(); collectgarbage()");
    // The process-wide loader's box is emptied when a script destroys it.
    ok("ge.CSLoader:destroyInstance()");
    expectErrors({
        {"a:getJsonPath()", "invalid 'self' in function 'lua_ge_csloader_CSLoader_getJsonPath'"},
        {"ge.CSLoader.getJsonPath(nil)", "invalid 'self' in function 'lua_ge_csloader_CSLoader_getJsonPath'"},
        {"ge.CSLoader.getJsonPath(ge.Node:create())", "invalid 'self' in function 'lua_ge_csloader_CSLoader_getJsonPath'"},
        {"ge.CSLoader:new(1)", countText("ge.CSLoader:CSLoader", 1, 0, " \n")},
    });
    EXPECT_EQ(eval("rawequal(a, ge.CSLoader:getInstance())"), "false");
    EXPECT_EQ(eval("ge.CSLoader:getInstance():getJsonPath()"), "");
}

// A custom widget's create function that destroys the loader in the middle
// of its load: the load runs to its end on the loader it started with, and
// the destroy takes effect then (a fresh loader for the next getInstance).
TEST_F(NodeFileLua, ACreateFunctionDestroysTheLoaderDuringItsLoad) {
    files.write("mine.json", R"({"nodeTree":{"classname":"Node","options":{"name":"root"},"children":[
        {"classname":"Widget","options":{"classname":"MyW","name":"first"}},
        {"classname":"Widget","options":{"classname":"MyW","name":"second"}}]}})");
    ok(R"(
        studio.CustomGUIReader:create('MyW', function()
            local loader = ge.CSLoader:getInstance()
            ge.CSLoader:destroyInstance()
            hear(rawequal(loader, ge.CSLoader:getInstance()))
            return geui.Widget:create()
        end, nil)
    )");
    // Through the class's entry and through the instance's own.
    for (const char* load : {"ge.CSLoader:createNode('mine.json')",
                             "ge.CSLoader:getInstance():loadNodeWithFile('mine.json')"}) {
        SCOPED_TRACE(load);
        ok(std::string("heard = {}; before = ge.CSLoader:getInstance(); root = ") + load);
        EXPECT_EQ(eval("root:getChildByName('second') ~= nil"), "true");
        EXPECT_EQ(heard(), "true,true,true,true");  // the running loader, to the load's end
        EXPECT_EQ(eval("rawequal(before, ge.CSLoader:getInstance())"), "false");
        EXPECT_EQ(eval("ge.CSLoader:getInstance():getJsonPath()"), "");
    }
}

TEST_F(NodeFileLua, TimelineCallbacksOnTheClock) {
    ok(R"(
        node = ge.CSLoader:createNode('hero.csb')
        scene:addChild(node)
        t = ge.CSLoader:createTimeline('hero.csb')
        t:setFrameEventCallFunc(function(frame)
            hear(tolua.type(frame), frame:getEvent(), t:getCurrentFrame())
        end)
        t:setLastFrameCallFunc(function() hear('last') end)
        node:runAction(t)
        t:gotoFrameAndPlay(0, false)
    )");
    frames(20);
    EXPECT_EQ(heard(), "studio.EventFrame step 5,last");
    EXPECT_EQ(eval("node:getChildByName('child'):getPositionX()"), "10");
    // A looping timeline calls the last-frame function at every pass.
    ok("heard = {}; t:setFrameEventCallFunc(nil); t:gotoFrameAndPlay(0, true)");
    frames(33);
    EXPECT_EQ(heard(), "last,last,last");
}

// A looping attack built by a script, its event frames added out of order
// and one moved after it was added: each event is raised once a loop, in
// frame order, at its own frame.
TEST_F(NodeFileLua, EventFramesOfAScriptTimelineRaiseOnceALoopInFrameOrder) {
    ok(R"(
        node = ge.CSLoader:createNode('hero.csb')
        scene:addChild(node)
        t = studio.ActionTimeline:create()
        t:setDuration(12)
        line = studio.Timeline:create()
        line:setActionTag(1)
        for _, at in ipairs({{10, 'end'}, {2, 'step'}, {6, 'hit'}, {1, 'turn'}}) do
            local e = studio.EventFrame:create()
            e:setFrameIndex(at[1])
            e:setEvent(at[2])
            line:addFrame(e)
            last = e
        end
        last:setFrameIndex(8)
        t:addTimeline(line)
        t:setFrameEventCallFunc(function(frame) hear(frame:getEvent() .. '@' .. t:getCurrentFrame()) end)
        node:runAction(t)
        t:gotoFrameAndPlay(0, true)
    )");
    frames(2 * 13);
    EXPECT_EQ(heard(), "step@2,hit@6,turn@8,end@10,step@2,hit@6,turn@8,end@10");
}

// An attack whose first frames are the walk: the walk loops as a section
// at speed 1.5 without the attack's later events, and a combo that sets the
// frame back to the swing plays it again from there, raising each later
// event once, at its frame.
TEST_F(NodeFileLua, ASectionLoopAndAJumpBackRaiseOnlyTheFramesTheyPlay) {
    studiotest::CsbWriter w;
    studiotest::CommonFields child;
    child.name = "child";
    child.actionTag = 1;
    files.write("attack.csb",
                w.finish(w.singleNode({}, {w.singleNode(child)}),
                         w.action(12, 1.5f, {w.eventTimeline(1, {{4, "step"}, {7, "hit"}, {9, "swing"}, {10, "land"}})})));
    ok(R"(
        node = ge.CSLoader:createNode('attack.csb')
        scene:addChild(node)
        t = ge.CSLoader:createTimeline('attack.csb')
        t:setFrameEventCallFunc(function(frame) hear(frame:getEvent()) end)
        t:setLastFrameCallFunc(function() hear('again') end)
        node:runAction(t)
        t:gotoFrameAndPlay(0, 8, true)
    )");
    frames(16);  // frames 1.5, 3, ... 9 end the section: six ticks a loop
    EXPECT_EQ(heard(), "step,hit,again,step,hit,again,step");
    ok("t:setTimeSpeed(1); t:gotoFrameAndPlay(0, 12, false)");
    frames(8);
    ok("heard = {}; t:setCurrentFrame(4)");
    frames(7);  // to frame 11
    EXPECT_EQ(heard(), "step,hit,swing,land");
}

// A node file without an animation gives a timeline of duration 0: played,
// it ends at its first tick, calling its last-frame function once, looping
// or not, so a script waiting for its end goes on.
TEST_F(NodeFileLua, ATimelineWithoutAnAnimationEndsAtOnce) {
    files.write("still.json", R"({"nodeTree":{"classname":"Node","options":{"name":"root"}}})");
    studiotest::CsbWriter w;
    files.write("still.csb", w.finish(w.singleNode()));
    for (const char* file : {"still.json", "still.csb"}) {
        for (const char* loop : {"false", "true"}) {
            SCOPED_TRACE(std::string(file) + " loop " + loop);
            ok(std::string("file, loop = '") + file + "', " + loop + R"(
                heard = {}
                node = ge.CSLoader:createNode(file)
                scene:addChild(node)
                t = ge.CSLoader:createTimeline(file)
                t:setLastFrameCallFunc(function() hear('ended', t:getCurrentFrame()) end)
                node:runAction(t)
                t:gotoFrameAndPlay(0, loop)
            )");
            EXPECT_EQ(eval("t:getDuration()"), "0");
            frames(4);
            EXPECT_EQ(heard(), "ended 0");
            EXPECT_EQ(eval("t:isPlaying()"), "false");
            ok("node:removeFromParent()");
        }
    }
}

// The minimal node files docs/studio.md shows for a developer without the
// editor (tests/fixtures/studio/minimal), loaded as a game's script does:
// each gives what the docs say it gives.
TEST_F(NodeFileLua, TheMinimalNodeFilesOfTheDocsLoad) {
    const struct {
        const char* file;
        const char* what;  // Lua: the loaded root is `n`
        const char* gives;
    } cases[] = {
        {"node.json",
         "tolua.type(n), n:isVisible(), n:getPositionX(), n:getPositionY(), n:getTag(), "
         "tolua.type(n:getChildren()[1]), n:getChildren()[1]:getContentSize().width",
         "ge.Node true 10 20 7 ge.Sprite 8"},
        {"label.json", "tolua.type(n), n:getName(), n:getString(), n:getFontSize(), n:getPositionX()",
         "geui.Text title Hello 24 32"},
        {"button.json", "tolua.type(n), n:getName(), n:getTitleText(), n:getContentSize().width, n:isTouchEnabled()",
         "geui.Button ok OK 8 true"},
        {"textfield.json",
         "tolua.type(n), n:getName(), n:getString() == '', n:getPlaceHolder(), n:getMaxLength(), n:isTouchEnabled()",
         "geui.TextField nick true your name 8 true"},
        {"image.json", "tolua.type(n), n:getName(), n:getContentSize().width, n:isVisible()", "geui.ImageView icon 8 true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ok(std::string("heard = {}; n = ge.CSLoader:createNode('minimal/") + c.file + "'); hear(" + c.what + ")");
        EXPECT_EQ(heard(), c.gives);
    }
    // The node file with a timeline: the sprite of action tag 1 moves from 0
    // to 100 over 10 frames and raises "step" at frame 5.
    ok(R"(
        heard = {}
        n = ge.CSLoader:createNode('minimal/timeline.json')
        scene:addChild(n)
        t = ge.CSLoader:createTimeline('minimal/timeline.json')
        t:setFrameEventCallFunc(function(frame) hear(frame:getEvent()) end)
        t:setLastFrameCallFunc(function() hear('end') end)
        n:runAction(t)
        t:gotoFrameAndPlay(0, false)
    )");
    EXPECT_EQ(eval("t:getDuration()"), "10");
    frames(14);
    EXPECT_EQ(heard(), "step,end");
    EXPECT_EQ(eval("n:getChildren()[1]:getPositionX()"), "100");
}

TEST_F(NodeFileLua, HandlersRunOnTheMainStateAndErrorsAreLogged) {
    // Installed from a coroutine that has ended since; a raising handler is
    // reported and the timeline plays on.
    ok(R"(
        node = ge.CSLoader:createNode('hero.csb')
        scene:addChild(node)
        t = ge.CSLoader:createTimeline('hero.csb')
        local co = coroutine.create(function()
            t:setFrameEventCallFunc(function(frame) hear('event', frame:getEvent()); error('boom') end)
            t:setLastFrameCallFunc(function() hear('last') end)
        end)
        assert(coroutine.resume(co))
        co = nil
        collectgarbage(); collectgarbage()
        node:runAction(t)
        t:gotoFrameAndPlay(0, false)
    )");
    LogCapture log;
    int top = lua_gettop(L);
    frames(20);
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(heard(), "event step,last");
    EXPECT_TRUE(log.contains("boom"));
    // Replacing and clearing the functions releases their references.
    int before = toluafix_function_count(L);
    ok("t:setFrameEventCallFunc(function() end); t:clearFrameEventCallFunc(); t:clearLastFrameCallFunc()");
    EXPECT_EQ(toluafix_function_count(L), before - 2);
}

TEST_F(NodeFileLua, FramesAndTimelinesFromScripts) {
    ok(R"(
        p = studio.PositionFrame:create(); p:setPosition({x = 3, y = 4})
        c = studio.ColorFrame:create(); c:setAlpha(300)
        s = studio.ScaleFrame:create(); s:setScale(2)
        rs = studio.RotationSkewFrame:create(); rs:setSkewX(7)
        e1 = studio.EventFrame:new(); e2 = studio.EventFrame:create()
        line = studio.Timeline:create()
        line:addFrame(p); line:addFrame(c); line:insertFrame(s, 0)
    )");
    EXPECT_EQ(eval("tolua.type(p:clone())"), "studio.PositionFrame");
    EXPECT_EQ(eval("p:clone():getPosition().y"), "4");
    EXPECT_EQ(eval("c:getAlpha()"), "44");
    EXPECT_EQ(eval("s:getScaleX() + s:getScaleY()"), "4");
    EXPECT_EQ(eval("rs:getSkewX()"), "7");
    EXPECT_EQ(eval("tostring(e1:isEnterWhenPassed()) .. ' ' .. tostring(e2:isEnterWhenPassed())"), "false true");
    EXPECT_EQ(eval("#line:getFrames() .. tolua.type(line:getFrames()[1])"), "3studio.ScaleFrame");
    EXPECT_EQ(eval("tolua.type(line:getFrames()[3]:getTimeline())"), "studio.Timeline");
    EXPECT_EQ(eval("studio.ActionTimelineCache:createAction('x.png')"), "nil");
    EXPECT_EQ(eval("rawequal(studio.ActionTimelineCache:getInstance(), studio.ActionTimelineCache:getInstance())"),
              "true");
    expectErrors({
        {"studio.ActionTimeline:create():gotoFrameAndPlay(0, true, 5)",
         "studio.ActionTimeline:gotoFrameAndPlay: argument 2 is a boolean,"
         " which fits none of its forms (int) | (int, bool) | (int, int, bool) | (int, int, int, bool)"},
        {"studio.ActionTimeline:create():gotoFrameAndPlay()",
         countText("studio.ActionTimeline:gotoFrameAndPlay", 0, 4, " \n")},
        {"studio.ActionTimelineData:create()", countText("studio.ActionTimelineData:create", 0, 1, "\n ")},
        {"studio.ActionTimeline:create():setFrameEventCallFunc()",
         "'setFrameEventCallFunc' function of ActionTimeline has wrong number of arguments: 0, was expecting 1\n"},
        {"studio.ActionTimeline.setLastFrameCallFunc(p, print)",
         "invalid 'self' in function 'lua_ge_ActionTimeline_setLastFrameCallFunc'"},
        {"line:addFrame(nil)",
         "invalid arguments in function 'lua_ge_studio_Timeline_addFrame': argument 1 is nil;"
         " it takes (Frame)"},
        {"line:addFrame(line)",
         "invalid arguments in function 'lua_ge_studio_Timeline_addFrame': "
         "argument 1 is a studio.Timeline;"
         " it takes (Frame)"},
        {"studio.Frame.getFrameIndex(line)", "invalid 'self' in function 'lua_ge_studio_Frame_getFrameIndex'"},
        {"studio.ActionTimelineCache:getInstance(1)",
         countText("studio.ActionTimelineCache:getInstance", 1, 0, "\n ")},
    });
    // Owner links only to owners; a frame keeps the node a script gives it.
    ok("p:setTimeline(line); p:setTimeline(nil); p:setTimeline(line)");
    ok("action = studio.ActionTimeline:create(); action:addTimeline(line); line:setActionTimeline(action)");
    expectErrors({
        {"p:setTimeline(studio.Timeline:create())",
         "studio.Frame:setTimeline: the frame is not one of that timeline's frames"},
        {"studio.Timeline:create():setActionTimeline(action)",
         "studio.Timeline:setActionTimeline: the timeline is not one of that action's timelines"},
    });
    ok("held = studio.PositionFrame:create(); held:retain(); held:setNode(ge.Node:create())");
    frame();
    EXPECT_EQ(eval("tolua.type(held:getNode())"), "ge.Node");
    ok("held:setNode(nil); held:release()");
    // The cache's box is emptied when a script destroys the cache.
    ok("cache = studio.ActionTimelineCache:getInstance(); studio.ActionTimelineCache:destroyInstance()");
    EXPECT_EQ(run("cache:purge()"), "invalid 'self' in function 'lua_ge_studio_ActionTimelineCache_purge'");
    // A frame freed by the pool empties its box.
    ok("gone = studio.ZOrderFrame:create()");
    frame();
    EXPECT_EQ(run("gone:getZOrder()"), "invalid 'self' in function 'lua_ge_studio_ZOrderFrame_getZOrder'");
}

}  // namespace
}  // namespace ge::test


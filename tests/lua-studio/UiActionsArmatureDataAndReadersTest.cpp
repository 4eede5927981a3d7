// The "studio" UI actions, armature records and loads, and custom GUI
// readers from Lua: a UI file's action played to its end and seen in the
// pixels, background loads reporting their share, widget classes written in
// Lua, and what scripts can get wrong with each.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "StudioFiles.h"
#include "StudioLuaFixture.h"
#include "scripting/lua-bindings/manual/LuaStack.h"

namespace ge::test {
namespace {

// Puts the two JSON files on disk before each test, so tests here load 'slide.json' and
// 'custom.json' by bare name. hero.ExportJson, hero.xml and hero.csb are not written here and have
// to come from the search paths the base fixture adds.
class StudioLua : public StudioLuaTest {
protected:
    void SetUp() override {
        // The base SetUp goes first because it prepares the engine and registers the studio and ui
        // modules. The writes can follow it, since a file is looked up when a test's script asks
        // for it.
        StudioLuaTest::SetUp();
        files.write("slide.json", kSlide);
        files.write("custom.json", kCustom);
    }
};

// The limits are loose so that a slightly blended pixel still counts: (230, 20, 20) is red, while
// exactly 200 in the first channel is not. Alpha is not looked at.
bool isRed(const RGBA& p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }
bool isBlue(const RGBA& p) { return p[0] < 60 && p[1] < 60 && p[2] > 200; }

// Plays "slide" from Lua with a CallFunc as the end signal, then checks both the signal and the
// drawn result. The globals root, actions and slide stay set in the Lua state for the later
// checks.
TEST_F(StudioLua, UiFileActionPlaysToItsEnd) {
    ok(R"(
        root = studio.GUIReader:getInstance():widgetFromJsonFile('slide.json')
        scene:addChild(root)
        actions = studio.ActionManagerEx:getInstance()
        slide = actions:playActionByName('slide.json', 'slide', ge.CallFunc:create(function() hear('done') end))
    )");
    EXPECT_EQ(eval("tolua.type(root)"), "geui.Layout");
    EXPECT_EQ(eval("tolua.type(slide) .. ' ' .. slide:getName() .. ' ' .. tostring(slide:isPlaying())"),
              "studio.ActionObject slide true");
    // The lookup goes by file name without its folder, so a path that was never loaded still finds
    // the action. rawequal also shows that Lua gets the same userdata back for the same object,
    // not a second wrapper.
    EXPECT_EQ(eval("rawequal(slide, actions:getActionByName('some/folder/slide.json', 'slide'))"), "true");
    EXPECT_EQ(eval("actions:getActionByName('slide.json', 'nothing')"), "nil");
    // The action lasts frame 10 times unittime 0.1, that is one second, so the frames run here
    // must add up to more than that for the end function to have been called.
    frames(75);
    EXPECT_EQ(heard(), "done");
    // The box ends at (40, 20) and is 8 wide and high, covering 40 to 48 by 20 to 28, so (44, 24)
    // is its middle. (4, 4) was the middle at the start and must show the blue root again once the
    // box has left.
    EXPECT_TRUE(isRed(pixel(44, 24)));
    EXPECT_TRUE(isBlue(pixel(4, 4)));
    // getInstance called with a dot passes no class as first argument. The count leaves that
    // argument out of what was passed, so an empty call is reported as -1.
    expectErrors({
        {"actions:playActionByName('slide.json')", countText("studio.ActionManagerEx:playActionByName", 1, 2, " \n")},
        {"actions:getActionByName('slide.json', {})",
         "invalid arguments in function 'lua_ge_studio_ActionManagerEx_getActionByName': "
         "argument 2 is a table;"
         " it takes (string, string)"},
        {"studio.ActionManagerEx.getInstance()", countText("studio.ActionManagerEx:getInstance", -1, 0, "\n ")},
        {"slide:addActionNode(slide)",
         "invalid arguments in function 'lua_ge_studio_ActionObject_addActionNode': "
         "argument 1 is a studio.ActionObject;"
         " it takes (ActionNode)"},
        {"studio.ActionObject.play(root)", "invalid 'self' in function 'lua_ge_studio_ActionObject_play'"},
    });
    // In these three setters nil is a value and not an error. The name becomes the empty string
    // and the loop flag false, which is why the joined text below is just "false".
    ok("slide:addActionNode(nil); slide:setName(nil); slide:setLoop(nil)");
    EXPECT_EQ(eval("slide:getName() .. tostring(slide:getLoop())"), "false");
}

// Frames are built directly with new, without a file, to check what getAction(duration) gives for
// the different frame classes.
TEST_F(StudioLua, ActionFrames) {
    ok(R"(
        move = studio.ActionMoveFrame:new(); move:setPosition({x = 5, y = 6})
        rot = studio.ActionRotationFrame:new(); rot:setRotation(90)
        fade = studio.ActionFadeFrame:new(); fade:setOpacity(128)
        plain = studio.ActionFrame:new()
    )");
    // The base frame describes no movement, so it has no action to give and returns nil; the move
    // and rotation frames return a real action.
    EXPECT_EQ(eval("plain:getAction(1)"), "nil");
    EXPECT_EQ(eval("tolua.type(move:getAction(1))"), "ge.MoveTo");
    // An explicit nil for the second argument is accepted and picks the form that takes a source
    // frame.
    EXPECT_EQ(eval("tolua.type(rot:getAction(1, nil))"), "ge.RotateTo");
    EXPECT_EQ(eval("fade:getOpacity()"), "128");
    // The list mixes numbers with a numeric string and a table, and the call still has to pass
    // without raising. A bare number in place of the list is refused below.
    ok("plain:setEasingParameter({1, '2', {}, 3})");
    // The two getAction messages differ because ActionMoveFrame accepts one form here, while
    // ActionFrame has two and its message lists both.
    expectErrors({
        {"move:getAction('x')",
         "invalid arguments in function 'lua_ge_studio_ActionMoveFrame_getAction': "
         "argument 1 is a string;"
         " it takes (number)"},
        {"plain:getAction('x')",
         "studio.ActionFrame:getAction: argument 1 is a string, which fits none of its forms (number) | (number, "
         "ActionFrame)"},
        {"plain:setFrameTime('x')",
         "invalid arguments in function 'lua_ge_studio_ActionFrame_setFrameTime': argument 1 is a string;"
         " it takes (number)"},
        {"plain:setEasingParameter(1)",
         "invalid arguments in function 'lua_ge_studio_ActionFrame_setEasingParameter': "
         "argument 1 is a number;"
         " it takes (floats)"},
        {"studio.ActionFrame:new(1)", countText("studio.ActionFrame:ActionFrame", 1, 0, " \n")},
    });
}

// Fills armature records by hand and reads them back, covering missing entries, default values and
// the class checks on arguments.
TEST_F(StudioLua, ArmatureRecords) {
    ok(R"(
        bone = studio.BoneData:create()
        bone:addDisplayData(studio.SpriteDisplayData:create())
        armature = studio.ArmatureData:create()
        anim = studio.AnimationData:create()
        anim:addMovement(studio.MovementData:create()); anim:addMovement(studio.MovementData:new())
        frame = studio.FrameData:create()
        manager = studio.ArmatureDataManager:getInstance()
        manager:addArmatureData('one', studio.ArmatureData:create())
        manager:addArmatureData('two', studio.ArmatureData:create(), 'two.json')
    )");
    EXPECT_EQ(eval("tolua.type(bone:getDisplayData(0))"), "studio.SpriteDisplayData");
    // One display was added, at index 0. Index 1, just past the end, and index -1 both give nil
    // instead of raising.
    EXPECT_EQ(eval("bone:getDisplayData(1)"), "nil");
    EXPECT_EQ(eval("bone:getDisplayData(-1)"), "nil");
    EXPECT_EQ(eval("armature:getBoneData('none')"), "nil");
    // Two movements were added and neither was given a name, yet the count is 1: unnamed movements
    // do not pile up as separate entries.
    EXPECT_EQ(eval("anim:getMovementCount()"), "1");
    // The text from the last dot on is cut, so the folder and the earlier dot stay: 'a/b.c.png'
    // becomes 'a/b.c'. A name without a dot comes back whole.
    EXPECT_EQ(eval("studio.DisplayData:changeDisplayToTexture('a/b.c.png')"), "a/b.c");
    EXPECT_EQ(eval("studio.DisplayData:changeDisplayToTexture('plain')"), "plain");
    EXPECT_EQ(eval("studio.BaseData:new():getColor().a .. ' ' .. studio.BaseData:create():getPosition().x"), "255 0");
    // pairs visits keys in no fixed order, so the entries are sorted before they are joined;
    // without that the comparison could fail at random.
    EXPECT_EQ(eval("(function() local t = {} for k, v in pairs(manager:getArmatureDatas()) do "
                   "t[#t + 1] = k .. '=' .. tolua.type(v) end table.sort(t) return table.concat(t, ' ') end)()"),
              "one=studio.ArmatureData two=studio.ArmatureData");
    // copy accepts a class derived from BaseData, so a bone can be copied into a frame. The first
    // refusal below shows that DisplayData is not such a class.
    ok("frame:copy(bone)");
    // Unlike slide:addActionNode(nil) in the action test, these calls refuse nil where an object
    // is expected, and the message names the position of the argument.
    expectErrors({
        {"frame:copy(studio.DisplayData:create())",
         "invalid arguments in function 'lua_ge_studio_FrameData_copy': "
         "argument 1 is a studio.DisplayData;"
         " it takes (BaseData)"},
        {"frame:copy(nil)",
         "invalid arguments in function 'lua_ge_studio_FrameData_copy': argument 1 is nil;"
         " it takes (BaseData)"},
        {"bone:addDisplayData(nil)",
         "invalid arguments in function 'lua_ge_studio_BoneData_addDisplayData': argument 1 is nil;"
         " it takes (DisplayData)"},
        {"manager:addArmatureData('x', nil)",
         "invalid arguments in function 'lua_ge_studio_ArmatureDataManager_addArmatureData': "
         "argument 2 is nil;"
         " it takes (string, ArmatureData, string)"},
        {"bone:getDisplayData()", countText("studio.BoneData:getDisplayData", 0, 1, " \n")},
        {"studio.BoneData:create(1)", countText("studio.BoneData:create", 1, 0, "\n ")},
        {"studio.BoneData.getDisplayData(anim, 0)", "invalid 'self' in function 'lua_ge_studio_BoneData_getDisplayData'"},
        {"manager:addArmatureFileInfo('a', 'b')", countText("studio.ArmatureDataManager:addArmatureFileInfo", 2, 1, " \n")},
    });
}

TEST_F(StudioLua, BackgroundLoadsReportTheirShare) {
    // Taken before a callback is registered, so that the comparison at the end of the loads shows
    // whether a callback's Lua function is still held.
    const int functions = toluafix_function_count(L);
    // A file already loaded answers at once, inside the call.
    ok(R"(
        manager = studio.ArmatureDataManager:getInstance()
        manager:addArmatureFileInfo('hero.ExportJson')
        manager:addArmatureFileInfoAsync('hero.ExportJson', function(p) hear('loaded', p) end)
    )");
    // No frame has run since the call, so the function must have been called inside it. One file
    // out of one is done, hence the share 1.
    EXPECT_EQ(heard(), "loaded 1");
    // Two files queued together: half, then all.
    ok(R"(
        heard = {}
        manager:addArmatureFileInfoAsync('hero.xml', function(p) hear('first', p) end)
        manager:addArmatureFileInfoAsync('hero.csb', function(p) hear('second', p) end)
    )");
    // The loads need real time as well as frames, so each turn draws a frame and then sleeps 2 ms.
    // The limit of 300 turns keeps a load that never reports from hanging the test.
    for (int i = 0; i < 300 && eval("#heard") != "2"; ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The share is files done over files queued: 1 of 2 gives 0.5, then 2 of 2 gives 1. The
    // reports must also come in the order of the calls.
    EXPECT_EQ(heard(), "first 0.5,second 1");
    // Each function is released with the wrapper that held it.
    frame();
    EXPECT_EQ(toluafix_function_count(L), functions);
    // Without a function nothing is called; the wrong count is refused.
    ok("manager:addArmatureFileInfoAsync('hero.ExportJson', 42)");
    // The count leaves out the manager itself, so 'a', 'b' and print make 3. These messages are
    // worded differently from the ones countText builds.
    expectErrors({
        {"manager:addArmatureFileInfoAsync('a', 'b', print)",
         "'addArmatureFileInfoAsync' function of ArmatureDataManager has wrong number of arguments: 3, was expecting 1\n"},
        {"manager:addArmatureFileInfoAsync({}, print)",
         "invalid arguments in function 'lua_ge_ArmatureDataManager_addArmatureFileInfoAsync'"},
        {"studio.ArmatureDataManager.addArmatureFileInfoAsync(nil, 'a', print)",
         "invalid 'self' in function 'lua_ge_ArmatureDataManager_addArmatureFileInfoAsync'"},
    });
}

TEST_F(StudioLua, CustomReaderMakesTheWidgetsOfItsClass) {
    ok(R"(
        made = 0
        reader = studio.CustomGUIReader:create('MyW', function()
            made = made + 1
            return geui.Button:create()
        end, function(name, widget, json) hear(name, tolua.type(widget), widget:getName(), json) end)
    )");
    EXPECT_EQ(eval("tolua.type(reader)"), "studio.CustomGUIReader");
    // The load calls into Lua several times for the create and property functions. The stack
    // height must be the same afterwards, or values would pile up with each file read.
    int top = lua_gettop(L);
    ok("root = studio.GUIReader:getInstance():widgetFromJsonFile('custom.json')");
    EXPECT_EQ(lua_gettop(L), top);
    // The loosely spaced customProperty arrives as compact JSON, and an entry without one arrives
    // as null. "myw" is missing because class names are matched by case. The comma between the two
    // calls comes from heard().
    EXPECT_EQ(heard(), R"(MyW geui.Button first {"a":1,"b":[2,3]},MyW geui.Button second null)");
    EXPECT_EQ(eval("root:getChildByName('first') ~= nil and root:getChildByName('third') == nil"), "true");
    // The second call has the right count but a table for the class name, and gets the same
    // message as a wrong count; that is why it reads "3, was expecting 3".
    expectErrors({
        {"studio.CustomGUIReader:create('A', print)", countText("studio.CustomGUIReader:create", 2, 3, "")},
        {"studio.CustomGUIReader:create({}, print, print)", countText("studio.CustomGUIReader:create", 3, 3, "")},
        // A script cannot take the reader away from the UI readers.
        {"reader:release()", "ge.Ref:release would free an object that an autorelease pool still holds"},
    });
}

// A custom class's create or property function that destroys the UI reader
// while it reads a file: the read runs to its end on the reader it started
// with, and the next getInstance gives a fresh reader.
TEST_F(StudioLua, AReaderFunctionDestroysTheUiReaderDuringItsRead) {
    // One pass destroys the reader from the create function, the other from the property function,
    // as these run at different points of the same read.
    for (const char* destroyIn : {"create", "properties"}) {
        SCOPED_TRACE(destroyIn);
        // destroyIn is a Lua global set at the head of the chunk, so the functions see the value
        // of the current pass. heard is emptied so that the passes do not add up.
        ok(std::string("destroyIn = '") + destroyIn + "'" + R"(
            heard = {}
            before = studio.GUIReader:getInstance()
            local function destroy(where)
                if where ~= destroyIn then return end
                studio.GUIReader:destroyInstance()
                hear(rawequal(before, studio.GUIReader:getInstance()))
            end
            studio.CustomGUIReader:create('MyW', function() destroy('create') return geui.Button:create() end,
                                          function() destroy('properties') end)
            root = before:widgetFromJsonFile('custom.json')
        )");
        EXPECT_EQ(eval("root:getChildByName('second') ~= nil"), "true");
        // The file has two "MyW" entries, so the destroying function runs twice. Both times
        // getInstance still gives the reader that is busy reading, although destroyInstance was
        // called just before.
        EXPECT_EQ(heard(), "true,true");
        // With the read over, the destroy has taken effect and getInstance makes a new reader,
        // which must also be able to load a file.
        EXPECT_EQ(eval("rawequal(before, studio.GUIReader:getInstance())"), "false");
        EXPECT_EQ(eval("tolua.type(studio.GUIReader:getInstance():widgetFromJsonFile('slide.json'))"), "geui.Layout");
    }
}

TEST_F(StudioLua, SecondReaderTakesThePropertiesAndFailuresAreContained) {
    ok(R"(
        studio.CustomGUIReader:create('MyW', function() hear('create 1') return geui.Widget:create() end,
                                      function() hear('props 1') end)
        studio.CustomGUIReader:create('MyW', function() hear('create 2') return geui.Widget:create() end,
                                      function() hear('props 2') error('bad properties') end)
    )");
    frame();  // the pool has drained: only the readers' records hold them
    LogCapture log;
    ok("root = studio.GUIReader:getInstance():widgetFromJsonFile('custom.json')");
    // With two readers for one class, the first one's create function and the second one's
    // property function are used, once for each of the two "MyW" entries.
    EXPECT_EQ(heard(), "create 1,props 2,create 1,props 2");
    // The error raised by the property function goes to the log and not to the script. The read
    // also went on after it, as the second "create 1" shows.
    EXPECT_TRUE(log.contains("bad properties"));
    // A create function that raises or returns no widget gives no widget.
    ok(R"(heard = {}
        studio.CustomGUIReader:create('Bad', function() error('no widget') end, nil)
        studio.CustomGUIReader:create('Odd', function() return ge.CSLoader:getInstance() end, nil)
        studio.CustomGUIReader:create('Nil', 5, nil)
    )");
    // One child for each way to fail: a create function that raises, one that returns an object
    // that is no widget, and a number where the function should be.
    files.write("bad.json", R"({"version":"1.6.0.0","designWidth":64,"designHeight":64,"widgetTree":{"classname":"Panel","options":{},"children":[
        {"classname":"Bad","options":{}},{"classname":"Odd","options":{}},{"classname":"Nil","options":{}}]}})");
    ok("bad = studio.GUIReader:getInstance():widgetFromJsonFile('bad.json')");
    // The panel itself is still built and usable; the children that could not be made are left
    // out.
    EXPECT_EQ(eval("bad:getChildrenCount()"), "0");
    EXPECT_TRUE(log.contains("no widget"));
}

}  // namespace
}  // namespace ge::test

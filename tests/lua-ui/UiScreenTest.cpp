// A screen built entirely from Lua: a layout holding a button, a check box,
// a slider, a list view of 50 items and a text field. Injected touches and
// typed text reach the Lua callbacks in order, and the pixels show it.
#include <cstdlib>

#include "UiLuaFixture.h"
#include "platform-linux/EglView.h"
#include "platform-linux/GLViewImpl.h"

namespace ge::test {
namespace {

class UiScreen : public UiLuaTest {
protected:
    void SetUp() override {
        // The project's fonts, before fontconfig is first used.
        setenv("FONTCONFIG_FILE", (std::string(GE_TEST_FIXTURES) + "/fonts/fonts.conf").c_str(), 0);
        UiLuaTest::SetUp();
    }
};

// The screen (GL points, origin bottom left, 64 x 64):
//   button     red,   16 x 10 centred at (12, 56)
//   check box  blue background, green cross, 10 x 10 centred at (52, 56)
//   slider     40 x 4 bar centred at (32, 42), 2 x 2 ball
//   list view  30 x 24 at (2, 2): 50 items of 30 x 6, grey and yellow in turn
//   text field 24 x 12 centred at (50, 14)
//   background dark blue
const char* kScreen = R"(
    local scene = ge.Scene:create()
    ge.Director:getInstance():runWithScene(scene)

    root = geui.Layout:create()
    root:setContentSize({width = 64, height = 64})
    root:setBackGroundColorType(1)
    root:setBackGroundColor({r = 0, g = 0, b = 96})
    scene:addChild(root)

    button = geui.Button:create('red2.png')
    button:setScale9Enabled(true)
    button:setContentSize({width = 16, height = 10})
    button:setPosition({x = 12, y = 56})
    button:addTouchEventListener(function(sender, kind) hear('button', kind) end)
    root:addChild(button)

    check = geui.CheckBox:create('blue2.png', 'blue2.png', 'green2.png', 'blue2.png', 'green2.png')
    check:ignoreContentAdaptWithSize(false)
    check:setContentSize({width = 10, height = 10})
    check:setPosition({x = 52, y = 56})
    check:addEventListener(function(sender, kind) hear('check', kind, tostring(sender:isSelected())) end)
    root:addChild(check)

    slider = geui.Slider:create()
    slider:loadBarTexture('red2.png')
    slider:loadSlidBallTextures('green2.png', 'green2.png', 'green2.png')
    slider:setScale9Enabled(true)
    slider:setContentSize({width = 40, height = 4})
    slider:setPosition({x = 32, y = 42})
    slider:setPercent(50)
    slider:addEventListener(function(sender, kind) hear('slider', kind, sender:getPercent()) end)
    root:addChild(slider)

    list = geui.ListView:create()
    list:setDirection(1)
    list:setBounceEnabled(false)
    list:setContentSize({width = 30, height = 24})
    list:setPosition({x = 2, y = 2})
    for i = 0, 49 do
        local item = geui.Layout:create()
        item:setContentSize({width = 30, height = 6})
        item:setBackGroundColorType(1)
        item:setBackGroundColor(i % 2 == 0 and {r = 128, g = 128, b = 128} or {r = 255, g = 255, b = 0})
        item:setTouchEnabled(true)
        item:setTag(i)
        list:pushBackCustomItem(item)
    end
    list:addEventListener(function(sender, kind) hear('list', kind, sender:getCurSelectedIndex()) end)
    root:addChild(list)

    field = geui.TextField:create('name', 'Arial', 10)
    field:ignoreContentAdaptWithSize(false)
    field:setContentSize({width = 24, height = 12})
    field:setPosition({x = 50, y = 14})
    field:addEventListener(function(sender, kind) hear('field', kind, sender:getString()) end)
    root:addChild(field)
)";

TEST_F(UiScreen, LuaCallbacksSeeInjectedTouchesAndTypedTextInOrder) {
    ok(kScreen);
    frame();
    frame();
    EXPECT_EQ(eval("#list:getItems()"), "50");
    clearHeard();  // the list's first layout reports its scroll position

    const RGBA background{0, 0, 96, 255}, red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255};
    const RGBA grey{128, 128, 128, 255}, yellow{255, 255, 0, 255};
    EXPECT_EQ(pixel(32, 30), background);
    EXPECT_EQ(pixel(12, 56), red);
    EXPECT_EQ(pixel(52, 56), blue);  // not selected: no cross
    EXPECT_EQ(pixel(10, 23), grey);  // item 0 at the top of the list
    EXPECT_EQ(pixel(10, 17), yellow);  // item 1
    EXPECT_EQ(pixel(32, 42), green);  // the ball at 50 percent

    tap(12, 56);         // the button
    tap(52, 56);         // the check box
    touch("began", 32, 42);  // drag the slider's ball to the right end
    touch("moved", 52, 42);
    touch("ended", 52, 42);
    tap(10, 17);         // list item 1
    tap(50, 14);         // the text field: attaches to the input method
    frame();
    stage->view->getView()->insertText("ok");
    frame();  // the text field reports from its next frame
    EXPECT_EQ(heard(),
              "button 0,button 2,"
              "check 0 true,"
              "slider 0 50,slider 0 100,"
              "list 0 1,list 1 1,"
              "field 0 ,field 2 ok");
    EXPECT_EQ(eval("field:getString()"), "ok");
    EXPECT_EQ(eval("check:isSelected()"), "true");

    // After: the cross shows, the ball sits at the right end, and the list
    // scrolled to its end shows item 49 at the bottom.
    ok("list:jumpToBottom()");
    frame();
    EXPECT_EQ(pixel(52, 56), green);
    EXPECT_EQ(pixel(51, 42), green);
    EXPECT_EQ(pixel(32, 42), red);
    EXPECT_EQ(pixel(10, 4), yellow);  // item 49
    EXPECT_EQ(pixel(10, 9), grey);    // item 48
    EXPECT_EQ(pixel(32, 30), background);
}

TEST_F(UiScreen, CallbacksThatRemoveTheirWidgetsAndFreedWidgets) {
    ok(kScreen);
    frame();
    frame();
    clearHeard();
    // Each callback takes its own widget off the screen.
    ok(R"(
        button:addTouchEventListener(function(sender, kind) hear('button', kind); sender:removeFromParent() end)
        check:addEventListener(function(sender, kind) hear('check', kind); sender:removeFromParent() end)
        list:addEventListener(function(sender, kind) hear('list', kind); sender:removeFromParent() end)
        button, check, list = nil, nil, nil
    )");
    tap(12, 56);
    tap(52, 56);
    tap(10, 17);
    frame();
    EXPECT_EQ(heard(), "button 0,check 0,list 0");
    EXPECT_EQ(pixel(12, 56), (RGBA{0, 0, 96, 255}));
    EXPECT_EQ(pixel(10, 17), (RGBA{0, 0, 96, 255}));
    // Widgets freed by the engine: their boxes raise or read as nil, nothing crashes.
    ok("gone = geui.Button:create(); keep = root");
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(run("gone:setTitleText('x')"), "invalid 'self' in function 'lua_ge_ui_Button_setTitleText'");
    EXPECT_EQ(run("root:addChild(gone)"), "");
    EXPECT_EQ(eval("root:getChildrenCount()"), "2");
}

}  // namespace
}  // namespace ge::test

// The hand-written ui functions: widget listeners that call Lua functions
// with (sender, event), their lifetimes in the handler registry, the margin
// table, the image view's grey state and the focus listener.
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "UiLuaFixture.h"
#include "platform-linux/GLViewImpl.h"
#include "scene/EventListenerFocus.h"
#include "scripting/lua-bindings/manual/ScriptHandlerMgr.h"
#include "ui/CheckBox.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/ScrollView.h"
#include "ui/TextField.h"

namespace ge::test {
namespace {

// Gives every test a running scene, which Lua chunks reach as the global `scene`. Widgets must be
// added to it before they can be touched.
class UiListenerBindings : public UiLuaTest {
protected:
    // The base set-up comes first because ok() needs the Lua state. The frame lets the director
    // take up the new scene before a test adds widgets to it.
    void SetUp() override {
        UiLuaTest::SetUp();
        ok("scene = ge.Scene:create(); ge.Director:getInstance():runWithScene(scene)");
        frame();
    }
    // Counts the Lua functions that native code currently holds by reference. Tests compare it
    // before and after a widget's life, so a listener that is never released shows up as a higher
    // number.
    int functionRefs() { return registryCount("toluafix_refid_function_mapping"); }
};

// Builds the message of the hand-written functions, which ends in a bare newline. For setMargin
// with no argument it gives "'setMargin' function of LayoutParameter has wrong number of
// arguments: 0, was expecting 1" and the newline. The isGrey and setGrey rows spell their text out
// because theirs has a space before the newline.
std::string countText(const std::string& head, int count, int expected) {
    return head + " has wrong number of arguments: " + std::to_string(count) + ", was expecting " +
           std::to_string(expected) + "\n";
}

// Covers the three ways a call is refused: a wrong number of arguments, an argument of the wrong
// kind, and an object of the wrong class.
TEST_F(UiListenerBindings, ArgumentCountsSelvesAndKinds) {
    ok("w = geui.Widget:create(); lv = geui.ListView:create(); p = geui.LayoutParameter:create(); i = geui.ImageView:create()");
    struct Row {
        const char* code;
        std::string error;
    };
    // The last rows call with a dot instead of a colon, so the first argument takes the place of
    // the object and can be nil or of another class. The message names the class that defines the
    // function.
    const Row rows[] = {
        {"w:addTouchEventListener()", countText("'addTouchEventListener' function of Widget", 0, 1)},
        {"geui.CheckBox:create():addEventListener(1, 2)", countText("'addEventListener' function of CheckBox", 2, 1)},
        {"geui.Slider:create():addEventListener()", countText("'addEventListener' function of Slider", 0, 1)},
        {"geui.TextField:create():addEventListener()", countText("'addEventListener' function of TextField", 0, 1)},
        {"geui.PageView:create():addEventListener()", countText("'addEventListener' function of PageView", 0, 1)},
        {"geui.ScrollView:create():addEventListener()", countText("'addEventListener' function of ScrollView", 0, 1)},
        {"lv:addEventListener()", countText("'addEventListener' function of ListView", 0, 1)},
        {"lv:addScrollViewEventListener()", countText("'addScrollViewEventListener' function of ListView", 0, 1)},
        {"p:setMargin()", countText("'setMargin' function of LayoutParameter", 0, 1)},
        {"p:getMargin(1)", countText("'getMargin' function of LayoutParameter", 1, 0)},
        {"i:isGrey(1)", "geui.ImageView:isGrey has wrong number of arguments: 1, was expecting 0 \n"},
        {"i:setGrey()", "geui.ImageView:setGrey has wrong number of arguments: 0, was expecting 1 \n"},
        {"i:setGrey('x')", "invalid arguments in function 'lua_ge_ImageView_setGrey'"},
        {"ge.EventListenerFocus:create(1)", countText("ge.EventListenerFocus:create", 1, 0)},
        {"ge.EventListenerFocus:create():registerScriptHandler()",
         countText("ge.EventListenerFocus:registerScriptHandler", 0, 1)},
        {"ge.EventListenerFocus:create():clone(1)", countText("ge.EventListenerFocus:clone", 1, 0)},
        // The object is checked: nil, another class or a freed widget raise.
        {"geui.Widget.addTouchEventListener(nil, print)", "invalid 'self' in function 'lua_ge_Widget_addTouchEventListener'"},
        {"geui.CheckBox.addEventListener(w, print)", "invalid 'self' in function 'lua_ge_CheckBox_addEventListener'"},
        {"geui.ListView.addScrollViewEventListener(geui.ScrollView:create(), print)",
         "invalid 'self' in function 'lua_ge_ListView_addScrollViewEventListener'"},
        {"geui.LayoutParameter.setMargin(w, {})", "invalid 'self' in function 'lua_ge_LayoutParameter_setMargin'"},
        {"geui.ImageView.setGrey(w, true)", "invalid 'self' in function 'lua_ge_ImageView_setGrey'"},
        {"ge.EventListenerFocus.clone(w)", "invalid 'self' in function 'tolua_ge_EventListenerFocus_clone'"},
    };
    for (const Row& row : rows) EXPECT_EQ(run(row.code), row.error) << row.code;

    // A freed widget's box.
    ok("freed = geui.Button:create()");
    // A created widget without a parent is held by the autorelease pool, so clearing the pool
    // destroys it. The Lua global still holds its box, and the next call must raise an error
    // instead of reaching the dead object. The error names Widget, not Button, since the button
    // inherits the function.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(run("freed:addTouchEventListener(print)"), "invalid 'self' in function 'lua_ge_Widget_addTouchEventListener'");
    // Setting a margin from a value that cannot be indexed raises Lua's own error.
    EXPECT_NE(run("p:setMargin(5)"), "");
}

// A margin is read field by field: a missing field or one that is not a number becomes 0, and a
// numeric string such as '1' is converted. getMargin builds a new table on each call, so changing
// the result does not change the parameter.
TEST_F(UiListenerBindings, MarginsAndGreyState) {
    // pcall keeps an expected error inside the chunk, so that the row can look at the state
    // afterwards: the margin set before the failed call is still there. setGrey returns its own
    // object, which permits chained calls, and it takes nil as false.
    expectValues({
        {"local p = geui.LayoutParameter:create(); p:setMargin({left = 5}); local m = p:getMargin(); "
         "return m.left .. ' ' .. m.top .. ' ' .. m.right .. ' ' .. m.bottom",
         "5 0 0 0"},
        {"local p = geui.LinearLayoutParameter:create(); p:setMargin({left = '1', top = 2.5, right = {}, bottom = -3}); "
         "local m = p:getMargin(); return m.left .. ' ' .. m.top .. ' ' .. m.right .. ' ' .. m.bottom",
         "1 2.5 0 -3"},
        {"local p = geui.LayoutParameter:create(); return rawequal(p:getMargin(), p:getMargin())", "false"},
        {"local p = geui.LayoutParameter:create(); p:setMargin({left = 1}); pcall(p.setMargin, p, 7); return p:getMargin().left",
         "1"},
        {"local i = geui.ImageView:create('red2.png'); return rawequal(i:setGrey(true), i) and i:isGrey()", "true"},
        {"local i = geui.ImageView:create('red2.png'); i:setGrey(true):setVisible(false); return tostring(i:isVisible()) .. tostring(i:isGrey())",
         "falsetrue"},
        {"local i = geui.ImageView:create('red2.png'); i:setGrey(true); pcall(i.setGrey, i, 'x'); i:setGrey(nil); return i:isGrey()",
         "false"},
    });
}

// Follows function references through replacement, use and destruction of one button. In the heard
// text, the arguments of one hear() call are separated by spaces and the calls by commas.
TEST_F(UiListenerBindings, TouchListenersCallTheNewestFunctionAndLiveWithTheWidget) {
    // Taken before any listener is added, because other functions may already be registered; only
    // differences from this number mean anything.
    const int refsBefore = functionRefs();
    // The fixed size of 20 x 20 around (32, 32) makes the button cover 22 to 42 on both axes.
    // Adding the second listener replaces the first, so 'first' must not be heard.
    ok(R"(
        b = geui.Button:create('red2.png')
        b:setScale9Enabled(true)
        b:setContentSize({width = 20, height = 20})
        b:setPosition({x = 32, y = 32})
        scene:addChild(b)
        b:addTouchEventListener(function(sender, kind) hear('first', kind) end)
        b:addTouchEventListener(function(sender, kind) hear(tolua.type(sender), rawequal(sender, b), kind) end)
    )");
    frame();  // touches reach widgets in the order the last frame drew them
    auto* button = global<ui::Widget>("b");
    // The registry is keyed by the native object. A handler of 0 means that no function is
    // registered, so any other value proves the entry exists.
    EXPECT_EQ(ScriptHandlerMgr::getInstance()->getObjectHandler(
                  button, static_cast<ScriptHandlerMgr::HandlerType>(10001)) != 0, true);
    // A tap without movement gives 0 for the start and 2 for an end inside the button, with no 1
    // between them.
    tap(32, 32);
    EXPECT_EQ(heard(), "geui.Button true 0,geui.Button true 2");
    clearHeard();
    // Began inside, moved and ended outside: moves are 1, the end outside 3.
    touch("began", 32, 32);
    // 60 lies beyond the button's edge at 42, yet the button goes on hearing the touch because it
    // took it at the start.
    touch("moved", 60, 60);
    touch("ended", 60, 60);
    EXPECT_EQ(heard(), "geui.Button true 0,geui.Button true 1,geui.Button true 3");
    // Both registrations stay with the widget; the callback's own reference
    // of the replaced function went with it.
    EXPECT_EQ(functionRefs(), refsBefore + 3);
    // The widget goes: both functions are released.
    ok("b:removeFromParent(); b = nil");
    // Releases what the pool may still hold of the widget, so the count is read after its
    // destruction.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(functionRefs(), refsBefore);
}

// The numbers listeners receive and setters take have names: a tap on a
// button is heard as BEGAN then ENDED, and each table holds the engine's
// own numbers.
TEST_F(UiListenerBindings, EventNumbersHaveTheirNames) {
    // Turns the Lua table round, from number to name, so that the listener can report the names. A
    // number without a name would not be heard as BEGAN or ENDED.
    ok(R"(
        names = {}
        for name, number in pairs(geui.Widget.TouchEventType) do names[number] = name end
        b = geui.Button:create('red2.png')
        b:setScale9Enabled(true)
        b:setContentSize({width = 20, height = 20})
        b:setPosition({x = 32, y = 32})
        scene:addChild(b)
        b:addTouchEventListener(function(sender, kind) hear(names[kind]) end)
    )");
    frame();
    tap(32, 32);
    EXPECT_EQ(heard(), "BEGAN,ENDED");
    // The expected numbers come from the C++ enums, so the Lua tables are held to the engine even
    // if an enum is renumbered.
    struct Name {
        const char* name;
        int value;
    } names[] = {
        {"geui.Widget.TouchEventType.CANCELED", static_cast<int>(ui::Widget::TouchEventType::CANCELED)},
        {"geui.Widget.TextureResType.PLIST", static_cast<int>(ui::Widget::TextureResType::PLIST)},
        {"geui.Widget.BrightStyle.NONE", static_cast<int>(ui::Widget::BrightStyle::NONE)},
        {"geui.CheckBox.EventType.UNSELECTED", static_cast<int>(ui::CheckBox::EventType::UNSELECTED)},
        {"geui.TextField.EventType.DELETE_BACKWARD", static_cast<int>(ui::TextField::EventType::DELETE_BACKWARD)},
        {"geui.ListView.EventType.ON_SELECTED_ITEM_END", static_cast<int>(ui::ListView::EventType::ON_SELECTED_ITEM_END)},
        {"geui.ListView.Gravity.CENTER_VERTICAL", static_cast<int>(ui::ListView::Gravity::CENTER_VERTICAL)},
        {"geui.ScrollView.EventType.BOUNCE_RIGHT", static_cast<int>(ui::ScrollView::EventType::BOUNCE_RIGHT)},
        {"geui.ScrollView.Direction.BOTH", static_cast<int>(ui::ScrollView::Direction::BOTH)},
        {"geui.Layout.Type.RELATIVE", static_cast<int>(ui::Layout::Type::RELATIVE)},
        {"geui.Layout.BackGroundColorType.GRADIENT", static_cast<int>(ui::Layout::BackGroundColorType::GRADIENT)},
        {"geui.LoadingBar.Direction.RIGHT", static_cast<int>(ui::LoadingBar::Direction::RIGHT)},
    };
    // eval returns text, hence the conversion of the number.
    for (const Name& n : names) EXPECT_EQ(eval(n.name), std::to_string(n.value)) << n.name;
}

// A clone copies the listeners; they keep working after the original went,
// and go with the last widget that calls them. Every kind that clones, with
// its touch listener and with the listener of its own events.
TEST_F(UiListenerBindings, ClonesKeepTheirListenersWhenTheOriginalGoes) {
    // One kind of widget, the listener put on the original, and the action that makes the clone
    // call it.
    struct Row {
        const char* make;    // an expression, or a chunk from "local" on returning the widget
        const char* listen;  // how the listener is added to `w`
        // A std::function, since the actions capture the fixture and some run Lua code and frames
        // as well.
        std::function<void()> act;
        // Compared as a prefix only, as an action may cause further events.
        const char* expected;  // what the listener hears first
    };
    // The clone is 20 x 20 around (32, 32), so (38, 38) is inside it.
    auto tapIt = [this] { tap(38, 38); };
    // A slider is touched on its ball, here at 80 % of the bar (x 22 to 42).
    auto tapBall = [this] { tap(38, 32); };
    const char* kCheckBox = "geui.CheckBox:create('red2.png', 'blue2.png', 'green2.png', 'red2.png', 'red2.png')";
    // Needs several statements, so it is a chunk that starts with "local" and returns the slider
    // itself.
    const char* kSlider = "local s = geui.Slider:create(); s:loadBarTexture('red2.png'); "
                          "s:loadSlidBallTextures('blue2.png', 'blue2.png', ''); s:setPercent(80); return s";
    const char* touchListener = "w:addTouchEventListener(function(sender, kind) hear('touch', kind) end)";
    const char* ownListener = "w:addEventListener(function(sender, kind) hear('own', kind) end)";
    // The touch rows expect a start and an end. The own-event rows need something that raises the
    // event on the clone: focus for the text field, a scripted scroll with frames for it to
    // finish, or a tap on an item for the list. The inner container of 60 in a view of 20 leaves
    // the scroll view room to move.
    const std::vector<Row> rows = {
        {"geui.Widget:create()", touchListener, tapIt, "touch 0,touch 2"},
        {"geui.Layout:create()", touchListener, tapIt, "touch 0,touch 2"},
        {"geui.HBox:create()", touchListener, tapIt, "touch 0,touch 2"},
        {"geui.VBox:create()", touchListener, tapIt, "touch 0,touch 2"},
        {"geui.RelativeBox:create()", touchListener, tapIt, "touch 0,touch 2"},
        {"geui.Button:create('red2.png')", touchListener, tapIt, "touch 0,touch 2"},
        {kCheckBox, touchListener, tapIt, "touch 0,touch 2"},
        {"geui.ImageView:create('red2.png')", touchListener, tapIt, "touch 0,touch 2"},
        {"geui.Text:create('ab', '', 12)", touchListener, tapIt, "touch 0,touch 2"},
        {"geui.TextBMFont:create()", touchListener, tapIt, "touch 0,touch 2"},
        {"geui.TextAtlas:create()", touchListener, tapIt, "touch 0,touch 2"},
        {"geui.TextField:create()", touchListener, tapIt, "touch 0,touch 2"},
        {kSlider, touchListener, tapBall, "touch 0,touch 2"},
        {"geui.LoadingBar:create()", touchListener, tapIt, "touch 0,touch 2"},
        {"geui.ScrollView:create()", touchListener, tapIt, "touch 0,touch 2"},
        {"geui.ListView:create()", touchListener, tapIt, "touch 0,touch 2"},
        {"geui.PageView:create()", touchListener, tapIt, "touch 0,touch 2"},
        {kCheckBox, ownListener, tapIt, "own 0"},
        {kSlider, ownListener, tapBall, "own 0"},
        {"geui.TextField:create()", ownListener, [this] { ok("copy:attachWithIME()"); frame(); }, "own 0"},
        {"local s = geui.ScrollView:create(); s:setInnerContainerSize({width = 20, height = 60}); return s", ownListener,
         [this] { ok("copy:scrollToBottom(0.1, false)"); for (int i = 0; i < 12; ++i) frame(); }, "own 4"},
        {"local p = geui.PageView:create(); p:addPage(geui.Layout:create()); p:addPage(geui.Layout:create()); return p",
         ownListener, [this] { ok("copy:scrollToPage(1)"); for (int i = 0; i < 90; ++i) frame(); }, "own 0"},
        {"local l = geui.ListView:create(); local i = geui.Layout:create(); i:setContentSize({width = 20, height = 20}); "
         "i:setTouchEnabled(true); l:pushBackCustomItem(i); return l",
         ownListener, tapIt, "own 0,own 1"},
        {"geui.ListView:create()", "w:addScrollViewEventListener(function(sender, kind) hear('own', kind) end)",
         [this] { ok("copy:jumpToBottom()"); }, "own 4,own 1,own 0"},
    };
    for (const Row& row : rows) {
        // Adds the row to every failure below, including those raised inside ok().
        SCOPED_TRACE(std::string(row.make) + " / " + row.listen);
        // Measured anew for each row, so a leak in one row does not make the next ones fail.
        const int refsBefore = functionRefs();
        clearHeard();
        const std::string make = row.make;
        // The widget is built inside a function called at once, so the row's locals do not leak
        // and `w` receives its result. An expression gets a "return" in front; a chunk that begins
        // with "local" brings its own. Adapting to the content is switched off before the size is
        // set, or the widget could keep the size of its image. Only the clone joins the scene.
        ok("w = (function() " + (make.rfind("local", 0) == 0 ? make : "return " + make) + " end)()\n" +
           "w:setTouchEnabled(true); w:ignoreContentAdaptWithSize(false); w:setContentSize({width = 20, height = 20})\n" +
           row.listen + "\ncopy = w:clone(); copy:setPosition({x = 32, y = 32}); scene:addChild(copy); w = nil");
        PoolManager::getInstance()->getCurrentPool()->clear();  // the original goes
        frame();
        // Starts after the original is destroyed, so it catches messages caused by the clone
        // calling a function that no longer exists.
        LogCapture log;
        row.act();
        const std::string heardNow = heard();
        // If fewer events were heard than expected, the shorter text fails the comparison too, and
        // the full text is printed.
        EXPECT_EQ(heardNow.substr(0, std::string(row.expected).size()), row.expected) << heardNow;
        EXPECT_FALSE(log.contains("does not reference a Lua function"));
        ok("copy:removeFromParent(); copy = nil");
        PoolManager::getInstance()->getCurrentPool()->clear();
        // Back to the start value: neither the original nor the clone has left a reference behind,
        // and neither released one twice at the other's cost.
        EXPECT_EQ(functionRefs(), refsBefore);
    }
}

// A nil listener is accepted when it is added and reported only when a touch calls it. An error in
// a listener is logged and does not remove the listener.
TEST_F(UiListenerBindings, AMissingOrFailingFunctionIsLoggedAndTheWidgetGoesOn) {
    ok(R"(
        w = geui.Layout:create()
        w:setContentSize({width = 64, height = 64})
        w:setTouchEnabled(true)
        scene:addChild(w)
        w:addTouchEventListener(nil)
    )");
    frame();
    {
        // The capture lives in its own block, so that the second part starts with an empty log.
        LogCapture log;
        tap(10, 10);
        EXPECT_TRUE(log.contains("[LUA ERROR] function refid '0' does not reference a Lua function"));
    }
    // The counter rises before the error is raised, so it counts calls that fail.
    ok("n = 0; w:addTouchEventListener(function(sender, kind) n = n + 1; error('boom ' .. kind) end)");
    {
        LogCapture log;
        tap(10, 10);
        tap(10, 10);
        bool logged = false;
        // Looks for a part of the line because the log puts more text around the message. The 2 is
        // the number of the ended event, so this error comes from the end of a tap.
        for (const std::string& line : log.lines()) logged = logged || line.find("boom 2") != std::string::npos;
        EXPECT_TRUE(logged);
    }
    // Two taps with a start and an end each make four calls. A lower number would mean that an
    // error had stopped later events.
    EXPECT_EQ(eval("n"), "4");
}

// The handler removes the widget while the engine is still delivering a touch to it, so the widget
// must outlast the call that is running.
TEST_F(UiListenerBindings, AHandlerMayRemoveItsOwnWidget) {
    ok(R"(
        b = geui.Button:create('red2.png')
        b:setScale9Enabled(true)
        b:setContentSize({width = 20, height = 20})
        b:setPosition({x = 32, y = 32})
        scene:addChild(b)
        b:addTouchEventListener(function(sender, kind)
            hear(kind)
            if kind == 0 then sender:removeFromParent() end
        end)
        b = nil
    )");
    frame();
    // Drops the reference left from creation. As `b` is nil too, the scene is then the widget's
    // holder, and removeFromParent inside the handler takes that away.
    PoolManager::getInstance()->getCurrentPool()->clear();
    touch("began", 32, 32);
    // Destroys whatever the removal left pending, before the same touch moves and ends.
    PoolManager::getInstance()->getCurrentPool()->clear();
    touch("moved", 33, 33);
    touch("ended", 33, 33);
    frame();
    // Only the first event is fixed. The test mainly requires that the rest of the touch and the
    // next frame run through.
    EXPECT_EQ(heard().substr(0, 1), "0");
}

// The check box reports its own change after the touch listener has heard the end of the tap, so
// the order of the three entries is part of the check.
TEST_F(UiListenerBindings, CheckBoxAndSliderEvents) {
    ok(R"(
        c = geui.CheckBox:create('red2.png', 'blue2.png', 'green2.png', 'red2.png', 'red2.png')
        c:ignoreContentAdaptWithSize(false)
        c:setContentSize({width = 20, height = 20})
        c:setPosition({x = 16, y = 16})
        scene:addChild(c)
        c:addTouchEventListener(function(s, kind) hear('touch', kind) end)
        c:addEventListener(function(s, kind) hear(tolua.type(s), kind) end)
    )");
    frame();
    tap(16, 16);
    EXPECT_EQ(heard(), "touch 0,touch 2,geui.CheckBox 0");
    clearHeard();
    // From a script: the handler runs before setSelected returns; the same
    // state again calls nothing.
    ok("c:setSelected(false); hear('returned'); c:setSelected(false)");
    // One entry for two calls of setSelected(false): the first changes the state and reports 1
    // before 'returned', the second finds it unchanged.
    EXPECT_EQ(heard(), "geui.CheckBox 1,returned");

    clearHeard();
    // The bar is 40 points wide around x = 32, so it runs from 12 to 52. The percentage is set
    // after the listener is added, on purpose: a value set from a script must not be reported.
    ok(R"(
        s = geui.Slider:create()
        s:loadBarTexture('red2.png')
        s:loadSlidBallTextures('blue2.png', 'blue2.png', 'blue2.png')
        s:setScale9Enabled(true)
        s:setContentSize({width = 40, height = 8})
        s:setPosition({x = 32, y = 48})
        scene:addChild(s)
        s:addEventListener(function(sender, kind) hear('slider', kind, sender:getPercent()) end)
        s:setPercent(50)
    )");
    frame();
    EXPECT_EQ(heard(), "");
    // Starts on the ball, which stands at 50 percent, or x = 32.
    touch("began", 32, 48);
    touch("moved", 42, 48);
    touch("moved", 52, 48);
    touch("ended", 52, 48);
    // Each position gives (x - 12) / 40: 32 is 50 percent, 42 is 75 and 52 is 100. The end at the
    // last position adds no event.
    EXPECT_EQ(heard(), "slider 0 50,slider 0 75,slider 0 100");
}

// Both listeners sit on the same list view and must not replace each other. A tap reaches the
// selection listener, a drag the scroll listener.
TEST_F(UiListenerBindings, AListViewTakesSelectionAndScrollListenersApart) {
    // Five items of 20 points make 100 in a view of 30, so there is something to scroll.
    ok(R"(
        lv = geui.ListView:create()
        lv:setDirection(1)
        lv:setContentSize({width = 64, height = 30})
        lv:setPosition({x = 0, y = 0})
        for i = 1, 5 do
            local item = geui.Layout:create()
            item:setContentSize({width = 64, height = 20})
            item:setTouchEnabled(true)
            lv:pushBackCustomItem(item)
        end
        scene:addChild(lv)
        lv:addEventListener(function(sender, kind) hear('select', kind, sender:getCurSelectedIndex()) end)
        lv:addScrollViewEventListener(function(sender, kind) hear('scroll', kind) end)
    )");
    frame();
    clearHeard();  // the first layout's jump reports its scroll
    // The top item (index 0) sits at the top of the 30-point view.
    tap(10, 25);
    // The item covers y from 10 to 30, which includes 25. Start and end of the selection are both
    // reported, with index 0.
    EXPECT_EQ(heard(), "select 0 0,select 1 0");
    clearHeard();
    // A drag of 20 points starts on an item but counts as scrolling, so the selection must not be
    // completed.
    touch("began", 10, 5);
    touch("moved", 10, 25);
    touch("ended", 10, 25);
    const std::string events = heard();
    // Searched for, not compared as a whole, because a drag may report other events around this
    // one.
    EXPECT_NE(events.find("scroll 4"), std::string::npos) << events;
    EXPECT_EQ(events.find("select 1"), std::string::npos) << events;
}

TEST_F(UiListenerBindings, PageAndScrollViewsReportTurnsAndScrolls) {
    ok(R"(
        pv = geui.PageView:create()
        pv:setContentSize({width = 64, height = 64})
        for i = 1, 3 do pv:addPage(geui.Layout:create()) end
        scene:addChild(pv)
        pv:addEventListener(function(sender, kind) hear(tolua.type(sender), kind, sender:getCurPageIndex()) end)
        sv = geui.ScrollView:create()
        sv:setContentSize({width = 20, height = 20})
        sv:setInnerContainerSize({width = 20, height = 100})
        scene:addChild(sv)
        sv:addEventListener(function(sender, kind) hear(tolua.type(sender), kind) end)
    )");
    frame();
    clearHeard();
    ok("pv:scrollToPage(2)");
    // Enough frames for the animated turn to finish, since the event comes only with the frames
    // that carry it out.
    for (int i = 0; i < 60; ++i) frame();
    // A jump across two pages reports a single turn, and the current index is already 2 when the
    // handler runs.
    EXPECT_EQ(heard(), "geui.PageView 0 2");
    clearHeard();
    ok("sv:scrollToBottom(0.1, false)");
    for (int i = 0; i < 12; ++i) frame();
    // The scroll view may report other events on its way, so only the presence of this one is
    // required.
    EXPECT_NE(heard().find("geui.ScrollView 4"), std::string::npos) << heard();
}

TEST_F(UiListenerBindings, FocusListenersAndTheirClones) {
    // Either widget can be nil, so the handler tests each with `and` before calling anything on
    // it. It reports the class of the widget that lost focus and the name of the one that gained
    // it, which keeps the two apart.
    ok(R"(
        dispatcher = ge.Director:getInstance():getEventDispatcher()
        listener = ge.EventListenerFocus:create()
        listener:registerScriptHandler(function(lost, gained)
            hear(tostring(lost and tolua.type(lost)), tostring(gained and gained:getName()))
        end)
        dispatcher:addEventListenerWithFixedPriority(listener, 1)
        a = geui.Widget:create(); a:setName('a'); scene:addChild(a)
        b = geui.Button:create(); b:setName('b'); scene:addChild(b)
        a:requestFocus()
    )");
    // Nothing had focus before, so the lost widget is nil. No frame is run: the event arrives
    // within requestFocus.
    EXPECT_EQ(heard(), "nil a");
    clearHeard();
    ok("b:requestFocus()");
    EXPECT_EQ(heard(), "geui.Widget b");
    EXPECT_EQ(eval("tolua.type(listener)"), "ge.EventListenerFocus");
    auto* source = global<EventListenerFocus>("listener");
    EXPECT_NE(ScriptHandlerMgr::getInstance()->getObjectHandler(source, ScriptHandlerMgr::HandlerType::EVENT_FOCUS), 0);

    // The clone keeps calling after its source is gone.
    clearHeard();
    // The clone is added to the dispatcher separately, as copying a listener does not register it
    // there.
    ok("copy = listener:clone(); dispatcher:addEventListenerWithFixedPriority(copy, 1)");
    auto* copy = global<EventListenerFocus>("copy");
    // The clone has its own entry under its own address, so removing the source's entry does not
    // silence it.
    EXPECT_NE(ScriptHandlerMgr::getInstance()->getObjectHandler(copy, ScriptHandlerMgr::HandlerType::EVENT_FOCUS), 0);
    ok("dispatcher:removeEventListener(listener); listener = nil");
    PoolManager::getInstance()->getCurrentPool()->clear();
    frame();
    ok("a:requestFocus()");
    // One entry, not two: the source no longer hears the event and the clone still calls the
    // copied function.
    EXPECT_EQ(heard(), "geui.Button a");
}

}  // namespace
}  // namespace ge::test

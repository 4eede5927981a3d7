// A script runs inside a frame (a scheduled function, a node's update, an
// action's callback, a listener); a frame entry it calls from there (the
// Director's mainLoop or drawScene) is refused with a Lua error the script
// can catch, and the outer frame finishes on what it started with. The
// Director's end asked in a frame takes effect once the frame is over. The frame clock moves on every read,
// as the real clock does: with a clock stepped once per frame a nested frame
// would have no elapsed time and be skipped whole, hiding the fault.
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "LuaFrameSupport.h"
#include "TestSupport.h"
#include "core/Director.h"
#include "core/EventMouse.h"
#include "core/EventSink.h"
#include "platform-linux/EglView.h"
#include "platform-linux/GLViewImpl.h"
#include "platform-linux/KeyboardInput.h"
#include "scripting/lua-bindings/manual/LuaModules.h"

namespace ge::test {
namespace {

const RGBA kRed{255, 0, 0, 255};

class FrameReentry : public LuaFrameTest {
protected:
    void SetUp() override {
        LuaFrameTest::SetUp();
        lua::register_lua_modules(L, nullptr);
        // Real time: every read of the clock is later than the one before.
        WindowStage* windowStage = &*stage;
        director()->setFrameClock([windowStage](int64_t* now) {
            windowStage->clock += 16667;
            *now = windowStage->clock;
            return true;
        });
        // A running scene "scene" with a red sprite over the lower left
        // quarter; `reenter(entry)` calls the Director's `entry` under
        // pcall and keeps what it raised in `raised`.
        ok(R"(
            director = ge.Director:getInstance()
            scene = ge.Scene:create()
            red = ge.Sprite:create("red2.png")
            red:setAnchorPoint({x = 0, y = 0})
            red:setScale(16)
            scene:addChild(red)
            director:runWithScene(scene)
            raised = {}
            function reenter(entry)
                local ok, message = pcall(function() director[entry](director) end)
                raised[#raised + 1] = ok and "ran" or tostring(message)
            end
        )");
        frame();
    }
};

// Every place a script runs in a frame, with each frame entry: the nested
// call raises, the frame goes on, and later frames draw. The node update
// first takes another node's update off the scheduler, whose entry the outer
// walk reads next.
TEST_F(FrameReentry, AFrameEntryCalledInsideAFrameRaisesAndTheFrameGoesOn) {
    struct Case {
        const char* place;
        const char* install;  // Lua; `hook()` reenters
    };
    const Case cases[] = {
        {"a scheduled function", R"(
            entry = director:getScheduler():scheduleScriptFunc(function()
                director:getScheduler():unscheduleScriptEntry(entry)
                hook()
            end, 0, false))"},
        {"a node update", R"(
            local first, second = ge.Node:create(), ge.Node:create()
            scene:addChild(first)
            scene:addChild(second)
            first:scheduleUpdateWithPriorityLua(function()
                first:unscheduleUpdate()
                second:unscheduleUpdate()
                hook()
            end, 0)
            second:scheduleUpdateWithPriorityLua(function() end, 0))"},
        {"a CallFunc", R"(
            red:runAction(ge.CallFunc:create(function() hook() end)))"},
        {"a listener", R"(
            local dispatcher = director:getEventDispatcher()
            local listener
            listener = ge.EventListenerCustom:create("director_after_update", function()
                dispatcher:removeEventListener(listener)
                hook()
            end)
            dispatcher:addEventListenerWithFixedPriority(listener, 1))"},
    };
    for (const char* entry : {"mainLoop", "drawScene"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.place) + " calls " + entry);
            LogCapture log;
            ok("raised = {}; function hook() reenter('" + std::string(entry) + "') end");
            ok(c.install);
            const unsigned int framesBefore = director()->getTotalFrames();
            frame();
            frame();
            EXPECT_EQ(eval("#raised"), "1");
            EXPECT_NE(eval("raised[1]").find("ge.Director:" + std::string(entry) +
                                             ": called inside a frame; refused"),
                      std::string::npos)
                << eval("raised[1]");
            EXPECT_EQ(director()->getTotalFrames(), framesBefore + 2);
            EXPECT_EQ(pixel(4, 4), kRed);
        }
    }
}

// The Director's end asked inside a frame, followed by a main loop that
// would purge it there: the loop is refused, the frame finishes with the
// Director it started with, and the next main loop ends it.
TEST_F(FrameReentry, AnEndAskedInsideAFrameTakesEffectAtTheNextLoop) {
    ok(R"(
        entry = director:getScheduler():scheduleScriptFunc(function()
            director:getScheduler():unscheduleScriptEntry(entry)
            director:endToLua()
            reenter("mainLoop")
        end, 0, false)
    )");
    Director* before = director();
    frame();  // starts the timer's clock
    frame();
    EXPECT_EQ(eval("#raised"), "1");
    EXPECT_EQ(director(), before);
    EXPECT_EQ(pixel(4, 4), kRed);
    LogCapture log;
    Director::getInstance()->mainLoop();  // the purge
    EXPECT_FALSE(log.contains("refused"));
}

// Input between frames (a key, a touch, a mouse button, a button's touch,
// the end of an edit box's editing) and the application's life-cycle
// handlers are part of the frame: a listener that asks for the Director's
// end and then a main loop gets a Lua error, the delivery finishes with the
// Director it started with, and the next main loop ends it.
class InputFrames : public FrameReentry {
protected:
    void SetUp() override {
        FrameReentry::SetUp();
        lua::register_ui_module(L);
    }

    // After input whose handler asked for the Director's end and then a
    // main loop: the loop raised, the Director is the one the delivery
    // started with, and the next main loop ends it.
    void expectTheEndWaitsForTheNextLoop(Director* before) {
        EXPECT_EQ(eval("#raised"), "1");
        EXPECT_NE(eval("raised[1]").find("ge.Director:mainLoop: called inside a frame; refused"), std::string::npos)
            << eval("raised[1]");
        EXPECT_EQ(Director::getInstance(), before);
        LogCapture log;
        Director::getInstance()->mainLoop();  // the purge
        EXPECT_FALSE(log.contains("refused"));
    }

public:
    // Through the GL view, as a test or the console hands it touches.
    void touchAt(float x, float y) {
        intptr_t id = 1;
        float px = x, py = static_cast<float>(kSide) - y;
        stage->view->handleTouchesBegin(1, &id, &px, &py);
        stage->view->handleTouchesEnd(1, &id, &px, &py);
    }
    // Through the platform view, as the window's left button and the
    // replayed touches go (points from the top left).
    void tapPlatformView(float x, float y) {
        const std::vector<EglView::TouchPoint> touch{{1, x, static_cast<float>(kSide) - y}};
        platformView()->touchesBegan(touch);
        platformView()->touchesEnded(touch);
    }
    EglView* platformView() const { return stage->view->getView(); }
    // The game's application, for its life-cycle handlers. It ends the
    // script engine when it goes, so it outlives the test's own teardown.
    std::optional<AppDelegate> application;
};

// A single-line edit box over x 12..52, y 40..50 (clear of the red quarter),
// whose script handler calls `hook()` when it hears the event named by
// `hookedEvent` ("ended" or "return": editing that ends sends both).
const char* const kEditBox = R"(
    hookedEvent = "return"
    box = geui.EditBox:create({width = 40, height = 10}, "red2.png")
    box:setAnchorPoint({x = 0, y = 0})
    box:setPosition({x = 12, y = 40})
    box:setInputMode(6)
    scene:addChild(box)
    box:registerScriptEditBoxHandler(function(name) if name == hookedEvent then hook() end end))";

// The ways a user ends the editing of an edit box, each through the entry
// the client's input takes, after a tap on the box began it.
struct EditingEnd {
    const char* name;
    std::function<void(InputFrames&)> end;
};

// A row shows as its name (not its bytes) in the test's listing.
void PrintTo(const EditingEnd& row, std::ostream* out) { *out << row.name; }

void editThenEnd(InputFrames& test, const EditingEnd& way) {
    test.tapPlatformView(30, 45);
    way.end(test);
}

const EditingEnd kEditingEnds[] = {
    // A touch outside the box, through the platform view.
    {"touch outside", [](InputFrames& test) { test.tapPlatformView(4, 4); }},
    // The back key, the window's Escape and the replayed key 7.
    {"back key",
     [](InputFrames&) {
         keyboard::sendBackKey(true);
         keyboard::sendBackKey(false);
     }},
    // Return, as the window's key and the console's keyboard command press it.
    {"return key", [](InputFrames& test) { keyboard::pressReturn(test.platformView()); }},
};

class InputReentry;

struct InputCase {
    const char* name;
    const char* install;  // Lua: a handler of the input that calls `hook()`
    std::function<void(InputReentry&)> deliver;
};

void PrintTo(const InputCase& row, std::ostream* out) { *out << row.name; }

class InputReentry : public InputFrames, public ::testing::WithParamInterface<InputCase> {
protected:
    void SetUp() override {
        InputFrames::SetUp();
        ok("function hook() director:endToLua() reenter('mainLoop') end");
    }
};

const InputCase kInputCases[] = {
    {"key", R"(
        local keys = ge.EventListenerKeyboard:create()
        keys:registerScriptHandler(function() hook() end, 38)
        director:getEventDispatcher():addEventListenerWithFixedPriority(keys, 1))",
     [](InputReentry&) {
         keyboard::sendKey(keyboard::kBackKeyCode, true);
         keyboard::sendKey(keyboard::kBackKeyCode, false);
     }},
    {"touch", R"(
        local touches = ge.EventListenerTouchOneByOne:create()
        touches:registerScriptHandler(function() hook() return true end, 40)
        director:getEventDispatcher():addEventListenerWithFixedPriority(touches, 1))",
     [](InputReentry& test) { test.touchAt(8, 8); }},
    {"mouse button", R"(
        local mouse = ge.EventListenerMouse:create()
        mouse:registerScriptHandler(function() hook() end, 48)
        director:getEventDispatcher():addEventListenerWithFixedPriority(mouse, 1))",
     [](InputReentry&) {
         EventMouse down(EventMouse::MouseEventType::MOUSE_DOWN);
         down.setCursorPosition(8, 8);
         Director::getInstance()->getEventSink()->deliverInput(&down);
     }},
    {"button", R"(
        local button = geui.Button:create("red2.png")
        button:setScale9Enabled(true)
        button:setContentSize({width = 20, height = 20})
        button:setPosition({x = 32, y = 32})
        scene:addChild(button)
        -- 2: the touch ended on the button (a click)
        button:addTouchEventListener(function(sender, kind) if kind == 2 then hook() end end))",
     [](InputReentry& test) { test.touchAt(32, 32); }},
    {"background", "function __G__ONBACKGROUND__(entering) if entering then hook() end end",
     [](InputReentry& test) { test.application.emplace().applicationDidEnterBackground(); }},
    {"edit box left by a touch outside", kEditBox, [](InputReentry& test) { editThenEnd(test, kEditingEnds[0]); }},
    {"edit box left by the back key", kEditBox, [](InputReentry& test) { editThenEnd(test, kEditingEnds[1]); }},
    {"edit box left by return", kEditBox, [](InputReentry& test) { editThenEnd(test, kEditingEnds[2]); }},
};

TEST_P(InputReentry, AnEndAndAMainLoopAskedByInputBetweenFramesWaitForTheNextLoop) {
    const InputCase& input = GetParam();
    ok(input.install);
    frame();
    Director* before = director();
    input.deliver(*this);
    expectTheEndWaitsForTheNextLoop(before);
}

// A row's name as a test's name: spaces become underscores.
template <class Row>
std::string rowName(const ::testing::TestParamInfo<Row>& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c) name += *c == ' ' ? '_' : *c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Inputs, InputReentry, ::testing::ValuesIn(kInputCases), rowName<InputCase>);

// An edit box's "ended" and "return" handlers run inside the input stage
// whichever way the editing ends: a frame entry they call raises and
// nothing runs, and the Director's end they ask for (the last scene popped)
// waits for the next main loop, while the control that ended the editing
// and the view that delivered it are still in use.
class EditingEndReentry : public InputFrames, public ::testing::WithParamInterface<EditingEnd> {};

TEST_P(EditingEndReentry, FrameEntriesFromTheEndingHandlersRaiseAndAnEndWaitsForTheNextLoop) {
    ok(kEditBox);
    frame();
    for (const char* event : {"ended", "return"}) {
        for (const char* entry : {"mainLoop", "drawScene"}) {
            SCOPED_TRACE(std::string(event) + " calls " + entry);
            ok("raised = {}; hookedEvent = '" + std::string(event) + "'; function hook() reenter('" +
               std::string(entry) + "') end");
            const unsigned int framesBefore = director()->getTotalFrames();
            editThenEnd(*this, GetParam());
            EXPECT_EQ(eval("#raised"), "1");
            EXPECT_NE(eval("raised[1]").find("ge.Director:" + std::string(entry) + ": called inside a frame; refused"),
                      std::string::npos)
                << eval("raised[1]");
            EXPECT_EQ(director()->getTotalFrames(), framesBefore);
            frame();
            EXPECT_EQ(pixel(4, 4), kRed);
        }
    }
    ok("raised = {}; hookedEvent = 'ended'; function hook() director:popScene() reenter('mainLoop') end");
    Director* before = director();
    editThenEnd(*this, GetParam());
    expectTheEndWaitsForTheNextLoop(before);
}

INSTANTIATE_TEST_SUITE_P(EditBox, EditingEndReentry, ::testing::ValuesIn(kEditingEnds), rowName<EditingEnd>);

}  // namespace
}  // namespace ge::test

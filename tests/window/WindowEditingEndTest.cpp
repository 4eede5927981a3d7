// An edit box in the desktop window (under a virtual X server of the test's
// own, driven with xdotool): a click on the box begins its editing, and a
// click outside it, Escape or Return ends it. The box's "ended" and
// "return" handlers run inside the input stage however the editing ends, so
// the Director's end and the main loop they ask for wait: the loop raises
// in the script, and the view and control still in use stay whole.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "LuaFrameSupport.h"
#include "XSession.h"
#include "core/Director.h"
#include "platform-linux/DesktopWindow.h"
#include "platform-linux/EglView.h"
#include "platform-linux/GLViewImpl.h"
#include "scripting/lua-bindings/manual/LuaModules.h"

namespace ge::test {
namespace {

using namespace std::chrono_literals;

struct WindowEnding {
    const char* name;
    const char* event;    // the handler that asks for the end: "ended" or "return"
    const char* xdotool;  // what the user does; WINDOW is the window's id
};

const WindowEnding kWindowEndings[] = {
    {"click outside", "ended", "mousemove --window WINDOW 4 60 click 1"},
    {"escape", "ended", "key Escape"},
    {"return", "return", "key Return"},
};

// A row shows as its name (not its bytes) in the test's listing.
void PrintTo(const WindowEnding& row, std::ostream* out) { *out << row.name; }

// Handles the window's events until the condition holds (at most 10 s).
bool pumpUntil(DesktopWindow& window, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        window.pollEvents();
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class WindowEditingEnd : public LuaFrameTest, public ::testing::WithParamInterface<WindowEnding> {
protected:
    void SetUp() override {
        if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/setup)";
        LuaFrameTest::SetUp();
        lua::register_lua_modules(L, nullptr);
        lua::register_ui_module(L);
    }
};

TEST_P(WindowEditingEnd, TheEndingHandlersRunInsideTheInputStage) {
    const WindowEnding& ending = GetParam();
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    // This test process alone: GLFW reads the display from the environment.
    setenv("DISPLAY", display.name().c_str(), 1);
    std::string error;
    std::unique_ptr<DesktopWindow> window = DesktopWindow::open(kSide, kSide, "ge-client", {}, &error);
    ASSERT_NE(window, nullptr) << error;
    EglView* view = stage->view->getView();
    // The window made its own context current; the stage draws in its own.
    ASSERT_TRUE(view->makeCurrent());
    window->attach(view, 1.0f);
    const std::string id = windowOf(display.name());
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(xdotool(display.name(), "windowfocus --sync " + id));

    // A single-line box over x 12..52 and, from the top, y 14..24.
    ok(R"(
        director = ge.Director:getInstance()
        scene = ge.Scene:create()
        box = geui.EditBox:create({width = 40, height = 10}, "red2.png")
        box:setAnchorPoint({x = 0, y = 0})
        box:setPosition({x = 12, y = 40})
        box:setInputMode(6)
        scene:addChild(box)
        director:runWithScene(scene)
        heard = ""
        box:registerScriptEditBoxHandler(function(name)
            heard = heard .. name .. ";"
            if name == ")" + std::string(ending.event) + R"(" then
                director:endToLua()
                local ran, message = pcall(function() director:mainLoop() end)
                raised = ran and "ran" or tostring(message)
            end
        end)
    )");
    frame();
    frame();
    Director* before = director();

    ASSERT_TRUE(xdotool(display.name(), "mousemove --window " + id + " 30 19 click 1"));
    ASSERT_TRUE(pumpUntil(*window, [this] { return eval("heard") == "began;"; })) << eval("heard");
    std::string action = ending.xdotool;
    if (const size_t at = action.find("WINDOW"); at != std::string::npos) action.replace(at, 6, id);
    ASSERT_TRUE(xdotool(display.name(), action));
    ASSERT_TRUE(pumpUntil(*window, [this] { return eval("raised") != "nil"; })) << eval("heard");
    EXPECT_NE(eval("raised").find("ge.Director:mainLoop: called inside a frame; refused"), std::string::npos)
        << eval("raised");
    EXPECT_EQ(eval("heard"), "began;ended;return;");
    EXPECT_EQ(Director::getInstance(), before);

    window->attach(nullptr, 1.0f);
    window.reset();
    ASSERT_TRUE(view->makeCurrent());
    LogCapture log;
    Director::getInstance()->mainLoop();  // the purge
    EXPECT_FALSE(log.contains("refused"));
}

INSTANTIATE_TEST_SUITE_P(EditBox, WindowEditingEnd, ::testing::ValuesIn(kWindowEndings),
                         [](const ::testing::TestParamInfo<WindowEnding>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c) name += *c == ' ' ? '_' : *c;
                             return name;
                         });

}  // namespace
}  // namespace ge::test

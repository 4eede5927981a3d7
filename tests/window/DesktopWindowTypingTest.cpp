// Keys typed into the desktop window (under a virtual X server of the
// test's own, driven with xdotool) reach what has the keyboard: the native
// text control being edited, else the engine's text field through the
// input-method dispatcher; with neither, Backspace and Escape are the
// phone's back key.
#include <gtest/gtest.h>


#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "WindowStage.h"
#include "XSession.h"
#include "app/TextInputControl.h"
#include "core/Director.h"
#include "core/IMEDelegate.h"
#include "platform-linux/DesktopWindow.h"
#include "platform-linux/EglView.h"
#include "platform-linux/GLViewImpl.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListenerKeyboard.h"

namespace {

using namespace std::chrono_literals;
using namespace ge::test;

// An engine text field as the dispatcher sees it.
class RecordingField : public ge::IMEDelegate {
public:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, size_t length) override { typed.append(text, length); }
    void deleteBackward() override { typed += "<del>"; }
    std::string typed;
};

// Runs xdotool while handling the window's events.
bool typeWhilePumping(ge::DesktopWindow& window, const std::string& display, const std::string& commands) {
    bool ok = false;
    std::atomic<bool> finished = false;
    std::thread typing([&] {
        ok = xdotool(display, commands);
        finished = true;
    });
    while (!finished) {
        window.pollEvents();
        std::this_thread::sleep_for(1ms);
    }
    typing.join();
    return ok;
}

// Handles the window's events until the condition holds (at most 10 s).
bool pumpUntil(ge::DesktopWindow& window, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        window.pollEvents();
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(DesktopWindowTypingTest, KeysGoWhereTheKeyboardIs) {
    if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/setup)";
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    WindowStage stage(64, 64);
    ASSERT_TRUE(stage.ok()) << stage.error();
    ge::EglView* view = stage.view->getView();

    // The keyboard gets a key of its own for "é" before the window opens.
    // Else xdotool lends an empty key for it and takes it back once typed:
    // a client that reads the key press only after that (a loaded machine)
    // finds no character on the key.
    ASSERT_TRUE(mapKey(display.name(), 255, "eacute"));
    // This test process alone: GLFW reads the display from the environment.
    setenv("DISPLAY", display.name().c_str(), 1);
    std::string error;
    std::unique_ptr<ge::DesktopWindow> window = ge::DesktopWindow::open(64, 64, "ge-client", {}, &error);
    ASSERT_NE(window, nullptr) << error;
    // The window made its own context current; the stage draws in its own.
    ASSERT_TRUE(view->makeCurrent());
    window->attach(view, 1.0f);
    const std::string id = windowOf(display.name());
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(xdotool(display.name(), "windowfocus --sync " + id));

    std::vector<std::string> keys;
    auto* listener = ge::EventListenerKeyboard::create();
    listener->onKeyPressed = [&keys](int code, ge::Event*) { keys.push_back("pressed " + std::to_string(code)); };
    listener->onKeyReleased = [&keys](int code, ge::Event*) { keys.push_back("released " + std::to_string(code)); };
    stage.director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    RecordingField field;

    {
        SCOPED_TRACE("a native text control is edited");
        platform::TextInputControl control(platform::TextInputControl::Kind::SINGLE_LINE, ge::Rect(0, 0, 60, 20));
        ASSERT_TRUE(control.becomeFirstResponder());
        ASSERT_TRUE(typeWhilePumping(*window, display.name(), "type --delay 100 'h\xC3\xA9x'"));
        ASSERT_TRUE(xdotool(display.name(), "key BackSpace"));
        ASSERT_TRUE(xdotool(display.name(), "type 'y'"));
        EXPECT_TRUE(pumpUntil(*window, [&] { return control.text() == "h\xC3\xA9y"; })) << control.text();
        control.resignFirstResponder();
    }
    {
        SCOPED_TRACE("an engine text field has the keyboard");
        ASSERT_TRUE(field.attachWithIME());
        stage.view->setIMEKeyboardState(true);
        ASSERT_TRUE(view->isFirstResponder());
        ASSERT_TRUE(xdotool(display.name(), "type 'ab'"));
        ASSERT_TRUE(xdotool(display.name(), "key BackSpace Return"));
        EXPECT_TRUE(pumpUntil(*window, [&] { return field.typed == "ab<del>\n"; })) << field.typed;
        stage.view->setIMEKeyboardState(false);
    }
    EXPECT_TRUE(keys.empty()) << keys.front();

    {
        SCOPED_TRACE("nothing has the keyboard");
        ASSERT_TRUE(xdotool(display.name(), "type 'q'"));
        ASSERT_TRUE(xdotool(display.name(), "key BackSpace Escape"));
        EXPECT_TRUE(pumpUntil(*window, [&] { return keys.size() >= 6; }));
        // Q is a key of its own (KEY_Q, 140); Backspace and Escape are the
        // back key.
        EXPECT_EQ(keys, (std::vector<std::string>{"pressed 140", "released 140", "pressed 7", "released 7",
                                                  "pressed 7", "released 7"}));
        // Typing without a text field types nothing.
        EXPECT_EQ(field.typed, "ab<del>\n");
    }
    stage.director->getEventDispatcher()->removeEventListener(listener);
    field.detachWithIME();
    window->attach(nullptr, 1.0f);
    window.reset();
    ASSERT_TRUE(view->makeCurrent());
}

}  // namespace

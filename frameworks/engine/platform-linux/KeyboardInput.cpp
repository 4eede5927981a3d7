#include "platform-linux/KeyboardInput.h"

#include "app/TextInputControl.h"
#include "core/Director.h"
#include "core/EventKeyboard.h"
#include "core/EventSink.h"
#include "core/FrameScope.h"
#include "platform-linux/EglView.h"

namespace ge::keyboard {

bool isTaken(const EglView* view) {
    return platform::TextInputControl::firstResponder() != nullptr || (view && view->isFirstResponder());
}

// What a user does to the text being edited is input: the editing
// callbacks it raises (an edit box's "changed", "ended" and "return" to
// scripts) run inside the input stage, as a listener's would.
void typeText(EglView* view, const std::string& utf8) {
    FrameScope scope(FrameStage::Input, "keyboard::typeText");
    if (!scope.entered()) return;
    if (platform::TextInputControl* control = platform::TextInputControl::firstResponder()) {
        control->typeText(utf8);
    } else if (view) {
        view->insertText(utf8);
    }
}

void deleteBackward(EglView* view) {
    FrameScope scope(FrameStage::Input, "keyboard::deleteBackward");
    if (!scope.entered()) return;
    if (platform::TextInputControl* control = platform::TextInputControl::firstResponder()) {
        control->deleteBackward();
    } else if (view) {
        view->deleteBackward();
    }
}

void pressReturn(EglView* view) {
    FrameScope scope(FrameStage::Input, "keyboard::pressReturn");
    if (!scope.entered()) return;
    if (platform::TextInputControl* control = platform::TextInputControl::firstResponder()) {
        control->pressReturn();
    } else if (view) {
        view->insertText("\n");
    }
}

void sendKey(int code, bool pressed) {
    Director* director = Director::getInstance();
    EventSink* sink = director ? director->getEventSink() : nullptr;
    if (!sink) return;
    EventKeyboard event(code, pressed);
    sink->deliverInput(&event);
}

namespace {
// The back key's press ended an editing: its release goes nowhere either.
bool g_backKeyEndedEditing = false;
}  // namespace

bool endEditing() {
    FrameScope scope(FrameStage::Input, "keyboard::endEditing");
    if (!scope.entered()) return false;
    platform::TextInputControl* control = platform::TextInputControl::firstResponder();
    return control && control->resignFirstResponder();
}

void sendBackKey(bool pressed) {
    if (pressed && endEditing()) {
        g_backKeyEndedEditing = true;
        return;
    }
    if (!pressed && g_backKeyEndedEditing) {
        g_backKeyEndedEditing = false;
        return;
    }
    sendKey(kBackKeyCode, pressed);
}

}  // namespace ge::keyboard

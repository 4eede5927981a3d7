#include "platform-linux/KeyboardInput.h"

#include <iterator>

#include "app/TextInputControl.h"
#include "core/Director.h"
#include "core/EventKeyboard.h"
#include "core/EventSink.h"
#include "core/FrameScope.h"
#include "core/KeyCodes.h"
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
// An Escape pressed while the keyboard was taken is the back key until its
// release.
bool g_escapeHeldAsBackKey = false;

// What the keys from KEY_SPACE to KEY_TILDE type, in the order of their
// codes (the caret sits after the percent sign there, not after the
// brackets as in ASCII), then the signs after them.
constexpr std::string_view kPrintableKeys =
    " !\"#$%^&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]_`abcdefghijklmnopqrstuvwxyz{|}~";
constexpr std::string_view kSignKeys[] = {"\u20AC", "\u00A3", "\u00A5", "\u00B7"};
static_assert(kPrintableKeys.size() ==
              static_cast<size_t>(KeyCode::KEY_TILDE) - static_cast<size_t>(KeyCode::KEY_SPACE) + 1);
static_assert(static_cast<int>(KeyCode::KEY_MIDDLE_DOT) - static_cast<int>(KeyCode::KEY_EURO) + 1 ==
              static_cast<int>(std::size(kSignKeys)));

bool isReturnKey(int code) {
    return code == static_cast<int>(KeyCode::KEY_ENTER) || code == static_cast<int>(KeyCode::KEY_KP_ENTER) ||
           code == static_cast<int>(KeyCode::KEY_RETURN);
}
}  // namespace

bool endEditing() {
    FrameScope scope(FrameStage::Input, "keyboard::endEditing");
    if (!scope.entered()) return false;
    platform::TextInputControl* control = platform::TextInputControl::firstResponder();
    return control && control->resignFirstResponder();
}

bool sendBackKey(bool pressed) {
    if (pressed && endEditing()) {
        g_backKeyEndedEditing = true;
        return true;
    }
    if (!pressed && g_backKeyEndedEditing) {
        g_backKeyEndedEditing = false;
        return true;
    }
    sendKey(kBackKeyCode, pressed);
    return false;
}

std::string_view typedText(int code) {
    const int space = static_cast<int>(KeyCode::KEY_SPACE);
    const int euro = static_cast<int>(KeyCode::KEY_EURO);
    if (code >= space && code <= static_cast<int>(KeyCode::KEY_TILDE)) {
        return kPrintableKeys.substr(static_cast<size_t>(code - space), 1);
    }
    if (code >= euro && code <= static_cast<int>(KeyCode::KEY_MIDDLE_DOT)) return kSignKeys[code - euro];
    return {};
}

bool sendCodedKey(EglView* view, int code, bool pressed) {
    if (code == kBackKeyCode) return sendBackKey(pressed);
    const bool escape = code == static_cast<int>(KeyCode::KEY_ESCAPE);
    if (escape && !pressed && g_escapeHeldAsBackKey) {
        g_escapeHeldAsBackKey = false;
        return sendBackKey(false);
    }
    if (!isTaken(view)) {
        sendKey(code, pressed);
        return false;
    }
    const std::string_view text = typedText(code);
    if (!pressed) return !text.empty() || isReturnKey(code);
    if (escape) {
        g_escapeHeldAsBackKey = true;
        return sendBackKey(true);
    }
    if (!text.empty()) {
        typeText(view, std::string(text));
        return true;
    }
    if (isReturnKey(code)) {
        pressReturn(view);
        return true;
    }
    return false;
}

}  // namespace ge::keyboard

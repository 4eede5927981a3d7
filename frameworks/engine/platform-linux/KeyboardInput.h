#pragma once
// Where a user's keys go. Typing goes to the native text control being
// edited (platform/app/TextInputControl) when there is one, else to the
// platform view and through it to the input-method dispatcher. The phone's
// back key goes to the keyboard listeners as key code 7, the code the
// scripts' keypad handlers read as "backClicked". The console's keyboard
// command and the desktop window both type through here. Each is input:
// it opens the frame guard's input stage (core/FrameScope.h) before it
// reaches the control, whose edit box callbacks run scripts, so a frame
// entry such a script calls raises. Main thread only.
#include <string>
#include <string_view>

namespace ge {

class EglView;

namespace keyboard {

constexpr int kBackKeyCode = 7;

// A native text control is being edited, or the view took the keyboard for
// a text field of the engine's own.
bool isTaken(const EglView* view);

void typeText(EglView* view, const std::string& utf8);
void deleteBackward(EglView* view);
// A native control presses its return key; the view is sent a newline.
void pressReturn(EglView* view);

// The back key pressed or released, as a keyboard event for the Director's
// event dispatcher. While a native text control is edited the back key ends
// the editing instead, as on the phone, and its release is not sent either:
// true for that press and that release.
bool sendBackKey(bool pressed);
// Ends the editing of the native text control being edited (its delegate
// hears it, as when the phone's keyboard is put away); false when none was.
bool endEditing();
// A key event with `code`, as the Director's event sink hears keys.
void sendKey(int code, bool pressed);

// What a key of the engine's code (core/KeyCodes.h) types: "a" for KEY_A,
// "A" for KEY_CAPITAL_A, "7" for KEY_7, " " for KEY_SPACE, "!" for
// KEY_EXCLAM and so on for every printable ASCII sign, and the euro,
// pound, yen and middle-dot signs; empty for a key that types nothing.
std::string_view typedText(int code);

// A key given only by its engine code (a replayed key line), sent where a
// user's key goes. While the keyboard is taken (isTaken), a press of a key
// that types (typedText) types it, Return (KEY_ENTER, KEY_KP_ENTER,
// KEY_RETURN) presses return, Escape is the back key (it ends a native
// control's editing, and its release goes nowhere), and the keyboard's
// other keys reach nothing, as in the desktop window; a key's release that
// types or returns is the keyboard's too. The back key (7) always goes
// through sendBackKey. Otherwise the key reaches the listeners (sendKey).
// True when the text being edited took the key (it typed, returned, ended
// the editing or was such a key's release).
bool sendCodedKey(EglView* view, int code, bool pressed);

}  // namespace keyboard
}  // namespace ge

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
// the editing instead, as on the phone, and its release is not sent either.
void sendBackKey(bool pressed);
// Ends the editing of the native text control being edited (its delegate
// hears it, as when the phone's keyboard is put away); false when none was.
bool endEditing();
// A key event with `code`, as the Director's event sink hears keys.
void sendKey(int code, bool pressed);

}  // namespace keyboard
}  // namespace ge

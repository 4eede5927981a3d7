#pragma once
// Waits for the input-method dispatcher (IMEDispatcher, with text input):
// the GL view's calls into it, gathered in one place. No dispatcher exists
// yet, so every call here does nothing; when it is built, each body becomes
// the IMEDispatcher call its name gives and this seam goes. Rectangles are in design units with the
// origin at the bottom left; durations in seconds.
#include <cstddef>

#include "core/math/Geometry.h"

namespace ge::imeseam {

void dispatchInsertText(const char* text, size_t length);
void dispatchDeleteBackward();
void dispatchKeyboardWillShow(const Rect& begin, const Rect& end, float duration);
void dispatchKeyboardDidShow(const Rect& begin, const Rect& end, float duration);
void dispatchKeyboardWillHide(const Rect& begin, const Rect& end, float duration);
void dispatchKeyboardDidHide(const Rect& begin, const Rect& end, float duration);

}  // namespace ge::imeseam

#pragma once
// The GL view's calls into the input-method dispatcher, gathered in one
// place while the dispatcher (IMEDispatcher, text input) is built apart.
// Until it lands every call here does nothing; then each body becomes the
// IMEDispatcher call its name gives. Rectangles are in design units with the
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

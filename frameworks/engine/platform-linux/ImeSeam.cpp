/*
 * Empty bodies let the callers link and run; the arguments are ignored, so no text or keyboard
 * notice goes anywhere.
 */
#include "platform-linux/ImeSeam.h"

namespace ge::imeseam {

void dispatchInsertText(const char*, size_t) {}
void dispatchDeleteBackward() {}
void dispatchKeyboardWillShow(const Rect&, const Rect&, float) {}
void dispatchKeyboardDidShow(const Rect&, const Rect&, float) {}
void dispatchKeyboardWillHide(const Rect&, const Rect&, float) {}
void dispatchKeyboardDidHide(const Rect&, const Rect&, float) {}

}  // namespace ge::imeseam

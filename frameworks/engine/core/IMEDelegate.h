#pragma once
// An object that can take keyboard text (when attached) or wants to hear
// about the on-screen keyboard. It registers with the input-method
// dispatcher when constructed and unregisters when destroyed. The defaults
// refuse attaching and detaching, so a delegate that overrides nothing is
// never attached. Main thread only.
#include <cstddef>
#include <string>

#include "core/math/Geometry.h"

namespace ge {

// The keyboard's frames before and after its animation, in the GL view's
// design units (origin at the bottom left), and the animation's duration.
struct KeyboardNotificationInfo {
    Rect beginRect;
    Rect endRect;
    float animationDuration = 0.0f;
};

class IMEDelegate {
public:
    virtual ~IMEDelegate();

    // Ask the dispatcher; its answer.
    virtual bool attachWithIME();
    virtual bool detachWithIME();

    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}
    // UTF-8, `length` bytes, not necessarily zero-terminated.
    virtual void insertText(const char* text, size_t length) {}
    virtual void deleteBackward() {}
    virtual const std::string& getContentText();

    virtual void keyboardWillShow(KeyboardNotificationInfo& info) {}
    virtual void keyboardDidShow(KeyboardNotificationInfo& info) {}
    virtual void keyboardWillHide(KeyboardNotificationInfo& info) {}
    virtual void keyboardDidHide(KeyboardNotificationInfo& info) {}

protected:
    IMEDelegate();
    IMEDelegate(const IMEDelegate&) = delete;
    IMEDelegate& operator=(const IMEDelegate&) = delete;
};

}  // namespace ge

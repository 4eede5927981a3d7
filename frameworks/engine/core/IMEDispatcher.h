#pragma once
// The one input-method dispatcher of the process. It keeps the registered
// delegates (newest first, each once, not owned) and at most one attached
// delegate, which alone receives typed text and the delete-backward key;
// every registered delegate hears the keyboard notifications. The platform
// view is its only producer. Refusals are false results or silent no-ops.
//
// Attaching D: D must be registered; when O is attached (D itself
// included), O must agree to detach and D to attach, then O is detached
// (didDetachWithIME) before D is attached (didAttachWithIME). With nothing
// attached only D's consent is asked. Detaching D: D must be the attached
// delegate and agree. Main thread only.
#include <cstddef>
#include <list>

#include "core/IMEDelegate.h"

namespace ge {

class IMEDispatcher {
public:
    static IMEDispatcher* getInstance();

    void addDelegate(IMEDelegate* delegate);
    // An attached delegate is let go without didDetachWithIME.
    void removeDelegate(IMEDelegate* delegate);
    bool attachDelegateWithIME(IMEDelegate* delegate);
    bool detachDelegateWithIME(IMEDelegate* delegate);

    void dispatchInsertText(const char* text, size_t length);
    void dispatchDeleteBackward();
    void dispatchKeyboardWillShow(KeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(KeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(KeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(KeyboardNotificationInfo& info);

    // The attached delegate, or null.
    IMEDelegate* getAttachedDelegate() const { return _delegateWithIme; }
    bool isRegistered(IMEDelegate* delegate) const;

private:
    IMEDispatcher() = default;
    void notifyAll(void (IMEDelegate::*notification)(KeyboardNotificationInfo&), KeyboardNotificationInfo& info);

    std::list<IMEDelegate*> _delegates;
    IMEDelegate* _delegateWithIme = nullptr;
};

}  // namespace ge

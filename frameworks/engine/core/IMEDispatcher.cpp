#include "core/IMEDispatcher.h"

#include <algorithm>
#include <vector>

namespace ge {

// ---------------------------------------------------------------- IMEDelegate

IMEDelegate::IMEDelegate() { IMEDispatcher::getInstance()->addDelegate(this); }

IMEDelegate::~IMEDelegate() { IMEDispatcher::getInstance()->removeDelegate(this); }

bool IMEDelegate::attachWithIME() { return IMEDispatcher::getInstance()->attachDelegateWithIME(this); }

bool IMEDelegate::detachWithIME() { return IMEDispatcher::getInstance()->detachDelegateWithIME(this); }

const std::string& IMEDelegate::getContentText() {
    static const std::string empty;
    return empty;
}

// -------------------------------------------------------------- IMEDispatcher

IMEDispatcher* IMEDispatcher::getInstance() {
    static IMEDispatcher instance;
    return &instance;
}

bool IMEDispatcher::isRegistered(IMEDelegate* delegate) const {
    return delegate && std::find(_delegates.begin(), _delegates.end(), delegate) != _delegates.end();
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate) {
    if (!delegate || isRegistered(delegate)) return;
    _delegates.push_front(delegate);
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate) {
    if (!isRegistered(delegate)) return;
    if (_delegateWithIme == delegate) _delegateWithIme = nullptr;
    _delegates.remove(delegate);
}

bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate) {
    if (!isRegistered(delegate)) return false;
    if (IMEDelegate* old = _delegateWithIme) {
        if (!old->canDetachWithIME() || !delegate->canAttachWithIME()) return false;
        _delegateWithIme = nullptr;
        old->didDetachWithIME();
    } else if (!delegate->canAttachWithIME()) {
        return false;
    }
    _delegateWithIme = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate) {
    if (!delegate || delegate != _delegateWithIme) return false;
    if (!delegate->canDetachWithIME()) return false;
    _delegateWithIme = nullptr;
    delegate->didDetachWithIME();
    return true;
}

void IMEDispatcher::dispatchInsertText(const char* text, size_t length) {
    if (text && length > 0 && _delegateWithIme) _delegateWithIme->insertText(text, length);
}

void IMEDispatcher::dispatchDeleteBackward() {
    if (_delegateWithIme) _delegateWithIme->deleteBackward();
}

void IMEDispatcher::notifyAll(void (IMEDelegate::*notification)(KeyboardNotificationInfo&),
                              KeyboardNotificationInfo& info) {
    // A delegate may be destroyed (and so unregistered) by a notification:
    // walk a copy and skip whoever left meanwhile.
    const std::vector<IMEDelegate*> delegates(_delegates.begin(), _delegates.end());
    for (IMEDelegate* delegate : delegates) {
        if (isRegistered(delegate)) (delegate->*notification)(info);
    }
}

void IMEDispatcher::dispatchKeyboardWillShow(KeyboardNotificationInfo& info) {
    notifyAll(&IMEDelegate::keyboardWillShow, info);
}
void IMEDispatcher::dispatchKeyboardDidShow(KeyboardNotificationInfo& info) {
    notifyAll(&IMEDelegate::keyboardDidShow, info);
}
void IMEDispatcher::dispatchKeyboardWillHide(KeyboardNotificationInfo& info) {
    notifyAll(&IMEDelegate::keyboardWillHide, info);
}
void IMEDispatcher::dispatchKeyboardDidHide(KeyboardNotificationInfo& info) {
    notifyAll(&IMEDelegate::keyboardDidHide, info);
}

}  // namespace ge

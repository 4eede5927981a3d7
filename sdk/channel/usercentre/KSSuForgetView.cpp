/*
 * Builds the reset form in the constructor and drives it from button taps and the Return key. A
 * commit must pass isOK, then goes out through ks_panel::post under the _sending guard. A refusal
 * shows its text and keeps the input; success shows the reply's message and closes the panel after
 * kCloseDelay.
 */
#include "channel/usercentre/KSSuForgetView.h"

#include "channel/account/KSFormParts.h"
#include "channel/core/ZOQWindowManager.h"
#include "channel/usercentre/KSPanelPost.h"

namespace ui = platform::ui;
using ks_form::button;
using ks_form::field;

ge::RefPtr<KSSuForgetView> KSSuForgetView::create() { return ui::make<KSSuForgetView>(); }

KSSuForgetView::KSSuForgetView() {
    ks_form::titledPanel(this, kWidth, kHeight, "找回密码");

    _num = field({15, 50, 270, 40}, "请输入手机号", "numF");
    _pwd = field({15, 100, 220, 40}, "请设置新密码", "pwdF");
    _pwd->input().setSecureTextEntry(true);
    _code = field({15, 150, 170, 40}, "请输入验证码", "codeF");
    for (ui::TextField* f : {_num.get(), _pwd.get(), _code.get()}) {
        f->input().setDelegate(this);
        addSubview(f);
    }
    _showPwd = button({245, 100, 40, 40}, "显示", "showPwdBtn");
    // Button actions capture a plain this: the panel owns its buttons, so a counted reference here
    // would be a cycle.
    _showPwd->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { showPwdOrHide(); });
    addSubview(_showPwd.get());
    _codeButton = KSCodeButton::create({195, 150, 90, 40});
    _codeButton->setAccessibilityId("codeBtn");
    _codeButton->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doSendCode(); });
    addSubview(_codeButton.get());

    auto close = button({15, 250, 127.5, 44}, "返回", "closeBtn");
    close->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doClose(); });
    addSubview(close.get());
    auto commit = ks_form::mainButton({157.5, 250, 127.5, 44}, "确认", "commitBtn");
    commit->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doCommit(); });
    addSubview(commit.get());
    _sending.addButton(commit.get());
}

KSSuForgetView::~KSSuForgetView() {
    // The fields are reference counted and may outlive the panel, so they must stop pointing at it
    // as their delegate.
    for (ui::TextField* f : {_num.get(), _pwd.get(), _code.get()}) f->input().setDelegate(nullptr);
}

// Reports only the first failed check, in field order. Lengths count UTF-16 units and the phone's
// characters aren't looked at: 10 units fail, any 11 pass; a password of 5 fails, 6 passes.
bool KSSuForgetView::isOK() {
    const char* message = nullptr;
    if (_num->input().utf16Text().size() != 11) message = "请输入正确的手机号";
    else if (_pwd->input().utf16Text().size() < 6) message = "密码不少于6位";
    else if (_code->input().utf16Text().empty()) message = "请输入验证码";
    if (!message) return true;
    ZOQMessage::showMessage(std::string(message), this);
    return false;
}

void KSSuForgetView::doSendCode() { _codeButton->requestCode(_num->text(), "", "5", this); }

void KSSuForgetView::doCommit() {
    if (!isOK()) return;
    // The reply comes later, so the closure's reference keeps the panel alive until then.
    ge::RefPtr<KSSuForgetView> self(this);
    const ge::ValueMap parameters{{"phone", ge::Value(_num->text())},
                                  {"yzm", ge::Value(_code->text())},
                                  {"password", ge::Value(_pwd->text())}};
    ks_panel::post("Sdkhome/forgetpassword", parameters, this, _sending, [self](const ks_panel::Answer& answer) {
        if (!answer.accepted) {
            ZOQMessage::showMessage(ks_panel::refusalText(answer), self.get());
            return;
        }
        ZOQMessage::showMessage(answer.message, self.get());
        // The password is reset: the commit stays off until the panel goes.
        ui::InFlightGuard::HoldPtr closing = self->_sending.begin();
        // The timer holds both the panel and the new hold for half a second. begin() may give no
        // hold, hence the check before end().
        ui::Clock::shared().after(kCloseDelay, [self, closing] {
            self->doClose();
            if (closing) closing->end();
        });
    });
}

void KSSuForgetView::doClose() {
    // Leaving the superview can drop the last outside reference; this one keeps the panel valid to
    // the end of the method.
    ge::RefPtr<KSSuForgetView> self(this);
    for (ui::TextField* f : {_num.get(), _pwd.get(), _code.get()}) f->setText("");
    // Only a cover of the panel's own may go with it; otherwise the superview belongs to the host
    // and stays.
    if (isShowCover && superview()) superview()->removeFromSuperview();
    removeFromSuperview();
}

void KSSuForgetView::showPwdOrHide() {
    _showPwd->setSelected(!_showPwd->isSelected());
    // Selected means readable: the first tap selects the button and turns secure entry off, the
    // next reverses both.
    _pwd->input().setSecureTextEntry(!_showPwd->isSelected());
}

bool KSSuForgetView::shouldReturn(platform::TextInputControl* control) {
    control->resignFirstResponder();
    // Return walks from phone to password to code; in the code field it only ends editing.
    if (control == &_num->input()) _pwd->input().becomeFirstResponder();
    else if (control == &_pwd->input()) _code->input().becomeFirstResponder();
    return true;
}

void KSSuForgetView::touchesBegan(const ui::Touch&) { ks_form::endEditing(this); }

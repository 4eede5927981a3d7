/*
 * Collects a name and an identity number and sends them through the shared ks_realname check.
 * doCommit validates the fields and submits; success runs rzBlock and then leave(), which the
 * close button also uses.
 */
#include "channel/usercentre/KSSuRzView.h"

#include "channel/account/KSFormParts.h"
#include "channel/account/KSLoginRzView.h"

namespace ui = platform::ui;
using ks_form::button;
using ks_form::field;

ge::RefPtr<KSSuRzView> KSSuRzView::create() { return ui::make<KSSuRzView>(); }

KSSuRzView::KSSuRzView() {
    ks_form::titledPanel(this, kWidth, kHeight, "实名认证");

    _name = field({15, 50, 270, 40}, "请输入真实姓名", "nameF");
    _code = field({15, 100, 270, 40}, "请输入身份证号", "codeF");
    for (ui::TextField* f : {_name.get(), _code.get()}) {
        f->input().setDelegate(this);
        addSubview(f);
    }
    _close = button({15, 190, 127.5, 44}, "关闭", "closeBtn");
    _close->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doClose(); });
    addSubview(_close.get());
    auto commit = ks_form::mainButton({157.5, 190, 127.5, 44}, "提交", "commitBtn");
    commit->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doCommit(); });
    addSubview(commit.get());
    _sending.addButton(commit.get());
}

// The fields are reference counted and may outlive the panel, so they must not keep a pointer to
// it.
KSSuRzView::~KSSuRzView() {
    for (ui::TextField* f : {_name.get(), _code.get()}) f->input().setDelegate(nullptr);
}

void KSSuRzView::setLoginData(std::shared_ptr<LoginResult> loginData) {
    _loginData = std::move(loginData);
    _close->setHidden(true);
}

bool KSSuRzView::isOK() { return ks_realname::fieldsOK(_name.get(), _code.get(), this); }

void KSSuRzView::doCommit() {
    if (!isOK()) return;
    // The callbacks hold this reference, so the panel outlives its removal from the screen while a
    // request is pending.
    ge::RefPtr<KSSuRzView> self(this);
    ks_realname::submit(_name->text(), _code->text(), this, _sending, [self] { return self->_loginData; }, [self] {
        // One report of the success: closing here does not report again.
        if (auto block = self->rzBlock) block();
        self->leave(false);
    });
}

// Removing the panel may drop its last outside reference; `self` keeps the object valid until the
// end.
void KSSuRzView::leave(bool reportWithoutCover) {
    ge::RefPtr<KSSuRzView> self(this);
    _name->setText("");
    _code->setText("");
    if (isShowCover) {
        // With isShowCover set, the superview is the cover itself, so it goes too.
        if (superview()) superview()->removeFromSuperview();
    } else if (reportWithoutCover) {
        // The local copy stays valid if the callback replaces rzBlock.
        if (auto block = rzBlock) block();
    }
    removeFromSuperview();
}

void KSSuRzView::doClose() { leave(true); }

bool KSSuRzView::shouldReturn(platform::TextInputControl* control) {
    control->resignFirstResponder();
    if (control == &_name->input()) _code->input().becomeFirstResponder();
    return true;
}

void KSSuRzView::touchesBegan(const ui::Touch&) { ks_form::endEditing(this); }

/*
 * Lays out a one-field form and sends its code with the session's account details. doCommit
 * refuses an empty code, then posts under the _sending guard; an accepted answer runs backBlock
 * and closes the panel, while a refusal only shows its text.
 */
#include "channel/usercentre/KSSuJieView.h"

#include "channel/account/KSFormParts.h"
#include "channel/core/ShareVale.h"
#include "channel/core/ZOQWindowManager.h"
#include "channel/usercentre/KSPanelPost.h"

namespace ui = platform::ui;
using ks_form::button;
using ks_form::field;

ge::RefPtr<KSSuJieView> KSSuJieView::create() { return ui::make<KSSuJieView>(); }

KSSuJieView::KSSuJieView() {
    ks_form::titledPanel(this, kWidth, kHeight, "解绑手机");

    _code = field({15, 50, 170, 40}, "请输入验证码", "codeF");
    _code->input().setDelegate(this);
    addSubview(_code.get());
    _codeButton = KSCodeButton::create({195, 50, 90, 40});
    _codeButton->setAccessibilityId("codeBtn");
    _codeButton->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doGetCode(); });
    addSubview(_codeButton.get());

    auto close = button({15, 150, 127.5, 44}, "返回", "closeBtn");
    close->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doClose(); });
    addSubview(close.get());
    auto commit = ks_form::mainButton({157.5, 150, 127.5, 44}, "确认解绑", "commitBtn");
    commit->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doCommit(); });
    addSubview(commit.get());
    _sending.addButton(commit.get());
}

KSSuJieView::~KSSuJieView() { _code->input().setDelegate(nullptr); }

void KSSuJieView::doGetCode() {
    // The phone argument stays empty because the user types none here; the session's user name
    // identifies the account instead, or "" when there is none.
    _codeButton->requestCode("", ShareVale::sharedInstance()->userName().value_or(""), "7", this);
}

void KSSuJieView::doCommit() {
    if (_code->input().utf16Text().empty()) {
        ZOQMessage::showMessage(std::string("请输入验证码"), this);
        return;
    }
    ks_form::endEditing(this);
    ShareVale* session = ShareVale::sharedInstance();
    // Values the session lacks are sent as empty strings, so all four keys are present in each
    // request.
    const ge::ValueMap parameters{
        {"code", ge::Value(_code->text())},
        {"username", ge::Value(session->userName().value_or(""))},
        {"cpsId", ge::Value(session->chanelid().value_or(""))},
        {"appid", ge::Value(session->appID().value_or(""))},
    };
    ge::RefPtr<KSSuJieView> self(this);
    ks_panel::post(kPath, parameters, this, _sending, [self](const ks_panel::Answer& answer) {
        if (!answer.accepted) {
            ZOQMessage::showMessage(ks_panel::refusalText(answer), self.get());
            return;
        }
        // The block is copied first, so it may replace or clear backBlock while it runs. It runs
        // before doClose, with the panel not yet removed by this reply.
        if (auto block = self->backBlock) block();
        self->doClose();
    });
}

void KSSuJieView::doClose() {
    ge::RefPtr<KSSuJieView> self(this);
    _code->setText("");
    // The superview is removed without any flag to check, so the host must put the panel in a
    // cover of its own; placed straight in a page's view, it would take that view away too.
    if (superview()) superview()->removeFromSuperview();
    removeFromSuperview();
}

bool KSSuJieView::shouldReturn(platform::TextInputControl* control) {
    control->resignFirstResponder();
    return true;
}

void KSSuJieView::touchesBegan(const ui::Touch&) { ks_form::endEditing(this); }

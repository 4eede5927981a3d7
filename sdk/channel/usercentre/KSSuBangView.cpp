/*
 * Checks the typed input locally, then sends it through ks_panel::post. The code button makes its
 * own request, while the confirm button is registered with _sending, the guard handed to the post.
 * An accepted answer reaches backBlock first and doClose second; a refused one only shows its
 * text.
 */
#include "channel/usercentre/KSSuBangView.h"

#include "channel/account/KSFormParts.h"
#include "channel/core/ShareVale.h"
#include "channel/core/ZOQWindowManager.h"
#include "channel/usercentre/KSPanelPost.h"

namespace ui = platform::ui;
using ks_form::button;
using ks_form::field;

ge::RefPtr<KSSuBangView> KSSuBangView::create() { return ui::make<KSSuBangView>(); }

KSSuBangView::KSSuBangView() {
    ks_form::titledPanel(this, kWidth, kHeight, "绑定手机");

    _num = field({15, 50, 270, 40}, "请输入手机号", "numF");
    _code = field({15, 100, 170, 40}, "请输入验证码", "codeF");
    for (ui::TextField* f : {_num.get(), _code.get()}) {
        f->input().setDelegate(this);
        addSubview(f);
    }
    _codeButton = KSCodeButton::create({195, 100, 90, 40});
    _codeButton->setAccessibilityId("codeBtn");
    _codeButton->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doSendCode(); });
    addSubview(_codeButton.get());

    auto close = button({15, 200, 127.5, 44}, "返回", "closeBtn");
    close->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doClose(); });
    addSubview(close.get());
    auto commit = ks_form::mainButton({157.5, 200, 127.5, 44}, "确认绑定", "commitBtn");
    commit->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doCommit(); });
    addSubview(commit.get());
    _sending.addButton(commit.get());
}

// The fields hold this panel as a plain delegate pointer, so it is cleared here in case a field
// outlives the panel.
KSSuBangView::~KSSuBangView() {
    for (ui::TextField* f : {_num.get(), _code.get()}) f->input().setDelegate(nullptr);
}

// The number is judged by length alone, 11 UTF-16 units, and the code only has to be non-empty.
// The first failing check supplies the message.
bool KSSuBangView::isOK() {
    const char* message = nullptr;
    if (_num->input().utf16Text().size() != 11) message = "请输入正确的手机号";
    else if (_code->input().utf16Text().empty()) message = "请输入验证码";
    if (!message) return true;
    ZOQMessage::showMessage(std::string(message), this);
    return false;
}

void KSSuBangView::doSendCode() { _codeButton->requestCode(_num->text(), "", "4", this); }

void KSSuBangView::doCommit() {
    if (!isOK()) return;
    ks_form::endEditing(this);
    ShareVale* session = ShareVale::sharedInstance();
    const ge::ValueMap parameters{
        {"username", ge::Value(session->userName().value_or(""))},
        {"tel", ge::Value(_num->text())},
        {"newcode", ge::Value(_code->text())},
        {"cpsId", ge::Value(session->chanelid().value_or(""))},
        {"appid", ge::Value(session->appID().value_or(""))},
    };
    // The number as sent: the reply may come after the field changed.
    const std::string masked = ks_panel::maskedPhone(_num->input().utf16Text());
    // Captured by the callback, this reference keeps the panel alive until the answer arrives,
    // even if it was closed meanwhile.
    ge::RefPtr<KSSuBangView> self(this);
    ks_panel::post(kPath, parameters, this, _sending, [self, masked](const ks_panel::Answer& answer) {
        if (!answer.accepted) {
            ZOQMessage::showMessage(ks_panel::refusalText(answer), self.get());
            return;
        }
        // The block is copied first, so the host may replace or clear backBlock while it runs.
        if (auto block = self->backBlock) block(masked);
        self->doClose();
    });
}

void KSSuBangView::doClose() {
    // Removing the cover can drop the last other reference to the panel; self keeps it valid until
    // the end of this method.
    ge::RefPtr<KSSuBangView> self(this);
    for (ui::TextField* f : {_num.get(), _code.get()}) f->setText("");
    if (superview()) superview()->removeFromSuperview();
    removeFromSuperview();
}

bool KSSuBangView::shouldReturn(platform::TextInputControl* control) {
    control->resignFirstResponder();
    // Return on the number field moves on to the code field; on the code field it only gives up
    // the focus.
    if (control == &_num->input()) _code->input().becomeFirstResponder();
    return true;
}

void KSSuBangView::touchesBegan(const ui::Touch&) { ks_form::endEditing(this); }

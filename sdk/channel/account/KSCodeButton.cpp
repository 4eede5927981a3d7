/*
 * Takes the button through one cycle of request, countdown and ready again. requestCode() gets a
 * hold from the in-flight guard; a failure ends it at once, while a success parks it in a member
 * until tick() reaches zero. Timer, counter and parked hold are set together on success.
 */
#include "channel/account/KSCodeButton.h"

#include "channel/account/KSFormParts.h"
#include "channel/core/ZOQWindowManager.h"
#include "channel/net/KSLoginAPI.h"

namespace ui = platform::ui;

namespace {
std::string secondsTitle(int seconds) { return "剩余" + std::to_string(seconds) + "秒"; }
}  // namespace

ge::RefPtr<KSCodeButton> KSCodeButton::create(const ui::Rect& frame) { return ui::make<KSCodeButton>(frame); }

KSCodeButton::KSCodeButton(const ui::Rect& frame) : ui::Button(frame) {
    setTitle("获取验证码");
    setTitleColor(ks_form::accentColor());
    setTitleColor(ui::Color::white(0.6), ui::ControlState::Disabled);
}

KSCodeButton::~KSCodeButton() {
    if (_countDown) _countDown->invalidate();
}

void KSCodeButton::requestCode(const std::string& phone, const std::string& name, const std::string& type,
                               ui::View* messageHost) {
    ui::InFlightGuard::HoldPtr hold = _inFlight.begin();
    if (!hold) return;  // the first tap's request is still out, or its countdown runs
    // Both blocks keep the button and the message host alive until the reply, even if the form is
    // closed meanwhile.
    ge::RefPtr<KSCodeButton> self(this);
    ge::RefPtr<ui::View> host(messageHost);
    KSLoginAPI::getSdkCodeWithNumber(
        phone, name, type,
        [self, host, hold](const std::shared_ptr<KSBaseResponse>& result) {
            ZOQMessage::showMessage(ks_reply::text(result->mesage), host.get());
            self->_secondsLeft = kCountDownSeconds;
            self->setTitle(secondsTitle(self->_secondsLeft));
            // A timer still running would call tick() too, and the seconds would fall twice as
            // fast.
            if (self->_countDown) self->_countDown->invalidate();
            self->_countDownHold = hold;
            // The button invalidates the timer when it goes: the block may
            // use the button without holding it.
            KSCodeButton* button = self.get();
            self->_countDown = ui::Timer::scheduled(1, true, [button](ui::Timer*) { button->tick(); });
        },
        [self, host, hold](const KSLoginAPI::Text& message) {
            ZOQMessage::showMessage(message, host.get());
            hold->end();
            self->setTitle("获取验证码");
        });
}

void KSCodeButton::tick() {
    // From 30, the first tick shows 29 and the 29th shows 1; the 30th reaches 0 and falls through
    // to the end of the countdown.
    if (--_secondsLeft > 0) {
        setTitle(secondsTitle(_secondsLeft));
        return;
    }
    _countDown->invalidate();
    _countDown = nullptr;
    if (_countDownHold) _countDownHold->end();
    _countDownHold = nullptr;
    setTitle("重新获取");
}

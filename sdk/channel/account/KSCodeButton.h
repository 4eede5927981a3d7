#pragma once
// The button that asks the server for an SMS code. It is off from the tap:
// one code request per intent, however often it is tapped. On success it
// shows the server's text and stays off while it counts 30 seconds down in
// its title ("剩余N秒"), then offers "重新获取"; on failure it shows the
// message and is ready again at once ("获取验证码"). Messages show on the
// form it sits in.
#include <string>

#include "views/Clock.h"
#include "views/Controls.h"
#include "views/InFlight.h"

class KSCodeButton : public platform::ui::Button {
public:
    static constexpr int kCountDownSeconds = 30;
    static ge::RefPtr<KSCodeButton> create(const platform::ui::Rect& frame);
    explicit KSCodeButton(const platform::ui::Rect& frame);
    ~KSCodeButton() override;

    // Sends the code request of `type` for the phone (or the account name).
    void requestCode(const std::string& phone, const std::string& name, const std::string& type,
                     platform::ui::View* messageHost);
    int secondsLeft() const { return _secondsLeft; }

private:
    void tick();
    ge::RefPtr<platform::ui::Timer> _countDown;
    int _secondsLeft = 0;
    // The request's hold, kept through the countdown. Declared before the
    // guard, which goes first and so leaves the button alone.
    platform::ui::InFlightGuard::HoldPtr _countDownHold;
    platform::ui::InFlightGuard _inFlight{this};
};

#pragma once
// The password-reset panel: a phone number, a new password and an SMS code
// (type "5") sent to "Sdkhome/forgetpassword". The password login form
// opens it over the login panel; the user home puts it on a cover of its
// own (`isShowCover`), which closes with it.
#include "app/TextInputControl.h"
#include "channel/account/KSCodeButton.h"
#include "views/Controls.h"
#include "views/InFlight.h"

class KSSuForgetView : public platform::ui::View, public platform::TextInputControlDelegate {
public:
    static constexpr double kWidth = 300, kHeight = 310;
    static constexpr double kCloseDelay = 0.5;

    static ge::RefPtr<KSSuForgetView> create();
    KSSuForgetView();
    ~KSSuForgetView() override;

    platform::ui::TextField* numF() const { return _num.get(); }
    platform::ui::TextField* pwdF() const { return _pwd.get(); }
    platform::ui::TextField* codeF() const { return _code.get(); }
    KSCodeButton* codeButton() const { return _codeButton.get(); }
    platform::ui::Button* showPwdButton() const { return _showPwd.get(); }
    bool isShowCover = false;

    bool isOK();
    void doSendCode();
    void doCommit();
    void doClose();
    void showPwdOrHide();

    bool shouldReturn(platform::TextInputControl* control) override;
    void touchesBegan(const platform::ui::Touch& touch) override;

private:
    // The request the commit button sent, until its reply.
    platform::ui::InFlightGuard _sending;
    ge::RefPtr<platform::ui::TextField> _num, _pwd, _code;
    ge::RefPtr<KSCodeButton> _codeButton;
    ge::RefPtr<platform::ui::Button> _showPwd;
};

#pragma once
// The login screen's forms: phone number and SMS code, account name and
// password, one-click registration with a name the server proposes, and
// the hand-over to the platform's box app. Each form checks its fields,
// shows its own messages and hands the values to the login screen through
// `loginBlock`; it sends no login request itself, but its login button
// stands for one request per intent: the block gets the hold of the form's
// guard, which the request's reply or failure releases (until then the
// button is off and another tap hands nothing on). The three login forms
// share the protocol check box and the two protocol links.
#include <functional>
#include <string>

#include "app/TextInputControl.h"
#include "channel/account/KSCodeButton.h"
#include "channel/usercentre/KSSuForgetView.h"
#include "views/Clock.h"
#include "views/Controls.h"
#include "views/InFlight.h"

class KSLoginForm : public platform::ui::View, public platform::TextInputControlDelegate {
public:
    static constexpr double kWidth = 300, kHeight = 270;
    static constexpr int kUserAgreementTag = 10;
    static constexpr int kPrivacyAgreementTag = 11;

    ~KSLoginForm() override;

    using LoginBlock = std::function<void(const std::string& first, const std::string& second,
                                          platform::ui::InFlightGuard::HoldPtr hold)>;
    LoginBlock loginBlock;
    // (page URL, page name)
    std::function<void(const std::string& url, const std::string& name)> protocolBlock;

    platform::ui::TextField* firstField() const { return _first.get(); }
    platform::ui::TextField* secondField() const { return _second.get(); }
    platform::ui::Button* protocolBtn() const { return _protocol.get(); }

    // Whether the fields pass the form's checks; the first failure's
    // message is shown on the form.
    virtual bool isOK() = 0;
    // The login (or registration) button: ends editing, checks, hands on.
    void loginBtnClick();
    void doProtocalBtnClick();
    void goToWebVc(platform::ui::Button* link);

    bool shouldReturn(platform::TextInputControl* control) override;
    void touchesBegan(const platform::ui::Touch& touch) override;

protected:
    KSLoginForm(const std::string& firstPlaceholder, const std::string& secondPlaceholder, bool secondSecure,
                const std::string& loginTitle);
    // Shows the message on the form and answers false.
    bool refuse(const char* message);
    size_t firstLength() const { return _first->input().utf16Text().size(); }
    size_t secondLength() const { return _second->input().utf16Text().size(); }

private:
    ge::RefPtr<platform::ui::TextField> _first, _second;
    ge::RefPtr<platform::ui::Button> _protocol, _login;
    // The login request handed on, until its reply.
    platform::ui::InFlightGuard _sending;
};

class KSPhoneLoginView : public KSLoginForm {
public:
    static ge::RefPtr<KSPhoneLoginView> create();
    KSPhoneLoginView();
    platform::ui::TextField* phoneF() const { return firstField(); }
    platform::ui::TextField* codeF() const { return secondField(); }
    KSCodeButton* codeButton() const { return _codeButton.get(); }
    bool isOK() override;
    // Asks for an SMS code (type "8") and counts 30 seconds down on the
    // button before another may be asked for.
    void getCode();

private:
    ge::RefPtr<KSCodeButton> _codeButton;
};

class KSPwdLoginView : public KSLoginForm {
public:
    static ge::RefPtr<KSPwdLoginView> create();
    KSPwdLoginView();
    platform::ui::TextField* nameF() const { return firstField(); }
    platform::ui::TextField* pwdF() const { return secondField(); }
    bool isOK() override;
    // Fills the name with the session's account name.
    void awakeFromNib();

    // The login panel the password-reset panel opens over (set by the
    // login screen, which owns both).
    platform::ui::View* loginView = nullptr;
    KSSuForgetView* forgetView();
    void forgetPwd();

private:
    ge::RefPtr<KSSuForgetView> _forgetView;
};

class KSRandomLoginView : public KSLoginForm {
public:
    static ge::RefPtr<KSRandomLoginView> create();
    KSRandomLoginView();
    platform::ui::TextField* nameF() const { return firstField(); }
    platform::ui::TextField* pwdF() const { return secondField(); }
    platform::ui::Button* showPwdButton() const { return _showPwd.get(); }
    bool isOK() override;
    // Asks the server for a name ("login/oneRegister") and fills it in.
    void awakeFromNib();
    void showOrHidePwd();

private:
    ge::RefPtr<platform::ui::Button> _showPwd;
};

class KSQuickLoginView : public platform::ui::View {
public:
    static constexpr const char* kBoxScheme = "pellinBox://";
    static constexpr const char* kBoxDownloadPath = "/zudadov/welcome/box";
    static ge::RefPtr<KSQuickLoginView> create();
    KSQuickLoginView();
    // Opens the box app when it is there, else its download page on the
    // platform's web server (the host of the SDK's server address).
    void doBtnClick();
};

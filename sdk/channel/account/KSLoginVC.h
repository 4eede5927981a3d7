#pragma once
// The channel SDK's login screen, in a dimmed window of its own above the
// game: a panel with three forms as pages of a pager (phone code, account
// and password, one-click registration). After every successful login a
// fixed chain follows: 1 s, the real-name form when the reply asks for it,
// the login notice, and the small-account picker. Only an accepted small
// account reaches the game's success block, with that small account's
// login time, user name and sign; then the window fades and the floating
// button with its online-time timer starts. Failures reach the failure
// block with (message, code) and leave the forms usable.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "channel/account/KSBaseVC.h"
#include "channel/account/KSLoginForms.h"
#include "channel/account/KSLoginRzView.h"
#include "channel/account/KSSubView.h"
#include "channel/net/KSResponses.h"
#include "channel/usercentre/KSNoticeVC.h"
#include "views/ScrollView.h"
#include "views/Window.h"

class KSLoginVC : public KSBaseVC {
public:
    using Text = std::optional<std::string>;
    // Login time, user name, sign, real-name status.
    using SuccessBlock = std::function<void(const Text& time, const Text& userName, const Text& sign, const Text& rz)>;
    // Message, and the code as the server (or the screen) gave it.
    using FailedBlock = std::function<void(const Text& message, const ge::Value& code)>;

    static constexpr double kPanelWidth = 300, kPanelHeight = 355, kPanelRaise = 600;
    static constexpr double kDimming = 0.5;
    static constexpr int kFirstModeTag = 10;

    // Opens the screen (or, when one is open, hands it the new blocks).
    static void loadAlterLoginVCResultSuccess(SuccessBlock success, FailedBlock failed);
    // Makes this screen the SDK's login screen.
    static void install();
    // The open screen, or null.
    static KSLoginVC* current();

    const char* className() const override { return "KSLoginVC"; }
    ~KSLoginVC() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotate() const override { return false; }

    // Views made on first use.
    KSQuickLoginView* quickView();
    KSPhoneLoginView* phoneView();
    KSPwdLoginView* pwdView();
    KSRandomLoginView* randomView();
    KSLoginRzView* rzView();
    KSSubView* subNameView();
    KSLoginWebView* webView();

    platform::ui::Button* oneBtn() const { return _oneBtn; }
    platform::ui::Button* nowBtn() const { return _nowBtn; }
    platform::ui::View* indicator() const { return _indicator.get(); }
    platform::ui::ScrollView* scrollView() const { return _scrollView.get(); }
    platform::ui::View* btnsView() const { return _btnsView.get(); }
    platform::ui::View* loginView() const { return _loginView.get(); }
    platform::ui::Window* keyWindow() const { return _keyWindow.get(); }
    KSNoticeVC* notice() const { return _notice.get(); }
    const std::shared_ptr<LoginResult>& loginData() const { return _loginData; }
    // How far the panel sits below its place (negative: above).
    double loginViewOffset() const { return _panelOffset; }

    SuccessBlock successBlock;
    FailedBlock failedBlock;

    void doTypeBtnClick(platform::ui::Button* button);
    void scrollViewDidEndDecelerating(platform::ui::ScrollView* scrollView);
    void quickLogin();
    // `hold` (a form's request guard) is released by the reply or failure.
    void phoneLoginWithNumber(const std::string& phone, const std::string& code,
                              platform::ui::InFlightGuard::HoldPtr hold = nullptr);
    void pwdLoginWithName(const std::string& name, const std::string& password,
                          platform::ui::InFlightGuard::HoldPtr hold = nullptr);
    void doRegisterWithName(const std::string& name, const std::string& password,
                            platform::ui::InFlightGuard::HoldPtr hold = nullptr);
    void initGameView();
    void ShowOrHideNotice();
    void goToSuNameVC();
    void callBackLoginWithModel(const std::shared_ptr<KSSubViewModel>& model);
    void loginSuccess(const Text& loginTime, const Text& userName, const Text& sign,
                      const std::shared_ptr<LoginResult>& loginData);
    void loginFailedMessage(const Text& message, const ge::Value& code);
    void goBackToPreviousWindow();
    void goToProtocalVcWithName(const std::string& name, const std::string& url);
    void goToDetailWebVc();
    void goToReceiveWebVcWithUrl(const std::string& url);
    // The screenshot of a new registration, saved to the photo album.
    ge::RefPtr<platform::ui::Image> captureImageFromView(platform::ui::View* view);
    void loadImageFinished(platform::ui::Image* image);

private:
    void setPanelOffset(double offset);
    // Shows the form of the page (all three for -1).
    void showPages(int page);
    // A login reply accepted: the session keeps the account, the chain starts.
    void loggedIn(const std::shared_ptr<LoginResult>& result, const Text& typedPassword);
    void afterImageSaved(const std::optional<std::string>& error);

    ge::RefPtr<KSQuickLoginView> _quickView;
    ge::RefPtr<KSPhoneLoginView> _phoneView;
    ge::RefPtr<KSPwdLoginView> _pwdView;
    ge::RefPtr<KSRandomLoginView> _randomView;
    ge::RefPtr<KSLoginRzView> _rzView;
    ge::RefPtr<KSSubView> _subNameView;
    ge::RefPtr<KSLoginWebView> _webView;
    ge::RefPtr<KSNoticeVC> _notice;

    platform::ui::Button* _oneBtn = nullptr;
    platform::ui::Button* _nowBtn = nullptr;
    ge::RefPtr<platform::ui::View> _indicator;
    ge::RefPtr<platform::ui::ScrollView> _scrollView;
    ge::RefPtr<platform::ui::View> _btnsView;
    ge::RefPtr<platform::ui::View> _loginView;
    platform::ui::Rect _panelHome;
    double _panelOffset = 0;

    std::shared_ptr<LoginResult> _loginData;
    ge::RefPtr<platform::ui::Window> _keyWindow;
    // The registered account, kept for the login after the screenshot.
    std::string _name, _pwd;
    // Reply blocks hold the screen weakly: they find this false once it is gone.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

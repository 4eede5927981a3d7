#pragma once
// The user centre's first tab, "我的": the account summary from the server
// ("sdkhomexiaov2/index"), fetched when the tab loads and again at every
// later appearance; the two switches (automatic login, floating button);
// copying the account; the ways to the other account screens; and the back
// and logout buttons that close the user centre. The account's security
// panels (phone binding and unbinding, password reset, real name) open over
// a dimming cover and are kept for the next opening.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "channel/account/KSLoginRzView.h"
#include "channel/usercentre/KSSuBangView.h"
#include "channel/usercentre/KSSuForgetView.h"
#include "channel/usercentre/KSSuJieView.h"
#include "core/Value.h"
#include "views/Controls.h"
#include "views/ViewController.h"

class KSSuUserVC : public platform::ui::ViewController {
public:
    static constexpr const char* kSummaryPath = "sdkhomexiaov2/index";
    static constexpr const char* kSdkVersion = "12";

    KSSuUserVC();
    ~KSSuUserVC() override;
    const char* className() const override { return "KSSuUserVC"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews();

    void loadData();
    void setUpUI();
    bool isBang() const { return _isBang; }
    void setIsBang(bool bound);
    bool isRz() const { return _isRz; }
    void setIsRz(bool verified);

    // Actions.
    void doShowWalletVC();
    void goToPtbVc();
    void goToBillVc();
    void goToStarsVc();
    void goToWebVc();
    void goToCouponVc();
    void goToSubNameVC();
    void goToOtherVC(int tag);
    void showBangView();
    void showForgetView();
    void goToRz();
    // The real-name form's pages, shown over it.
    void goToDetailWebVc();
    void goToReceiveWebVcWithUrl(const std::string& url);
    void doCopy();
    void doAutoLoginBtnClick();
    void doShowOrHideSuspenBtn();
    void doShowAlterWarnUser();
    void doLogout();
    void goBack();
    // The messages screen's report that a message was read.
    void messageRead();

    std::function<void()> logoutBlock;
    std::function<void()> backBlock;

    // The data ("c") of the last summary the server accepted.
    const ge::ValueMap& dic() const { return _dic; }
    bool isFirst() const { return _isFirst; }
    // The title badge's leading offset: 60 with a badge, 5 without.
    double payPicLeft = 5;

    platform::ui::ImageView *onePic, *iconView, *vipPic, *payPic;
    platform::ui::Label *nickL, *nameL, *xiaohao_nickL, *ptbL, *djqL, *xinL, *walletL, *couponMoneyL, *couponNumL,
        *msgNumL, *mobileTitleL, *mobileL, *rzL, *versionL;
    platform::ui::Button *suspendStatusBtn, *autoLoginBtn, *copyBtn, *logoutBtn, *backBtn, *couponBtn, *subNameBtn,
        *mobileBtn, *pwdBtn, *rzBtn;
    platform::ui::View *btnsView;

    // The dimming cover under the panels and the panels, made on first use.
    platform::ui::View* coverView();
    KSLoginRzView* rzView();
    KSSuForgetView* forgetView();
    KSSuBangView* bangView();
    KSSuJieView* jieView();
    KSLoginWebView* webView();

private:
    void buildViews();
    platform::ui::Label* addLabel(const std::string& id, const platform::ui::Rect& frame);
    platform::ui::ImageView* addImage(const std::string& id, const platform::ui::Rect& frame);
    platform::ui::Button* addButton(const std::string& id, const platform::ui::Rect& frame, const std::string& title,
                                    std::function<void()> action);
    void pushWeb(const std::string& name, const std::string& url);
    void toast(const std::string& text);
    // Puts the panel, centred, on the cover over the whole view.
    void cover(platform::ui::View* panel);

    ge::ValueMap _dic;
    bool _isBang = false;
    bool _isRz = false;
    bool _isLayout = false;
    bool _isFirst = false;
    ge::RefPtr<platform::ui::View> _coverView;
    ge::RefPtr<KSLoginRzView> _rzView;
    ge::RefPtr<KSSuForgetView> _forgetView;
    ge::RefPtr<KSSuBangView> _bangView;
    ge::RefPtr<KSSuJieView> _jieView;
    ge::RefPtr<KSLoginWebView> _webView;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

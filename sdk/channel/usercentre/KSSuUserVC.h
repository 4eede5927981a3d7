#pragma once
// The user centre's first tab, "我的": the account summary from the server
// ("sdkhomexiaov2/index"), fetched when the tab loads and again at every
// later appearance; the two switches (automatic login, floating button);
// copying the account; the ways to the other account screens; and the back
// and logout buttons that close the user centre.
#include <functional>
#include <memory>
#include <optional>
#include <string>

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
    void goToPtbVc();
    void goToBillVc();
    void goToStarsVc();
    void goToWebVc();
    void goToCouponVc();
    void goToSubNameVC();
    void goToOtherVC(int tag);
    void showForgetView();
    void goToRz();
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
    platform::ui::Button *suspendStatusBtn, *autoLoginBtn, *copyBtn, *logoutBtn, *backBtn, *couponBtn, *subNameBtn;
    platform::ui::View *btnsView;

private:
    void buildViews();
    platform::ui::Label* addLabel(const std::string& id, const platform::ui::Rect& frame);
    platform::ui::ImageView* addImage(const std::string& id, const platform::ui::Rect& frame);
    platform::ui::Button* addButton(const std::string& id, const platform::ui::Rect& frame, const std::string& title,
                                    std::function<void()> action);
    void pushWeb(const std::string& name, const std::string& url);
    void toast(const std::string& text);

    ge::ValueMap _dic;
    bool _isBang = false;
    bool _isRz = false;
    bool _isLayout = false;
    bool _isFirst = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

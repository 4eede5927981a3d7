#pragma once
// The user centre's two top-up screens, twins: KSSuPtbVC buys platform
// coins ("平台币充值"), KSSuWalletVC tops up the wallet ("钱包充值"). Six
// fixed amounts or a typed one, Alipay or WeChat Pay; an Alipay reply is
// paid in the payment app, a WeChat Pay reply is a web payment page pushed
// in a KSWebPayVC. The amount sent is the one chosen or typed, as typed.
// Each top-up carries an order number of its own; after the payment app's
// success or the web page's return the screen shows "正在确认充值结果" and
// says "充值成功" (and refreshes the coin balance) only once the server
// confirms that order ("Pay/getUserSuccess").
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/TextInputControl.h"
#include "channel/net/KSResponses.h"
#include "core/Value.h"
#include "views/Controls.h"
#include "views/InFlight.h"
#include "views/ViewController.h"

class KSSuTopUpVC : public platform::ui::ViewController, public platform::TextInputControlDelegate {
public:
    KSSuTopUpVC();
    ~KSSuTopUpVC() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The player's record from the opener: "avatar", "money".
    ge::ValueMap dataDic;

    void doSelectedPriceBtn(platform::ui::Button* button);
    void payTypeBtnClick(platform::ui::Button* button);
    void doPay();

    const std::string& money() const { return _money; }
    const std::string& orderNumber() const { return _orderNumber; }
    const std::vector<std::string>& pricesArr() const { return _pricesArr; }
    platform::ui::Button* priceBtn() const { return _priceBtn; }
    platform::ui::Button* nowBtn() const { return _nowBtn; }
    platform::ui::Button* alipayBtn() const { return _alipayBtn.get(); }
    platform::ui::Button* wxBtn() const { return _wxBtn.get(); }
    platform::ui::Button* amountButton(int tag) const;
    platform::ui::TextField* priceF() const { return _priceF.get(); }
    platform::ui::ImageView* alipayIcon() const { return _alipayIcon.get(); }
    platform::ui::ImageView* wxIcon() const { return _wxIcon.get(); }
    platform::ui::Label* nameL() const { return _nameL.get(); }
    platform::ui::Label* ptbL() const { return _ptbL.get(); }
    bool isLayout() const { return _isLayout; }

    bool shouldBeginEditing(platform::TextInputControl* control) override;
    bool shouldReturn(platform::TextInputControl* control) override;
    void touchesBegan(const platform::ui::Touch& touch) override;

protected:
    virtual const char* screenTitle() const = 0;
    virtual void sendTopUp() = 0;
    virtual void initBalance() {}
    // `confirmed` runs once the server has confirmed the top-up.
    void payWithPaymentApp(const std::shared_ptr<AlipayInfo>& info, std::function<void()> confirmed);
    void pushWebPayment(const std::string& url, std::function<void()> confirmed);
    void confirmTopUp(std::function<void()> confirmed);
    void showHud();
    void showMessage(const std::string& text);
    void hideHud();
    void endEditing();
    std::weak_ptr<bool> aliveToken() const { return _alive; }
    bool alipayChosen() const { return _nowBtn == _alipayBtn.get(); }

    std::string _money;
    std::string _orderNumber;
    ge::RefPtr<platform::ui::Label> _ptbL;

private:
    void initUI();
    std::vector<std::string> _pricesArr;
    std::vector<ge::RefPtr<platform::ui::Button>> _priceButtons;
    platform::ui::Button* _priceBtn = nullptr;
    platform::ui::Button* _nowBtn = nullptr;
    ge::RefPtr<platform::ui::View> _priceView, _moneyView, _aliView, _wxView, _hud;
    ge::RefPtr<platform::ui::ImageView> _iconView, _alipayIcon, _wxIcon;
    ge::RefPtr<platform::ui::Label> _nameL;
    ge::RefPtr<platform::ui::TextField> _priceF;
    ge::RefPtr<platform::ui::Button> _alipayBtn, _wxBtn, _payBtn;
    // One order per intent: held from the tap until the order's reply takes
    // the cover off.
    platform::ui::InFlightGuard::HoldPtr _orderHold;
    platform::ui::InFlightGuard _ordering;
    bool _isLayout = false;
    std::shared_ptr<bool> _alive;
};

class KSSuPtbVC : public KSSuTopUpVC {
public:
    const char* className() const override { return "KSSuPtbVC"; }
    // Told the new balance (as the server sent it) after each refresh.
    std::function<void(const std::string& balance)> doRefreshBlock;
    void paySuccess();
    void doCheckPtb();

protected:
    const char* screenTitle() const override { return "平台币充值"; }
    void sendTopUp() override;
    void initBalance() override;
};

class KSSuWalletVC : public KSSuTopUpVC {
public:
    const char* className() const override { return "KSSuWalletVC"; }

protected:
    const char* screenTitle() const override { return "钱包充值"; }
    void sendTopUp() override;
};

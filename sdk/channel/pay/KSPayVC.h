#pragma once
// The pay sheet: where the SDK's pay call ends. It opens full screen in a
// window of its own over the game, lists the pay ways the channel server
// offers for the amount, takes a coupon, places the order and completes it
// the way the order reply says: by the payment app, by a hidden web page
// that hands a payment app's address to the system (the server is asked
// about that order when the player comes back), or at once when the server
// settled it. The outcome goes to the success or failure block; leaving the
// sheet any other way reports a cancel. When the server cannot be asked
// whether the order was paid (the question fails or times out, or its reply
// says nothing), the notice says so and offers to ask again: leaving it
// then reports the order as unconfirmed, never as failed.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "channel/account/KSBaseVC.h"
#include "core/Value.h"
#include "views/InFlight.h"
#include "views/TableView.h"
#include "views/Window.h"

class KSPayCell : public platform::ui::ReusableCell {
public:
    static constexpr const char* kReuseIdentifier = "KSPayCell";
    KSPayCell();
    const char* kindName() const override { return "KSPayCell"; }

    const ge::ValueMap& dic() const { return _dic; }
    void setDic(const ge::ValueMap& entry);
    void setSelected(bool selected);

    platform::ui::ImageView* iconView() const { return _iconView.get(); }
    platform::ui::Label* nameL() const { return _nameL.get(); }
    platform::ui::Label* moneyL() const { return _moneyL.get(); }
    platform::ui::Button* statusBtn() const { return _statusBtn.get(); }
    platform::ui::View* line() const { return _line.get(); }

    // A tap anywhere on the cell chooses its pay way.
    std::function<void(KSPayCell*)> onSelect;
    void touchesEnded(const platform::ui::Touch& touch) override;

private:
    ge::ValueMap _dic;
    ge::RefPtr<platform::ui::ImageView> _iconView;
    ge::RefPtr<platform::ui::Label> _nameL;
    ge::RefPtr<platform::ui::Label> _moneyL;
    ge::RefPtr<platform::ui::Button> _statusBtn;
    ge::RefPtr<platform::ui::View> _line;
};

// The result notice over the sheet: "支付成功" or "支付失败", back to the
// game or on to the box app; or, while the server has not said,
// "支付结果确认中", back to the game or ask again.
class KSPayNoticeView : public platform::ui::View {
public:
    KSPayNoticeView();
    const char* kindName() const override { return "KSPayNoticeView"; }
    bool isSuccess() const { return _isSuccess; }
    void setIsSuccess(bool success);
    // Neither outcome yet: the second button asks the server again.
    bool isChecking() const { return _checking; }
    void setChecking();
    platform::ui::Label* statusL() const { return _statusL.get(); }
    platform::ui::Button* goBtn() const { return _goBtn.get(); }
    void doCancel();
    void doGo();

    std::function<void(bool success)> backGameBlock;
    std::function<void(bool success)> jumpBoxBlock;
    std::function<void()> askAgainBlock;

private:
    bool _isSuccess = false;
    bool _checking = false;
    ge::RefPtr<platform::ui::Label> _statusL;
    ge::RefPtr<platform::ui::Button> _goBtn;
};

class KSPayVC : public KSBaseVC, public platform::ui::TableViewDataSource {
public:
    using Text = std::optional<std::string>;
    using SuccessBlock = std::function<void(const Text& message, const Text& money)>;
    using FailedBlock = std::function<void(const Text& message, const Text& code, const Text& money)>;

    static constexpr double kRowHeight = 50;
    // Failure codes of the failed block.
    static constexpr const char* kOrderFailed = "1";
    static constexpr const char* kPaymentFailed = "2";
    static constexpr const char* kCancelled = "3";
    // The player left while the server had not said whether the order was
    // paid: not a failure, the order may still be paid.
    static constexpr const char* kUnconfirmed = "4";

    // Opens the sheet (nothing but a message and a failure when the amount
    // is not a plain decimal, and a failure while another sheet is open).
    // Returns the sheet, or null.
    static KSPayVC* loadToPayVC(const std::string& roleId, const std::string& serviceId, const std::string& money,
                                const std::string& cpExtend, const std::string& productName,
                                const std::string& productDesc, SuccessBlock success, FailedBlock failed);
    // The open sheet, or null.
    static KSPayVC* current();
    // Whether the text is an amount the sheet takes: digits with at most one
    // point, at least one digit before it, and at most two after, above
    // zero and within what money can be (ge::Money's price reader).
    static bool isAmount(const std::string& text);

    KSPayVC();
    ~KSPayVC() override;
    const char* className() const override { return "KSPayVC"; }
    void viewDidLoad() override;
    bool shouldAutorotate() const override { return false; }

    void initUI();
    void loadData();
    void setPayViewWithPayDic(const ge::ValueMap& entry);
    // The price to show and pay (as the price reader gave it), or none: a
    // refused price leaves nothing to pay until another pay way is priced.
    void showPrice(const Text& price, const std::string& shown);
    void selectRow(size_t row);
    void goToCoupons();
    void doPayCheck();
    void doPay();
    void popAction() override;
    void handleDidBecomeActive();
    void doViewDestoryed();

    // TableViewDataSource
    size_t numberOfRows(platform::ui::TableView*) override { return _dataSource.size(); }
    double heightForRow(platform::ui::TableView*, size_t) override { return kRowHeight; }
    ge::RefPtr<platform::ui::ReusableCell> cellForRow(platform::ui::TableView* table, size_t row) override;

    // The scheme part of an address (before "://", percent-decoded).
    static std::string catchURLSchemeFromURL(const std::string& url);
    // Whether the hidden page may go on to the address; hands the payment
    // apps' addresses to the system instead.
    bool decidePolicyForNavigation(const std::string& url);

    const std::vector<ge::ValueMap>& dataSource() const { return _dataSource; }
    size_t selectedIndex() const { return _selectedIndex; }
    const Text& realMoney() const { return _realMoney; }
    const std::string& money() const { return _money; }
    const Text& couponsId() const { return _couponsId; }
    const std::string& orderNumber() const { return _orderNumber; }
    bool canShow() const { return _canShow; }
    platform::ui::Window* keyWindow() const { return _keyWindow.get(); }
    platform::ui::TableView* tableView() const { return _tableView.get(); }
    double tableViewH() const { return _tableViewH; }
    platform::ui::Button* couponBtn() const { return _couponBtn.get(); }
    platform::ui::Button* payBtn() const { return _payBtn.get(); }
    platform::ui::Label* productNameL() const { return _productNameL.get(); }
    platform::ui::Label* moneyL() const { return _moneyL.get(); }
    platform::ui::Label* realMoneyL() const { return _realMoneyL.get(); }
    platform::ui::Label* discountL() const { return _discountL.get(); }
    platform::ui::WebView* webView() const { return _webView.get(); }
    KSPayNoticeView* noticeView();
    platform::ui::View* coverView();

private:
    const ge::ValueMap* selectedEntry() const;
    std::string selectedPayType() const;
    bool completedOutside() const;
    void doAlipayAppWithResponse(const std::string& orderString);
    void doH5PayWithResponse(const std::string& url);
    void doCheckWxPayStatus();
    void doOtherPaySuccessRes();
    void showPayResAlter(bool success);
    // The notice's neutral state: no answer from the server yet.
    void showPayUnconfirmed();
    bool mayShowNotice();
    void setLinePrice(const std::string& text);
    void destoryView(bool showButton);
    // The result blocks run at most once between them.
    void reportSuccess();
    void reportFailure(const std::string& message, const char* code);
    std::function<bool()> aliveCheck() const;

    std::string _roleId, _serviceId, _money, _cpExtend, _productName, _productDesc;
    Text _realMoney;
    Text _couponsId;
    std::string _orderNumber;
    std::vector<ge::ValueMap> _dataSource;
    size_t _selectedIndex = 0;
    bool _canShow = false;
    bool _reported = false;
    bool _noticeShown = false;
    bool _closing = false;
    bool _checkingPaid = false;
    unsigned _priceGeneration = 0;
    double _tableViewH = 0;
    SuccessBlock _successBlock;
    FailedBlock _failedBlock;
    std::shared_ptr<bool> _alive;

    ge::RefPtr<platform::ui::Window> _keyWindow;
    ge::RefPtr<platform::ui::TableView> _tableView;
    ge::RefPtr<platform::ui::Button> _couponBtn;
    ge::RefPtr<platform::ui::Button> _payBtn;
    // One order per intent: held from the tap; a placed order keeps it (the
    // sheet goes on to the payment), a refused one releases it.
    platform::ui::InFlightGuard::HoldPtr _orderHold;
    platform::ui::InFlightGuard _ordering;
    ge::RefPtr<platform::ui::Label> _productNameL;
    ge::RefPtr<platform::ui::Label> _moneyL;
    ge::RefPtr<platform::ui::Label> _realMoneyL;
    ge::RefPtr<platform::ui::Label> _discountL;
    ge::RefPtr<platform::ui::WebView> _webView;
    ge::RefPtr<KSPayNoticeView> _noticeView;
    ge::RefPtr<platform::ui::View> _coverView;
    ge::RefPtr<platform::ui::View> _hud;
};

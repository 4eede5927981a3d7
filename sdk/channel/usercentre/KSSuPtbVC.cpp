/*
 * Runs a top-up screen: it takes an amount and a payment method, places an order and asks the
 * server whether that order was paid. viewDidLoad builds the views and initUI fills them; doPay
 * then settles the amount, covers the screen, makes the order number and calls the subclass's
 * sendTopUp. The reply to that request takes the cover off and goes on to payWithPaymentApp or
 * pushWebPayment, and both lead to confirmTopUp. The two subclasses differ in the request they
 * send and in what follows a confirmed payment. Replies come back later, so the callbacks test a
 * weak token before touching the screen.
 */
#include "channel/usercentre/KSSuPtbVC.h"

#include <cstdio>

#include "channel/core/KSViewHelpers.h"
#include "channel/core/ShareVale.h"
#include "channel/core/URLEncode.h"
#include "channel/core/ZOQWindowManager.h"
#include "channel/net/KSPayAPI.h"
#include "channel/net/NetWorkManager.h"
#include "channel/pay/KSPayPlug.h"
#include "channel/pay/KSPayVC.h"
#include "channel/pay/KSWebPayVC.h"
#include "foundation/MainQueue.h"
#include "views/NavigationController.h"
#include "views/Window.h"

namespace ui = platform::ui;

namespace {

const ui::Color kAccent = ks_color::colorWithHexString("#6137E7");
const ui::Color kGrey = ui::Color::rgba(220 / 255.0, 220 / 255.0, 220 / 255.0);
// What the screen says while the server confirms a top-up, and after.
constexpr const char* kChecking = "正在确认充值结果";
constexpr const char* kConfirmed = "充值成功";
constexpr const char* kUnconfirmed = "未查询到充值结果,请稍后查看";

// Null is accepted because _priceBtn is null while a typed amount is in use.
void setBorder(ui::Button* button, const ui::Color& color) {
    if (!button) return;
    button->layer().borderWidth = 1;
    button->layer().borderColor = color;
}

// A missing key and a null value both give an empty text, so an incomplete record from the opener
// still fills the screen.
std::string textOf(const ge::ValueMap& map, const char* key) {
    auto found = map.find(key);
    return found == map.end() || found->second.isNull() ? "" : ks_reply::text(found->second);
}

}  // namespace

// The screen holds the one strong reference to _alive. Callbacks keep a weak one, so once the
// screen is destroyed their lock() gives null and they return without using `this`.
KSSuTopUpVC::KSSuTopUpVC() : _alive(std::make_shared<bool>(true)) {}

KSSuTopUpVC::~KSSuTopUpVC() { *_alive = false; }

void KSSuTopUpVC::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::white(0.97));
    const double width = ui::Application::shared().mainScreenBounds().width;
    _iconView = ui::ImageView::create();
    _iconView->setFrame({15, 80, 50, 50});
    view()->addSubview(_iconView.get());
    _nameL = ui::Label::create({75, 80, width - 90, 24});
    _nameL->setAccessibilityId("KSSuTopUpVC.nameL");
    view()->addSubview(_nameL.get());
    _ptbL = ui::Label::create({75, 106, width - 90, 24});
    _ptbL->setAccessibilityId("KSSuTopUpVC.ptbL");
    view()->addSubview(_ptbL.get());

    _moneyView = ui::View::create({10, 140, width - 20, 170});
    _moneyView->setBackgroundColor(ui::Color::white(1));
    view()->addSubview(_moneyView.get());
    _priceView = ui::View::create({0, 0, width - 20, 110});
    _moneyView->addSubview(_priceView.get());
    // Three columns with gaps of 10. At a width of 375 a cell is (375 - 20 - 40) / 3 = 105, so the
    // buttons start at 10, 125 and 240, and the last ends at 345 in a panel 355 wide.
    const double cell = (width - 20 - 40) / 3;
    for (int index = 0; index < 6; ++index) {
        auto button = ui::Button::create({10 + (index % 3) * (cell + 10), 10.0 + (index / 3) * 50, cell, 40});
        // Tags run from 10 to 15. Taking 10 off a tag gives the index into _pricesArr, a rule that
        // doSelectedPriceBtn and doPay both depend on.
        button->setTag(10 + index);
        button->setAccessibilityId("KSSuTopUpVC.price" + std::to_string(10 + index));
        button->addAction(ui::ControlEvent::TouchUpInside,
                          [this](ui::Control* control) { doSelectedPriceBtn(static_cast<ui::Button*>(control)); });
        _priceView->addSubview(button.get());
        _priceButtons.push_back(button);
    }
    _priceF = ui::TextField::create({10, 120, width - 40, 40});
    _priceF->setAccessibilityId("KSSuTopUpVC.priceF");
    _priceF->input().setDelegate(this);
    _moneyView->addSubview(_priceF.get());

    // Builds one payment row and hands its views back through the reference parameters. The button
    // covers the whole row, so a tap anywhere on the row chooses that method.
    auto payRow = [this, width](double y, const std::string& title, const std::string& id,
                                ge::RefPtr<ui::View>& row, ge::RefPtr<ui::Button>& button,
                                ge::RefPtr<ui::ImageView>& icon) {
        row = ui::View::create({10, y, width - 20, 50});
        row->setBackgroundColor(ui::Color::white(1));
        view()->addSubview(row.get());
        button = ui::Button::create({0, 0, width - 20, 50});
        button->setTitle(title);
        button->setAccessibilityId(id);
        button->addAction(ui::ControlEvent::TouchUpInside,
                          [this](ui::Control* control) { payTypeBtnClick(static_cast<ui::Button*>(control)); });
        row->addSubview(button.get());
        icon = ui::ImageView::create();
        icon->setFrame({width - 60, 15, 20, 20});
        row->addSubview(icon.get());
    };
    payRow(320, "支付宝", "KSSuTopUpVC.alipayBtn", _aliView, _alipayBtn, _alipayIcon);
    payRow(380, "微信支付", "KSSuTopUpVC.wxBtn", _wxView, _wxBtn, _wxIcon);
    _payBtn = ui::Button::create({10, 450, width - 20, 44});
    _payBtn->setTitle("立即充值");
    _payBtn->setAccessibilityId("KSSuTopUpVC.payBtn");
    _payBtn->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doPay(); });
    view()->addSubview(_payBtn.get());
    _ordering.addButton(_payBtn.get());
    // Comes last because initUI writes to the buttons, icons and labels created above.
    initUI();
}

// The screen can appear again, for example after the web payment page is popped; _isLayout keeps
// the shadows from being applied a second time.
void KSSuTopUpVC::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (_isLayout) return;
    for (ui::View* panel : {_moneyView.get(), _aliView.get(), _wxView.get()}) {
        ks_view::setShadowWithCornerRadius(panel, 5, 5, {0, 0});
    }
    _isLayout = true;
}

// Sets the starting state: the first amount and Alipay. The border, _money and _priceBtn must
// agree on the amount, just as the selected flag, the icons and _nowBtn must agree on the method.
// _pricesArr needs one entry for each button, since the loop indexes it by button.
void KSSuTopUpVC::initUI() {
    navigationItem().title = screenTitle();
    navigationItemChanged();
    _pricesArr = {"10", "30", "50", "100", "500", "1000"};
    for (size_t index = 0; index < _priceButtons.size(); ++index) {
        _priceButtons[index]->setTitle(_pricesArr[index] + "元");
        setBorder(_priceButtons[index].get(), index == 0 ? kAccent : kGrey);
    }
    ks_view::setGameIconWithUrlStr(_iconView.get(), textOf(dataDic, "avatar"), "ks_noPic.png");
    _nameL->setText(ShareVale::sharedInstance()->userName().value_or(""));
    _nowBtn = _alipayBtn.get();
    _alipayBtn->setSelected(true);
    _alipayIcon->setImage(sdkImageNamed("kes_pay_btnSelectedBg.png").get());
    _wxIcon->setImage(sdkImageNamed("kes_pay_btnNormalBg.png").get());
    _money = "10";
    _priceBtn = _priceButtons[0].get();
    // Called last, so the subclass hook finds the labels and the choices already set.
    initBalance();
}

ui::Button* KSSuTopUpVC::amountButton(int tag) const {
    for (const auto& button : _priceButtons)
        if (button->tag() == tag) return button.get();
    return nullptr;
}

// Chooses a fixed amount by the button's tag: tag 12 gives index 2, which is "50". Any typed text
// is cleared before the check for the current button, so a fixed choice never leaves a typed
// amount showing beside it.
void KSSuTopUpVC::doSelectedPriceBtn(ui::Button* button) {
    if (!button) return;
    const int index = button->tag() - 10;
    if (index < 0 || index >= static_cast<int>(_pricesArr.size())) return;
    if (_priceF->input().isFirstResponder()) _priceF->input().resignFirstResponder();
    if (!_priceF->text().empty()) _priceF->setText("");
    if (button == _priceBtn) return;
    setBorder(button, kAccent);
    // After typing, _priceBtn is null and this does nothing. Otherwise it is a different button
    // from the new one, so the accent border just set stays.
    setBorder(_priceBtn, kGrey);
    _priceBtn = button;
    _money = _pricesArr[static_cast<size_t>(index)];
}

bool KSSuTopUpVC::shouldBeginEditing(platform::TextInputControl*) {
    // Typing an amount drops the chosen button.
    setBorder(_priceBtn, kGrey);
    // A null _priceBtn is what makes doPay read the text field. _money keeps its earlier value
    // until then.
    _priceBtn = nullptr;
    return true;
}

bool KSSuTopUpVC::shouldReturn(platform::TextInputControl* control) {
    control->resignFirstResponder();
    return false;
}

void KSSuTopUpVC::touchesBegan(const ui::Touch&) { endEditing(); }

void KSSuTopUpVC::endEditing() {
    if (_priceF && _priceF->input().isFirstResponder()) _priceF->input().resignFirstResponder();
}

// Tapping the current method changes nothing, so one method stays chosen. _nowBtn is what
// alipayChosen() compares, and therefore what sendTopUp acts on.
void KSSuTopUpVC::payTypeBtnClick(ui::Button* button) {
    if (!button || button == _nowBtn) return;
    button->setSelected(true);
    if (_nowBtn) _nowBtn->setSelected(false);
    const bool alipay = button == _alipayBtn.get();
    _alipayIcon->setImage(sdkImageNamed(alipay ? "kes_pay_btnSelectedBg.png" : "kes_pay_btnNormalBg.png").get());
    _wxIcon->setImage(sdkImageNamed(alipay ? "kes_pay_btnNormalBg.png" : "kes_pay_btnSelectedBg.png").get());
    _nowBtn = button;
}

// Settles the amount first and takes the hold afterwards, so a rejected amount leaves no order
// pending. The fixed amount is looked up again from the button, because _money may still hold an
// earlier typed value.
void KSSuTopUpVC::doPay() {
    endEditing();
    if (_priceBtn) {
        _money = _pricesArr[static_cast<size_t>(_priceBtn->tag() - 10)];
    } else {
        // The typed amount is charged as typed: a plain decimal of at most
        // two places, never rounded.
        const std::string typed = _priceF->text();
        if (!KSPayVC::isAmount(typed)) {
            showMessage("请输入有效金额");
            return;
        }
        _money = typed;
    }
    ui::InFlightGuard::HoldPtr hold = _ordering.begin();
    if (!hold) return;  // the order already sent has not been answered
    // Must come before _orderHold is set: showHud calls hideHud, which ends and clears whatever
    // hold is stored there. In the other order the new hold would end before the request was sent.
    showHud();
    _orderHold = std::move(hold);
    // Each top-up is an order of its own, which the server confirms by number.
    _orderNumber = URLEncode::getOrderNumber();
    sendTopUp();
}

// Removes an earlier cover first, so covers do not pile up. This also ends a stored order hold.
void KSSuTopUpVC::showHud() {
    hideHud();
    _hud = ui::View::create(view()->bounds());
    _hud->setAccessibilityId("KSSuTopUpVC.hud");
    view()->addSubview(_hud.get());
}

// Asks the server about _orderNumber and reports the answer. Any answer other than Paid shows the
// unconfirmed text and does not run `confirmed`, which may be null when the caller has nothing
// more to do.
void KSSuTopUpVC::confirmTopUp(std::function<void()> confirmed) {
    // Anyone can open the result URL, and a web page's return says nothing:
    // only the server's word on this order counts as a paid top-up.
    showHud();
    showMessage(kChecking);
    std::weak_ptr<bool> alive = _alive;
    KSPayAPI::doCheckOrderPaid(_orderNumber, [this, alive, confirmed](KSPayAPI::OrderPaid answer) {
        if (!alive.lock()) return;
        const bool paid = answer == KSPayAPI::OrderPaid::Paid;
        hideHud();
        showMessage(paid ? kConfirmed : kUnconfirmed);
        if (paid && confirmed) confirmed();
    });
}

void KSSuTopUpVC::showMessage(const std::string& text) { ZOQMessage::showMessage(text, view()); }

// The cover and the order hold go together: taking the cover off also lets doPay send another
// order. It may be called when neither is there.
void KSSuTopUpVC::hideHud() {
    if (_hud) _hud->removeFromSuperview();
    _hud = nullptr;
    if (_orderHold) _orderHold->end();
    _orderHold = nullptr;
}

// Hands the signed order to the payment plug. An error shows the plug's message and stops there;
// without one, the payment still has to be confirmed by the server.
void KSSuTopUpVC::payWithPaymentApp(const std::shared_ptr<AlipayInfo>& info, std::function<void()> confirmed) {
    KSPayPlug* plug = KSPayPlug::sharedInstance();
    // The plug is a shared object, so its fields are set before each doPay call and do not rely on
    // what an earlier payment left.
    plug->payWay = 0;
    plug->alipayInfo = info;
    std::weak_ptr<bool> alive = _alive;
    plug->doPay([this, alive, confirmed](unsigned long, const std::string& message,
                                         const std::optional<KSPayError>& error) {
        if (!alive.lock()) return;
        if (error) {
            showMessage(message);
            return;
        }
        confirmTopUp(confirmed);
    });
}

// Pushes the payment page and waits for its callback. Without a navigation controller nothing is
// pushed and no check is made.
void KSSuTopUpVC::pushWebPayment(const std::string& url, std::function<void()> confirmed) {
    ui::NavigationController* navigation = navigationController();
    if (!navigation) return;
    ge::RefPtr<KSWebPayVC> page = ui::make<KSWebPayVC>();
    page->url = url;
    page->isGFWXH5 = true;
    page->navigationItem().title = "微信支付";
    std::weak_ptr<bool> alive = _alive;
    // The page is passed in as `shown` and not captured: the page owns this callback, and a
    // counted reference to itself would keep it alive for good.
    page->webViewCallBack = [this, alive, confirmed](KSWebPayVC* shown) {
        ui::NavigationController* owner = shown->navigationController();
        // Back and each return to the app both call: the first one checks.
        if (!owner || owner->topViewController() != shown) return;
        // Popping takes the page off the top, so a second call stops at the test above. The token
        // is tested after the pop, so the page closes even when this screen is gone.
        owner->popViewController(true);
        if (alive.lock()) confirmTopUp(confirmed);
    };
    navigation->pushViewController(page.get(), true);
}

// --- platform coins ------------------------------------------------------------------

void KSSuPtbVC::initBalance() {
    // Shows the opener's figure at once, then has the server's balance replace it. Despite its
    // name, paySuccess only queues a balance refresh, so calling it here implies no payment.
    _ptbL->setText(textOf(dataDic, "money"));
    paySuccess();
}

// Orders coins through a separate request for each payment method. Both replies remove the cover
// before going on, which also ends the order hold, and both share one failure path.
void KSSuPtbVC::sendTopUp() {
    std::weak_ptr<bool> alive = aliveToken();
    auto failed = [this, alive](const KSPayAPI::Text& message) {
        if (!alive.lock()) return;
        hideHud();
        showMessage(message.value_or("服务器错误"));
    };
    if (alipayChosen()) {
        KSPayAPI::doBuyPtbByAlipayWithMoney(
            _money, _orderNumber,
            [this, alive](const std::shared_ptr<AlipayInfo>& info) {
                if (!alive.lock()) return;
                hideHud();
                // This plain `this` is used only after confirmTopUp has tested the token.
                payWithPaymentApp(info, [this] { paySuccess(); });
            },
            failed);
    } else {
        KSPayAPI::doBuyPtbByWxWithMoney(
            _money, _orderNumber,
            [this, alive](const std::shared_ptr<NotifyServer>& page) {
                if (!alive.lock()) return;
                hideHud();
                pushWebPayment(page ? ks_reply::text(page->url) : "", [this] { paySuccess(); });
            },
            failed);
    }
}

// Queues the refresh on the main queue. The token is tested when the task runs, since the screen
// may close in between.
void KSSuPtbVC::paySuccess() {
    std::weak_ptr<bool> alive = aliveToken();
    platform::MainQueue::shared().async([this, alive] {
        if (alive.lock()) doCheckPtb();
    });
}

// Fetches the coin balance. A failed request, or a reply whose "z" is not 1, leaves the figure on
// screen as it was and shows no message.
void KSSuPtbVC::doCheckPtb() {
    ShareVale* session = ShareVale::sharedInstance();
    ge::ValueMap p{{"z", ge::Value(session->appID().value_or(""))}, {"b", ge::Value(session->userName().value_or(""))}};
    std::weak_ptr<bool> alive = aliveToken();
    NetWorkManager::sharedInstance()->PostCouponURL(
        "Ttbpay/getTTB", p,
        [this, alive](const std::optional<ge::Value>& reply) {
            if (!alive.lock() || !reply || ks_reply::integer(ks_reply::field(*reply, "z")) != 1) return;
            const std::string balance = ks_reply::text(ks_reply::field(*reply, "b"));
            char shown[64];
            // The label is rounded to one decimal while the opener gets the server's text
            // unchanged: "12.34" shows as "12.3" but reaches doRefreshBlock as "12.34". The
            // largest float needs 39 digits plus ".0", so the 64 characters are enough.
            std::snprintf(shown, sizeof shown, "%.1f", static_cast<double>(std::strtof(balance.c_str(), nullptr)));
            _ptbL->setText(shown);
            if (doRefreshBlock) doRefreshBlock(balance);
        },
        [](const std::string&) {});
}

// --- the wallet ------------------------------------------------------------------------

void KSSuWalletVC::sendTopUp() {
    std::weak_ptr<bool> alive = aliveToken();
    // One request serves both methods, which the text "zfb" or "wx" tells apart.
    KSPayAPI::doBuyWalletWithMoney(
        _money, std::string(alipayChosen() ? "zfb" : "wx"), _orderNumber,
        [this, alive](const std::shared_ptr<AlipayInfo>& info) {
            if (!alive.lock()) return;
            hideHud();
            // The reply has the same type either way: for Alipay it goes to the payment app whole,
            // for WeChat Pay its signStr is used as the page's URL. The null callback means that
            // nothing follows the confirmation message, as there is no coin balance to refresh.
            if (alipayChosen()) {
                payWithPaymentApp(info, nullptr);
            } else {
                pushWebPayment(info ? ks_reply::text(info->signStr) : "", nullptr);
            }
        },
        [this, alive](const KSPayAPI::Text& message) {
            if (!alive.lock()) return;
            hideHud();
            showMessage(message.value_or("服务器错误"));
        });
}

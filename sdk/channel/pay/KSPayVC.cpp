/*
 * Runs the pay sheet from its opening to the single outcome the game hears. loadToPayVC puts the
 * sheet in a window of its own, loadData fetches the pay ways, and choosing a row or a coupon sets
 * _realMoney, without which no order starts. doPay places the order and follows the reply to the
 * payment app, to the hidden web page or straight to the end. Answers from outside lead to a
 * notice, and leaving it reports and closes. Network and payment callbacks may outlive the sheet,
 * so they test aliveCheck before touching it.
 */
#include "channel/pay/KSPayVC.h"

#include "app/NotificationCenter.h"
#include "app/SystemApplication.h"
#include "channel/core/ChannelSettings.h"
#include "channel/core/KSViewHelpers.h"
#include "channel/core/ShareVale.h"
#include "channel/core/URLEncode.h"
#include "channel/core/ZOQWindowManager.h"
#include "channel/net/KSPayAPI.h"
#include "channel/net/KSResponses.h"
#include "channel/net/NetWorkManager.h"
#include "channel/pay/KSCouponsVC.h"
#include "channel/pay/KSPayPlug.h"
#include "core/Money.h"
#include "foundation/SdkLog.h"
#include "core/StringUtils.h"
#include "foundation/MainQueue.h"

namespace ui = platform::ui;

namespace {

constexpr const char* kDidBecomeActive = "UIApplicationDidBecomeActiveNotification";
constexpr const char* kViewDestroyed = "kREVIDNotiViewDestoryed";
constexpr const char* kServerError = "服务器错误";
constexpr const char* kNoPayWay = "暂无可用的支付方式";
constexpr const char* kSheetOpen = "已有支付正在进行";
constexpr const char* kNoCoupon = "选择抵扣券";
constexpr const char* kBadPrice = "金额异常";

// Returns a reference so that callers can also assign the pointer. It does not own the sheet:
// loadToPayVC sets it, and destoryView or the destructor clears it, whichever comes first.
KSPayVC*& openSheet() {
    static KSPayVC* sheet = nullptr;
    return sheet;
}

// Missing and null both become empty text, which is why callers can hide a balance or discount by
// testing for empty.
std::string entryText(const ge::ValueMap& entry, const char* key) {
    auto found = entry.find(key);
    if (found == entry.end() || found->second.isNull()) return "";
    return ks_reply::text(found->second);
}

// Unlike entryText, this keeps an absent field apart from an empty one, so priceIn can log "none
// given" instead of a reader's problem.
std::optional<std::string> replyText(const ge::Value& reply, const char* key) {
    ge::Value value = ks_reply::field(reply, key);
    if (value.isNull()) return std::nullopt;
    return ks_reply::text(value);
}

// The price a pay way or the server's pricing gives under `key`, read by the
// price reader and written back as units with two decimals: what the sheet
// shows and sends with the order. Nullopt (and one log line) for zero, a
// negative, a bad number or one too large.
std::optional<std::string> priceIn(const ge::Value& record, const char* key) {
    const std::optional<std::string> text = replyText(record, key);
    ge::Money::Problem problem = ge::Money::Problem::None;
    const std::optional<ge::Money> price = text ? ge::Money::priceFromUnitsText(*text, &problem) : std::nullopt;
    if (!price) {
        sdk_log::warning("channel: the pay sheet refuses the server's price: %s",
                         text ? ge::Money::describe(problem) : "none given");
        return std::nullopt;
    }
    return price->unitsText();
}

// Toasts go to the application's key window (the game's), else wherever
// the SDK's toasts go.
void toast(const std::optional<std::string>& text) {
    if (ui::Window* key = ZOQWindowManager::keyWindow()) {
        ZOQMessage::showMessage(text, key);
    } else {
        ZOQMessage::showMessage(text);
    }
}

// An absent value is sent as empty text rather than left out, so the server receives the same set
// of keys each time. Without a user name, for example, the key is still there with nothing in it.
ge::ValueMap sessionParameters(std::initializer_list<std::pair<const char*, std::optional<std::string>>> fields) {
    ge::ValueMap p;
    for (const auto& [key, value] : fields) p[key] = ge::Value(value.value_or(""));
    return p;
}

// The box app's download page lies on the channel server's host.
std::string boxDownloadPage() {
    const std::string server = ChannelSettings::current().serverURL;
    const size_t scheme = server.find("://");
    if (scheme == std::string::npos) return "";
    // The search starts behind "://" so that its slashes are not taken for the start of the path.
    // With "https" the separator is at 5 and the search starts at 8. If no path follows, find
    // gives npos and substr keeps the whole text.
    const std::string origin = server.substr(0, server.find('/', scheme + 3));
    return origin + "/zudadov/welcome/box?ag=" + URLEncode::URLEncodedString(ShareVale::sharedInstance()->chanelid().value_or(""));
}

}  // namespace

// --- KSPayCell -------------------------------------------------------------------

KSPayCell::KSPayCell() : ReusableCell(kReuseIdentifier) {
    setFrame({0, 0, 375, KSPayVC::kRowHeight});
    setBackgroundColor(ui::Color::white(1));
    _iconView = ui::ImageView::create();
    _iconView->setFrame({15, 12, 26, 26});
    addSubview(_iconView.get());
    _nameL = ui::Label::create({50, 0, 120, 50});
    _nameL->setFont(ui::Font::system(15));
    _nameL->setAccessibilityId("KSPayCell.nameL");
    addSubview(_nameL.get());
    _moneyL = ui::Label::create({170, 0, 140, 50});
    _moneyL->setFont(ui::Font::system(13));
    _moneyL->setTextColor(ui::Color::white(0.6));
    _moneyL->setAccessibilityId("KSPayCell.moneyL");
    addSubview(_moneyL.get());
    _statusBtn = ui::Button::create({330, 15, 20, 20});
    _statusBtn->setImage(sdkImageNamed("ks_pay_unselected").get(), ui::ControlState::Normal);
    _statusBtn->setImage(sdkImageNamed("ks_pay_selected").get(), ui::ControlState::Selected);
    // The mark is only a picture of the state. With its own touches off, a tap on it counts as a
    // tap on the row and reaches touchesEnded.
    _statusBtn->setUserInteractionEnabled(false);
    addSubview(_statusBtn.get());
    _line = ui::View::create({15, 49, 360, 1});
    _line->setBackgroundColor(ks_color::colorWithHexString("#f0f0f0"));
    addSubview(_line.get());
}

void KSPayCell::setDic(const ge::ValueMap& entry) {
    _dic = entry;
    _nameL->setText(entryText(entry, "name"));
    const std::string balance = entryText(entry, "yue");
    // Cells are reused, so visibility and text are both set on each call; otherwise a row without
    // a balance could show the one left by an earlier entry. A balance of "12.50" reads
    // "（余额:12.50）".
    _moneyL->setHidden(balance.empty());
    _moneyL->setText(balance.empty() ? "" : "（余额:" + balance + "）");
    ks_view::setGameIconWithUrlStr(_iconView.get(), entryText(entry, "icon"), "");
}

// Draws the mark and nothing more. The choice itself lives in KSPayVC, which repaints the marks in
// selectRow and cellForRow.
void KSPayCell::setSelected(bool selected) { _statusBtn->setSelected(selected); }

void KSPayCell::touchesEnded(const ui::Touch&) {
    if (onSelect) onSelect(this);
}

// --- KSPayNoticeView -----------------------------------------------------------

KSPayNoticeView::KSPayNoticeView() {
    setFrame({0, 0, 270, 160});
    setBackgroundColor(ui::Color::white(1));
    setAccessibilityId("KSPayNoticeView");
    _statusL = ui::Label::create({0, 30, 270, 40});
    _statusL->setTextAlignment(ui::TextAlignment::Center);
    _statusL->setFont(ui::Font::boldSystem(18));
    _statusL->setAccessibilityId("KSPayNoticeView.statusL");
    addSubview(_statusL.get());
    auto back = ui::Button::create({15, 100, 110, 40});
    back->setTitle("返回游戏");
    back->setAccessibilityId("KSPayNoticeView.doCancel");
    back->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doCancel(); });
    addSubview(back.get());
    _goBtn = ui::Button::create({145, 100, 110, 40});
    _goBtn->setTitle("前往盒子");
    _goBtn->setAccessibilityId("KSPayNoticeView.doGo");
    _goBtn->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doGo(); });
    addSubview(_goBtn.get());
}

// Also ends the checking state, so the second button gets its title and its jump back after a
// "重新查询" round.
void KSPayNoticeView::setIsSuccess(bool success) {
    _isSuccess = success;
    _checking = false;
    _statusL->setText(success ? "支付成功" : "支付失败");
    _goBtn->setTitle("前往盒子");
}

// The neutral state: the second button now asks the server again instead of leaving. _isSuccess is
// false here but does not mean a failed payment, so read isChecking() first.
void KSPayNoticeView::setChecking() {
    _isSuccess = false;
    _checking = true;
    _statusL->setText("支付结果确认中");
    _goBtn->setTitle("重新查询");
}

void KSPayNoticeView::doCancel() {
    if (!backGameBlock) return;
    // backGameBlock closes the sheet, which can drop the last other reference to this view. The
    // extra one keeps the view alive until the block has returned.
    ge::RefPtr<KSPayNoticeView> keep(this);
    removeFromSuperview();
    backGameBlock(_isSuccess);
}

void KSPayNoticeView::doGo() {
    // While the result is open this button must not close the sheet; the notice stays and its text
    // changes when the answer comes.
    if (_checking) {
        if (askAgainBlock) askAgainBlock();
        return;
    }
    if (jumpBoxBlock) jumpBoxBlock(_isSuccess);
}

// --- KSPayVC: opening ----------------------------------------------------------

bool KSPayVC::isAmount(const std::string& text) {
    // Accepts digits with at most two decimals. "6" and "6.50" pass; ".5" has no whole part, "6."
    // has a dot with nothing behind it, and "6.505" has three decimals.
    const size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string part = dot == std::string::npos ? "" : text.substr(dot + 1);
    if (whole.empty() || (dot != std::string::npos && part.empty()) || part.size() > 2) return false;
    // Catches signs, spaces and a second dot. "1.2." splits into "1" and "2.", and the joined
    // "12." still holds a dot.
    if ((whole + part).find_first_not_of("0123456789") != std::string::npos) return false;
    // Read as a price, so zero and an amount beyond what an order can carry
    // are refused too.
    return ge::Money::priceFromUnitsText(text).has_value();
}

KSPayVC* KSPayVC::current() { return openSheet(); }

// Returns a borrowed pointer, or null when the charge is refused; a refusal has then already gone
// to the failed block. The sheet stays alive through the navigation controller that the window
// presents, not through the caller.
KSPayVC* KSPayVC::loadToPayVC(const std::string& roleId, const std::string& serviceId, const std::string& money,
                              const std::string& cpExtend, const std::string& productName,
                              const std::string& productDesc, SuccessBlock success, FailedBlock failed) {
    if (!isAmount(money)) {
        ZOQMessage::showMessage(std::string("金额格式异常"));
        if (failed) failed(std::string("金额格式异常"), std::string(kOrderFailed), money);
        return nullptr;
    }
    // One sheet at a time: a second charge fails instead of covering the first.
    if (current()) {
        sdk_log::warning("channel: a payment is refused while another pay sheet is open");
        if (failed) failed(std::string(kSheetOpen), std::string(kOrderFailed), money);
        return nullptr;
    }
    // Hidden only after both refusals above, because a refused charge never reaches destoryView,
    // which brings the button back.
    ZOQWindowManager::setFloatingButtonHidden(true);
    ge::RefPtr<KSPayVC> sheet = ui::make<KSPayVC>();
    // The fields must be filled before the sheet is presented: viewDidLoad runs initUI and
    // loadData, which read the product name and the amount.
    sheet->_money = money;
    sheet->_roleId = roleId;
    sheet->_serviceId = serviceId;
    sheet->_cpExtend = cpExtend;
    sheet->_productName = productName;
    sheet->_productDesc = productDesc;
    sheet->_successBlock = std::move(success);
    sheet->_failedBlock = std::move(failed);
    ShareVale::sharedInstance()->productName = productName;

    ge::RefPtr<KSBaseNav> navigation = KSBaseNav::create(sheet.get());
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    sheet->_keyWindow = ui::Window::create(ui::Application::shared().mainScreenBounds());
    ui::Window* window = sheet->_keyWindow.get();
    window->setBackgroundColor(ui::Color::white(1));
    // An empty root controller gives the navigation something to be presented on, so popAction can
    // dismiss it again.
    window->setRootViewController(ui::ViewController::create().get());
    window->setWindowLevel(ZOQWindowManager::interfaceWindowLevel());
    window->setTag(ZOQWindowManager::interfaceWindowTag());
    window->setHidden(false);
    ui::Application::shared().addWindow(window);
    window->rootViewController()->presentViewController(navigation.get(), false);
    openSheet() = sheet.get();
    return sheet.get();
}

KSPayVC::KSPayVC() : _alive(std::make_shared<bool>(true)) {}

KSPayVC::~KSPayVC() {
    *_alive = false;
    // The observer blocks capture a bare this and make no alive test, so they must be gone before
    // the object is.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The pointer is compared first because destoryView may have cleared it earlier, and a newer
    // sheet may have registered itself since.
    if (openSheet() == this) openSheet() = nullptr;
}

// Returns a test that a callback can run after the sheet is gone. It holds a weak pointer to
// _alive, which expires with the sheet's members, so it neither touches the sheet nor keeps it
// alive. Call it before any use of this.
std::function<bool()> KSPayVC::aliveCheck() const {
    std::weak_ptr<bool> alive = _alive;
    return [alive] { return alive.lock() != nullptr; };
}

void KSPayVC::viewDidLoad() {
    KSBaseVC::viewDidLoad();
    auto& center = platform::NotificationCenter::defaultCenter();
    // Coming back from a payment app is noticed here; handleDidBecomeActive ignores activations
    // that no payment page caused.
    center.addObserver(this, kDidBecomeActive, [this](const platform::Notification&) { handleDidBecomeActive(); });
    center.addObserver(this, kViewDestroyed, [this](const platform::Notification&) { doViewDestoryed(); });
    _dataSource.clear();
    SetBarTitleViewWithTitle("充值中心", ui::Image::named(URLEncode::getImagePath("kes_pay_titleIcon")).get());
    view()->setBackgroundColor(ui::Color::rgba(250 / 255.0, 250 / 255.0, 250 / 255.0, 1));

    const double width = ui::Application::shared().mainScreenBounds().width;
    auto label = [this, width](double y, double size, const std::string& id) {
        auto made = ui::Label::create({15, y, width - 30, 24});
        made->setFont(ui::Font::system(size));
        made->setAccessibilityId(id);
        view()->addSubview(made.get());
        return made;
    };
    _productNameL = label(80, 16, "KSPayVC.productNameL");
    _moneyL = label(110, 13, "KSPayVC.moneyL");
    _moneyL->setTextColor(ui::Color::white(0.6));
    _realMoneyL = label(135, 22, "KSPayVC.realMoneyL");
    _realMoneyL->setTextColor(ui::Color::rgba(1, 0.35, 0.2));
    _discountL = label(165, 12, "KSPayVC.discountL");
    _discountL->setHidden(true);

    // Starts with no height. loadData gives the table its height from the number of rows and moves
    // the coupon button below it.
    _tableView = ui::TableView::create({0, 200, width, 0});
    _tableView->setDataSource(this);
    _tableView->setAccessibilityId("KSPayVC.tableView");
    view()->addSubview(_tableView.get());
    _couponBtn = ui::Button::create({15, 210, width - 30, 44});
    _couponBtn->setTitle(kNoCoupon);
    _couponBtn->setAccessibilityId("KSPayVC.couponBtn");
    _couponBtn->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { goToCoupons(); });
    view()->addSubview(_couponBtn.get());
    _payBtn = ui::Button::create({15, view()->bounds().height - 74, width - 30, 44});
    _payBtn->setTitle("立即支付");
    _payBtn->setAccessibilityId("KSPayVC.payBtn");
    _payBtn->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doPay(); });
    view()->addSubview(_payBtn.get());
    _ordering.addButton(_payBtn.get());

    // The hidden page of web payments: never shown.
    _webView = ui::WebView::create({0, 0, 0, 0});
    _webView->setHidden(true);
    std::function<bool()> alive = aliveCheck();
    _webView->setNavigationPolicy([this, alive](const std::string& url) {
        // False stops a navigation, so a page that outlives the sheet can open nothing more.
        return alive() ? decidePolicyForNavigation(url) : false;
    });
    view()->addSubview(_webView.get());
    // The amount given by the game is on screen before the request for the pay ways starts, so the
    // sheet is not blank meanwhile.
    initUI();
    loadData();
}

void KSPayVC::initUI() {
    _productNameL->setText(_productName);
    // For display only: an amount "6.00" shows as "6.00元", but _realMoney stays unset, so nothing
    // can be paid until a pay way has been priced.
    _realMoneyL->setText(_money + "元");
    setLinePrice(_money);
}

void KSPayVC::setLinePrice(const std::string& text) {
    _moneyL->setText(text);
    _moneyL->setStrikethrough(true);
}

void KSPayVC::loadData() {
    _hud = ui::View::create(view()->bounds());
    _hud->setAccessibilityId("KSPayVC.hud");
    _hud->setBackgroundColor(ui::Color::rgba(0, 0, 0, 0.1));
    view()->addSubview(_hud.get());
    ShareVale* session = ShareVale::sharedInstance();
    ge::ValueMap p = sessionParameters({{"money", _money},
                                        {"zz", session->userName()},
                                        {"z", session->appID()},
                                        {"b", session->gameID()},
                                        {"bb", session->chanelid()}});
    std::function<bool()> alive = aliveCheck();
    // Shared by both reply paths so that neither leaves the overlay behind. It uses this without a
    // test, so it may run only after alive().
    auto hideHud = [this] {
        if (_hud) _hud->removeFromSuperview();
        _hud = nullptr;
    };
    NetWorkManager::sharedInstance()->PostCouponURL(
        "Pay/getPayWay", p,
        [this, alive, hideHud](const std::optional<ge::Value>& reply) {
            if (!alive()) return;
            hideHud();
            if (!reply) {
                ZOQMessage::showMessage(std::string(kServerError), view());
                return;
            }
            if (ks_reply::integer(ks_reply::field(*reply, "code")) != 1) {
                ZOQMessage::showMessage(replyText(*reply, "msg"), view());
                return;
            }
            _dataSource.clear();
            ge::Value data = ks_reply::field(*reply, "data");
            // If the data is not a list, the sheet simply has no rows: no row is chosen, and the
            // pay and coupon buttons answer with kNoPayWay.
            if (data.getType() == ge::Value::Type::VECTOR) {
                for (const ge::Value& entry : data.asValueVector()) {
                    // Entries that are not maps are skipped, so a row number is an index into
                    // _dataSource and not into the server's list.
                    if (entry.getType() == ge::Value::Type::MAP) _dataSource.push_back(entry.asValueMap());
                }
            }
            _tableViewH = kRowHeight * static_cast<double>(_dataSource.size());
            ui::Rect frame = _tableView->frame();
            frame.height = _tableViewH;
            _tableView->setFrame(frame);
            _tableView->reloadData();
            ui::Rect coupon = _couponBtn->frame();
            // The button sits 10 below the last row. With no rows that is 200 + 0 + 10 = 210, the
            // place it was created at.
            coupon.y = frame.y + _tableViewH + 10;
            _couponBtn->setFrame(coupon);
            // The first row is chosen once the table has shown its rows.
            platform::MainQueue::shared().async([this, alive] {
                // Tested again because the sheet may have gone between the reply and this queued
                // step.
                if (alive() && !_dataSource.empty()) selectRow(0);
            });
        },
        [this, alive, hideHud](const std::string&) {
            if (!alive()) return;
            hideHud();
            ZOQMessage::showMessage(std::string(kServerError), view());
        });
}

ge::RefPtr<ui::ReusableCell> KSPayVC::cellForRow(ui::TableView* table, size_t row) {
    ge::RefPtr<ui::ReusableCell> reused = table->dequeueReusableCell(KSPayCell::kReuseIdentifier);
    ge::RefPtr<KSPayCell> cell(dynamic_cast<KSPayCell*>(reused.get()));
    // An empty queue gives null, and so does the cast of a cell of another kind; both end in a new
    // cell.
    if (!cell) cell = ui::make<KSPayCell>();
    // A row past the end gets a blank cell instead of reading outside the list.
    if (row >= _dataSource.size()) return ge::RefPtr<ui::ReusableCell>(cell.get());
    cell->setDic(_dataSource[row]);
    // No separator below the last row: with three entries, that is row 2.
    cell->line()->setHidden(row + 1 == _dataSource.size());
    // The index alone is not a choice; it counts only together with an accepted price, the same
    // rule as in selectedEntry.
    cell->setSelected(row == _selectedIndex && _realMoney.has_value());
    std::function<bool()> alive = aliveCheck();
    cell->onSelect = [this, alive, table](KSPayCell* tapped) {
        if (!alive()) return;
        // The row is looked up at the moment of the tap, because a reused cell may stand for
        // another row than when this block was set.
        if (std::optional<size_t> at = table->rowForCell(tapped)) selectRow(*at);
    };
    return ge::RefPtr<ui::ReusableCell>(cell.get());
}

// Gates doPay, goToCoupons and the pay type: a price that was refused makes the result null, just
// like an empty list. The pointer leads into _dataSource and is good only until the list is filled
// again.
const ge::ValueMap* KSPayVC::selectedEntry() const {
    // No pay way is chosen until the list has come and its first row is.
    if (!_realMoney || _selectedIndex >= _dataSource.size()) return nullptr;
    return &_dataSource[_selectedIndex];
}

std::string KSPayVC::selectedPayType() const {
    const ge::ValueMap* entry = selectedEntry();
    return entry ? entryText(*entry, "paytype") : "";
}

// Looks for the two marks anywhere in the type, not just at its start. With no pay way chosen the
// type is empty and the answer is false.
bool KSPayVC::completedOutside() const {
    const std::string type = selectedPayType();
    return type.find("wx") != std::string::npos || type.find("zfb") != std::string::npos;
}

void KSPayVC::selectRow(size_t row) {
    if (row >= _dataSource.size()) return;
    _selectedIndex = row;
    for (size_t shown = 0; shown < _dataSource.size(); ++shown) {
        // The table may have no cell for a row, and the cast then skips it. Such a row gets its
        // mark from cellForRow when it is shown.
        if (auto* cell = dynamic_cast<KSPayCell*>(_tableView->cellForRow(shown))) cell->setSelected(shown == row);
    }
    setPayViewWithPayDic(_dataSource[row]);
}

void KSPayVC::setPayViewWithPayDic(const ge::ValueMap& entry) {
    setLinePrice(entryText(entry, "money_str"));
    const std::string discount = entryText(entry, "discount");
    _discountL->setHidden(discount.empty());
    _discountL->setText(discount);
    showPrice(priceIn(ge::Value(entry), "amount"), entryText(entry, "amount_str"));
    // Another pay way drops the coupon, and any price still on its way.
    _couponsId.reset();
    ++_priceGeneration;
    _couponBtn->setTitle(kNoCoupon);
}

// Keeps two things apart: price goes with the order, while shown is the server's own wording for
// the label. Without a wording, the price text itself is displayed.
void KSPayVC::showPrice(const Text& price, const std::string& shown) {
    _realMoney = price;
    if (!price) {
        // Nothing can be paid at a price the reader refused: the pay button
        // does nothing until another pay way is chosen and priced.
        _realMoneyL->setText("");
        toast(std::string(kBadPrice));
        return;
    }
    _realMoneyL->setText(shown.empty() ? *price : shown);
}

// --- coupons ---------------------------------------------------------------------

void KSPayVC::goToCoupons() {
    const ge::ValueMap* entry = selectedEntry();
    if (!entry) {
        toast(std::string(kNoPayWay));
        return;
    }
    ui::NavigationController* navigation = navigationController();
    if (!navigation) return;
    ge::RefPtr<KSCouponsVC> picker = ui::make<KSCouponsVC>();
    // Amount and pay way are set before the picker is presented.
    picker->money = _money;
    picker->paytype = entryText(*entry, "paytype");
    picker->setModalPresentationStyle(ui::ModalPresentationStyle::OverCurrentContext);
    std::function<bool()> alive = aliveCheck();
    picker->couponsBlock = [this, alive](const std::shared_ptr<KSCouponsModel>& coupon) {
        if (!alive() || !coupon) return;
        // The id has to be stored before doPayCheck, which sends it to get the new price.
        _couponsId = coupon->cid;
        _couponBtn->setTitle("满" + coupon->pay_money + "减" + coupon->coupon_money);
        doPayCheck();
    };
    navigation->presentViewController(picker.get(), true);
}

void KSPayVC::doPayCheck() {
    ShareVale* session = ShareVale::sharedInstance();
    ge::ValueMap p = sessionParameters({{"z", selectedPayType()},
                                        {"c", session->userName()},
                                        {"f", session->gameID()},
                                        {"os", std::string("ios")},
                                        {"j", session->appID()},
                                        {"p", _money},
                                        {"cid", _couponsId}});
    std::function<bool()> alive = aliveCheck();
    // Each question gets its own number, and a later choice makes it stale. If this one is 4 and
    // the player then taps another pay way, the counter becomes 5, and the reply or error of 4 is
    // ignored.
    const unsigned generation = ++_priceGeneration;
    NetWorkManager::sharedInstance()->PostCouponURL(
        "pay/pre_pay", p,
        [this, alive, generation](const std::optional<ge::Value>& reply) {
            // A price for a pay way or coupon no longer chosen is dropped.
            if (!alive() || generation != _priceGeneration) return;
            if (!reply) {
                toast(std::string(kServerError));
                return;
            }
            if (ks_reply::integer(ks_reply::field(*reply, "code")) != 1) {
                toast(replyText(*reply, "msg"));
                return;
            }
            ge::Value data = ks_reply::field(*reply, "data");
            showPrice(priceIn(data, "amount"), replyText(data, "amount_str").value_or(""));
        },
        [this, alive, generation](const std::string&) {
            if (!alive() || generation != _priceGeneration) return;
            toast(std::string(kServerError));
        });
}

// --- paying ----------------------------------------------------------------------

void KSPayVC::doPay() {
    if (!selectedEntry()) {
        toast(std::string(kNoPayWay));
        return;
    }
    // No hold means an order is already under way, so a second tap ends here without creating
    // another one.
    ui::InFlightGuard::HoldPtr hold = _ordering.begin();
    if (!hold) return;
    // A new number for each attempt. It is kept in the sheet because doCheckWxPayStatus asks the
    // server about this very order.
    _orderNumber = URLEncode::getOrderNumber();
    KSPayAPI::KSOrder order;
    // Both amounts go along: money is what the game asked for, realMoney the price accepted for
    // the chosen pay way or coupon.
    order.money = _money;
    order.realMoney = _realMoney;
    order.cid = _couponsId;
    order.orderNumber = _orderNumber;
    order.roleId = _roleId;
    order.serverId = _serviceId;
    order.productName = _productName;
    order.productDesc = _productDesc;
    order.cpExtend = _cpExtend;
    std::function<bool()> alive = aliveCheck();
    KSPayAPI::doCommonPay(
        order, selectedPayType(),
        [this, alive, hold](const std::shared_ptr<CommonPayRes>& result) {
            if (!alive() || !result) return;
            // Kept in the sheet so that the hold lasts beyond this callback, while the player is
            // still paying elsewhere.
            _orderHold = hold;
            // h5 has two meanings: for an app payment it is the order string, otherwise the
            // address of a web page. If it is empty there is nothing left to open, and the order
            // counts as done.
            if (result->isApp) {
                doAlipayAppWithResponse(result->h5);
            } else if (!result->h5.empty()) {
                doH5PayWithResponse(result->h5);
            } else {
                doOtherPaySuccessRes();
            }
        },
        [this, alive, hold](const KSPayAPI::Text& message) {
            // Ended before the alive test, so the hold is released even when the sheet has gone.
            hold->end();
            if (!alive()) return;
            // This message is treated as a finished order and takes the same way as an empty h5.
            if (message && *message == "11") {
                doOtherPaySuccessRes();
                return;
            }
            toast(message);
            // Reported before closing, because popAction would otherwise record the outcome as a
            // cancel.
            reportFailure("支付失败", kOrderFailed);
            popAction();
        });
}

void KSPayVC::doAlipayAppWithResponse(const std::string& orderString) {
    auto info = std::make_shared<AlipayInfo>();
    info->signStr = ge::Value(orderString);
    KSPayPlug* plug = KSPayPlug::sharedInstance();
    // The plug reads the order string and payWay as soon as doPay is called, so both must be in
    // place first.
    plug->alipayInfo = info;
    plug->payWay = 0;
    std::function<bool()> alive = aliveCheck();
    plug->doPay([this, alive](unsigned long, const std::string&, const std::optional<KSPayError>& error) {
        if (!alive() || _noticeShown) return;
        // Any app may open the game's result URL: a success counts only once
        // the server confirms this order.
        if (error) {
            showPayResAlter(false);
        } else {
            doCheckWxPayStatus();
        }
    });
}

void KSPayVC::doH5PayWithResponse(const std::string& url) {
    platform::URLRequest request;
    request.url = URLEncode::addressEscapedString(url, false);
    request.method = "GET";
    request.timeoutInterval = 60;
    request.certificateAuthorities = ChannelSettings::current().certificateAuthorities;
    // The page stays invisible. What matters is the link to a payment app that it follows, which
    // decidePolicyForNavigation catches.
    _webView->loadRequest(request);
}

std::string KSPayVC::catchURLSchemeFromURL(const std::string& url) {
    // Decoded before the search, so an escaped separator is found too: "alipays%3A%2F%2F" yields
    // "alipays". Text without a separator yields an empty scheme, which is treated as an ordinary
    // page.
    const std::string decoded = ge::StringUtils::percentDecoded(url, ge::StringUtils::PlusSign::Plus);
    const size_t separator = decoded.find("://");
    return separator == std::string::npos ? "" : decoded.substr(0, separator);
}

bool KSPayVC::decidePolicyForNavigation(const std::string& url) {
    const std::string scheme = catchURLSchemeFromURL(url);
    // Only the payment apps' own schemes leave the page, exactly these.
    if (scheme != "weixin" && scheme != "alipay" && scheme != "alipays") return true;
    platform::SystemApplication& application = platform::SystemApplication::shared();
    if (application.canOpenURL(url)) application.openURL(url);
    // Arms one check of the order for the next time the game becomes active.
    _canShow = true;
    return false;
}

void KSPayVC::handleDidBecomeActive() {
    if (!_canShow) return;
    // Cleared first, so one trip to a payment app leads to one check, and later activations do
    // nothing.
    _canShow = false;
    doCheckWxPayStatus();
}

void KSPayVC::doCheckWxPayStatus() {
    // One question at a time; a failure is shown only when the server says
    // the order is not paid, never for a question it did not answer.
    if (_checkingPaid) return;
    _checkingPaid = true;
    std::function<bool()> alive = aliveCheck();
    KSPayAPI::doCheckOrderPaid(_orderNumber, [this, alive](KSPayAPI::OrderPaid answer) {
        if (!alive()) return;
        // Reset before the notice appears, since its "重新查询" button calls this method again.
        _checkingPaid = false;
        if (answer == KSPayAPI::OrderPaid::Unknown) {
            sdk_log::warning("channel: the server did not say whether the order was paid");
            showPayUnconfirmed();
            return;
        }
        showPayResAlter(answer == KSPayAPI::OrderPaid::Paid);
    });
}

void KSPayVC::doOtherPaySuccessRes() {
    // These pay ways end with the notice, and the game hears of the success when the player leaves
    // it. The others report and close at once.
    if (completedOutside()) {
        showPayResAlter(true);
        return;
    }
    reportSuccess();
    popAction();
}

// --- the result notice -------------------------------------------------------------

ui::View* KSPayVC::coverView() {
    if (!_coverView) {
        _coverView = ui::View::create(view()->frame());
        _coverView->setBackgroundColor(ui::Color::rgba(0, 0, 0, 0.2));
        _coverView->setAccessibilityId("KSPayVC.coverView");
    }
    return _coverView.get();
}

KSPayNoticeView* KSPayVC::noticeView() {
    if (!_noticeView) {
        _noticeView = ui::make<KSPayNoticeView>();
        const ui::Rect bounds = view()->bounds();
        _noticeView->setCenter({bounds.width * 0.5, bounds.height * 0.5});
        ks_view::setLayerCornerRadius(_noticeView.get(), 5);
        _noticeView->setClipsToBounds(true);
        std::function<bool()> alive = aliveCheck();
        auto leave = [this, alive](bool success) {
            if (!alive()) return;
            // popAction may release the sheet while this block is still running.
            ge::RefPtr<KSPayVC> keep(this);
            if (_coverView) _coverView->removeFromSuperview();
            // Must come before the success test: while checking, success is false, and the game
            // would be told that the payment failed instead of that it is unconfirmed.
            if (_noticeView->isChecking()) {
                reportFailure("支付结果确认中", kUnconfirmed);
            } else if (success) {
                reportSuccess();
            } else {
                reportFailure("支付失败", kPaymentFailed);
            }
            popAction();
        };
        _noticeView->backGameBlock = leave;
        _noticeView->askAgainBlock = [this, alive] {
            if (alive()) doCheckWxPayStatus();
        };
        _noticeView->jumpBoxBlock = [leave](bool success) {
            // Leaves first, so the game has its outcome before another app comes to the front.
            // Nothing below uses the sheet, which may be gone by then.
            leave(success);
            platform::SystemApplication& application = platform::SystemApplication::shared();
            const std::string box = std::string("pellinBox://") + "fanliURL";
            if (application.canOpenURL(box)) {
                application.openURL(box);
            } else if (std::string page = boxDownloadPage(); !page.empty()) {
                application.openURL(page);
            }
        };
    }
    return _noticeView.get();
}

bool KSPayVC::mayShowNotice() {
    // One outcome per sheet: a second result (a replayed URL) changes
    // nothing; only the neutral state gives way to the server's answer.
    if (_reported || !_keyWindow) return false;
    // An unknown answer followed by "paid" passes, because the notice is still checking. After
    // that the notice is final, and a further result is refused.
    return !_noticeShown || noticeView()->isChecking();
}

void KSPayVC::showPayResAlter(bool success) {
    if (!mayShowNotice()) return;
    _noticeShown = true;
    noticeView()->setIsSuccess(success);
    // The notice may already be on screen from the checking state; then only its text changes and
    // no view is added twice.
    if (noticeView()->superview() != coverView()) coverView()->addSubview(noticeView());
    if (coverView()->superview() != _keyWindow.get()) _keyWindow->addSubview(coverView());
}

void KSPayVC::showPayUnconfirmed() {
    if (!mayShowNotice()) return;
    _noticeShown = true;
    noticeView()->setChecking();
    if (noticeView()->superview() != coverView()) coverView()->addSubview(noticeView());
    if (coverView()->superview() != _keyWindow.get()) _keyWindow->addSubview(coverView());
}

// --- closing -----------------------------------------------------------------------

void KSPayVC::reportSuccess() {
    if (_reported) return;
    // Set before the block runs, so that a call coming back from the game's code cannot report a
    // second outcome.
    _reported = true;
    if (_successBlock) _successBlock(std::string("支付成功"), _money);
}

void KSPayVC::reportFailure(const std::string& message, const char* code) {
    if (_reported) return;
    _reported = true;
    // Gives the amount the game asked for, not the price after a discount. The code tells a
    // cancel, a failed order, a failed payment and an unconfirmed one apart.
    if (_failedBlock) _failedBlock(message, std::string(code), _money);
}

void KSPayVC::popAction() {
    // Closing can drop the last reference to the sheet, so this one keeps it valid to the end of
    // the method.
    ge::RefPtr<KSPayVC> keep(this);
    // Leaving before an outcome is a cancel: the game must not wait for one.
    reportFailure("取消支付", kCancelled);
    hiddenLeftBtn();
    if (_hud) _hud->removeFromSuperview();
    _hud = nullptr;
    _couponsId.reset();
    _webView->stopLoading();
    ui::NavigationController* navigation = navigationController();
    if (!navigation) {
        destoryView(true);
        return;
    }
    if (ui::View* titleView = navigation->navigationBar()->viewWithTag(kTitleViewTag)) titleView->removeFromSuperview();
    // With other pages below, only this one is popped and the window stays. As the sole page it
    // takes the navigation and then the window with it.
    if (navigation->viewControllers().size() != 1) {
        navigation->popViewController(false);
        return;
    }
    std::function<bool()> alive = aliveCheck();
    navigation->dismissViewController(false, [this, alive] {
        if (alive()) destoryView(true);
    });
}

void KSPayVC::destoryView(bool showButton) {
    // popAction and doViewDestoryed can both lead here; the second call finds the closing begun or
    // the window gone and does nothing.
    if (!_keyWindow || _closing) return;
    _closing = true;
    ge::RefPtr<KSPayVC> keep(this);
    ge::RefPtr<ui::Window> window = _keyWindow;
    ui::View::animate(
        0.3, [window] { window->setBackgroundColor(ui::Color::clear()); },
        [this, keep, window, showButton](bool) {
            window->setRootViewController(nullptr);
            window->setHidden(true);
            ui::Application::shared().removeWindow(window.get());
            _keyWindow = nullptr;
            if (openSheet() == this) openSheet() = nullptr;
            // The floating button returns only if the session does not hide it and the caller
            // asked for it.
            if (!ShareVale::sharedInstance()->isHideSuspend && showButton) {
                ZOQWindowManager::setFloatingButtonHidden(false);
            }
        });
}

void KSPayVC::doViewDestoryed() {
    ge::RefPtr<KSPayVC> keep(this);
    // Tells the game of a cancel unless an outcome was already reported.
    reportFailure("取消支付", kCancelled);
    _webView->stopLoading();
    // False leaves the floating button hidden, unlike a normal close.
    destoryView(false);
}

/*
 * Shows the player's account page and is the starting point for the pages and panels behind it.
 * loadData asks for the account summary and stores it in _dic, setUpUI spreads it over the labels,
 * and later actions such as copying the account or opening the wallet read the same _dic, which is
 * simply empty before the first good reply. Binding, unbinding and real-name panels are made on
 * first use, shown one at a time on a dimmed cover, and report back through blocks that update the
 * labels without a new request. Callbacks given to requests, panels and pushed pages check _alive
 * before they touch the page. buildViews has to run first, because the other methods use the view
 * pointers it sets.
 */
#include "channel/usercentre/KSSuUserVC.h"

#include <cmath>
#include <cstdio>

#include "app/AlertController.h"
#include "app/Pasteboard.h"
#include "channel/core/ChannelSettings.h"
#include "channel/core/KSViewHelpers.h"
#include "channel/core/ShareVale.h"
#include "channel/core/URLEncode.h"
#include "channel/core/ZOQWindowManager.h"
#include "channel/net/KSResponses.h"
#include "channel/net/NetWorkManager.h"
#include "channel/usercentre/KSSuBillVC.h"
#include "channel/usercentre/KSSuCouponVC.h"
#include "channel/usercentre/KSSuOrderVC.h"
#include "channel/usercentre/KSSuPtbVC.h"
#include "channel/usercentre/KSSuSubNameVC.h"
#include "channel/usercentre/KSSuWebVC.h"
#include "channel/usercentre/KSUserMsgVC.h"
#include "foundation/SdkLog.h"
#include "views/Clock.h"
#include "views/NavigationController.h"

namespace ui = platform::ui;

namespace {

// A missing key gives a reference to one shared null value, so lookups can be chained without
// checks. A found value is a reference into the map and is valid only while that map is unchanged.
const ge::Value& at(const ge::ValueMap& map, const char* key) {
    static const ge::Value none;
    auto found = map.find(key);
    return found == map.end() ? none : found->second;
}

// A missing key and a value of another type both give the shared empty map. This is why reading
// the avatar from "uinfo" yields an empty string, not an error, when no summary has arrived.
const ge::ValueMap& mapAt(const ge::ValueMap& map, const char* key) {
    static const ge::ValueMap none;
    const ge::Value& value = at(map, key);
    return value.getType() == ge::Value::Type::MAP ? value.asValueMap() : none;
}

// A text value with something in it (numbers count as their text).
std::string present(const ge::Value& value) {
    if (value.getType() == ge::Value::Type::STRING) return value.asString();
    if (value.getType() == ge::Value::Type::INTEGER || value.getType() == ge::Value::Type::DOUBLE ||
        value.getType() == ge::Value::Type::FLOAT)
        return ks_reply::text(value);
    // Null, booleans, maps and lists count as no text.
    return "";
}

// A number given as a number or as its text; 0 for anything else.
double number(const ge::Value& value) {
    switch (value.getType()) {
        case ge::Value::Type::INTEGER:
        case ge::Value::Type::DOUBLE:
        case ge::Value::Type::FLOAT: return value.asDouble();
        case ge::Value::Type::STRING: {
            // atof reads the leading number and ignores the rest: "12.5x" gives 12.5 and "abc"
            // gives 0. It also accepts "inf" and "nan", which the next line turns into 0 so they
            // can't reach a balance label.
            double parsed = std::atof(value.asString().c_str());
            return std::isfinite(parsed) ? parsed : 0;
        }
        default: return 0;
    }
}

// The format must contain exactly one conversion for a double. Output longer than 63 characters is
// cut, not written past the buffer.
std::string formatted(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

const ui::Color kDarkGrey = ui::Color::white(1.0 / 3.0);

}  // namespace

KSSuUserVC::KSSuUserVC() = default;

KSSuUserVC::~KSSuUserVC() {
    *_alive = false;
    // The delayed message in doCopy holds a bare this, so pending clock calls have to be cancelled
    // here.
    ui::Clock::shared().cancelAll(this);
}

// The reference made here ends with the method. The page keeps only the bare pointer, which is
// good for as long as the label stays in the view.
ui::Label* KSSuUserVC::addLabel(const std::string& id, const ui::Rect& frame) {
    auto label = ui::Label::create(frame);
    label->setAccessibilityId(id);
    view()->addSubview(label.get());
    return label.get();
}

ui::ImageView* KSSuUserVC::addImage(const std::string& id, const ui::Rect& frame) {
    auto image = ui::ImageView::create();
    image->setFrame(frame);
    image->setAccessibilityId(id);
    view()->addSubview(image.get());
    return image.get();
}

// An empty title gives a button with no text of its own, used below to make labels and whole rows
// respond to touch.
ui::Button* KSSuUserVC::addButton(const std::string& id, const ui::Rect& frame, const std::string& title,
                                  std::function<void()> action) {
    auto button = ui::Button::create(frame);
    button->setAccessibilityId(id);
    button->setTitle(title);
    button->setTitleColor(kDarkGrey);
    button->addAction(ui::ControlEvent::TouchUpInside, [action = std::move(action)](ui::Control*) { action(); });
    view()->addSubview(button.get());
    return button.get();
}

void KSSuUserVC::buildViews() {
    // The width falls back to 375 when the view has no size yet. Positions are computed once from
    // it and are not recomputed on a later layout.
    const double w = view()->bounds().width > 0 ? view()->bounds().width : 375;
    onePic = addImage("onePic", {0, 0, w, 150});
    iconView = addImage("iconView", {15, 40, 60, 60});
    nickL = addLabel("nickL", {85, 40, 150, 20});
    nickL->setText("昵称");
    vipPic = addImage("vipPic", {85, 62, 50, 16});
    // Starts at the current payPicLeft; setUpUI moves it when it knows whether a VIP picture
    // stands before it.
    payPic = addImage("payPic", {85 + payPicLeft, 62, 50, 16});
    nameL = addLabel("nameL", {85, 80, 200, 18});
    xiaohao_nickL = addLabel("xiaohao_nickL", {85, 100, 200, 18});
    copyBtn = addButton("copyBtn", {w - 75, 80, 60, 24}, "复制", [this] { doCopy(); });
    ptbL = addLabel("ptbL", {15, 170, 80, 20});
    djqL = addLabel("djqL", {105, 170, 80, 20});
    xinL = addLabel("xinL", {195, 170, 80, 20});
    walletL = addLabel("walletL", {285, 170, 80, 20});
    // The balances open their bills; the wallet opens its top-up.
    addButton("ptbBtn", {15, 165, 80, 30}, "", [this] { goToPtbVc(); });
    addButton("djqBtn", {105, 165, 80, 30}, "", [this] { goToBillVc(); });
    addButton("xinBtn", {195, 165, 80, 30}, "", [this] { goToStarsVc(); });
    addButton("walletBtn", {285, 165, 80, 30}, "", [this] { doShowWalletVC(); });
    couponMoneyL = addLabel("couponMoneyL", {15, 210, 120, 24});
    couponNumL = addLabel("couponNumL", {140, 210, 120, 24});
    couponBtn = addButton("couponBtn", {w - 135, 210, 120, 24}, "领券", [this] { goToCouponVc(); });
    auto buttons = ui::View::create({0, 250, w, 70});
    buttons->setAccessibilityId("btnsView");
    view()->addSubview(buttons.get());
    btnsView = buttons.get();
    const char* titles[] = {"盒子", "消息", "智能客服", "预约"};
    // These four get no action here, only the tags 10 to 13, by which viewDidLayoutSubviews finds
    // them and goToOtherVC tells them apart. At a width of 375 each is 93.75 wide.
    for (int i = 0; i < 4; ++i) {
        auto button = ui::Button::create({w / 4 * i, 0, w / 4, 70});
        button->setTag(10 + i);
        button->setTitle(titles[i]);
        button->setTitleColor(kDarkGrey);
        btnsView->addSubview(button.get());
    }
    // Sits at the right edge of the second button, the messages one: at a width of 375 that button
    // spans 93.75 to 187.5 and the badge 167.5 to 185.5.
    msgNumL = addLabel("msgNumL", {w / 4 * 2 - 20, 252, 18, 18});
    // The security rows: phone, password, real name; each row is a button.
    mobileTitleL = addLabel("mobileTitleL", {15, 330, 120, 20});
    // The value column ends 15 from the right edge: it starts at w - 175 and is 160 wide.
    mobileL = addLabel("mobileL", {w - 175, 330, 160, 20});
    mobileBtn = addButton("mobileBtn", {0, 325, w, 30}, "", [this] { showBangView(); });
    addLabel("pwdTitleL", {15, 360, 120, 20})->setText("修改密码");
    pwdBtn = addButton("pwdBtn", {0, 355, w, 30}, "", [this] { showForgetView(); });
    addLabel("rzTitleL", {15, 390, 120, 20})->setText("实名认证");
    rzL = addLabel("rzL", {w - 175, 390, 160, 20});
    rzBtn = addButton("rzBtn", {0, 385, w, 30}, "", [this] { goToRz(); });
    autoLoginBtn = addButton("autoLoginBtn", {w - 75, 420, 60, 30}, "", [this] { doAutoLoginBtnClick(); });
    suspendStatusBtn = addButton("suspendStatusBtn", {w - 75, 455, 60, 30}, "", [this] { doShowOrHideSuspenBtn(); });
    suspendStatusBtn->setSelected(true);
    versionL = addLabel("versionL", {15, 490, 120, 20});
    subNameBtn = addButton("subNameBtn", {w - 135, 490, 120, 30}, "小号管理", [this] { goToSubNameVC(); });
    // The two buttons share the width with margins of 15: at 375 each is 165 wide, the first from
    // 15 to 180 and the second from 195 to 360.
    backBtn = addButton("backBtn", {15, 520, (w - 45) / 2, 40}, "返回游戏", [this] { goBack(); });
    logoutBtn = addButton("logoutBtn", {30 + (w - 45) / 2, 520, (w - 45) / 2, 40}, "注销", [this] { doLogout(); });
}

void KSSuUserVC::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setBackgroundColor(ks_color::colorWithHexString("#F9F9F9"));
    buildViews();
    versionL->setText(kSdkVersion);
    onePic->setImage(imageWithColor(ks_color::colorWithHexString("#6036E7")).get());
    // The stored flag is the negative one, so the button is selected when isNotAutoLogin is false.
    // doAutoLoginBtnClick applies the same inversion when it writes.
    autoLoginBtn->setSelected(!ShareVale::sharedInstance()->isNotAutoLogin());
    auto tap = ui::TapGestureRecognizer::create([this](ui::GestureRecognizer*) { goToWebVc(); });
    payPic->addGestureRecognizer(tap.get());
    loadData();
    // Called directly so that the four tagged buttons have their actions as soon as the page has
    // loaded; _isLayout turns later calls into no-ops.
    viewDidLayoutSubviews();
}

void KSSuUserVC::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (ui::NavigationController* navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
    // Despite its name, _isFirst being true means the first appearance is over. That one skips the
    // request because viewDidLoad has just sent it; each later one, such as a return from a pushed
    // page, fetches the summary again.
    if (!_isFirst) {
        _isFirst = true;
    } else {
        loadData();
    }
}

void KSSuUserVC::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    // Brings the bar back for the page that comes next, since this one hides it on appearing.
    if (ui::NavigationController* navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
}

void KSSuUserVC::viewDidLayoutSubviews() {
    // Without this guard each further layout pass would add another action to every button, and
    // one touch would then open its page several times.
    if (_isLayout) return;
    _isLayout = true;
    for (int tag = 10; tag <= 13; ++tag) {
        auto* button = dynamic_cast<ui::Button*>(btnsView->viewWithTag(tag));
        // A tag that is missing or belongs to something other than a button is skipped.
        if (!button) continue;
        button->addAction(ui::ControlEvent::TouchUpInside, [this, tag](ui::Control*) { goToOtherVC(tag); });
        ks_view::layoutButtonWithEdgeInsetsStyle(button, 0, 4);
    }
}

void KSSuUserVC::toast(const std::string& text) { ZOQMessage::showMessage(text, view()); }

// Unset session values are sent as empty strings. In the reply, "a" equal to 1 means success and
// "c" holds the summary, otherwise "b" is the message to show. A failed request or a refused one
// leaves _dic and the labels as they were, so the page keeps showing the last good data.
void KSSuUserVC::loadData() {
    ShareVale* session = ShareVale::sharedInstance();
    ge::ValueMap parameters{
        {"username", ge::Value(session->userName().value_or(""))},
        {"appid", ge::Value(session->appID().value_or(""))},
        {"gid", ge::Value(session->gameID().value_or(""))},
        {"xiaohao_id", session->xiaohao_id.value_or(ge::Value(""))},
        {"cpsId", ge::Value(session->chanelid().value_or(""))},
    };
    std::weak_ptr<bool> alive = _alive;
    NetWorkManager::sharedInstance()->PostCouponURL(
        kSummaryPath, parameters,
        [this, alive](const std::optional<ge::Value>& reply) {
            // Comes first because the reply may arrive after the page is gone, when toast and the
            // members can't be used.
            if (!alive.lock()) return;
            if (!reply || reply->getType() != ge::Value::Type::MAP) {
                toast("服务器错误");
                return;
            }
            if (ks_reply::integer(ks_reply::field(*reply, "a")) == 1) {
                // Assigned before setUpUI, which takes everything it shows from _dic. If "c" is
                // not a map, the summary becomes empty and the labels fall back to their defaults.
                _dic = mapAt(reply->asValueMap(), "c");
                setUpUI();
            } else {
                toast(present(ks_reply::field(*reply, "b")));
            }
        },
        [this, alive](const std::string&) {
            if (alive.lock()) toast("服务器错误");
        });
}

void KSSuUserVC::setUpUI() {
    const ge::ValueMap& u = mapAt(_dic, "uinfo");
    ks_view::setGameIconWithUrlStr(iconView, present(at(u, "avatar")), "ks_noPic.png");
    const std::string vip = present(at(u, "vippic"));
    // With a VIP picture, which spans 85 to 135, the pay picture goes to 145. Without one it moves
    // left to 90 and takes the free place.
    if (!vip.empty()) {
        vipPic->setHidden(false);
        ks_view::setGameIconWithUrlStr(vipPic, vip, "");
        payPicLeft = 60;
    } else {
        vipPic->setHidden(true);
        payPicLeft = 5;
    }
    ks_view::setX(payPic, 85 + payPicLeft);
    ks_view::setGameIconWithUrlStr(payPic, present(at(u, "paypic")), "");
    xiaohao_nickL->setText("小号名：" + ShareVale::sharedInstance()->xiaohao_nickName.value_or(""));
    const std::string nick = present(at(u, "nicename"));
    nickL->setText(nick.empty() ? "昵称" : nick);
    nameL->setText("账号：" + present(at(u, "user_login")));
    // One decimal here and two for the wallet below: 12.34 shows as "12.3", and a wallet of "5" as
    // "5.00". The two values between them are shown as the reply gives them.
    ptbL->setText(formatted("%.1f", number(at(u, "money1"))));
    djqL->setText(present(at(u, "djq")));
    xinL->setText(present(at(u, "starcoin")));
    walletL->setText(formatted("%.2f", number(at(u, "wallet"))));
    // Reads the phone number from _dic, so it depends on the new summary being stored already.
    setIsBang(ks_reply::flag(at(u, "ismobile")));
    setIsRz(ks_reply::flag(at(u, "id_card")));
    const ge::ValueMap& coupon = mapAt(_dic, "coupon");
    // Only the text of the attributed price is used; its styling is not passed to the label.
    KSAttributedText price = URLEncode::getPriceAttribute("￥" + present(at(coupon, "money")), ui::Font::system(14));
    couponMoneyL->setText(price.text);
    couponNumL->setText("共" + present(at(coupon, "count")) + "张");
    const long long unread = ks_reply::integer(at(u, "weidu"));
    // A count of 0, or a negative one, hides the badge.
    msgNumL->setHidden(unread < 1);
    if (unread >= 1) msgNumL->setText(std::to_string(unread));
}

// Switches the row between changing and binding a phone, and decides through _isBang which panel
// showBangView opens. The bound text comes from the stored summary, so a caller with a newer
// number must set the label afterwards.
void KSSuUserVC::setIsBang(bool bound) {
    _isBang = bound;
    if (bound) {
        mobileTitleL->setText("更换手机号");
        mobileL->setText(present(at(mapAt(_dic, "uinfo"), "mobile")));
        mobileL->setTextColor(kDarkGrey);
    } else {
        mobileTitleL->setText("手机绑定");
        // showForgetView compares the label with this exact text to detect an unbound phone, so
        // both places must change together.
        mobileL->setText("去绑定");
        mobileL->setTextColor(ks_color::colorWithHexString("#999999"));
    }
}

// Besides the label this sets _isRz, which makes goToRz do nothing once the account is verified.
void KSSuUserVC::setIsRz(bool verified) {
    _isRz = verified;
    rzL->setText(verified ? "已认证" : "未认证");
    rzL->setTextColor(verified ? kDarkGrey : ks_color::colorWithHexString("#999999"));
}

// Does nothing when the page is not inside a navigation controller.
void KSSuUserVC::pushWeb(const std::string& name, const std::string& url) {
    ui::NavigationController* navigation = navigationController();
    if (!navigation) return;
    auto page = ui::make<KSSuWebVC>();
    page->name = name;
    page->url = url;
    page->isShowSuperVc = true;
    navigation->pushViewController(page.get(), true);
}

namespace {
// The two flags choose among three bills: ptb alone, stars alone, or neither for the one
// goToBillVc opens. No caller sets both.
void pushBill(ui::NavigationController* navigation, bool ptb, bool stars) {
    if (!navigation) return;
    auto bill = ui::make<KSSuBillVC>();
    bill->isPtb = ptb;
    bill->isStars = stars;
    navigation->pushViewController(bill.get(), true);
}
}  // namespace

void KSSuUserVC::doShowWalletVC() {
    ui::NavigationController* navigation = navigationController();
    if (!navigation) return;
    auto wallet = ui::make<KSSuWalletVC>();
    // The wallet page gets the "uinfo" part of the last summary, which is an empty map if none has
    // arrived.
    wallet->dataDic = mapAt(_dic, "uinfo");
    navigation->pushViewController(wallet.get(), true);
}

void KSSuUserVC::goToPtbVc() { pushBill(navigationController(), true, false); }

void KSSuUserVC::goToBillVc() { pushBill(navigationController(), false, false); }

void KSSuUserVC::goToStarsVc() { pushBill(navigationController(), false, true); }

void KSSuUserVC::goToCouponVc() {
    if (ui::NavigationController* navigation = navigationController())
        navigation->pushViewController(ui::make<KSSuCouponVC>().get(), true);
}

void KSSuUserVC::goToSubNameVC() {
    ui::NavigationController* navigation = navigationController();
    if (!navigation) return;
    auto page = ui::make<KSSuSubNameVC>();
    // Taken from the last summary and set before the push, as the page needs it before it loads.
    page->iconUrl = present(at(mapAt(_dic, "uinfo"), "avatar"));
    std::weak_ptr<bool> alive = _alive;
    // The page's logout is the user centre's: it closes and reports −9.
    page->logoutBlock = [this, alive] {
        if (alive.lock()) doLogout();
    };
    navigation->pushViewController(page.get(), true);
}

void KSSuUserVC::goToWebVc() { pushWeb("用户头衔等级说明", ks_net::urlFor("Agreement/tx")); }

// The tags follow the order of the titles in buildViews: 10 opens the box address outside, 11 the
// messages, 12 the service chat, and the remaining 13 falls to the default and opens the orders.
// Reordering the titles there means changing the cases here.
void KSSuUserVC::goToOtherVC(int tag) {
    switch (tag) {
        case 10:
            // With no address in the session, the touch has no effect.
            if (const ShareVale::Text& box = ShareVale::sharedInstance()->iosWapBoxUrl) ksOpenOutside(*box);
            return;
        case 12: {
            const std::string chat = ChannelSettings::current().serviceChatURL;
            if (chat.empty()) {
                sdk_log::warning("the channel settings name no customer-service chat page");
                return;
            }
            pushWeb("智能客服", chat);
            return;
        }
        case 11: {
            ui::NavigationController* navigation = navigationController();
            if (!navigation) return;
            auto messages = ui::make<KSUserMsgVC>();
            std::weak_ptr<bool> alive = _alive;
            // The messages page reports back through this block, so the badge goes down without a
            // new summary.
            messages->refreshBlock = [alive, this] {
                if (alive.lock()) messageRead();
            };
            navigation->pushViewController(messages.get(), true);
            return;
        }
        default:
            if (ui::NavigationController* navigation = navigationController())
                navigation->pushViewController(ui::make<KSSuOrderVC>().get(), true);
            return;
    }
}

// The label's own text is the counter: "5" becomes "4", while "1" hides the badge and stores "0".
// An empty label reads as 0 and is hidden as well. The next summary replaces this local count with
// the server's.
void KSSuUserVC::messageRead() {
    const long long count = std::atoll(msgNumL->text().c_str());
    if (count <= 1) {
        msgNumL->setHidden(true);
        msgNumL->setText("0");
    } else {
        msgNumL->setText(std::to_string(count - 1));
    }
}

// Made once and then reused. The page keeps the reference, so the cover survives being taken out
// of the view.
ui::View* KSSuUserVC::coverView() {
    if (!_coverView) {
        _coverView = ui::View::create(view()->bounds());
        _coverView->setAccessibilityId("coverView");
        _coverView->setBackgroundColor(ui::Color::rgba(0, 0, 0, 0.2));
    }
    return _coverView.get();
}

// Centres the panel at its own size: a 300 by 200 panel on a 375 by 600 area goes to 37.5, 200.
// The loop walks a copy of the subview list because removing a view changes the list itself.
// Removed panels stay alive through the page's references and can be shown again.
void KSSuUserVC::cover(ui::View* panel) {
    ui::View* dim = coverView();
    // The cover outlives a single showing, so it takes the view's present size each time.
    dim->setFrame(view()->bounds());
    const ui::Rect area = dim->bounds();
    ui::Rect frame = panel->frame();
    frame.x = (area.width - frame.width) / 2;
    frame.y = (area.height - frame.height) / 2;
    panel->setFrame(frame);
    // One panel at a time on the cover.
    for (const auto& other : std::vector<ge::RefPtr<ui::View>>(dim->subviews()))
        if (other.get() != panel) other->removeFromSuperview();
    dim->addSubview(panel);
    view()->addSubview(dim);
}

// The blocks are attached only when the panel is made, so showing it again doesn't attach them
// twice. Success updates the row at once instead of waiting for the next summary.
KSLoginRzView* KSSuUserVC::rzView() {
    if (!_rzView) {
        _rzView = KSLoginRzView::create();
        _rzView->isShowCover = true;
        std::weak_ptr<bool> alive = _alive;
        _rzView->rzBlock = [this, alive] {
            if (!alive.lock()) return;
            toast("认证成功");
            setIsRz(true);
        };
        _rzView->goToDetail = [this, alive] {
            if (alive.lock()) goToDetailWebVc();
        };
        _rzView->goToReceive = [this, alive](const std::string& url) {
            if (alive.lock()) goToReceiveWebVcWithUrl(url);
        };
    }
    return _rzView.get();
}

KSSuForgetView* KSSuUserVC::forgetView() {
    if (!_forgetView) {
        _forgetView = KSSuForgetView::create();
        _forgetView->isShowCover = true;
    }
    return _forgetView.get();
}

KSSuBangView* KSSuUserVC::bangView() {
    if (!_bangView) {
        _bangView = KSSuBangView::create();
        std::weak_ptr<bool> alive = _alive;
        _bangView->backBlock = [this, alive](const std::string& phone) {
            if (!alive.lock()) return;
            toast("绑定成功");
            // The order matters: setIsBang writes the number from the stored summary, which may
            // predate the binding, and the line after it puts the new phone in its place.
            setIsBang(true);
            mobileL->setText(phone);
        };
    }
    return _bangView.get();
}

KSSuJieView* KSSuUserVC::jieView() {
    if (!_jieView) {
        _jieView = KSSuJieView::create();
        std::weak_ptr<bool> alive = _alive;
        _jieView->backBlock = [this, alive] {
            if (!alive.lock()) return;
            toast("解绑成功");
            // Puts the row back to its unbound state, so the next touch on it opens the binding
            // panel instead of this one.
            setIsBang(false);
        };
    }
    return _jieView.get();
}

KSLoginWebView* KSSuUserVC::webView() {
    if (!_webView) _webView = KSLoginWebView::create();
    return _webView.get();
}

// The same row serves both directions: a bound phone leads to the unbinding panel, an unbound one
// to the binding panel.
void KSSuUserVC::showBangView() {
    if (_isBang) cover(jieView());
    else cover(bangView());
}

// Changing the password needs a bound phone; the check reads the row's label, not _isBang.
void KSSuUserVC::showForgetView() {
    if (mobileL->text() == "去绑定") {
        toast("请先绑定手机号");
        return;
    }
    cover(forgetView());
}

void KSSuUserVC::goToRz() {
    if (_isRz) return;
    cover(rzView());
}

// The web view is shown over the real-name panel, which rzView creates if it doesn't exist yet.
void KSSuUserVC::goToDetailWebVc() { webView()->showDetailsOver(rzView()); }

void KSSuUserVC::goToReceiveWebVcWithUrl(const std::string& url) { webView()->showRewardOver(rzView(), url); }

// Puts two lines on the pasteboard: for account "abc" with small account "xy", "账号：abc" and then
// "xy". Both parts may be empty if their values are not known.
void KSSuUserVC::doCopy() {
    const std::string account = present(at(mapAt(_dic, "uinfo"), "user_login"));
    platform::Pasteboard::general().setString("账号：" + account + "\n" +
                                              ShareVale::sharedInstance()->xiaohao_nickName.value_or(""));
    // Tied to this page as its owner, so the destructor can cancel it if the page closes within
    // the 0.1 seconds.
    ui::Clock::shared().after(0.1, this, [this] { toast("账号复制成功"); });
}

void KSSuUserVC::doAutoLoginBtnClick() {
    autoLoginBtn->setSelected(!autoLoginBtn->isSelected());
    // Runs after the toggle, so it stores the new state: a button just selected writes false.
    ShareVale::sharedInstance()->setIsNotAutoLogin(!autoLoginBtn->isSelected());
}

// Switching off needs the player's consent, so the button stays selected until the alert is
// confirmed. Switching on changes it at once.
void KSSuUserVC::doShowOrHideSuspenBtn() {
    if (suspendStatusBtn->isSelected()) {
        doShowAlterWarnUser();
    } else {
        suspendStatusBtn->setSelected(true);
    }
}

void KSSuUserVC::doShowAlterWarnUser() {
    platform::AlertController* alert =
        platform::AlertController::create("温馨提示", "确定关闭悬浮窗？关闭后需要重新启动游戏才能显示悬浮窗");
    std::weak_ptr<bool> alive = _alive;
    alert->addAction({"确定", platform::AlertActionStyle::Default, [this, alive] {
                          // The alert may still be open when the page goes away, so the button is
                          // touched only if the page remains.
                          if (!alive.lock()) return;
                          suspendStatusBtn->setSelected(false);
                          ShareVale::sharedInstance()->isHideSuspend = true;
                      }});
    // Has no handler: cancelling leaves both the button and the session flag unchanged.
    alert->addAction({"取消", platform::AlertActionStyle::Cancel, nullptr});
    presentAlert(alert, true);
}

// Reached from this page's own button and from the small-account page's logout. The page doesn't
// close itself; that is left to the owner's block, and with no block set nothing happens. The
// local copy keeps the function valid while it runs, even if the member is replaced.
void KSSuUserVC::doLogout() {
    if (auto block = logoutBlock) block();
}

// Works as doLogout does, through the separate block for returning to the game.
void KSSuUserVC::goBack() {
    if (auto block = backBlock) block();
}

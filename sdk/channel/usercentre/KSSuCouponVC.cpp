/*
 * Three coupon views share one model and one reply format. KSSuCouponVC lists the coupons that can
 * be claimed and claims one by a row tap or all by a button; KSSuMyCouponVC lists the owned ones
 * under three status tabs; KSSuCouponSubView is a panel where an entry is picked from a grid
 * before claiming for it. Replies carry a result in "a", a message in "b" and the content in "c".
 * Callbacks of the claim list and the panel test a weak pointer to _alive before touching their
 * object, and a guard lets one claim run at a time in each.
 */
#include "channel/usercentre/KSSuCouponVC.h"

#include "app/DeviceInfo.h"
#include "channel/core/KSViewHelpers.h"
#include "channel/core/ShareVale.h"
#include "channel/core/ZOQWindowManager.h"
#include "channel/net/KSParameters.h"
#include "channel/net/KSResponses.h"
#include "channel/net/NetWorkManager.h"
#include "channel/usercentre/KSSuWebVC.h"
#include "views/NavigationController.h"

namespace ui = platform::ui;
using ks_params::mappedText;
using ks_params::put;

namespace {

const ui::Color kListBackground = ui::Color::white(245.0 / 255.0);
const char* kServerError = "服务器错误";

ShareVale* session() { return ShareVale::sharedInstance(); }

// The reply's message "b", when it has one.
std::optional<std::string> messageOf(const ge::Value& reply) {
    return ks_reply::optionalText(ks_reply::field(reply, "b"));
}

// A missing reply counts as not accepted, and it is tested first so that the optional is not read
// while empty. Otherwise only the integer 1 in "a" is a success.
bool accepted(const std::optional<ge::Value>& reply) {
    return reply && ks_reply::integer(ks_reply::field(*reply, "a")) == 1;
}

// The returned pointer is not an owning one: the parent view keeps the label, so it is valid as
// long as the label stays a subview.
ui::Label* addLabel(ui::View* to, const std::string& id, const ui::Rect& frame) {
    auto label = ui::Label::create(frame);
    label->setAccessibilityId(id);
    to->addSubview(label.get());
    return label.get();
}

ui::ImageView* addBackground(ui::View* to, const ui::Rect& frame) {
    auto image = ui::ImageView::create();
    image->setFrame(frame);
    image->setAccessibilityId("bgPic");
    to->addSubview(image.get());
    return image.get();
}

// The safe-area variant of a layout value (a phone with a home indicator).
bool hasHomeIndicator() { return platform::DeviceInfo::current().bottomSafeAreaInset > 0; }

}  // namespace

// --- model -------------------------------------------------------------------

KSSuCouponModel KSSuCouponModel::fromValue(const ge::Value& element) {
    // Most fields become text at once. cid and remain_counts stay as the values the server sent
    // and are turned into text only when shown or sent back.
    KSSuCouponModel model;
    model.gamename = mappedText(ks_reply::field(element, "gamename"));
    model.time = mappedText(ks_reply::field(element, "time"));
    model.coupon_money = mappedText(ks_reply::field(element, "coupon_money"));
    model.pay_money = mappedText(ks_reply::field(element, "pay_money"));
    model.is_get = mappedText(ks_reply::field(element, "is_get"));
    model.end_time = mappedText(ks_reply::field(element, "end_time"));
    model.condition = mappedText(ks_reply::field(element, "condition"));
    model.cid = ks_reply::field(element, "cid");
    model.remain_counts = ks_reply::field(element, "remain_counts");
    return model;
}

// is_get is already text here, so it is wrapped in a value again to let ks_reply::flag decide what
// counts as true.
bool KSSuCouponModel::isClaimed() const { return ks_reply::flag(ge::Value(is_get)); }

std::string KSSuCouponModel::cidText() const { return mappedText(cid); }

// --- cells -------------------------------------------------------------------

KSSuCouponCell::KSSuCouponCell() : ReusableCell(kIdentifier) {
    // The height of 110 has to match heightForRow of the claim list; the background leaves 5
    // points free above and below, which makes the gap between rows.
    setFrame({0, 0, 375, 110});
    bgPic = addBackground(this, {15, 5, 345, 100});
    bgPic->setImage(sdkImageNamed("ks_su_couponCellBg.png").get());
    moneyL = addLabel(this, "moneyL", {25, 20, 80, 30});
    manL = addLabel(this, "manL", {25, 55, 90, 18});
    showL = addLabel(this, "showL", {125, 15, 220, 18});
    timeL = addLabel(this, "timeL", {125, 38, 220, 16});
    leftL = addLabel(this, "leftL", {125, 58, 220, 16});
    numberL = addLabel(this, "numberL", {125, 80, 220, 16});
}

void KSSuCouponCell::setModel(const KSSuCouponModel& model) {
    _model = model;
    moneyL->setText(model.coupon_money);
    manL->setText("满" + model.pay_money + "元可用");
    showL->setText("适用于《" + model.gamename + "》");
    timeL->setText(model.time);
    leftL->setText(model.condition);
    numberL->setText("剩余数量:" + mappedText(model.remain_counts));
}

KSSuMyCouponCell::KSSuMyCouponCell() : ReusableCell(kIdentifier) {
    setFrame({0, 0, 375, 100});
    bgPic = addBackground(this, {15, 5, 345, 90});
    // Both backgrounds are loaded once with the cell, so setStatus only has to switch between them
    // when the cell is reused.
    image0 = sdkImageNamed("ks_tab_myCouponBg0.png");
    image1 = sdkImageNamed("ks_tab_myCouponBg1.png");
    moneyL = addLabel(this, "moneyL", {25, 20, 90, 30});
    manL = addLabel(this, "manL", {25, 55, 90, 18});
    showL = addLabel(this, "showL", {125, 15, 220, 18});
    nameL = addLabel(this, "nameL", {125, 40, 220, 16});
    timeL = addLabel(this, "timeL", {125, 62, 220, 16});
}

// With pay_money 100 and coupon_money 20 the labels read "满100可用" and "满100减20". The styled price
// is kept in _moneyText, while the label receives only its plain text.
void KSSuMyCouponCell::setModel(const KSSuCouponModel& model) {
    _model = model;
    _moneyText = URLEncode::getPriceAttribute("¥" + model.coupon_money, ui::Font::system(20));
    moneyL->setText(_moneyText.text);
    manL->setText("满" + model.pay_money + "可用");
    showL->setText("满" + model.pay_money + "减" + model.coupon_money);
    nameL->setText(model.gamename + "可用");
    timeL->setText(model.end_time + "到期");
}

// Takes the tab's status, not a field of the coupon: "1", the usable tab, selects image1, and the
// other two tabs select image0.
void KSSuMyCouponCell::setStatus(const std::string& status) {
    _status = status;
    bgPic->setImage(ks_reply::integer(ge::Value(status)) == 1 ? image1.get() : image0.get());
}

// --- claim list ----------------------------------------------------------------

KSSuCouponVC::KSSuCouponVC() = default;

// Releasing _alive along with the other members is what makes lock() fail in callbacks that are
// still pending. They hold only weak pointers for this reason; a strong copy in a callback would
// keep the check passing after the screen is gone.
KSSuCouponVC::~KSSuCouponVC() { *_alive = false; }

void KSSuCouponVC::viewDidLoad() {
    KSRefreshViewController::viewDidLoad();
    navTitleL()->setText("抵扣券领取");
    ui::Size size = navTitleL()->intrinsicContentSize();
    navTitleL()->setFrame({0, 0, size.width, size.height});
    auto holder = ui::View::create(navBtn()->bounds());
    holder->addSubview(navBtn());
    navigationItem().rightBarButtonItem = ui::BarButtonItem::create(holder.get());
    navigationItemChanged();
    tableView()->setBackgroundColor(kListBackground);
    // The scene's header and footer buttons: the box app, claim everything.
    const double width = view()->bounds().width > 0 ? view()->bounds().width : 375;
    auto box = ui::Button::create({15, 70, width - 30, 50});
    box->setAccessibilityId("boxBtn");
    box->setTitle("下载盒子 领取更多福利");
    box->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { goToBox(); });
    view()->addSubview(box.get());
    boxBtn = box.get();
    // The y of 0 is only a placeholder; viewWillLayoutSubviews moves the button below the table.
    auto all = ui::Button::create({15, 0, width - 30, 44});
    all->setAccessibilityId("allBtn");
    all->setTitle("一键领取");
    all->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { getAllCoupons(); });
    view()->addSubview(all.get());
    allBtn = all.get();
    // Row taps and this button both claim through claim(), so they share the one guard.
    _claiming.addButton(all.get());
    // Has to come after allBtn is set, because the layout moves that button.
    viewWillLayoutSubviews();
    tableViewDidTriggerHeaderRefresh();
}

// Without a bottom inset, a view 667 high gives a table from 131 with a height of 464 and the
// button at 609. With an inset, a view 812 high gives 155, 551 and 720.
void KSSuCouponVC::viewWillLayoutSubviews() {
    const bool tall = hasHomeIndicator();
    const double top = tall ? 155 : 131, bottom = tall ? 106 : 72;
    const ui::Rect bounds = view()->bounds();
    tableView()->setFrame({0, top, bounds.width, bounds.height - top - bottom});
    ks_view::setY(allBtn, bounds.height - bottom + 14);
}

ui::Button* KSSuCouponVC::navBtn() {
    if (!_navBtn) {
        _navBtn = ui::Button::create({0, 0, 80, 25});
        _navBtn->setAccessibilityId("navBtn");
        _navBtn->setTitle("我的抵扣券");
        _navBtn->setTitleColor(ui::Color::white(1.0 / 3.0));
        _navBtn->titleLabel()->setFont(ui::Font::system(14));
        _navBtn->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { goToMyCouponVC(); });
    }
    return _navBtn.get();
}

void KSSuCouponVC::goToMyCouponVC() {
    // Without a navigation controller there is nowhere to push the screen, and the tap has no
    // effect.
    if (ui::NavigationController* navigation = navigationController())
        navigation->pushViewController(ui::make<KSSuMyCouponVC>().get(), true);
}

void KSSuCouponVC::goToBox() {
    // Nothing opens when the session has no address for the box.
    if (const ShareVale::Text& box = session()->iosWapBoxUrl) ksOpenOutside(*box);
}

// Posts directly instead of going through requestPage, so the callback fills dataSource() and sets
// the page counters itself.
void KSSuCouponVC::tableViewDidTriggerHeaderRefresh() {
    ge::ValueMap parameters{{"type", ge::Value("ios")}};
    put(parameters, "username", session()->userName());
    put(parameters, "cpsId", session()->chanelid());
    put(parameters, "gid", session()->gameID());
    put(parameters, "xiaohao_id", session()->xiaohao_id);
    std::weak_ptr<bool> alive = _alive;
    ZOQSdpNetTool::sharedTool()->PostWithURLString(
        kListPath, parameters,
        [this, alive](const std::optional<ge::Value>& reply) {
            if (!alive.lock()) return;
            if (!accepted(reply)) {
                ZOQMessage::showMessage(reply ? messageOf(*reply) : std::nullopt, view());
                return;
            }
            // The old rows are dropped only after an accepted reply; a refusal or a failed request
            // leaves them on screen.
            dataSource().clear();
            // The coupons sit in "data" inside "c". If that is not an array, the list simply ends
            // up empty.
            const ge::Value coupons = ks_reply::field(ks_reply::field(*reply, "c"), "data");
            if (coupons.getType() == ge::Value::Type::VECTOR)
                for (const ge::Value& element : coupons.asValueVector())
                    dataSource().push_back(element);
            // One page holds every claimable coupon.
            page = 1;
            totalPage = 1;
            setShowRefreshFooter(true);
            tableViewDidFinishTriggerHeader(true, true);
        },
        [this, alive](const std::string&) {
            if (alive.lock()) tableViewDidFinishTriggerHeader(true, false);
        });
}

// Sends no cid: the claim-all path works from the game, the user and xiaohao_id.
void KSSuCouponVC::getAllCoupons() {
    ge::ValueMap parameters;
    put(parameters, "gid", session()->gameID());
    put(parameters, "username", session()->userName());
    put(parameters, "xiaohao_id", session()->xiaohao_id);
    claim(kClaimAllPath, std::move(parameters));
}

void KSSuCouponVC::didSelectRow(ui::TableView*, size_t row) {
    if (row >= dataSource().size()) return;
    const KSSuCouponModel coupon = KSSuCouponModel::fromValue(dataSource()[row]);
    // Claimed coupons stay in the data as rows without height, so the row is checked here too
    // before a claim is sent.
    if (coupon.isClaimed()) return;
    ge::ValueMap parameters;
    if (!coupon.cidText().empty()) parameters["cid"] = ge::Value(coupon.cidText());
    put(parameters, "username", session()->userName());
    put(parameters, "xiaohao_id", session()->xiaohao_id);
    claim(kClaimPath, std::move(parameters));
}

// Shared by the single and the claim-all request. begin() gives no hold while an earlier claim is
// still running, and the new tap is then dropped without a message. Both callbacks capture the
// hold, so it lasts until the answer or the failure arrives.
void KSSuCouponVC::claim(const char* path, ge::ValueMap parameters) {
    ui::InFlightGuard::HoldPtr hold = _claiming.begin();
    if (!hold) return;
    std::weak_ptr<bool> alive = _alive;
    NetWorkManager::sharedInstance()->PostCouponURL(
        path, parameters,
        [this, alive, hold](const std::optional<ge::Value>& reply) {
            // The hold is ended before the alive test, so this happens even when the screen has
            // gone; up to that test nothing may use this.
            hold->end();
            if (!alive.lock()) return;
            if (!reply) {
                ZOQMessage::showMessage(std::string(kServerError), view());
            } else if (accepted(reply)) {
                ZOQMessage::showMessage(std::string("领取成功"), view());
                // The list is fetched again instead of being changed locally, so the claimed marks
                // come from the server.
                tableViewDidTriggerHeaderRefresh();
            } else {
                ZOQMessage::showMessage(messageOf(*reply), view());
            }
        },
        [this, alive, hold](const std::string&) {
            hold->end();
            if (alive.lock()) ZOQMessage::showMessage(std::string(kServerError), view());
        });
}

size_t KSSuCouponVC::numberOfRows(ui::TableView*) { return dataSource().size(); }

// Claimed coupons keep their index and only lose their height, so a row number is always an index
// into dataSource(). With three coupons and the second one claimed, the heights are 110, 0 and
// 110, and the third is still row 2.
double KSSuCouponVC::heightForRow(ui::TableView*, size_t row) {
    // A claimed coupon takes no room.
    if (row >= dataSource().size()) return 0;
    return KSSuCouponModel::fromValue(dataSource()[row]).isClaimed() ? 0 : 110;
}

ge::RefPtr<ui::ReusableCell> KSSuCouponVC::cellForRow(ui::TableView* table, size_t row) {
    ge::RefPtr<ui::ReusableCell> cell = table->dequeueReusableCell(KSSuCouponCell::kIdentifier);
    if (!cell) cell = ui::make<KSSuCouponCell>().get();
    auto* coupon = dynamic_cast<KSSuCouponCell*>(cell.get());
    if (!coupon || row >= dataSource().size()) return cell;
    const KSSuCouponModel model = KSSuCouponModel::fromValue(dataSource()[row]);
    // Set in both directions, because a reused cell may have been hidden for a claimed coupon
    // before.
    coupon->setHidden(model.isClaimed());
    if (!model.isClaimed()) coupon->setModel(model);
    return cell;
}

// --- owned coupons -------------------------------------------------------------

void KSSuMyCouponVC::viewDidLoad() {
    KSRefreshViewController::viewDidLoad();
    navTitleL()->setText("我的抵扣券");
    ui::Size size = navTitleL()->intrinsicContentSize();
    navTitleL()->setFrame({0, 0, size.width, size.height});
    // Must be set before the first load, which sends it, and has to agree with the tab that
    // topView() preselects.
    status = "1";
    view()->addSubview(topView());
    tableView()->setBackgroundColor(kListBackground);
    const double top = ks_view::bottom(topView());
    tableView()->setFrame({0, top, view()->bounds().width, view()->bounds().height - top});
    tableViewDidTriggerHeaderRefresh();
}

// Besides the bar itself, the first call sets up indicator, statusArr and nowBtn, which btnClick
// relies on. Later calls return the same view.
ui::View* KSSuMyCouponVC::topView() {
    if (_topView) return _topView.get();
    const double width = view()->bounds().width, height = 45;
    _topView = ui::View::create({0, hasHomeIndicator() ? 88.0 : 64.0, width, height});
    _topView->setAccessibilityId("topView");
    _topView->setBackgroundColor(ui::Color::white(1));
    auto bar = ui::View::create({0, height - 3, 40, 3});
    bar->setAccessibilityId("indicator");
    bar->setBackgroundColor(ks_color::colorWithHexString("#4958A7"));
    indicator = bar.get();
    // Same order as the titles below, since a tab's position picks its status: the third tab,
    // "不可用", sends "0".
    statusArr = {"1", "2", "0"};
    const char* titles[] = {"可用", "已使用", "不可用"};
    const double tabWidth = width / 3;
    for (int i = 0; i < 3; ++i) {
        auto button = ui::Button::create({tabWidth * i, 0, tabWidth, height});
        // btnClick takes the 10 off again to get the position, so tags 10, 11 and 12 stand for
        // tabs 0, 1 and 2.
        button->setTag(10 + i);
        button->setTitle(titles[i]);
        button->setTitleColor(ks_color::colorWithHexString("#959697"));
        // Selection is shown through the disabled state: disabling a tab gives it this colour and
        // also stops further taps on it.
        button->setTitleColor(ks_color::colorWithHexString("#4958A7"), ui::ControlState::Disabled);
        button->titleLabel()->setFont(ui::Font::system(15));
        button->addAction(ui::ControlEvent::TouchUpInside,
                          [this](ui::Control* sender) { btnClick(dynamic_cast<ui::Button*>(sender)); });
        _topView->addSubview(button.get());
        if (i == 0) {
            // The selected tab is the disabled one.
            button->setEnabled(false);
            button->titleLabel()->setFont(ui::Font::system(16));
            ks_view::setCenterX(indicator, button->center().x);
            nowBtn = button.get();
        }
    }
    // Added after the buttons so that the bar lies above them. Until this point only the local bar
    // reference keeps it alive, as indicator is a plain pointer.
    _topView->addSubview(indicator);
    return _topView.get();
}

void KSSuMyCouponVC::btnClick(ui::Button* button) {
    if (!button || button == nowBtn) return;
    const int position = button->tag() - 10;
    // A tag outside the three tabs is ignored before anything changes; a tag of 0, for example,
    // gives position -10.
    if (position < 0 || size_t(position) >= statusArr.size()) return;
    ui::Button* previous = nowBtn;
    button->setEnabled(false);
    if (previous) previous->setEnabled(true);
    // The block captures the local variables by reference, so it depends on animate running it
    // before btnClick returns. With a width of 375 the bar's centre moves between 62.5, 187.5 and
    // 312.5.
    ui::View::animate(0.25, [&] {
        button->titleLabel()->setFont(ui::Font::system(16));
        if (previous) previous->titleLabel()->setFont(ui::Font::system(15));
        ks_view::setCenterX(indicator, button->center().x);
    });
    nowBtn = button;
    // Changed before the refresh, because load() reads status when it builds the request and
    // cellForRow passes it to the cells.
    status = statusArr[size_t(position)];
    tableViewDidTriggerHeaderRefresh();
}

void KSSuMyCouponVC::load(bool first) {
    PageRequest request;
    request.path = kPath;
    put(request.parameters, "username", session()->userName());
    put(request.parameters, "gid", session()->gameID());
    put(request.parameters, "cpsId", session()->chanelid());
    put(request.parameters, "appid", session()->appID());
    // The status of the selected tab is the one part of the request that differs between the tabs;
    // the rest comes from the session.
    request.parameters["status"] = ge::Value(status);
    put(request.parameters, "xiaohao_id", session()->xiaohao_id);
    requestPage(std::move(request), first);
}

size_t KSSuMyCouponVC::numberOfRows(ui::TableView*) { return dataSource().size(); }

double KSSuMyCouponVC::heightForRow(ui::TableView*, size_t) { return 100; }

ge::RefPtr<ui::ReusableCell> KSSuMyCouponVC::cellForRow(ui::TableView* table, size_t row) {
    ge::RefPtr<ui::ReusableCell> cell = table->dequeueReusableCell(KSSuMyCouponCell::kIdentifier);
    if (!cell) cell = ui::make<KSSuMyCouponCell>().get();
    if (auto* coupon = dynamic_cast<KSSuMyCouponCell*>(cell.get()); coupon && row < dataSource().size()) {
        coupon->setModel(KSSuCouponModel::fromValue(dataSource()[row]));
        // Every row takes the look of the current tab, and a reused cell from another tab gets its
        // background replaced here.
        coupon->setStatus(status);
    }
    return cell;
}

// --- claim panel ---------------------------------------------------------------

KSSuCouponSubViewCol::KSSuCouponSubViewCol() : ReusableCell(kIdentifier) {
    // The same size as itemSize in the panel's layout; both have to change together.
    setFrame({0, 0, 125, 50});
    subL = addLabel(this, "subL", {0, 0, 125, 28});
    statusL = addLabel(this, "statusL", {0, 30, 125, 20});
    subL->setTextAlignment(ui::TextAlignment::Center);
    statusL->setTextAlignment(ui::TextAlignment::Center);
    ks_view::setLayerBorderWidth(subL, 1, ui::Color::white(2.0 / 3.0));
    ks_view::setLayerBorderWidth(statusL, 1, ui::Color::white(200.0 / 255.0));
    // The borders above only get their width and a first colour; this call puts the name label
    // into its unselected look.
    setSelected(false);
}

void KSSuCouponSubViewCol::setDic(const ge::Value& item) {
    // An item that is not a map is stored as an empty one.
    _dic = item.getType() == ge::Value::Type::MAP ? item.asValueMap() : ge::ValueMap{};
    const std::string state = mappedText(ks_reply::field(item, "status"));
    subL->setText(mappedText(ks_reply::field(item, "nickname")));
    statusL->setText(state);
    // Only the exact text "未领" gives the plain look. Any other status, a missing one included,
    // gets the filled background.
    if (state == "未领") {
        statusL->setBackgroundColor(ui::Color::clear());
        statusL->setTextColor(ui::Color::white(2.0 / 3.0));
    } else {
        statusL->setBackgroundColor(ks_color::colorWithHexString("#b5bcd5"));
        statusL->setTextColor(ks_color::colorWithHexString("#4958A7"));
    }
}

// Touches only the name label, so the status label keeps the colours that setDic chose.
void KSSuCouponSubViewCol::setSelected(bool selected) {
    _selected = selected;
    const ui::Color mark = ks_color::colorWithHexString("#4958A7");
    ks_view::setBorderUIColor(subL, selected ? mark : ui::Color::white(2.0 / 3.0));
    subL->setTextColor(selected ? mark : ui::Color::white(1.0 / 3.0));
}

ge::RefPtr<KSSuCouponSubView> KSSuCouponSubView::create(const ui::Rect& frame) {
    return ui::make<KSSuCouponSubView>(frame);
}

KSSuCouponSubView::KSSuCouponSubView(const ui::Rect& frame) {
    setFrame(frame);
    setBackgroundColor(ui::Color::white(1));
    // The grid leaves 40 points above for the close button and 60 below for the claim button. In a
    // panel 300 wide it is 280 wide, which fits two items of 125 with the gap of 20 (270) but not
    // a third.
    _collectionView = ui::CollectionView::create({10, 40, frame.width - 20, frame.height - 100});
    _collectionView->setAccessibilityId("collectionView");
    ui::FlowLayout layout;
    layout.scrollDirection = ui::ScrollDirection::Vertical;
    layout.minimumInteritemSpacing = 20;
    layout.minimumLineSpacing = 10;
    layout.itemSize = {125, 50};
    _collectionView->setLayout(layout);
    _collectionView->setDataSource(this);
    addSubview(_collectionView.get());
    auto get = ui::Button::create({frame.width / 2 - 60, frame.height - 50, 120, 40});
    get->setAccessibilityId("getBtn");
    get->setTitle("领取");
    get->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doGet(); });
    addSubview(get.get());
    getBtn = get.get();
    _getting.addButton(get.get());
    auto close = ui::Button::create({frame.width - 40, 5, 30, 30});
    close->setAccessibilityId("closeBtn");
    close->setTitle("×");
    close->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doClose(); });
    addSubview(close.get());
    closeBtn = close.get();
}

KSSuCouponSubView::~KSSuCouponSubView() {
    *_alive = false;
    // The grid holds the panel as a plain data source pointer, so it is cleared in case the grid
    // outlives the panel.
    _collectionView->setDataSource(nullptr);
}

// The integer value of cid selects the mode: "35" claims that one coupon, "0" claims all of them.
// loadData and doGet both ask here, so the records shown and the claim sent belong to the same
// mode.
bool KSSuCouponSubView::forOneCoupon() const { return ks_reply::integer(ge::Value(cid)) != 0; }

// Reads cid, so the host has to set it before calling this; the constructor does not load
// anything.
void KSSuCouponSubView::loadData() {
    ge::ValueMap parameters;
    put(parameters, "username", session()->userName());
    if (!cid.empty()) parameters["cid"] = ge::Value(cid);
    put(parameters, "gid", session()->gameID());
    std::weak_ptr<bool> alive = _alive;
    ZOQSdpNetTool::sharedTool()->PostWithURLString(
        forOneCoupon() ? kRecordPath : kAllRecordPath, parameters,
        [this, alive](const std::optional<ge::Value>& reply) {
            if (!alive.lock()) return;
            if (!accepted(reply)) {
                ZOQMessage::showMessage(reply ? messageOf(*reply) : std::nullopt, this);
                return;
            }
            const ge::Value items = ks_reply::field(*reply, "c");
            _dataSource = items.getType() == ge::Value::Type::VECTOR ? items.asValueVector() : ge::ValueVector{};
            // The selection belongs to the old list, by index and by content, and has to go before
            // the reload, since cellForItem reads _selectedItem.
            _selectDic.reset();
            _selectedItem.reset();
            _collectionView->reloadData();
        },
        [this, alive](const std::string&) {
            if (alive.lock()) ZOQMessage::showMessage(std::string(kServerError), this);
        });
}

size_t KSSuCouponSubView::numberOfItems(ui::CollectionView*) { return _dataSource.size(); }

ge::RefPtr<ui::ReusableCell> KSSuCouponSubView::cellForItem(ui::CollectionView* grid, size_t item) {
    ge::RefPtr<ui::ReusableCell> cell = grid->dequeueReusableCell(KSSuCouponSubViewCol::kIdentifier);
    if (!cell) cell = ui::make<KSSuCouponSubViewCol>().get();
    if (auto* small = dynamic_cast<KSSuCouponSubViewCol*>(cell.get()); small && item < _dataSource.size()) {
        small->setDic(_dataSource[item]);
        // With nothing selected the comparison is false for every item, so a reused cell loses an
        // earlier mark.
        small->setSelected(_selectedItem == item);
    }
    return cell;
}

void KSSuCouponSubView::didSelectItem(ui::CollectionView*, size_t item) {
    if (item >= _dataSource.size()) return;
    // Both are kept because they serve different ends: the item's content supplies the id for the
    // claim, the index tells which cell to mark.
    _selectDic = _dataSource[item];
    _selectedItem = item;
    restyleSelection();
}

void KSSuCouponSubView::restyleSelection() {
    // Items for which the grid has no cell give null and are skipped; cellForItem marks them when
    // their cell is made.
    for (size_t item = 0; item < _dataSource.size(); ++item)
        if (auto* small = dynamic_cast<KSSuCouponSubViewCol*>(_collectionView->cellForItem(item)))
            small->setSelected(_selectedItem == item);
}

void KSSuCouponSubView::doGet() {
    if (!_selectDic) {
        ZOQMessage::showMessage(std::string("请选择要领取的小号"), this);
        return;
    }
    // Read once, so the parameters and the path chosen below agree: a single claim goes without
    // gid, a claim of all coupons includes it.
    const bool one = forOneCoupon();
    ge::ValueMap parameters;
    if (!cid.empty()) parameters["cid"] = ge::Value(cid);
    put(parameters, "username", session()->userName());
    // The claim is made for the entry picked in the grid, not for the session's own xiaohao_id as
    // in the claim list.
    put(parameters, "xiaohao_id", std::optional<ge::Value>(ks_reply::field(*_selectDic, "id")));
    if (!one) put(parameters, "gid", session()->gameID());
    // Taken only after the selection check, so a tap without a selection does not occupy the
    // guard.
    ui::InFlightGuard::HoldPtr hold = _getting.begin();
    if (!hold) return;
    std::weak_ptr<bool> alive = _alive;
    NetWorkManager::sharedInstance()->PostCouponURL(
        one ? KSSuCouponVC::kClaimPath : KSSuCouponVC::kClaimAllPath, parameters,
        [this, alive, hold](const std::optional<ge::Value>& reply) {
            hold->end();
            if (!alive.lock()) return;
            if (!reply) {
                ZOQMessage::showMessage(std::string(kServerError), this);
                return;
            }
            // Shown without the panel as its view, because doClose may remove the panel right
            // after. A refusal leaves the panel open with its selection, ready for another try.
            ZOQMessage::showMessage(messageOf(*reply));
            if (accepted(reply)) doClose();
        },
        [this, alive, hold](const std::string&) {
            hold->end();
            if (alive.lock()) ZOQMessage::showMessage(std::string(kServerError), this);
        });
}

// The panel and its container are both held while they are taken off the screen, since each
// removal may drop the last other reference. The grid and the selection are then emptied but cid
// stays, so a panel shown again needs a new loadData call to have items.
void KSSuCouponSubView::doClose() {
    ge::RefPtr<KSSuCouponSubView> self(this);
    if (ui::View* container = superview()) {
        ge::RefPtr<ui::View> held(container);
        container->removeFromSuperview();
    }
    removeFromSuperview();
    _selectDic.reset();
    _selectedItem.reset();
    _dataSource.clear();
    _collectionView->reloadData();
}

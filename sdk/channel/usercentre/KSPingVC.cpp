/*
 * Shows a list of game reviews and, on a second screen, the replies to one of them, each with a
 * text bar for writing. Elements of a server reply become KSPingModel records, kept beside the
 * base class's rows, and the cells draw from those records. Selecting a review passes the same
 * record to the second screen, so a like given there changes the one the list holds. Network
 * callbacks keep a weak pointer to an _alive flag and touch their view or screen only if it can
 * still be locked.
 */
#include "channel/usercentre/KSPingVC.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/DeviceInfo.h"
#include "channel/core/KSViewHelpers.h"
#include "channel/core/ShareVale.h"
#include "channel/core/URLEncode.h"
#include "channel/core/ZOQWindowManager.h"
#include "channel/net/KSResponses.h"
#include "channel/net/NetWorkManager.h"
#include "channel/usercentre/KSPagedTabsVC.h"
#include "channel/usercentre/KSSuWebVC.h"
#include "views/Gestures.h"
#include "views/NavigationController.h"
#include "views/Window.h"

namespace ui = platform::ui;

namespace {

constexpr double kPi = 3.14159265358979323846;
const ui::Color kDarkGrey = ui::Color::white(1.0 / 3.0);

// An unset value leaves the key out of the request; a set but empty one is still sent.
void putText(ge::ValueMap& parameters, const char* key, const ShareVale::Text& value) {
    if (value) parameters[key] = ge::Value(*value);
}

// The player's identity as every review request sends it (the transports
// add the session's login token).
ge::ValueMap identity() {
    ShareVale* session = ShareVale::sharedInstance();
    ge::ValueMap parameters;
    putText(parameters, "appid", session->appID());
    putText(parameters, "gid", session->gameID());
    putText(parameters, "username", session->userName());
    putText(parameters, "cpsId", session->chanelid());
    return parameters;
}

long long number(const ge::Value& value) { return ks_reply::integer(value); }

std::string replyMessage(const std::optional<ge::Value>& reply) {
    return reply ? ks_reply::modelText(ks_reply::field(*reply, "b")) : std::string();
}

}  // namespace

// --- the record ----------------------------------------------------------------

std::shared_ptr<KSPingModel> KSPingModel::fromValue(const ge::Value& element) {
    auto model = std::make_shared<KSPingModel>();
    model->full_name = ks_reply::modelText(ks_reply::field(element, "full_name"));
    model->content = ks_reply::modelText(ks_reply::field(element, "content"));
    model->createtime = ks_reply::modelText(ks_reply::field(element, "createtime"));
    model->plpic = ks_reply::modelText(ks_reply::field(element, "plpic"));
    model->avatar = ks_reply::modelText(ks_reply::field(element, "avatar"));
    model->vippic = ks_reply::modelText(ks_reply::field(element, "vippic"));
    model->number_reply = number(ks_reply::field(element, "number_reply"));
    // A negative count is taken as 0, so a like adds one to a usable number.
    model->good = std::max(0LL, number(ks_reply::field(element, "good")));
    model->isgood = ks_reply::flag(ks_reply::field(element, "isgood")) ? 1 : 0;
    model->level = number(ks_reply::field(element, "level"));
    model->goldcoin = number(ks_reply::field(element, "goldcoin"));
    // Kept as the value the server sent, because it goes back unchanged in like, list and commit
    // requests. A null id is left out of them.
    model->Id = ks_reply::field(element, "id");
    // Unlike the other pictures, this one is nested: its text is under "pic" inside "paypic".
    model->paypic = ks_reply::modelText(ks_reply::field(ks_reply::field(element, "paypic"), "pic"));
    return model;
}

// The text's height at the screen width less 32, plus 147.5 for everything around it: a text 40
// points high gives 187.5. The result is kept, with 0 meaning not yet measured, so a later change
// to the content would not alter it.
double KSPingModel::headH() {
    if (_headH != 0) return _headH;
    const double width = ui::Application::shared().mainScreenBounds().width - 32;
    _headH = URLEncode::getHeightWithText(content, width, 13) + 147.5;
    return _headH;
}

// --- a review's look ---------------------------------------------------------------

void ksPushWebPage(ui::ViewController* from, const std::string& title, const std::string& url) {
    // A page of the guides tab pushes on its container's stack.
    ui::NavigationController* navigation = KSPagedTabsVC::navigationFor(from);
    if (!navigation) return;
    auto page = ui::make<KSSuWebVC>();
    // Filled in before the push, which may load the page's view.
    page->name = title;
    page->url = url;
    page->isShowSuperVc = true;
    navigation->pushViewController(page.get(), true);
}

// Makes the widgets that review cells, the reply screen's head and reply cells have in common.
// Only with reviewLook are the like button and the ribbon made, so code that uses them has to
// check _reviewLook first, as setModel and doGoodBtnClick do.
void KSPingReviewView::buildOutlets(ui::View* host, bool reviewLook) {
    _reviewLook = reviewLook;
    // The helpers return plain pointers; the host holds the view once it has been added, after the
    // local reference is gone.
    auto label = [host](const std::string& id, const ui::Rect& frame, double size, const ui::Color& color) {
        auto made = ui::Label::create(frame);
        made->setAccessibilityId(id);
        made->setFont(ui::Font::system(size));
        made->setTextColor(color);
        host->addSubview(made.get());
        return made.get();
    };
    auto image = [host](const std::string& id, const ui::Rect& frame) {
        auto made = ui::ImageView::create();
        made->setFrame(frame);
        made->setAccessibilityId(id);
        host->addSubview(made.get());
        return made.get();
    };
    iconView = image("iconView", {16, 12, 36, 36});
    iconView->layer().cornerRadius = 18;
    iconView->setClipsToBounds(true);
    nameL = label("nameL", {60, 12, 120, 18}, 14, ui::Color::black());
    vipPic = image("vipPic", {185, 12, 50, 18});
    // Starts at the same place as vipPic; setModel moves it beside the name or past the VIP
    // picture.
    payPic = image("payPic", {185, 12, 18, 18});
    timeL = label("timeL", {60, 32, 160, 14}, 11, ui::Color::white(0.6));
    showL = label("showL", {60, 54, 280, 16}, 13, kDarkGrey);
    showL->setNumberOfLines(0);
    // A tap on the payment badge opens the title levels' page.
    payPic->setUserInteractionEnabled(true);
    auto tap = ui::TapGestureRecognizer::create([this](ui::GestureRecognizer*) { goToWebVc(); });
    payPic->addGestureRecognizer(tap.get());
    if (!reviewLook) return;

    auto like = ui::Button::create({0, 0, 70, 24});
    like->setAccessibilityId("goodBtn");
    like->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doGoodBtnClick(); });
    host->addSubview(like.get());
    goodBtn = like.get();
    // Puts the button under the guard, which keeps it off while a like is on its way.
    liking.addButton(goodBtn);
    goodIcon = image("goodIcon", {0, 4, 16, 16});
    // The helper added the icon to the host; this moves it into the button, from whose corner its
    // frame is measured. The count label and the ribbon's parts are moved the same way.
    goodBtn->addSubview(goodIcon);
    numberL = label("numberL", {20, 0, 50, 24}, 12, kDarkGrey);
    goodBtn->addSubview(numberL);

    auto ribbon = ui::View::create({0, 0, 60, 60});
    ribbon->setAccessibilityId("goldView");
    // The strip inside is 84 points long, close to the square's diagonal of about 84.9 (60 times
    // 1.414). Once it is turned by 45 degrees its ends stick out, and clipping cuts them at the
    // square's edges.
    ribbon->setClipsToBounds(true);
    host->addSubview(ribbon.get());
    goldView = ribbon.get();
    goldPicView = image("goldPicView", {0, 10, 84, 18});
    goldView->addSubview(goldPicView);
    goldL = label("goldL", {0, 10, 84, 18}, 10, ui::Color::white(1));
    goldL->setTextAlignment(ui::TextAlignment::Center);
    goldView->addSubview(goldL);
    // The ribbon's picture and text lie across the corner.
    goldPicView->setRotation(-kPi / 4);
    goldL->setRotation(-kPi / 4);
}

// Cells are reused, so the ribbon and both badges are either shown or hidden explicitly for the
// new record; a state left from the last one would otherwise remain. A null record returns before
// any widget is touched.
void KSPingReviewView::setModel(std::shared_ptr<KSPingModel> model) {
    _model = std::move(model);
    if (!_model) return;
    const KSPingModel& shown = *_model;
    ks_view::setGameIconWithUrlStr(iconView, shown.avatar, "ks_noPic.png");
    nameL->setText(shown.full_name);
    timeL->setText(shown.createtime);
    showL->setText(shown.content);
    if (_reviewLook) {
        showLike();
        if (shown.level < 1) {
            goldView->setHidden(true);
        } else {
            goldView->setHidden(false);
            // The picture's name from a level within the known ones.
            goldPicName = "ks_tab_ping_gold" + std::to_string(std::min(shown.level, kPingRibbonLevels)) + ".png";
            goldPicView->setImage(sdkImageNamed(goldPicName).get());
            goldL->setText("奖励" + std::to_string(shown.goldcoin) + "金币");
            goldL->setTextColor(ks_color::colorWithHexString(shown.level == 1 ? "#6137E7" : "#e6a04d"));
        }
    }
    if (!shown.vippic.empty()) {
        vipPic->setHidden(false);
        ks_view::setGameIconWithUrlStr(vipPic, shown.vippic, "");
    } else {
        vipPic->setHidden(true);
    }
    if (!shown.paypic.empty()) {
        payPic->setHidden(false);
        // Reads the state of the VIP picture, so that has to be settled first. The name ends at 60
        // + 120 = 180: the badge goes to 185 on its own, or to 240 beside a VIP picture, which
        // ends at 235.
        payPicLeft = vipPic->isHidden() ? 5 : 60;
        ui::Rect badge = payPic->frame();
        badge.x = nameL->frame().maxX() + payPicLeft;
        payPic->setFrame(badge);
        ks_view::setGameIconWithUrlStr(payPic, shown.paypic, "");
    } else {
        payPic->setHidden(true);
    }
}

// Draws the count, icon and button from the current record. It reads _model and the like widgets
// without a check, so callers need a record and the review look.
void KSPingReviewView::showLike() {
    numberL->setText(std::to_string(_model->good));
    goodIconName = "ks_tab_ping_good" + std::to_string(_model->isgood ? 1 : 0) + ".png";
    goodIcon->setImage(sdkImageNamed(goodIconName).get());
    // In the reply callbacks this comes after the hold has ended and the guard has released the
    // button, so a record already liked still ends with its button off.
    goodBtn->setEnabled(!_model->isgood);
}

void KSPingReviewView::doGoodBtnClick() {
    if (!_model || !_reviewLook) return;
    ShareVale* session = ShareVale::sharedInstance();
    ge::ValueMap parameters;
    putText(parameters, "username", session->userName());
    putText(parameters, "appid", session->appID());
    if (!_model->Id.isNull()) parameters["comments_id"] = _model->Id;
    // The tapped record is held apart from the view: the cell may be reused or destroyed before
    // the reply, and the like still has to count on this record.
    std::shared_ptr<KSPingModel> liked = _model;
    std::weak_ptr<bool> alive = _alive;
    KSPingReviewView* self = this;
    platform::ui::InFlightGuard::HoldPtr hold = liking.begin();
    if (!hold) return;  // the like already sent has not been answered
    ZOQSdpNetTool::sharedTool()->PostWithURLString(
        KSPingVC::kLikePath, parameters,
        [liked, alive, self, hold](const std::optional<ge::Value>& reply) {
            hold->end();
            // Counted once, whichever view asked.
            if (reply && ks_reply::integer(ks_reply::field(*reply, "a")) == 1 && !liked->isgood) {
                liked->isgood = 1;
                liked->good += 1;
            }
            // The button as the row's record says now (the row may show
            // another record since the tap).
            if (alive.lock()) self->showLike();
        },
        [alive, self, hold](const std::string&) {
            hold->end();
            if (alive.lock()) self->showLike();
        });
}

void KSPingReviewView::goToWebVc() { ksPushWebPage(myVC(), "用户头衔等级说明", ks_net::urlFor("Agreement/tx")); }

KSPingCell::KSPingCell() : ReusableCell(kIdentifier) {
    setFrame({0, 0, 375, 120});
    auto card = ui::View::create({16, 5, 343, 110});
    card->setBackgroundColor(ui::Color::white(1));
    card->setAccessibilityId("bgView");
    // Added before the outlets, which go on the cell itself and so lie over the card.
    addSubview(card.get());
    bgView = card.get();
    buildOutlets(this, true);
}

void KSPingCell::layoutSubviews() {
    ReusableCell::layoutSubviews();
    const ui::Rect area = bounds();
    bgView->setFrame({16, 5, std::max(0.0, area.width - 32), std::max(0.0, area.height - 10)});
    // Goes with KSPingVC::heightForRow: the same width less 108, and 54 points above plus 40 below
    // the text, the 94 added there. If one changes without the other, the text is cut or a gap
    // appears.
    showL->setFrame({60, 54, std::max(0.0, area.width - 32 - 60 - 16), std::max(0.0, area.height - 54 - 40)});
    // Ends 10 points inside the card: at width 375 the button runs from 279 to 349 and the card
    // ends at 359.
    goodBtn->setFrame({area.width - 16 - 80, area.height - 34, 70, 24});
    goldView->setFrame({area.width - 16 - 60, 5, 60, 60});
    ks_view::setShadowWithRadius(bgView, 10);
}

KSPingTwoHead::KSPingTwoHead() {
    // 147.5 is the fixed part of KSPingModel::headH(), the height without any text; headView()
    // sets the final frame.
    setFrame({0, 0, 375, 147.5});
    setBackgroundColor(ui::Color::white(1));
    buildOutlets(this, true);
}

KSPingTwoCell::KSPingTwoCell() : ReusableCell(kIdentifier) {
    setFrame({0, 0, 375, 80});
    // Replies have no like button and no ribbon.
    buildOutlets(this, false);
}

// --- the screens -------------------------------------------------------------------

KSPingListVC::~KSPingListVC() {
    *_alive = false;
    if (_inputView) {
        // The bar may outlive the screen, so its pointer back is cleared. That comes before the
        // keyboard focus is given up, so the bar cannot call a delegate that is being destroyed.
        _inputView->delegate = nullptr;
        if (_inputView->isFirstResponder()) _inputView->resignFirstResponder();
    }
}

KSInputView* KSPingListVC::inputView() {
    if (!_inputView) {
        _inputView = KSInputView::create();
        _inputView->delegate = this;
    }
    return _inputView.get();
}

void KSPingListVC::inputViewDidClickSendButton(KSInputView* bar) {
    const std::string text = bar->plainText();
    // The text is copied before this clears the bar. It is cleared before the request goes out, so
    // a failed post does not bring it back.
    bar->clearText();
    doCommitWithText(text);
}

// Shared by reviews and replies, which differ only in their parameters. The outcome is shown as a
// message and the list is not reloaded, so a new entry appears only with a later load.
void KSPingListVC::commit(ge::ValueMap parameters) {
    std::weak_ptr<bool> alive = _alive;
    KSPingListVC* self = this;
    ZOQSdpNetTool::sharedTool()->PostWithURLString(
        KSPingVC::kCommitPath, parameters,
        [alive, self](const std::optional<ge::Value>& reply) {
            if (alive.lock()) ZOQMessage::showMessage(replyMessage(reply), self->view());
        },
        [alive, self](const std::string&) {
            if (alive.lock()) ZOQMessage::showMessage(std::string("服务器错误"), self->view());
        });
}

std::shared_ptr<KSPingModel> KSPingListVC::modelAt(size_t row) const {
    return row < _models.size() ? _models[row] : nullptr;
}

// Records and rows are two separate lists. The smaller count keeps a row index valid in both, even
// while a page is being taken in.
size_t KSPingListVC::numberOfRows(ui::TableView*) { return std::min(_models.size(), dataSource().size()); }

// Empties the records before the first page's elements are added, so they start again together
// with the rows.
void KSPingListVC::didReceiveFirstPage(const ge::Value&) { _models.clear(); }

// Adds the record and hands the raw element back for the base class's rows, so the same index
// means the same review in both lists.
ge::Value KSPingListVC::rowFromReply(const ge::Value& element) {
    _models.push_back(KSPingModel::fromValue(element));
    return element;
}

bool KSPingListVC::notched() const {
    const platform::DeviceInfo& device = platform::DeviceInfo::current();
    return std::atof(device.systemVersion.c_str()) >= 11 && device.bottomSafeAreaInset > 0;
}

double KSPingListVC::bottomGap() const { return notched() ? 34 : 0; }

void KSPingVC::viewDidLoad() {
    KSPingListVC::viewDidLoad();
    view()->setBackgroundColor(ui::Color::clear());
    view()->addSubview(picView());
    // The index of the chosen option in _menuArr, here "按热度", which is also the menu's opening
    // title. Both are set before the first load, which sends flag, and before topView() builds the
    // menu that reads the options.
    flag = 1;
    _menuArr = {"按时间", "按热度"};
    view()->addSubview(topView());
    tableView()->setBackgroundColor(ui::Color::clear());
    setShowRefreshHeader(true);
    tableViewDidTriggerHeaderRefresh();
    // Added last, so the bar lies over the table.
    view()->addSubview(inputView());
}

// Places the views here because KSPagedTabsVC gives a page its frame after the view has loaded and
// before it calls this. The bar's height is measured first, since the table fills what is left
// above it.
void KSPingVC::viewDidAppear(bool animated) {
    KSPingListVC::viewDidAppear(animated);
    const ui::Rect area = view()->bounds();
    const double h = inputView()->heightThatFits();
    inputView()->setFrame({0, area.height - h, area.width, h});
    inputView()->layoutSubviews();
    picView()->setFrame({0, 0, area.width, 44});
    // The picture takes 0 to 44 and this row 54 to 84, so the table starts at 84.
    topView()->setFrame({0, picView()->frame().maxY() + 10, area.width, 30});
    const double top = topView()->frame().maxY();
    tableView()->setFrame({0, top, area.width, std::max(0.0, inputView()->frame().y - top)});
}

ui::ImageView* KSPingVC::picView() {
    if (!_picView) {
        _picView = ui::ImageView::create(sdkImageNamed("ks_tab_ping_topPic.png").get());
        _picView->setAccessibilityId("picView");
        _picView->setUserInteractionEnabled(true);
        auto tap = ui::TapGestureRecognizer::create([this](ui::GestureRecognizer*) { goToRoleVC(); });
        _picView->addGestureRecognizer(tap.get());
    }
    return _picView.get();
}

ui::View* KSPingVC::topView() {
    if (!_topView) {
        _topView = ui::View::create({0, 0, view()->bounds().width, 30});
        auto title = ui::Label::create({16, 0, 100, 30});
        title->setText("游戏点评");
        title->setTextColor(ui::Color::black());
        title->setFont(ui::Font::boldSystem(15));
        title->setTextAlignment(ui::TextAlignment::Left);
        _topView->addSubview(title.get());
        _topView->addSubview(menu());
    }
    return _topView.get();
}

ui::DropdownMenu* KSPingVC::menu() {
    if (!_menu) {
        const double screenWidth = ui::Application::shared().mainScreenBounds().width;
        // Ends 16 points from the screen's right edge: at width 375 it runs from 279 to 359.
        _menu = ui::DropdownMenu::create({screenWidth - 80 - 16, 0, 80, 30});
        _menu->setAccessibilityId("menu");
        _menu->setBackgroundColor(ui::Color::clear());
        _menu->setTitle("按热度");
        _menu->titleButton()->titleLabel()->setFont(ui::Font::boldSystem(12));
        _menu->titleButton()->setTitleColor(kDarkGrey);
        _menu->titleButton()->titleLabel()->setTextAlignment(ui::TextAlignment::Left);
        _menu->titleButton()->setTitleEdgeInsets({0, 15, 0, 0});
        _menu->setArrowImage(sdkImageNamed("ks_tab_autoArrow.png").get(), {15, 15});
        _menu->optionFont = ui::Font::system(12);
        _menu->optionTextColor = kDarkGrey;
        _menu->optionBackgroundColor = ui::Color::white(240 / 255.0);
        _menu->optionSeparatorColor = ui::Color::white(1);
        _menu->optionTextAlignment = ui::TextAlignment::Center;
        _menu->numberOfOptions = [this] { return _menuArr.size(); };
        _menu->heightForOption = [](size_t) { return 30.0; };
        // An index past the options gives an empty title.
        _menu->titleForOption = [this](size_t i) { return i < _menuArr.size() ? _menuArr[i] : std::string(); };
        _menu->didSelectOption = [this](size_t i) {
            // Set before the refresh, which sends it. A new order applies to the whole list, so
            // loading starts over and does not append to rows in the old order.
            flag = long(i);
            tableViewDidTriggerHeaderRefresh();
        };
    }
    return _menu.get();
}

void KSPingVC::load(bool first) {
    PageRequest request;
    request.path = kListPath;
    request.parameters = identity();
    // Sends 0 for "按时间" and 1 for "按热度".
    request.parameters["px"] = ge::Value(int(flag));
    request.inData = true;
    request.checkStatus = true;
    requestPage(std::move(request), first);
}

// Sends no "pid"; that parameter is what KSPingTwoVC adds to tie a text to a review.
void KSPingVC::doCommitWithText(const std::string& text) {
    ge::ValueMap parameters = identity();
    parameters["content"] = ge::Value(text);
    commit(std::move(parameters));
}

void KSPingVC::goToRoleVC() { ksPushWebPage(this, "评论规则", ks_net::urlFor("Agreement/yz")); }

double KSPingVC::heightForRow(ui::TableView* table, size_t row) {
    std::shared_ptr<KSPingModel> model = modelAt(row);
    // At a table width of 375 the text is measured at 267 points, and a text 32 points high gives
    // a row of 126. The floor of 1 keeps the width positive while the table has no frame yet.
    const double width = std::max(1.0, table->frame().width - 32 - 60 - 16);
    return URLEncode::getHeightWithText(model ? model->content : std::string(), width, 13) + 94;
}

ge::RefPtr<ui::ReusableCell> KSPingVC::cellForRow(ui::TableView* table, size_t row) {
    ge::RefPtr<ui::ReusableCell> cell = table->dequeueReusableCell(KSPingCell::kIdentifier);
    // The cell takes its own reference before the temporary from make is destroyed.
    if (!cell) cell = ui::make<KSPingCell>().get();
    if (auto* review = dynamic_cast<KSPingCell*>(cell.get())) {
        // Set on reused cells too, and before the record. The cell gets a plain pointer to the
        // screen with the screen's _alive flag beside it.
        review->myVCAlive = _alive;
        review->myVCPointer = this;
        review->setModel(modelAt(row));
    }
    return cell;
}

void KSPingVC::didSelectRow(ui::TableView*, size_t row) {
    std::shared_ptr<KSPingModel> model = modelAt(row);
    ui::NavigationController* navigation = KSPagedTabsVC::navigationFor(this);
    if (!model || !navigation) return;
    auto replies = ui::make<KSPingTwoVC>();
    // Set before the push, because loading the view starts the first request, which reads the
    // review's id from it. The record is shared, not copied; the list's own cell shows a like
    // given there once it is next given its record.
    replies->headModel = model;
    navigation->pushViewController(replies.get(), true);
}

void KSPingTwoVC::viewDidLoad() {
    KSPingListVC::viewDidLoad();
    navTitleL()->setText("评论");
    ui::Size title = navTitleL()->intrinsicContentSize();
    // Sized after the text is set, since the size comes from the text.
    navTitleL()->setFrame({0, 0, title.width, title.height});
    tableViewDidTriggerHeaderRefresh();
    view()->addSubview(inputView());
}

void KSPingTwoVC::viewDidAppear(bool animated) {
    KSPingListVC::viewDidAppear(animated);
    const ui::Rect area = view()->bounds();
    const double h = inputView()->heightThatFits();
    // Raised by bottomGap(), 34 points on a screen with a home indicator and 0 elsewhere.
    inputView()->setFrame({0, area.height - h - bottomGap(), area.width, h});
    inputView()->layoutSubviews();
    const double top = notched() ? 88 : 64;
    tableView()->setFrame({0, top, area.width, std::max(0.0, inputView()->frame().y - top)});
    // Comes last because headView() takes its width from the view and is built only once.
    tableView()->setTableHeaderView(headView());
}

// Takes headModel as it stands at the first call; a model set later would not reach the head.
// Without a model the head keeps the fixed height of 147.5 and its widgets stay unfilled.
KSPingTwoHead* KSPingTwoVC::headView() {
    if (!_headView) {
        _headView = ui::make<KSPingTwoHead>();
        const double height = headModel ? headModel->headH() : 147.5;
        _headView->setFrame({0, 0, view()->bounds().width, height});
        _headView->myVCAlive = _alive;
        _headView->myVCPointer = this;
        _headView->setModel(headModel);
    }
    return _headView.get();
}

void KSPingTwoVC::load(bool first) {
    PageRequest request;
    request.path = kListPath;
    request.parameters = identity();
    // Asks for the replies to this review. Without a record or an id the parameter is left out.
    if (headModel && !headModel->Id.isNull()) request.parameters["comments_id"] = headModel->Id;
    request.inData = true;
    request.checkStatus = true;
    requestPage(std::move(request), first);
}

void KSPingTwoVC::doCommitWithText(const std::string& text) {
    ge::ValueMap parameters = identity();
    parameters["content"] = ge::Value(text);
    // Names the review being answered, with the id exactly as the server sent it.
    if (headModel && !headModel->Id.isNull()) parameters["pid"] = headModel->Id;
    commit(std::move(parameters));
}

double KSPingTwoVC::heightForRow(ui::TableView* table, size_t row) {
    std::shared_ptr<KSPingModel> model = modelAt(row);
    // Replies lie on no card, so only the 60 points at the left and 16 at the right come off: 375
    // leaves 299. The 64 added below is the 54 above the text and 10 under it, so a text 20 points
    // high gives a row of 84.
    const double width = std::max(1.0, table->frame().width - 60 - 16);
    return URLEncode::getHeightWithText(model ? model->content : std::string(), width, 13) + 64;
}

ge::RefPtr<ui::ReusableCell> KSPingTwoVC::cellForRow(ui::TableView* table, size_t row) {
    ge::RefPtr<ui::ReusableCell> cell = table->dequeueReusableCell(KSPingTwoCell::kIdentifier);
    if (!cell) cell = ui::make<KSPingTwoCell>().get();
    if (auto* reply = dynamic_cast<KSPingTwoCell*>(cell.get())) {
        // As in the review list, the owner is set again for a reused cell before its record is.
        reply->myVCAlive = _alive;
        reply->myVCPointer = this;
        reply->setModel(modelAt(row));
    }
    return cell;
}

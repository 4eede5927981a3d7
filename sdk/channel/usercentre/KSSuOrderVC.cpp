/*
 * Shows paged lists of games, one screen for the games open to booking and one for the user's own
 * bookings. Both screens call startList, which sets the title, places the table and starts the
 * first load. load hands a request to requestPage, and rowFromReply turns a reply's element into
 * the row kept in dataSource. cellForRow reads that row back into a KSSuOrderModel for the cell,
 * so fromValue and toValue must agree on their keys.
 */
#include "channel/usercentre/KSSuOrderVC.h"

#include "channel/core/KSViewHelpers.h"
#include "channel/core/ShareVale.h"
#include "channel/net/KSResponses.h"
#include "channel/usercentre/KSSuWebVC.h"
#include "views/NavigationController.h"

namespace ui = platform::ui;

KSSuOrderModel KSSuOrderModel::fromValue(const ge::Value& element) {
    KSSuOrderModel model;
    // The id and downloadnum stay raw values, so toValue can store them again with the type the
    // server used; the other fields become text.
    model.gid = ks_reply::field(element, "id");
    model.pic1 = ks_reply::modelText(ks_reply::field(element, "pic1"));
    model.welfare = ks_reply::modelText(ks_reply::field(element, "welfare"));
    model.booking = ks_reply::modelText(ks_reply::field(element, "booking"));
    model.box_discount = ks_reply::modelText(ks_reply::field(element, "box_discount"));
    model.gamesize = ks_reply::modelText(ks_reply::field(element, "gamesize"));
    model.gamename = ks_reply::modelText(ks_reply::field(element, "gamename"));
    model.downloadnum = ks_reply::field(element, "downloadnum");
    const ge::Value& tags = ks_reply::field(element, "fuli");
    // Anything but an array leaves the tags empty.
    if (tags.getType() == ge::Value::Type::VECTOR)
        for (const ge::Value& tag : tags.asValueVector()) model.fuli.push_back(ks_reply::modelText(tag));
    return model;
}

// The inverse of fromValue. A field added to one must be added to the other, or it is lost between
// the reply and the cell.
ge::Value KSSuOrderModel::toValue() const {
    ge::ValueVector tags;
    for (const std::string& tag : fuli) tags.emplace_back(tag);
    return ge::Value(ge::ValueMap{{"id", gid},
                                  {"pic1", ge::Value(pic1)},
                                  {"welfare", ge::Value(welfare)},
                                  {"booking", ge::Value(booking)},
                                  {"box_discount", ge::Value(box_discount)},
                                  {"gamesize", ge::Value(gamesize)},
                                  {"gamename", ge::Value(gamename)},
                                  {"downloadnum", downloadnum},
                                  {"fuli", ge::Value(tags)}});
}

KSSuOrderCell::KSSuOrderCell() : ReusableCell(kIdentifier) {
    // The height matches heightForRow; the subviews' frames are laid out for it.
    setFrame({0, 0, 375, 90});
    auto icon = ui::ImageView::create();
    icon->setFrame({15, 15, 60, 60});
    icon->setAccessibilityId("iconView");
    addSubview(icon.get());
    iconView = icon.get();
    auto make = [this](const std::string& id, const ui::Rect& frame) {
        auto label = ui::Label::create(frame);
        label->setAccessibilityId(id);
        addSubview(label.get());
        return label.get();
    };
    nameL = make("nameL", {85, 12, 200, 20});
    showL = make("showL", {85, 36, 270, 18});
    // Three tag labels at x 85, 145 and 205, each 55 wide with a gap of 5. Their tags 10 to 12 are
    // how setModel finds them again.
    for (int i = 0; i < 3; ++i) make("tag" + std::to_string(10 + i), {85 + 60.0 * i, 60, 55, 18})->setTag(10 + i);
    tagL = make("tagL", {290, 12, 70, 18});
}

// Cells are reused, so each label is set or cleared on every call; otherwise a row could show the
// previous game's tags or discount.
void KSSuOrderCell::setModel(const KSSuOrderModel& model) {
    _model = model;
    ks_view::setGameIconWithUrlStr(iconView, model.pic1, "ks_tab_gamePlace.png");
    nameL->setText(model.gamename);
    // With welfare "A", size "100M" and a count of "12" this reads "A 100M 12人在玩"; an empty part
    // still leaves its space.
    showL->setText(model.welfare + " " + model.gamesize + " " + ks_reply::modelText(model.downloadnum) + "人在玩");
    for (size_t i = 0; i < 3; ++i) {
        auto* tag = dynamic_cast<ui::Label*>(viewWithTag(int(10 + i)));
        if (!tag) continue;
        // With two tags, i = 0 and 1 are shown and i = 2 is hidden and emptied. Tags past the
        // third are not displayed.
        const bool shown = model.fuli.size() > i;
        tag->setHidden(!shown);
        tag->setText(shown ? " " + model.fuli[i] + " " : "");
    }
    if (!model.box_discount.empty()) {
        tagL->setHidden(false);
        tagL->setText("  " + model.box_discount + "  ");
        // Measured after the text is set, because the label must fit the padded discount; the
        // corners follow once the width is final.
        ui::Size size = tagL->intrinsicContentSize();
        ks_view::setWidth(tagL, size.width);
        ks_view::setCornerRadius(tagL, 7, ui::corner::kTopRight | ui::corner::kBottomLeft);
    } else {
        tagL->setHidden(true);
        tagL->setText("");
    }
}

void KSSuOrderListVC::startList(const std::string& title) {
    navTitleL()->setText(title);
    // The title label is sized to its text, so this must come after setText.
    ui::Size size = navTitleL()->intrinsicContentSize();
    navTitleL()->setFrame({0, 0, size.width, size.height});
    // Places the table before the first refresh starts.
    viewWillLayoutSubviews();
    tableViewDidTriggerHeaderRefresh();
}

void KSSuOrderListVC::viewWillLayoutSubviews() {
    const double top = 64;
    // The table fills what is left under the top 64 points: in a view 667 high it gets 603.
    tableView()->setFrame({0, top, view()->bounds().width, view()->bounds().height - top});
}

void KSSuOrderListVC::load(bool first) {
    ShareVale* session = ShareVale::sharedInstance();
    PageRequest request;
    request.path = _path;
    request.parameters["type"] = ge::Value("ios");
    // A missing user name or channel leaves its key out of the request instead of sending an empty
    // string.
    if (ShareVale::Text user = session->userName()) request.parameters["username"] = ge::Value(*user);
    if (ShareVale::Text channel = session->chanelid()) request.parameters["cpsId"] = ge::Value(*channel);
    requestPage(std::move(request), first);
}

ge::Value KSSuOrderListVC::rowFromReply(const ge::Value& element) {
    // The round trip through the model keeps only the nine known keys, with the text fields
    // already converted.
    return KSSuOrderModel::fromValue(element).toValue();
}

size_t KSSuOrderListVC::numberOfRows(ui::TableView*) { return dataSource().size(); }

double KSSuOrderListVC::heightForRow(ui::TableView*, size_t) { return 90; }

ge::RefPtr<ui::ReusableCell> KSSuOrderListVC::cellForRow(ui::TableView* table, size_t row) {
    ge::RefPtr<ui::ReusableCell> cell = table->dequeueReusableCell(KSSuOrderCell::kIdentifier);
    // An empty reuse queue gives no cell, so a new one is made.
    if (!cell) cell = ui::make<KSSuOrderCell>().get();
    // A row past the end of the data gets its cell back without a model being set.
    if (auto* game = dynamic_cast<KSSuOrderCell*>(cell.get()); game && row < dataSource().size())
        game->setModel(KSSuOrderModel::fromValue(dataSource()[row]));
    return cell;
}

void KSSuOrderListVC::didSelectRow(ui::TableView*, size_t) {
    // The row doesn't matter: each one opens the same box address from the session, and without an
    // address a tap does nothing.
    if (const ShareVale::Text& box = ShareVale::sharedInstance()->iosWapBoxUrl) ksOpenOutside(*box);
}

void KSSuOrderVC::viewDidLoad() {
    KSRefreshViewController::viewDidLoad();
    // The holder takes the button's bounds, so the bar item gets a view of the button's own size,
    // 80 by 25.
    auto holder = ui::View::create(navBtn()->bounds());
    holder->addSubview(navBtn());
    navigationItem().rightBarButtonItem = ui::BarButtonItem::create(holder.get());
    navigationItemChanged();
    startList("游戏预约");
}

ui::Button* KSSuOrderVC::navBtn() {
    // Made on first use and then kept, so later calls return the same button with its action added
    // once.
    if (!_navBtn) {
        _navBtn = ui::Button::create({0, 0, 80, 25});
        _navBtn->setAccessibilityId("navBtn");
        _navBtn->setTitle("我的预约");
        _navBtn->titleLabel()->setFont(ui::Font::system(14));
        _navBtn->setTitleColor(ks_color::colorWithHexString("#333333"));
        _navBtn->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { goToMyOrderVc(); });
    }
    return _navBtn.get();
}

void KSSuOrderVC::goToMyOrderVc() {
    // Outside a navigation controller there is nothing to push onto, and the tap is ignored.
    if (ui::NavigationController* navigation = navigationController())
        navigation->pushViewController(ui::make<KSSuMyOrderVC>().get(), true);
}

// The same list as the booking screen, but without the bar button that leads here.
void KSSuMyOrderVC::viewDidLoad() {
    KSRefreshViewController::viewDidLoad();
    startList("我的预约");
}

/*
 * Shows a paged list of a game's servers, each row with a name, a day and hour, and whether the
 * server has opened. Loading the view asks for the first page through the base class, whose reply
 * handling first calls didReceiveFirstPage to set or remove the notice above the table, then
 * stores the rows. The table's later reload reads those rows back through cellForRow, which hands
 * each one to a cell.
 */
#include "channel/usercentre/KSServerVC.h"

#include "channel/core/KSViewHelpers.h"
#include "channel/core/ShareVale.h"
#include "channel/net/KSResponses.h"

namespace ui = platform::ui;

KSServerCell::KSServerCell() : ReusableCell(kIdentifier) {
    setFrame({0, 0, 375, 44});
    auto make = [this](const std::string& id, const ui::Rect& frame) {
        auto label = ui::Label::create(frame);
        // The cell holds the label once it is added as a subview, which keeps the returned plain
        // pointer valid for the cell's life.
        label->setAccessibilityId(id);
        addSubview(label.get());
        return label.get();
    };
    auto dot = ui::ImageView::create(imageWithColor(ks_color::colorWithHexString("#6137E7")).get());
    dot->setFrame({15, 19, 6, 6});
    dot->setAccessibilityId("pointIcon");
    addSubview(dot.get());
    pointIcon = dot.get();
    serverL = make("serverL", {30, 0, 140, 44});
    timeL = make("timeL", {170, 0, 120, 44});
    statusL = make("statusL", {300, 11, 60, 22});
    statusL->setTextAlignment(ui::TextAlignment::Center);
    statusL->setTextColor(ui::Color::white(1));
}

// Cells are reused, so every label is written on each call, and both branches set text and
// background together; otherwise a row could keep the last server's state. An entry that is not a
// map is stored as an empty one.
void KSServerCell::setDic(const ge::Value& entry) {
    _dic = entry.getType() == ge::Value::Type::MAP ? entry.asValueMap() : ge::ValueMap{};
    serverL->setText(ks_reply::labelText(ks_reply::field(entry, "servername")));
    timeL->setText(ks_reply::labelText(ks_reply::field(entry, "day")) + " " +
                   ks_reply::labelText(ks_reply::field(entry, "hour")));
    if (ks_reply::flag(ks_reply::field(entry, "status"))) {
        statusL->setText("已开服");
        statusL->setBackgroundColor(ui::Color::white(2.0 / 3.0));
    } else {
        statusL->setText("未开服");
        statusL->setBackgroundColor(ks_color::colorWithHexString("#6137E7"));
    }
}

void KSServerVC::viewDidLoad() {
    KSRefreshViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::clear());
    tableView()->setFrame(view()->bounds());
    tableView()->setBackgroundColor(ui::Color::clear());
    // The hook is called directly because the header is off after the base viewDidLoad, and
    // autoTriggerHeaderRefresh does nothing without it.
    tableViewDidTriggerHeaderRefresh();
}

// Built once, with the view's width at the first call, so later width changes do not reach it. The
// text ends at 36 + 40 = 76, within the height of 80.
ui::View* KSServerVC::headView() {
    if (!_headView) {
        const double width = view()->bounds().width;
        _headView = ui::View::create({0, 0, width, 80});
        auto title = ui::Label::create({0, 10, width, 16});
        title->setText("开服说明：动态开服");
        title->setFont(ui::Font::system(15));
        title->setTextColor(ui::Color::black());
        title->setTextAlignment(ui::TextAlignment::Center);
        auto body = ui::Label::create({0, 36, width, 40});
        body->setText("动态开服即上一区服玩家人数达到要求后自动开启下一区服，请以游戏内具体区服为准");
        body->setFont(ui::Font::system(14));
        body->setNumberOfLines(0);
        body->setTextColor(ui::Color::white(1.0 / 3.0));
        body->setTextAlignment(ui::TextAlignment::Center);
        _headView->addSubview(title.get());
        _headView->addSubview(body.get());
    }
    return _headView.get();
}

void KSServerVC::tableViewDidTriggerHeaderRefresh() { load(true); }

void KSServerVC::tableViewDidTriggerFooterRefresh() { load(false); }

void KSServerVC::load(bool first) {
    PageRequest request;
    request.path = kPath;
    // Without a game ID the request still goes out, with an empty "gid". The other request
    // settings keep their defaults, so rows and counters are read from the reply's top level and
    // no status is checked.
    request.parameters["gid"] = ge::Value(ShareVale::sharedInstance()->gameID().value_or(""));
    requestPage(std::move(request), first);
}

void KSServerVC::didReceiveFirstPage(const ge::Value& reply) {
    if (ks_reply::flag(ks_reply::field(reply, "auto"))) {
        tableView()->setTableHeaderView(headView());
    } else {
        // A refresh may turn the notice off, so the header view is removed explicitly.
        tableView()->setTableHeaderView(nullptr);
    }
}

size_t KSServerVC::numberOfRows(ui::TableView*) { return dataSource().size(); }

double KSServerVC::heightForRow(ui::TableView*, size_t) { return 44; }

ge::RefPtr<ui::ReusableCell> KSServerVC::cellForRow(ui::TableView* table, size_t row) {
    ge::RefPtr<ui::ReusableCell> cell = table->dequeueReusableCell(KSServerCell::kIdentifier);
    if (!cell) cell = ui::make<KSServerCell>().get();
    // The row is checked because the reload comes on a later main queue pass than the change of
    // rows: after a refresh from 40 rows to 20, the table could still ask for row 30. Such a cell
    // is returned without being filled.
    if (auto* server = dynamic_cast<KSServerCell*>(cell.get()); server && row < dataSource().size())
        server->setDic(dataSource()[row]);
    return cell;
}

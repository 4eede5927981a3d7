/*
 * Builds the welfare tab's four pages and runs the first of them, a scrolling column of three
 * cards for rebate, benefit text and VIP levels. loadData asks the server, fills the labels and
 * rows, and sets the heights and bottom spaces kept in the page's public fields; layoutCards then
 * turns those numbers into frames. The fold buttons change only a height and lay out again,
 * without another request. The page is also the table's data source, serving rows from
 * _dataSource, which stays empty until a reply is accepted.
 */
#include "channel/usercentre/KSSuWelfareVC.h"

#include <algorithm>
#include <cmath>

#include "channel/core/KSViewHelpers.h"
#include "channel/core/ShareVale.h"
#include "channel/core/URLEncode.h"
#include "channel/core/ZOQWindowManager.h"
#include "channel/net/KSResponses.h"
#include "channel/net/NetWorkManager.h"
#include "channel/usercentre/KSArticleListVC.h"
#include "channel/usercentre/KSGiftVC.h"
#include "channel/usercentre/KSServerVC.h"
#include "views/TabBarController.h"

namespace ui = platform::ui;

namespace {
// The row's two labels are found again by these tags, so the constructor, setDic and setIsFirst
// must agree on them.
constexpr int kLevelTag = 10, kRechargeTag = 11;
constexpr double kCardMargin = 16, kCardTitleHeight = 40;
// Room left under a text or table for its open/fold button.
constexpr double kButtonSpace = 40;
// Zero-based, so this is the fifth tab; it has to follow the order in which the tab bar holds its
// pages.
constexpr int kCustomerServiceTab = 4;

// Returns a plain pointer: the parent's subview list keeps the card alive after the local
// reference ends. The title takes the top 40 points, so card content starts at kCardTitleHeight.
ui::View* addCard(ui::View* parent, const std::string& id, const std::string& title) {
    auto card = ui::View::create();
    card->setAccessibilityId(id);
    card->setBackgroundColor(ui::Color::white(1));
    parent->addSubview(card.get());
    auto label = ui::Label::create({16, 0, 200, kCardTitleHeight});
    label->setText(title);
    label->setFont(ui::Font::boldSystem(16));
    label->setTextColor(ks_color::colorWithHexString("#333333"));
    card->addSubview(label.get());
    return card.get();
}

// The selected state stands for "open": the button then offers "收起" (fold), otherwise "展开"
// (unfold). Handlers and loadData must keep that state in step with the height they set, or the
// caption would offer the wrong action.
ui::Button* addFoldButton(ui::View* card, const std::string& id, std::function<void(ui::Button*)> action) {
    auto button = ui::Button::create({0, 0, 80, 30});
    button->setAccessibilityId(id);
    button->setTitle("展开", ui::ControlState::Normal);
    button->setTitle("收起", ui::ControlState::Selected);
    button->titleLabel()->setFont(ui::Font::system(13));
    button->setTitleColor(ks_color::colorWithHexString("#4816CA"));
    button->addAction(ui::ControlEvent::TouchUpInside,
                      [action = std::move(action)](ui::Control* control) { action(static_cast<ui::Button*>(control)); });
    card->addSubview(button.get());
    return button.get();
}
}  // namespace

// --- container ----------------------------------------------------------------

void KSSuWelfareVC::addVcs() {
    // Pages are added in the order of pageTitles() (福利, 活动, 礼包, 开服); a page added or moved here
    // needs the same change there.
    addPage(ui::make<KSWelfareVC>().get());
    addPage(ui::make<KSActivityVC>().get());
    auto gifts = ui::make<KSGiftVC>();
    gifts->navigationItem().title = "礼包";
    addPage(gifts.get());
    addPage(ui::make<KSServerVC>().get());
}

// --- VIP row ------------------------------------------------------------------

KSWelfareVipCell::KSWelfareVipCell() : ReusableCell(kIdentifier) {
    // 343 is a 375-point screen less the two 16-point card margins, which gives each column 171.5
    // points.
    setFrame({0, 0, 343, KSWelfareVC::kRowHeight});
    for (int tag : {kLevelTag, kRechargeTag}) {
        const double half = 343.0 / 2;
        auto label = ui::Label::create({tag == kLevelTag ? 0 : half, 0, half, KSWelfareVC::kRowHeight});
        label->setTag(tag);
        label->setAccessibilityId(tag == kLevelTag ? "levelL" : "rechargeL");
        label->setTextAlignment(ui::TextAlignment::Center);
        addSubview(label.get());
    }
    // Comes after the loop because it looks the labels up by tag; it gives a new cell the plain
    // style.
    setIsFirst(false);
}

void KSWelfareVipCell::setDic(const ge::Value& row) {
    // A row that is not a map leaves an empty dictionary rather than the values of the row the
    // cell showed before.
    _dic = row.getType() == ge::Value::Type::MAP ? row.asValueMap() : ge::ValueMap{};
    if (auto* level = dynamic_cast<ui::Label*>(viewWithTag(kLevelTag)))
        level->setText(ks_reply::modelText(ks_reply::field(row, "item1")));
    if (auto* recharge = dynamic_cast<ui::Label*>(viewWithTag(kRechargeTag)))
        recharge->setText(ks_reply::modelText(ks_reply::field(row, "item2")));
}

// Sets colours and font for both cases, not just the header's, because a recycled cell may still
// wear the other style.
void KSWelfareVipCell::setIsFirst(bool first) {
    _isFirst = first;
    for (int tag : {kLevelTag, kRechargeTag}) {
        auto* label = dynamic_cast<ui::Label*>(viewWithTag(tag));
        if (!label) continue;
        label->setBackgroundColor(ks_color::colorWithHexString(first ? "#E2EAFD" : "#F2F3F1"));
        label->setTextColor(ks_color::colorWithHexString(first ? "#4816CA" : "#666666"));
        label->setFont(first ? ui::Font::boldSystem(16) : ui::Font::system(16));
    }
}

// --- welfare page -------------------------------------------------------------

KSWelfareVC::~KSWelfareVC() {
    *_alive = false;
    // The table holds this page as its data source, so the link is cut before the page goes, in
    // case the table outlives it.
    if (tableView) tableView->setDataSource(nullptr);
}

void KSWelfareVC::viewDidLoad() {
    ViewController::viewDidLoad();
    _initUI();
}

// Builds all cards before the first layout, then sends the request. Until the reply, the cards are
// laid out with the fields' starting values: no benefit text height and one row's height for the
// table.
void KSWelfareVC::_initUI() {
    view()->setBackgroundColor(ui::Color::clear());
    _content = ui::ScrollView::create(view()->bounds());
    _content->setAccessibilityId("welfareContent");
    _content->setBounces(false);
    view()->addSubview(_content.get());
    ui::View* holder = _content->contentView();

    fanliView = addCard(holder, "fanliView", "返利");
    auto rebate = ui::Label::create();
    rebate->setAccessibilityId("fanliL");
    rebate->setFont(ui::Font::system(14));
    rebate->setNumberOfLines(0);
    rebate->setTextColor(ks_color::colorWithHexString("#666666"));
    fanliView->addSubview(rebate.get());
    fanliL = rebate.get();
    auto rebateBtn = ui::Button::create({0, 0, 90, 30});
    rebateBtn->setAccessibilityId("fanliBtn");
    rebateBtn->setTitle("联系客服");
    rebateBtn->titleLabel()->setFont(ui::Font::system(13));
    rebateBtn->setTitleColor(ks_color::colorWithHexString("#4816CA"));
    ks_view::setLayerCornerRadius(rebateBtn.get(), 15);
    ks_view::setLayerBorderWidth(rebateBtn.get(), 1, ks_color::colorWithHexString("#4816CA"));
    rebateBtn->addAction(ui::ControlEvent::TouchUpInside,
                         [this](ui::Control* control) { doFanliBtnClick(static_cast<ui::Button*>(control)); });
    fanliView->addSubview(rebateBtn.get());
    fanliBtn = rebateBtn.get();

    fuliView = addCard(holder, "fuliView", "福利");
    auto benefit = KSShowLabel::create({kCardMargin, kCardTitleHeight, 0, 0});
    benefit->setAccessibilityId("fuliL");
    benefit->setFont(ui::Font::system(14));
    benefit->setTextColor(ks_color::colorWithHexString("#666666"));
    fuliView->addSubview(benefit.get());
    fuliL = benefit.get();
    fuliBtn = addFoldButton(fuliView, "fuliBtn", [this](ui::Button* button) { showFuliOrClose(button); });
    // Stays hidden until loadData knows whether the text is long enough to fold.
    fuliBtn->setHidden(true);

    vipView = addCard(holder, "vipView", "VIP等级");
    ks_view::setLayerBorderWidth(vipView, 1, ks_color::colorWithHexString("#F08726"));
    auto table = ui::TableView::create();
    table->setAccessibilityId("vipTable");
    table->setDataSource(this);
    vipView->addSubview(table.get());
    tableView = table.get();
    vipBtn = addFoldButton(vipView, "vipBtn", [this](ui::Button* button) { doVipBtnClick(button); });
    vipBtn->setHidden(true);

    // Must follow the creation of every card, because layoutCards uses their pointers without
    // checking them.
    viewWillLayoutSubviews();
    loadData();
}

void KSWelfareVC::viewWillLayoutSubviews() {
    // A layout pass can come before viewDidLoad has built anything.
    if (!_content) return;
    _content->setFrame(view()->bounds());
    // The shadows are set after the cards have their new frames, and again on each pass, since a
    // fold changes the card's size.
    layoutCards();
    ks_view::setShadowWithRadius(fanliView, 10);
    ks_view::setShadowWithRadius(fuliView, 10);
}

// Stacks the cards from the top, each starting 16 points below the one before. On a 375-point view
// the cards are 343 wide and their text 311. A rebate text 34 high puts its button at 40 + 34 + 8
// = 82 and makes the card 82 + 30 + 16 = 128 high, so the next card starts at 16 + 128 + 16 = 160.
void KSWelfareVC::layoutCards() {
    const double width = std::max(0.0, view()->bounds().width - 2 * kCardMargin);
    const double inner = std::max(0.0, width - 2 * kCardMargin);
    double y = kCardMargin;

    const double rebateHeight = std::ceil(ui::measureText(fanliL->text(), fanliL->font(), inner, 0).height);
    fanliL->setFrame({kCardMargin, kCardTitleHeight, inner, rebateHeight});
    fanliBtn->setFrame({width - kCardMargin - 90, kCardTitleHeight + rebateHeight + 8, 90, 30});
    fanliView->setFrame({kCardMargin, y, width, kCardTitleHeight + rebateHeight + 8 + 30 + kCardMargin});
    y = ks_view::bottom(fanliView) + kCardMargin;

    fuliL->setFrame({kCardMargin, kCardTitleHeight, inner, fuliH});
    // The button sits 5 points under the text and is 30 high, so kButtonSpace (40) leaves 5 points
    // below it. The VIP card uses the same sums.
    fuliBtn->setFrame({(width - 80) / 2, kCardTitleHeight + fuliH + 5, 80, 30});
    fuliView->setFrame({kCardMargin, y, width, kCardTitleHeight + fuliH + fuliBottom});
    y = ks_view::bottom(fuliView) + kCardMargin;

    tableView->setFrame({0, kCardTitleHeight, width, tableViewH});
    vipBtn->setFrame({(width - 80) / 2, kCardTitleHeight + tableViewH + 5, 80, 30});
    vipView->setFrame({kCardMargin, y, width, kCardTitleHeight + tableViewH + tableViewBottom});
    y = ks_view::bottom(vipView) + kCardMargin;

    // y already includes the margin under the last card, so scrolling ends with the same gap as
    // between cards.
    _content->setContentSize({view()->bounds().width, y});
}

double KSWelfareVC::foldedFuliHeight() const {
    // Measures one line and rounds up after multiplying by three, so the rounding adds less than a
    // point in total: a 16.5-point line gives 49.5, then 50.
    return std::ceil(ui::measureText("无", fuliL->font(), 0, 1).height * 3);
}

// Session values that are absent are left out of the request instead of being sent empty. A
// refused reply shows the server's message and leaves the cards as they were.
void KSWelfareVC::loadData() {
    ShareVale* session = ShareVale::sharedInstance();
    ge::ValueMap parameters;
    if (ShareVale::Text user = session->userName()) parameters["username"] = ge::Value(*user);
    if (ShareVale::Text game = session->gameID()) parameters["gid"] = ge::Value(*game);
    if (ShareVale::Text channel = session->chanelid()) parameters["cpsId"] = ge::Value(*channel);
    if (ShareVale::Text app = session->appID()) parameters["appid"] = ge::Value(*app);
    std::weak_ptr<bool> alive = _alive;
    ge::RefPtr<KSWelfareVC> self(this);
    ZOQSdpNetTool::sharedTool()->PostWithURLString(
        kPath, parameters,
        [self, alive](const std::optional<ge::Value>& reply) {
            if (!alive.lock()) return;
            const ge::Value whole = reply.value_or(ge::Value());
            if (ks_reply::integer(ks_reply::field(whole, "a")) != 1) {
                ZOQMessage::showMessage(ks_reply::modelText(ks_reply::field(whole, "b")));
                return;
            }
            const ge::Value data = ks_reply::field(whole, "c");
            self->fanliL->setText(ks_reply::modelText(ks_reply::field(data, "fanli")));

            // Replaces the whole list, so a repeated load does not pile up rows. The header is an
            // ordinary row with the same two keys, which lets the cell treat it like the server's
            // rows.
            self->_dataSource = {ge::Value(ge::ValueMap{{"item1", ge::Value("等级")}, {"item2", ge::Value("充值")}})};
            const ge::Value levels = ks_reply::field(data, "vipList");
            if (levels.getType() == ge::Value::Type::VECTOR)
                for (const ge::Value& row : levels.asValueVector()) self->_dataSource.push_back(row);

            KSShowLabel* benefit = self->fuliL;
            // The same text width as in layoutCards: 64 is two card margins plus two text margins,
            // 16 each. It is set before applyText, and the line count and full height are read
            // after it.
            benefit->w = std::max(0.0, self->view()->bounds().width - 64);
            benefit->applyText(URLEncode::trimmedWhitespaceAndNewlineString(ks_reply::modelText(ks_reply::field(data, "box_content"))));
            // Up to three lines are shown whole without a button; from four lines the text starts
            // folded to three.
            if (benefit->rows < 4) {
                self->fuliH = benefit->maxHeight;
                self->fuliBtn->setHidden(true);
                self->fuliBottom = 16;
            } else {
                self->fuliH = self->foldedFuliHeight();
                self->fuliBtn->setHidden(false);
                self->fuliBtn->setSelected(false);
                self->fuliBottom = kButtonSpace;
            }

            const double rows = double(self->_dataSource.size());
            // Counts the header: five levels make 6 rows and 264 points, against 176 when folded.
            self->tableViewH = rows * kRowHeight;
            if (self->_dataSource.size() < 4) {
                self->tableViewBottom = 0;
                self->vipBtn->setHidden(true);
            } else {
                self->tableViewBottom = kButtonSpace;
                self->vipBtn->setHidden(false);
                // Unlike the benefit text, the table starts open, so its button starts selected
                // and the first tap folds it.
                self->vipBtn->setSelected(true);
            }
            // The rows and heights are in place by now, so the table reloads from the new list and
            // the cards take their new frames.
            self->tableView->reloadData();
            self->viewWillLayoutSubviews();
        },
        [alive](const std::string&) {
            if (alive.lock()) ZOQMessage::showMessage(std::string("服务器错误"));
        });
}

void KSWelfareVC::showFuliOrClose(ui::Button* button) {
    if (!button) return;
    button->setSelected(!button->isSelected());
    // The state was flipped just above, so selected here means the tap asked for the whole text.
    fuliH = button->isSelected() ? double(fuliL->maxHeight) : foldedFuliHeight();
    viewWillLayoutSubviews();
}

void KSWelfareVC::doVipBtnClick(ui::Button* button) {
    if (!button) return;
    button->setSelected(!button->isSelected());
    // Only the visible height changes; the table keeps all its rows, and numberOfRows does not
    // depend on the fold.
    tableViewH = button->isSelected() ? double(_dataSource.size()) * kRowHeight : kFoldedTableHeight;
    viewWillLayoutSubviews();
}

void KSWelfareVC::doFanliBtnClick(ui::Button*) {
    // This page sits inside the segmented container, and it is the container that the tab bar
    // holds, so the tab bar is looked up through it.
    KSPagedTabsVC* container = KSPagedTabsVC::containing(this);
    if (ui::TabBarController* tabs = ui::TabBarController::holding(container))
        tabs->setSelectedIndex(kCustomerServiceTab);
}

size_t KSWelfareVC::numberOfRows(ui::TableView*) { return _dataSource.size(); }

double KSWelfareVC::heightForRow(ui::TableView*, size_t) { return kRowHeight; }

ge::RefPtr<ui::ReusableCell> KSWelfareVC::cellForRow(ui::TableView* table, size_t row) {
    ge::RefPtr<ui::ReusableCell> cell = table->dequeueReusableCell(KSWelfareVipCell::kIdentifier);
    if (!cell) cell = ui::make<KSWelfareVipCell>().get();
    if (auto* vip = dynamic_cast<KSWelfareVipCell*>(cell.get()); vip && row < _dataSource.size()) {
        // Row 0 is the header. The style is set for every row, since a reused cell may have been
        // the header earlier.
        vip->setIsFirst(row == 0);
        vip->setDic(_dataSource[row]);
    }
    return cell;
}

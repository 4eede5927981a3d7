/*
 * Draws a card with three category buttons above a table, and keeps the table as tall as its rows.
 * Choosing a category marks its button and posts a list request; the reply replaces the row data,
 * resizes table and card, and reloads the cells. A cell's button either copies the code the cell
 * already holds or posts a claim, and an accepted claim calls back into the page, which fetches
 * the current category again. Cell and page both give their network callbacks a weak pointer to a
 * private shared flag, so a reply that arrives after its owner has gone is dropped.
 */
#include "channel/usercentre/KSGiftVC.h"

#include "app/Pasteboard.h"
#include "channel/core/KSViewHelpers.h"
#include "channel/core/ShareVale.h"
#include "channel/core/ZOQWindowManager.h"
#include "channel/net/KSParameters.h"
#include "channel/net/KSResponses.h"
#include "channel/net/NetWorkManager.h"
#include "views/Clock.h"

namespace ui = platform::ui;
using ks_params::mappedText;
using ks_params::put;

namespace {

ShareVale* session() { return ShareVale::sharedInstance(); }

const char* kServerError = "服务器错误";
const char* kBrand = "#6137E7";

// The returned pointer does not own the label. The parent's subview list keeps it alive, so the
// pointer is good for as long as the label stays in that parent.
ui::Label* addLabel(ui::View* to, const std::string& id, const ui::Rect& frame) {
    auto label = ui::Label::create(frame);
    label->setAccessibilityId(id);
    to->addSubview(label.get());
    return label.get();
}

}  // namespace

// --- row ---------------------------------------------------------------------

KSGiftCell::KSGiftCell() : ReusableCell(kIdentifier) {
    setFrame({0, 0, 345, KSGiftVC::kRowHeight});
    nameL = addLabel(this, "nameL", {15, 15, 240, 20});
    showL = addLabel(this, "showL", {15, 45, 240, 20});
    timeL = addLabel(this, "timeL", {15, 75, 240, 30});
    timeL->setNumberOfLines(2);
    auto button = ui::Button::create({265, 40, 65, 30});
    button->setAccessibilityId("btn");
    button->setTitleColor(ui::Color::white(1));
    button->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doBtnClick(); });
    addSubview(button.get());
    btn = button.get();
}

KSGiftCell::~KSGiftCell() {
    *_alive = false;
    ui::Clock::shared().cancelAll(this);
}

bool KSGiftCell::isReceived() const {
    // A gift without a "status" field counts as not yet received.
    auto found = _dic.find("status");
    return found != _dic.end() && ks_reply::flag(found->second);
}

void KSGiftCell::setDic(const ge::Value& gift) {
    // Anything but a map is stored as an empty map, which isReceived() then reads as not received.
    _dic = gift.getType() == ge::Value::Type::MAP ? gift.asValueMap() : ge::ValueMap{};
    nameL->setText(mappedText(ks_reply::field(gift, "name")));
    // Cells are reused for other rows, so both branches set the button's title and colour and both
    // lower labels. A property set in one branch alone would linger from the previous gift.
    if (isReceived()) {
        btn->setTitle("复制");
        btn->setBackgroundColor(ui::Color::white(2.0 / 3.0));
        showL->setText("礼包码：" + mappedText(ks_reply::field(gift, "code")));
        timeL->setText(mappedText(ks_reply::field(gift, "card_context")));
    } else {
        btn->setTitle("领取");
        btn->setBackgroundColor(ks_color::colorWithHexString(kBrand));
        timeL->setText("有效期至：" + mappedText(ks_reply::field(gift, "end_time")));
        showL->setText(mappedText(ks_reply::field(gift, "excerpt")));
    }
}

void KSGiftCell::doBtnClick() {
    const ge::Value gift(_dic);
    if (isReceived()) {
        // A received gift without a code has nothing to copy: no success shown.
        const std::string code = mappedText(ks_reply::field(gift, "code"));
        if (code.empty()) return;
        platform::Pasteboard::general().setString(code);
        ui::Clock::shared().after(0.1, this, [] { ZOQMessage::showMessage(std::string("复制成功")); });
        return;
    }
    ge::ValueMap parameters;
    put(parameters, "cardid", ks_reply::optionalText(ks_reply::field(gift, "id")));
    put(parameters, "username", session()->userName());
    put(parameters, "xiaohao_id", session()->xiaohao_id);
    std::weak_ptr<bool> alive = _alive;
    NetWorkManager::sharedInstance()->PostCouponURL(
        kReceivePath, parameters,
        [this, alive](const std::optional<ge::Value>& reply) {
            // This test has to come before any use of a member, because the cell may have been
            // destroyed while the request was under way.
            if (!alive.lock()) return;
            if (!reply) {
                ZOQMessage::showMessage(std::string(kServerError));
                return;
            }
            ZOQMessage::showMessage(ks_reply::optionalText(ks_reply::field(*reply, "b")));
            // "b" is shown whatever the outcome; a non-zero "a" is what makes the page reload, and
            // that turns this row's button into a copy button once the new list reports the gift
            // as received.
            if (ks_reply::integer(ks_reply::field(*reply, "a")) != 0) {
                // The callback is copied out before the call, so the running function stays intact
                // even if the page assigns doRefrsh again meanwhile.
                if (auto refresh = doRefrsh) refresh();
            }
        },
        [alive](const std::string&) {
            if (alive.lock()) ZOQMessage::showMessage(std::string(kServerError));
        });
}

// --- page --------------------------------------------------------------------

KSGiftVC::KSGiftVC() = default;

KSGiftVC::~KSGiftVC() {
    *_alive = false;
    // The table holds a plain pointer to this page as its data source and may be kept alive
    // elsewhere, so the link is cut here.
    if (_tableView) _tableView->setDataSource(nullptr);
}

void KSGiftVC::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::clear());
    // A view without a width yet is laid out as 375 points wide: the card gets 345 and each of the
    // three buttons 115.
    const double width = view()->bounds().width > 0 ? view()->bounds().width : 375;
    auto card = ui::View::create({15, 15, width - 30, 60});
    card->setAccessibilityId("giftView");
    card->setBackgroundColor(ui::Color::white(1));
    view()->addSubview(card.get());
    giftView = card.get();
    auto buttons = ui::View::create({0, 0, width - 30, 44});
    buttons->setAccessibilityId("btnsView");
    giftView->addSubview(buttons.get());
    btnsView = buttons.get();
    const char* titles[] = {"游戏礼包", "充值礼包", "盒子礼包"};
    const double buttonWidth = (width - 30) / 3;
    for (int i = 0; i < 3; ++i) {
        auto button = ui::Button::create({buttonWidth * i, 7, buttonWidth, 30});
        button->setTag(10 + i);
        button->setTitle(titles[i]);
        button->setTitleColor(ks_color::colorWithHexString("#333333"));
        button->setTitleColor(ui::Color::white(1), ui::ControlState::Selected);
        button->addAction(ui::ControlEvent::TouchUpInside,
                          [this](ui::Control* sender) { doBtnClick(dynamic_cast<ui::Button*>(sender)); });
        btnsView->addSubview(button.get());
        if (i == 0) {
            button->setSelected(true);
            button->setBackgroundColor(ks_color::colorWithHexString(kBrand));
            oneBtn = button.get();
        }
    }
    _tableView = ui::TableView::create({0, 44, width - 30, 0});
    _tableView->setAccessibilityId("tableView");
    _tableView->setDataSource(this);
    giftView->addSubview(_tableView.get());
    tableView = _tableView.get();
    // The current button must be set before loadData(), which takes the category from its tag.
    nowBtn = oneBtn;
    viewWillLayoutSubviews();
    loadData();
}

void KSGiftVC::viewWillLayoutSubviews() { ks_view::setShadowWithRadius(giftView, 10); }

// The table is resized first because the card's height is taken from the table's lower edge. Three
// rows give a table of 360 points and, as it starts at 44, a card of 404; an empty list leaves
// just the 44 points of the button strip.
void KSGiftVC::setTableViewH(double height) {
    _tableViewH = height;
    ks_view::setHeight(tableView, height);
    ks_view::setHeight(giftView, ks_view::bottom(tableView));
}

void KSGiftVC::loadData() {
    ge::ValueMap parameters;
    put(parameters, "appid", session()->appID());
    put(parameters, "gid", session()->gameID());
    put(parameters, "username", session()->userName());
    put(parameters, "xiaohao_id", session()->xiaohao_id);
    // Tags run from 10 to 12, so the third button sends 2. Without a current button the first
    // category is asked for.
    parameters["lx"] = ge::Value(nowBtn ? nowBtn->tag() - 10 : 0);
    // A category switched while a list was on its way: only the latest shows.
    const uint64_t ticket = ++_listRequests;
    std::weak_ptr<bool> alive = _alive;
    ZOQSdpNetTool::sharedTool()->PostWithURLString(
        kPath, parameters,
        [this, alive, ticket](const std::optional<ge::Value>& reply) {
            // The lifetime test stands first since _listRequests is itself a member of the page.
            if (!alive.lock() || ticket != _listRequests) return;
            if (!reply || reply->getType() != ge::Value::Type::VECTOR) {
                // A refusal comes as an object: its message, and the list stays.
                ZOQMessage::showMessage(reply ? ks_reply::optionalText(ks_reply::field(*reply, "b")) : std::nullopt,
                                        view());
                return;
            }
            // The rows are replaced before the reload, as numberOfRows and cellForRow read
            // _dataSource.
            _dataSource = reply->asValueVector();
            setTableViewH(double(_dataSource.size()) * kRowHeight);
            _tableView->reloadData();
        },
        [this, alive, ticket](const std::string&) {
            if (alive.lock() && ticket == _listRequests) ZOQMessage::showMessage(std::string(kServerError), view());
        });
}

void KSGiftVC::doBtnClick(ui::Button* button) {
    // Tapping the category already shown sends no new request.
    if (!button || button == nowBtn) return;
    button->setBackgroundColor(ks_color::colorWithHexString(kBrand));
    button->setSelected(true);
    if (nowBtn) {
        nowBtn->setBackgroundColor(ui::Color::clear());
        nowBtn->setSelected(false);
    }
    // Until the new reply arrives, the rows of the previous category stay on screen, since
    // _dataSource is not cleared here.
    nowBtn = button;
    loadData();
}

size_t KSGiftVC::numberOfRows(ui::TableView*) { return _dataSource.size(); }

double KSGiftVC::heightForRow(ui::TableView*, size_t) { return kRowHeight; }

ge::RefPtr<ui::ReusableCell> KSGiftVC::cellForRow(ui::TableView* table, size_t row) {
    ge::RefPtr<ui::ReusableCell> cell = table->dequeueReusableCell(KSGiftCell::kIdentifier);
    if (!cell) cell = ui::make<KSGiftCell>().get();
    auto* gift = dynamic_cast<KSGiftCell*>(cell.get());
    // A row beyond the current data yields a cell that is not filled in, instead of reading past
    // the end of _dataSource.
    if (!gift || row >= _dataSource.size()) return cell;
    gift->setDic(_dataSource[row]);
    std::weak_ptr<bool> alive = _alive;
    // Set again on each use of the cell. The weak pointer covers a cell that outlives the page.
    gift->doRefrsh = [this, alive] {
        if (alive.lock()) loadData();
    };
    return cell;
}

/*
 * Lists articles from the channel server in a table and opens a tapped one as a web page. The list
 * class does the shared work: it builds the page request from the session, shows a placeholder
 * when the first page is empty, and hands out cells. The guide and activity lists supply their own
 * cells through makeCell and fill, which cellForRow calls in that order. Rows come from
 * dataSource(), so counts, cells and taps all read the same articles.
 */
#include "channel/usercentre/KSArticleListVC.h"

#include "channel/core/KSViewHelpers.h"
#include "channel/core/ShareVale.h"
#include "channel/net/KSResponses.h"
#include "channel/usercentre/KSSuWebVC.h"
#include "foundation/SdkLog.h"
#include "views/NavigationController.h"

namespace ui = platform::ui;

namespace {

// Anything but a map becomes an empty map, so a malformed article can't make asValueMap run on the
// wrong type.
ge::ValueMap mapOf(const ge::Value& value) {
    return value.getType() == ge::Value::Type::MAP ? value.asValueMap() : ge::ValueMap{};
}

// The returned pointer is not owning: the local reference ends here and the label lives on as a
// subview of its parent, so it must not be used once the parent has let it go.
ui::Label* addLabel(ui::View* parent, const std::string& id, const ui::Rect& frame, double fontSize) {
    auto label = ui::Label::create(frame);
    label->setAccessibilityId(id);
    label->setFont(ui::Font::system(fontSize));
    parent->addSubview(label.get());
    return label.get();
}

// The card of a guide or activity row: picture on top, title and date below.
struct Card {
    ui::View* bg;
    ui::ImageView* pic;
};

Card addCard(ui::ReusableCell* cell, double height) {
    // The card keeps 15 points at each side of a 375 point row and 8 above and below. A height of
    // 243 gives a card 227 high; the picture takes 170, leaving 57 for the texts.
    auto bg = ui::View::create({15, 8, 345, height - 16});
    bg->setAccessibilityId("bgView");
    bg->setBackgroundColor(ui::Color::white(1));
    cell->addSubview(bg.get());
    auto pic = ui::ImageView::create();
    pic->setFrame({0, 0, 345, 170});
    pic->setAccessibilityId("picView");
    bg->addSubview(pic.get());
    return {bg.get(), pic.get()};
}

}  // namespace

bool ksIsWebAddress(const std::string& address) {
    return address.rfind("https://", 0) == 0 || address.rfind("http://", 0) == 0;
}

// --- list ---------------------------------------------------------------------

void KSArticleListVC::viewDidLoad() {
    KSRefreshViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::clear());
    tableView()->setBackgroundColor(ui::Color::clear());
    // Called directly so that the table and the placeholder have their frames before the first
    // request goes out.
    viewWillLayoutSubviews();
    if (reloadsOnPull()) setShowRefreshHeader(true);
    // The first load takes the same path as a pull on the header, whether or not the header is
    // shown.
    tableViewDidTriggerHeaderRefresh();
}

void KSArticleListVC::viewWillLayoutSubviews() {
    const ui::Rect bounds = view()->bounds();
    tableView()->setFrame({0, 0, bounds.width, bounds.height});
    const ui::Rect table = tableView()->frame();
    ui::View* placeholder = tempView();
    const ui::Rect own = placeholder->frame();
    // Centres the placeholder on the table and keeps its size: in a table of 375 by 600, the 200
    // by 120 view lands at x 87.5, y 240. It is placed even while not on screen, so it is in
    // position when added.
    placeholder->setFrame({table.x + (table.width - own.width) / 2, table.y + (table.height - own.height) / 2,
                           own.width, own.height});
}

// Built on first use and kept, so emptyText() is read once and a later change of it would not
// show.
ui::View* KSArticleListVC::tempView() {
    if (!_tempView) {
        _tempView = ui::View::create({0, 0, 200, 120});
        _tempView->setAccessibilityId("tempView");
        _tempView->setBackgroundColor(ui::Color::clear());
        auto picture = ui::ImageView::create(sdkImageNamed("ks_tab_noPic.png").get());
        picture->setFrame({40, 0, 120, 95});
        _tempView->addSubview(picture.get());
        ui::Label* label = addLabel(_tempView.get(), "tempLabel", {0, 100, 200, 20}, 14);
        label->setText(emptyText());
        label->setTextColor(ui::Color::white(1.0 / 3.0));
        label->setTextAlignment(ui::TextAlignment::Center);
    }
    return _tempView.get();
}

void KSArticleListVC::tableViewDidTriggerHeaderRefresh() { load(true); }

void KSArticleListVC::tableViewDidTriggerFooterRefresh() { load(false); }

// Both refresh directions send the same parameters; the flag tells requestPage whether to start
// over with the first page or fetch a further one. Session values that are absent are left out of
// the request rather than sent empty.
void KSArticleListVC::load(bool first) {
    ShareVale* session = ShareVale::sharedInstance();
    PageRequest request;
    request.path = path();
    if (ShareVale::Text user = session->userName()) request.parameters["username"] = ge::Value(*user);
    if (ShareVale::Text game = session->gameID()) request.parameters["gid"] = ge::Value(*game);
    if (ShareVale::Text channel = session->chanelid()) request.parameters["cpsId"] = ge::Value(*channel);
    request.parameters["type"] = ge::Value("ios");
    if (ShareVale::Text app = session->appID()) request.parameters["appid"] = ge::Value(*app);
    requestPage(std::move(request), first);
}

void KSArticleListVC::didReceiveFirstPage(const ge::Value& reply) {
    const ge::Value lists = ks_reply::field(reply, "lists");
    // A reply whose "lists" is missing or not a vector counts as empty. The type is tested first
    // because asValueVector is meant for vectors.
    const bool any = lists.getType() == ge::Value::Type::VECTOR && !lists.asValueVector().empty();
    if (any) {
        tempView()->removeFromSuperview();
    } else if (tempView()->superview() != view()) {
        view()->addSubview(tempView());
    }
}

size_t KSArticleListVC::numberOfRows(ui::TableView*) { return dataSource().size(); }

double KSArticleListVC::heightForRow(ui::TableView*, size_t) { return rowHeight(); }

ge::RefPtr<ui::ReusableCell> KSArticleListVC::cellForRow(ui::TableView* table, size_t row) {
    // cellIdentifier() has to match the identifier that makeCell's cells carry, or reuse would
    // find none of them, or cells of a type that fill skips.
    ge::RefPtr<ui::ReusableCell> cell = table->dequeueReusableCell(cellIdentifier());
    if (!cell) cell = makeCell();
    // A reused cell still shows its former article until fill overwrites it. A row past the end
    // gets a cell but no content.
    if (row < dataSource().size()) fill(cell.get(), dataSource()[row]);
    return cell;
}

void KSArticleListVC::didSelectRow(ui::TableView*, size_t row) {
    if (row >= dataSource().size()) return;
    const std::string address = ks_reply::modelText(ks_reply::field(dataSource()[row], "openurl"));
    // The address comes from the server's reply: only web pages open here.
    if (!ksIsWebAddress(address)) {
        // The warning leaves the refused address itself out of the log.
        sdk_log::warning("the channel SDK does not open that article's address");
        return;
    }
    // Without a navigation controller there is nothing to push onto, and the tap is dropped.
    ui::NavigationController* navigation = KSPagedTabsVC::navigationFor(this);
    if (!navigation) return;
    auto web = ui::make<KSSuWebVC>();
    // The page's fields are set before the push, so they are in place whenever its view first
    // loads.
    web->name = "";
    web->url = address;
    web->isShowSuperVc = true;
    navigation->pushViewController(web.get(), true);
}

// --- guides -------------------------------------------------------------------

KSStrategyCell::KSStrategyCell() : ReusableCell(kIdentifier) {
    setFrame({0, 0, 375, 243});
    Card card = addCard(this, 243);
    bgView = card.bg;
    picView = card.pic;
    nameL = addLabel(bgView, "nameL", {12, 178, 321, 22}, 16);
    nameL->setTextColor(ks_color::colorWithHexString("#333333"));
    timeL = addLabel(bgView, "timeL", {12, 204, 321, 18}, 13);
    timeL->setTextColor(ks_color::colorWithHexString("#999999"));
}

// Sets each text and the picture anew, since the cell may have shown another article before.
void KSStrategyCell::setDic(const ge::Value& article) {
    _dic = mapOf(article);
    nameL->setText(ks_reply::modelText(ks_reply::field(article, "post_title")));
    timeL->setText("发布时间：" + ks_reply::modelText(ks_reply::field(article, "post_date")));
    ks_view::setGameIconWithUrlStr(picView, ks_reply::modelText(ks_reply::field(article, "pic1")), "");
}

void KSStrategyCell::layoutSubviews() {
    ReusableCell::layoutSubviews();
    // Applied after the base class has laid out the cell, and again on each layout pass.
    ks_view::setShadowWithRadius(bgView, 10);
}

// The returned reference takes its own hold on the cell before the temporary one ends, so passing
// through the raw pointer doesn't lose it.
ge::RefPtr<ui::ReusableCell> KSStrategyVC::makeCell() const { return ui::make<KSStrategyCell>().get(); }

void KSStrategyVC::fill(ui::ReusableCell* cell, const ge::Value& article) const {
    // A cell of another type is left untouched instead of being cast blindly.
    if (auto* guide = dynamic_cast<KSStrategyCell*>(cell)) guide->setDic(article);
}

// --- activities ---------------------------------------------------------------

KSActivityCell::KSActivityCell() : ReusableCell(kIdentifier) {
    setFrame({0, 0, 375, kHeight});
    Card card = addCard(this, kHeight);
    bgView = card.bg;
    picView = card.pic;
    tagL = addLabel(bgView, "tagL", {12, 180, 40, 18}, 11);
    tagL->setTextColor(ui::Color::white(1));
    tagL->setTextAlignment(ui::TextAlignment::Center);
    // The tag ends at 52 (12 + 40), so the title starts at 58 with a 6 point gap; it ends at 333,
    // level with the date line below.
    nameL = addLabel(bgView, "nameL", {58, 178, 275, 22}, 16);
    nameL->setTextColor(ks_color::colorWithHexString("#333333"));
    timeL = addLabel(bgView, "timeL", {12, 210, 321, 18}, 13);
    timeL->setTextColor(ks_color::colorWithHexString("#999999"));
}

void KSActivityCell::setDic(const ge::Value& article) {
    _dic = mapOf(article);
    tagL->setText(ks_reply::modelText(ks_reply::field(article, "flag")));
    // The tag's colour comes with the article as a hex string, so the server decides it per
    // article, while the tag's text stays white.
    tagL->setBackgroundColor(ks_color::colorWithHexString(ks_reply::modelText(ks_reply::field(article, "flag_color"))));
    nameL->setText(ks_reply::modelText(ks_reply::field(article, "post_title")));
    timeL->setText("发布时间：" + ks_reply::modelText(ks_reply::field(article, "post_date")));
    ks_view::setGameIconWithUrlStr(picView, ks_reply::modelText(ks_reply::field(article, "pic1")), "");
}

void KSActivityCell::layoutSubviews() {
    ReusableCell::layoutSubviews();
    ks_view::setShadowWithRadius(bgView, 10);
}

ge::RefPtr<ui::ReusableCell> KSActivityVC::makeCell() const { return ui::make<KSActivityCell>().get(); }

void KSActivityVC::fill(ui::ReusableCell* cell, const ge::Value& article) const {
    if (auto* activity = dynamic_cast<KSActivityCell*>(cell)) activity->setDic(article);
}

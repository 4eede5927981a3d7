/*
 * Lists the account's messages page by page and reports each one as read when it is opened. load
 * describes the request to the refreshing base class, rowFromReply brings the reply's elements to
 * one map form, and those maps in dataSource() feed both the cells and the taps. A tap opens the
 * message's page and, if it is unread, posts a read mark; once the server accepts it, the stored
 * row changes, the red dot goes and refreshBlock tells the opener.
 */
#include "channel/usercentre/KSUserMsgVC.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "app/DeviceInfo.h"
#include "channel/core/KSViewHelpers.h"
#include "channel/core/ShareVale.h"
#include "channel/net/KSResponses.h"
#include "channel/net/NetWorkManager.h"
#include "channel/usercentre/KSSuWebVC.h"
#include "views/NavigationController.h"

namespace ui = platform::ui;

namespace {

// An absent value leaves the key out of the request altogether.
void putText(ge::ValueMap& parameters, const char* key, const ShareVale::Text& value) {
    if (value) parameters[key] = ge::Value(*value);
}

// The session's identity on account-scoped requests (the transports add
// its login token).
ge::ValueMap accountParameters() {
    ShareVale* session = ShareVale::sharedInstance();
    ge::ValueMap parameters;
    putText(parameters, "username", session->userName());
    return parameters;
}

}  // namespace

KSUserMsgModel KSUserMsgModel::fromValue(const ge::Value& element) {
    KSUserMsgModel model;
    // The id stays the raw value, so the read request sends it back in the type the server used;
    // the other fields become text for the labels.
    model.msgId = ks_reply::field(element, "id");
    model.status = ks_reply::modelText(ks_reply::field(element, "status"));
    model.title = ks_reply::modelText(ks_reply::field(element, "title"));
    model.content = ks_reply::modelText(ks_reply::field(element, "content"));
    model.addtime = ks_reply::modelText(ks_reply::field(element, "addtime"));
    model.url = ks_reply::modelText(ks_reply::field(element, "url"));
    return model;
}

// Writes the same six keys that fromValue reads, so a row can pass through the model again and
// again.
ge::Value KSUserMsgModel::toValue() const {
    return ge::Value(ge::ValueMap{{"id", msgId},
                                  {"status", ge::Value(status)},
                                  {"title", ge::Value(title)},
                                  {"content", ge::Value(content)},
                                  {"addtime", ge::Value(addtime)},
                                  {"url", ge::Value(url)}});
}

bool KSUserMsgModel::isRead() const { return ks_reply::flag(ge::Value(status)); }

KSUserMsgCell::KSUserMsgCell() : ReusableCell(kIdentifier) {
    setFrame({0, 0, 375, 82});
    auto icon = ui::ImageView::create(sdkImageNamed("ks_msg_icon.png").get());
    icon->setFrame({15, 16, 50, 50});
    icon->setAccessibilityId("iconView");
    addSubview(icon.get());
    iconView = icon.get();
    auto make = [this](const std::string& id, const ui::Rect& frame, double size, const ui::Color& color) {
        auto label = ui::Label::create(frame);
        label->setAccessibilityId(id);
        label->setFont(ui::Font::system(size));
        label->setTextColor(color);
        addSubview(label.get());
        return label.get();
    };
    nameL = make("nameL", {75, 16, 170, 20}, 15, ui::Color::black());
    timeL = make("timeL", {245, 16, 115, 20}, 12, ui::Color::white(0.6));
    timeL->setTextAlignment(ui::TextAlignment::Right);
    showL = make("showL", {75, 44, 285, 20}, 13, ui::Color::white(0.4));
    // The dot is 8 points wide with a radius of 4, so it is round; its centre at (63, 18) lies on
    // the icon's upper right corner.
    auto dot = ui::View::create({59, 14, 8, 8});
    dot->setBackgroundColor(ui::Color::red());
    dot->layer().cornerRadius = 4;
    dot->setAccessibilityId("pointView");
    addSubview(dot.get());
    pointView = dot.get();
}

void KSUserMsgCell::setModel(const KSUserMsgModel& model) {
    _model = model;
    nameL->setText(model.title);
    timeL->setText(model.addtime);
    showL->setText(model.content);
    // Set for read and unread alike, because a reused cell keeps the dot state of its former
    // message.
    pointView->setHidden(model.isRead());
}

KSUserMsgVC::KSUserMsgVC() = default;

KSUserMsgVC::~KSUserMsgVC() { *_alive = false; }

void KSUserMsgVC::viewDidLoad() {
    KSRefreshViewController::viewDidLoad();
    navTitleL()->setText("消息中心");
    // The label is sized to its text here, after the text is set.
    ui::Size title = navTitleL()->intrinsicContentSize();
    navTitleL()->setFrame({0, 0, title.width, title.height});
    layoutTable();
    // Starts the first load through the base class's header refresh, the same entry a pull-down
    // uses.
    tableViewDidTriggerHeaderRefresh();
}

void KSUserMsgVC::viewWillAppear(bool animated) {
    KSRefreshViewController::viewWillAppear(animated);
    // The navigation controller sizes the view only after it loaded.
    layoutTable();
}

void KSUserMsgVC::layoutTable() {
    const platform::DeviceInfo& device = platform::DeviceInfo::current();
    // Both tests must hold: version 11 or later and a bottom inset. atof reads the leading number
    // only, so "10.3.1" counts as 10.3.
    const bool notched = std::atof(device.systemVersion.c_str()) >= 11 && device.bottomSafeAreaInset > 0;
    const double top = notched ? 88 : 64;
    const ui::Rect bounds = view()->bounds();
    // The table starts below the bars, 88 points on notched devices and 64 on others: a view 812
    // high with a notch leaves 724. The floor of zero covers a view that has no size yet.
    tableView()->setFrame({0, top, bounds.width, std::max(0.0, bounds.height - top)});
}

void KSUserMsgVC::load(bool first) {
    PageRequest request;
    request.path = kListPath;
    request.parameters = accountParameters();
    putText(request.parameters, "channel", ShareVale::sharedInstance()->chanelid());
    request.checkStatus = true;
    request.rowsKey = "c";
    request.pageKey = "nowpage";
    request.totalKey = "allnum";
    requestPage(std::move(request), first);
}

// Passing through the model makes each stored row a map holding a "status" entry, which the read
// mark later overwrites.
ge::Value KSUserMsgVC::rowFromReply(const ge::Value& element) { return KSUserMsgModel::fromValue(element).toValue(); }

size_t KSUserMsgVC::numberOfRows(ui::TableView*) { return dataSource().size(); }

double KSUserMsgVC::heightForRow(ui::TableView*, size_t) { return 82; }

ge::RefPtr<ui::ReusableCell> KSUserMsgVC::cellForRow(ui::TableView* table, size_t row) {
    ge::RefPtr<ui::ReusableCell> cell = table->dequeueReusableCell(KSUserMsgCell::kIdentifier);
    if (!cell) cell = ui::make<KSUserMsgCell>().get();
    if (auto* message = dynamic_cast<KSUserMsgCell*>(cell.get()); message && row < dataSource().size())
        message->setModel(KSUserMsgModel::fromValue(dataSource()[row]));
    return cell;
}

void KSUserMsgVC::didSelectRow(ui::TableView*, size_t row) {
    if (row >= dataSource().size()) return;
    // A copy, so the tap works on the message as it was, whatever happens to the list later.
    const KSUserMsgModel model = KSUserMsgModel::fromValue(dataSource()[row]);
    if (ui::NavigationController* navigation = navigationController()) {
        auto page = ui::make<KSSuWebVC>();
        page->name = model.title;
        page->url = model.url;
        page->isShowSuperVc = true;
        navigation->pushViewController(page.get(), true);
    }
    // The mark does not wait for the page to load, and a message already read sends nothing.
    if (!model.isRead()) readNewsWithModel(model, row);
}

void KSUserMsgVC::readNewsWithModel(const KSUserMsgModel& model, size_t row) {
    // One mark at a time per message: a second tap before the answer would
    // lower the opener's count twice for one message.
    const std::string key = ks_reply::text(model.msgId);
    // insert reports whether the key was new; a false result means a mark for this id is still on
    // its way.
    if (!_pendingReads->insert(key).second) return;
    ge::ValueMap parameters = accountParameters();
    if (!model.msgId.isNull()) parameters["id"] = model.msgId;
    std::weak_ptr<bool> alive = _alive;
    KSUserMsgVC* self = this;
    const ge::Value msgId = model.msgId;
    // The handlers hold the set itself, so they can clear the key even after the screen has gone.
    std::shared_ptr<std::set<std::string>> pending = _pendingReads;
    ZOQSdpNetTool::sharedTool()->PostWithURLString(
        kReadPath, parameters,
        [alive, self, msgId, row, pending, key](const std::optional<ge::Value>& reply) {
            // Cleared before any check, so a refused mark can be tried again with the next tap.
            pending->erase(key);
            if (!reply || ks_reply::integer(ks_reply::field(*reply, "a")) != 1) return;
            // The screen went: nothing to show and no one to tell.
            if (!alive.lock()) return;
            // The row may have been replaced by a newer first page since.
            ge::ValueVector& rows = self->dataSource();
            // The row number is from the time of the tap; the list may be shorter since, so it is
            // checked before use.
            if (row >= rows.size() || rows[row].getType() != ge::Value::Type::MAP) return;
            ge::ValueMap& shown = rows[row].asValueMap();
            // Ids are compared as text, so a number 7 and a string "7" count as the same message.
            if (ks_reply::text(ks_reply::field(rows[row], "id")) != ks_reply::text(msgId)) return;
            // A row that already shows as read, for instance after a refresh, must not lower the
            // opener's count again.
            if (ks_reply::flag(ks_reply::field(rows[row], "status"))) return;
            // Changes the stored row in place, so the reload below draws the cell without its dot
            // and a later tap sends no second mark.
            shown["status"] = ge::Value("1");
            self->tableView()->reloadData();
            if (self->refreshBlock) self->refreshBlock();
        },
        [pending, key](const std::string&) { pending->erase(key); });
}

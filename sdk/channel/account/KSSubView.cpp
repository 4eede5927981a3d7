/*
 * Builds the picker's views, keeps the small accounts in `_rows` and talks to the server about
 * them. The owner sets `loginBlock` and, for alerts, `myVC`, then calls `loadData`; the
 * constructor asks for nothing. A list reply is turned into records, `_rows` takes them and the
 * table is reloaded, and cells read `_rows` by index. Adding an account and choosing one share the
 * `_sending` guard, so one waits for the other. Reply blocks capture a plain pointer plus the
 * shared `_alive` flag, and touch the picker only while the flag is true.
 */
#include "channel/account/KSSubView.h"

#include "app/AlertController.h"
#include "app/DeviceInfo.h"
#include "app/TextInputControl.h"
#include "channel/account/KSFormParts.h"
#include "channel/core/KSViewHelpers.h"
#include "channel/core/ShareVale.h"
#include "channel/core/ZOQWindowManager.h"
#include "channel/net/KSResponses.h"
#include "channel/net/NetWorkManager.h"
#include "views/Gestures.h"
#include "views/ProgressHUD.h"

namespace ui = platform::ui;

namespace {

constexpr const char* kPlaceholderIcon = "ks_noPic.png";
constexpr const char* kSdkVersion = "12";

ShareVale* session() { return ShareVale::sharedInstance(); }

// An absent value leaves its key out of the request altogether, while an empty string is still
// sent as an empty value.
void put(ge::ValueMap& parameters, const char* key, const std::optional<std::string>& value) {
    if (value) parameters[key] = ge::Value(*value);
}

// Reads one field as text. A missing key, a null and any container give no value, so a malformed
// field leaves the record without it instead of with odd text; other types are converted by
// `ks_reply::text`.
std::optional<std::string> textAt(const ge::ValueMap& map, const char* key) {
    auto found = map.find(key);
    if (found == map.end() || found->second.isNull()) return std::nullopt;
    const ge::Value::Type type = found->second.getType();
    if (type == ge::Value::Type::MAP || type == ge::Value::Type::VECTOR || type == ge::Value::Type::INT_KEY_MAP) {
        return std::nullopt;
    }
    return ks_reply::text(found->second);
}

// The list and add requests share their account parameters.
ge::ValueMap accountParameters() {
    // Built afresh for each request, so the caller can add its own keys, as the add request does
    // with "x". The report of a choice does not use this: it names its keys differently.
    ge::ValueMap p;
    put(p, "z", session()->userName());
    put(p, "c", session()->gameID());
    put(p, "e", session()->chanelid());
    put(p, "f", session()->appID());
    p["t"] = ge::Value("ios");
    return p;
}

}  // namespace

// --- records ----------------------------------------------------------------------------------

std::shared_ptr<KSSubViewModel> KSSubViewModel::fromValue(const ge::Value& record) {
    if (record.getType() != ge::Value::Type::MAP) return nullptr;
    const ge::ValueMap& map = record.asValueMap();
    auto model = std::make_shared<KSSubViewModel>();
    // The id keeps the type the server gave it, number or text, while the other fields are turned
    // into text.
    if (auto id = map.find("id"); id != map.end()) model->xiaohao_id = id->second;
    model->nickname = textAt(map, "nickname");
    model->username = textAt(map, "username");
    model->sign = textAt(map, "sign");
    model->login_time = textAt(map, "login_time");
    model->lasttime = textAt(map, "lasttime");
    return model;
}

std::vector<std::shared_ptr<KSSubViewModel>> KSSubViewModel::listFromValue(const ge::Value& list) {
    std::vector<std::shared_ptr<KSSubViewModel>> rows;
    if (list.getType() != ge::Value::Type::VECTOR) return rows;
    for (const ge::Value& record : list.asValueVector()) {
        // Skipping null models here keeps each pointer in `_rows` non-null, which `cellForRow`
        // relies on when it dereferences one without a check.
        if (auto model = fromValue(record)) rows.push_back(std::move(model));
    }
    return rows;
}

KSSubViewCell::KSSubViewCell() : ui::ReusableCell(kIdentifier) {
    setFrame({0, 0, KSSubView::kWidth, KSSubView::kRowHeight});
    _name = ui::Label::create({20, 0, 180, KSSubView::kRowHeight});
    _name->setAccessibilityId("nameL");
    addSubview(_name.get());
    _last = ui::Label::create({200, 0, 80, KSSubView::kRowHeight});
    _last->setText("上次登录");
    _last->setFont(ui::Font::system(12));
    _last->setTextColor(ks_form::accentColor());
    _last->setAccessibilityId("lastL");
    addSubview(_last.get());
    // A hairline on the cell's last point: y is 55 - 1 = 54 and the width 300 - 40 = 260, which
    // leaves 20 points free on both sides.
    auto line = ui::View::create({20, KSSubView::kRowHeight - 1, KSSubView::kWidth - 40, 1});
    line->setBackgroundColor(ui::Color::white(0.92));
    addSubview(line.get());
}

// --- the picker -----------------------------------------------------------------------------

ge::RefPtr<KSSubView> KSSubView::create() { return ui::make<KSSubView>(); }

KSSubView::KSSubView() {
    setFrame({0, 0, kWidth, kHeight});
    setBackgroundColor(ui::Color::white(1));
    _icon = ui::ImageView::create(sdkImageNamed(kPlaceholderIcon).get());
    _icon->setFrame({20, 15, 40, 40});
    _icon->setAccessibilityId("iconView");
    addSubview(_icon.get());
    _name = ui::Label::create({70, 15, 150, 40});
    _name->setAccessibilityId("nameL");
    addSubview(_name.get());
    auto add = ks_form::button({220, 20, 70, 30}, "添加小号", "addSubBtn");
    add->setTitleColor(ks_form::accentColor());
    add->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { addSub(); });
    addSubview(add.get());
    // Ties the button to the guard, so it is off while an add or a choice is waiting for its
    // answer.
    _sending.addButton(add.get());
    auto hint = ui::Label::create({20, 60, 260, 20});
    hint->setText("请选择小号进入游戏");
    hint->setFont(ui::Font::system(13));
    addSubview(hint.get());
    // The table takes what the header leaves: 310 - 85 = 225 points, room for four rows of 55
    // (220) before it has to scroll.
    _table = ui::TableView::create({0, 85, kWidth, kHeight - 85});
    _table->setBackgroundColor(ui::Color::clear());
    _table->setAccessibilityId("tableView");
    _table->setDataSource(this);
    addSubview(_table.get());
}

KSSubView::~KSSubView() {
    *_alive = false;
    // The table holds a plain pointer to its data source; clearing it keeps a table that something
    // else still holds from calling into a destroyed picker.
    _table->setDataSource(nullptr);
}

size_t KSSubView::numberOfRows(ui::TableView*) { return _rows.size(); }

ge::RefPtr<ui::ReusableCell> KSSubView::cellForRow(ui::TableView* table, size_t row) {
    // A recycled cell already has its tap recognizer, so one is added only to a newly made cell;
    // adding it on each call would make a single tap select several times.
    ge::RefPtr<ui::ReusableCell> reused = table->dequeueReusableCell(KSSubViewCell::kIdentifier);
    auto* cell = dynamic_cast<KSSubViewCell*>(reused.get());
    if (!cell) {
        ge::RefPtr<KSSubViewCell> made = ui::make<KSSubViewCell>();
        cell = made.get();
        reused = ge::RefPtr<ui::ReusableCell>(cell);
        // A tap on the row selects the record the row shows at that moment.
        auto tap = ui::TapGestureRecognizer::create([this, cell](ui::GestureRecognizer*) {
            if (std::optional<size_t> tapped = _table->rowForCell(cell)) didSelectRow(*tapped);
        });
        cell->addGestureRecognizer(tap.get());
    }
    // An index beyond the current rows returns the cell without filling it in, as the table must
    // get a cell in any case.
    if (row >= _rows.size()) return reused;
    const KSSubViewModel& model = *_rows[row];
    cell->nameL()->setText(model.nickname.value_or(""));
    // The "last login" label shows only when the record has `lasttime` and `ks_reply::flag` reads
    // it as true. It is set on each call, since a recycled cell still carries the state of its
    // former row.
    cell->lastL()->setHidden(!model.lasttime || !ks_reply::flag(ge::Value(*model.lasttime)));
    return reused;
}

void KSSubView::loadData() {
    // The name comes from the session, so it is there at once, before the list reply and even if
    // the request fails.
    _name->setText(session()->userName().value_or(""));
    KSSubView* self = this;
    std::shared_ptr<bool> alive = _alive;
    // The list itself is never logged: it names the player's accounts.
    NetWorkManager::sharedInstance()->PostCouponURL(
        "loginxiao/xiaohao", accountParameters(),
        [self, alive](const std::optional<ge::Value>& reply) {
            if (!*alive) return;
            // A reply without a body becomes a null value, so the field lookups below need no
            // separate case for it.
            const ge::Value body = reply.value_or(ge::Value());
            std::vector<std::shared_ptr<KSSubViewModel>> rows = KSSubViewModel::listFromValue(ks_reply::field(body, "data"));
            // The list decides, not a status code: a missing "data", one that is not a list, or
            // one without a single usable record all count as empty and lead to the placeholder
            // icon and the server's message.
            if (!rows.empty()) {
                ks_view::setGameIconWithUrlStr(self->_icon.get(), ks_reply::text(ks_reply::field(body, "headimage")), kPlaceholderIcon);
                self->_rows = std::move(rows);
                self->_table->reloadData();
                return;
            }
            self->_icon->setImage(sdkImageNamed(kPlaceholderIcon).get());
            const ge::Value message = ks_reply::field(body, "msg");
            ZOQMessage::showMessage(message.isNull() ? std::nullopt : std::optional<std::string>(ks_reply::text(message)), self);
        },
        [](const std::string&) {});
}

void KSSubView::presentAlert(platform::AlertController* alert) {
    // Without an owner set in `myVC` the shared presenter shows the alert, so the picker's alerts
    // do not depend on one.
    if (myVC) myVC->presentAlert(alert, true);
    else platform::AlertPresenter::shared().present(alert, true);
}

void KSSubView::addSub() {
    platform::AlertController* alert = platform::AlertController::create("添加新小号", "");
    alert->addTextField("名称不能超过8个字符");
    alert->addAction({"取消", platform::AlertActionStyle::Destructive, nullptr});
    ge::RefPtr<platform::AlertController> held(alert);
    KSSubView* self = this;
    std::shared_ptr<bool> alive = _alive;
    // The alert holds the handler and the handler must not hold the alert
    // (a cycle): it reads the field through a plain pointer, valid while
    // the alert is on screen, which is when its buttons can be pressed.
    alert->addAction({"确认", platform::AlertActionStyle::Default, [self, alive, alert] {
                          if (!*alive) return;
                          const std::string nickname = alert->textFieldText(0);
                          std::u16string units;
                          // The length is counted in UTF-16 units, not bytes or visible
                          // characters. Eight Chinese characters are 8 units and pass; five emoji
                          // of two units each make 10 and are refused. Text that is not valid
                          // UTF-8 counts as 0 and is refused like an empty field.
                          const size_t length = platform::utf8ToUtf16(nickname, &units) ? units.size() : 0;
                          if (length >= 1 && length <= kMaxNicknameLength) {
                              self->addSubNameWithName(nickname);
                          } else {
                              ZOQMessage::showMessage(std::string("请输入有效字符"), self);
                          }
                      }});
    presentAlert(alert);
}

void KSSubView::addSubNameWithName(const std::string& nickname) {
    // The hold is captured by both reply blocks, so the guard stays taken until one of them ends
    // it. Every new way out of this request must end it too, or adding and choosing stay blocked.
    ui::InFlightGuard::HoldPtr hold = _sending.begin();
    if (!hold) return;  // an add or a choice already sent has not been answered
    ui::ProgressHUD::showHUDAddedTo(this, true);
    ge::ValueMap p = accountParameters();
    p["x"] = ge::Value(nickname);
    KSSubView* self = this;
    std::shared_ptr<bool> alive = _alive;
    NetWorkManager::sharedInstance()->PostCouponURL(
        "loginxiao/addxiaohao", p,
        [self, alive, hold](const std::optional<ge::Value>& reply) {
            // Ended before the alive check, so the guard is released on every path, including the
            // early return.
            hold->end();
            if (!*alive) return;
            ui::ProgressHUD::hideHUDForView(self, true);
            const ge::Value body = reply.value_or(ge::Value());
            if (ks_reply::integer(ks_reply::field(body, "code")) == 1) {
                // On code 1 the reply's "data" replaces the whole list instead of being appended,
                // so the server has to send all the rows, not just the new one.
                self->_rows = KSSubViewModel::listFromValue(ks_reply::field(body, "data"));
                self->_table->reloadData();
                return;
            }
            const ge::Value message = ks_reply::field(body, "msg");
            ZOQMessage::showMessage(message.isNull() ? std::nullopt : std::optional<std::string>(ks_reply::text(message)));
        },
        [self, alive, hold](const std::string&) {
            hold->end();
            if (*alive) ui::ProgressHUD::hideHUDForView(self, true);
        });
}

void KSSubView::didSelectRow(size_t row) {
    if (row >= _rows.size()) return;
    // Taken before the choice is recorded: a second row tapped while the
    // first is checked changes nothing.
    ui::InFlightGuard::HoldPtr hold = _sending.begin();
    if (!hold) return;
    std::shared_ptr<KSSubViewModel> model = _rows[row];
    // Recorded when the row is tapped, before the server has answered; a refusal or a failed
    // request does not take it back here.
    session()->xiaohao_nickName = model->nickname;
    // The guard's hold travels with the request: the check's reply or failure ends it, not this
    // method.
    checkLoginDataWithModel(model, std::move(hold));
}

void KSSubView::checkLoginDataWithModel(const std::shared_ptr<KSSubViewModel>& model, ui::InFlightGuard::HoldPtr hold) {
    // A caller must bring a hold it has already taken from `_sending`; without one, or without a
    // model, nothing is sent.
    if (!model || !hold) return;
    ui::ProgressHUD::showHUDAddedTo(this, true);
    ge::ValueMap p;
    put(p, "username", session()->userName());
    put(p, "cpsId", session()->chanelid());
    put(p, "gid", session()->gameID());
    // The small account is identified by its user name; the nickname shown in the row is not part
    // of this report.
    put(p, "xh", model->username);
    put(p, "login_device", session()->phoneType());
    p["version"] = ge::Value(kSdkVersion);
    p["imeil"] = ge::Value(platform::DeviceInfo::current().advertisingIdentifier);
    KSSubView* self = this;
    std::shared_ptr<bool> alive = _alive;
    ZOQSdpNetTool::sharedTool()->PostWithURLString(
        "Index/adddllog", p,
        [self, alive, model, hold](const std::optional<ge::Value>& reply) {
            hold->end();
            if (!*alive) return;
            ui::ProgressHUD::hideHUDForView(self, true);
            const ge::Value body = reply.value_or(ge::Value());
            // A positive "a" means the choice was accepted: 1 passes, 0 and -1 are refusals.
            if (ks_reply::integer(ks_reply::field(body, "a")) > 0) {
                // The model captured at the tap is handed on, not a fresh look at `_rows`, so a
                // list reloaded in the meantime cannot swap the chosen account.
                if (self->loginBlock) self->loginBlock(model);
                return;
            }
            // A refusal shows the server's text from "b", or an empty message when there is none,
            // and its button empties and removes the picker.
            self->showAlterWithTitle(ks_reply::field(body, "b").isNull() ? std::string()
                                                                         : ks_reply::text(ks_reply::field(body, "b")));
        },
        [self, alive, hold](const std::string&) {
            hold->end();
            if (!*alive) return;
            ui::ProgressHUD::hideHUDForView(self, true);
            // A failed request, unlike a refusal, leaves the picker and its rows in place, so the
            // player can tap a row again.
            ZOQMessage::showMessage(std::string("服务器错误"), self);
        });
}

void KSSubView::showAlterWithTitle(const std::string& message) {
    platform::AlertController* alert = platform::AlertController::create("提示", message);
    KSSubView* self = this;
    std::shared_ptr<bool> alive = _alive;
    alert->addAction({"确定", platform::AlertActionStyle::Default, [self, alive] {
                          // The picker may be destroyed while the alert is still up, so the button
                          // checks the flag before it uses the pointer.
                          if (*alive) self->doLogout();
                      }});
    presentAlert(alert);
}

void KSSubView::doLogout() {
    // Leaving the superview can drop the last reference to the picker; this one keeps it alive
    // until the method returns.
    ge::RefPtr<KSSubView> self(this);
    // The rows are cleared before the reload, so the table asks for none. The session is not
    // touched here: despite its name, the method only empties and removes the picker.
    _rows.clear();
    _table->reloadData();
    removeFromSuperview();
}

/*
 * Shows the player's sub-accounts and lets the player add one, rename one or log out. Adding and
 * renaming both ask for a name through presentNameAlert, send it to the server and, on success,
 * call loadData to fetch the list again, so the rows always come from a server reply. Controller
 * and cells share the row models: a cell writes its open or closed state into the model, and
 * heightForRow reads it there. Replies test a weak token first, because the screen may have closed
 * meanwhile.
 */
#include "channel/usercentre/KSSuSubNameVC.h"

#include "app/AlertController.h"
#include "app/TextInputControl.h"
#include "channel/core/KSViewHelpers.h"
#include "channel/core/ShareVale.h"
#include "channel/core/ZOQWindowManager.h"
#include "channel/net/KSParameters.h"
#include "channel/net/KSResponses.h"
#include "channel/net/NetWorkManager.h"
#include "views/ProgressHUD.h"

namespace ui = platform::ui;
using ks_params::mappedText;
using ks_params::put;

namespace {

ShareVale* session() { return ShareVale::sharedInstance(); }

// Returns a plain pointer and drops its own reference, so the label lives on through the view it
// was added to.
ui::Label* addLabel(ui::View* to, const std::string& id, const ui::Rect& frame) {
    auto label = ui::Label::create(frame);
    label->setAccessibilityId(id);
    to->addSubview(label.get());
    return label.get();
}

// The image turned a quarter turn clockwise (null stays null).
ge::RefPtr<ui::Image> turnedClockwise(const ui::Image* image) {
    // An image without pixels is treated like a missing one.
    if (!image || image->pixels().empty()) return nullptr;
    const int width = image->pixelWidth(), height = image->pixelHeight();
    const std::vector<uint8_t>& from = image->pixels();
    std::vector<uint8_t> to(from.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // (x, y) lands at column height-1-y of row x.
            const size_t source = (size_t(y) * width + x) * 4;
            // Four bytes make a pixel, and the new rows are `height` pixels long. In an image 3
            // wide and 2 high, pixel (0, 0) goes from byte 0 to byte 4, the end of the first new
            // row, and pixel (2, 1) goes from byte 20 to byte 16, the start of the last.
            const size_t target = (size_t(x) * height + (height - 1 - y)) * 4;
            std::copy_n(from.begin() + source, 4, to.begin() + target);
        }
    // Width and height trade places, to match the row length used above.
    return ui::Image::fromPixels(height, width, std::move(to));
}

// Counts UTF-16 units, not bytes: a common Chinese character takes three bytes in UTF-8 but counts
// as one, and most emoji count as two. Text that cannot be converted counts as 0, which the name
// check rejects as empty.
size_t utf16Length(const std::string& text) {
    std::u16string units;
    return platform::utf8ToUtf16(text, &units) ? units.size() : 0;
}

}  // namespace

// --- model -------------------------------------------------------------------

std::shared_ptr<KSSuSubNameModel> KSSuSubNameModel::fromValue(const ge::Value& element) {
    auto model = std::make_shared<KSSuSubNameModel>();
    model->username = mappedText(ks_reply::field(element, "username"));
    model->nickname = mappedText(ks_reply::field(element, "nickname"));
    model->lasttime = mappedText(ks_reply::field(element, "lasttime"));
    model->rolename = mappedText(ks_reply::field(element, "rolename"));
    model->rolelevel = mappedText(ks_reply::field(element, "rolelevel"));
    model->zonename = mappedText(ks_reply::field(element, "zonename"));
    return model;
}

// Despite its name, lasttime is read here as a yes-or-no flag. It decides whether the row shows
// "上次登录".
bool KSSuSubNameModel::isLastUsed() const { return ks_reply::flag(ge::Value(lasttime)); }

// --- cell --------------------------------------------------------------------

KSSuSuNameCell::KSSuSuNameCell() : ReusableCell(kIdentifier) {
    setFrame({0, 0, 375, 66});
    auto frameView = ui::View::create({15, 5, 345, 56});
    frameView->setAccessibilityId("bgView");
    ks_view::setLayerBorderWidth(frameView.get(), 1, ks_color::colorWithHexString("#6137E7"));
    addSubview(frameView.get());
    bgView = frameView.get();
    nameL = addLabel(bgView, "nameL", {15, 8, 200, 20});
    lastL = addLabel(bgView, "lastL", {220, 8, 70, 20});
    lastL->setText("上次登录");
    auto arrow = ui::Button::create({305, 16, 30, 30});
    arrow->setAccessibilityId("btn");
    ge::RefPtr<ui::Image> image = sdkImageNamed("ks_login_subArrow.png");
    arrow->setImage(image.get());
    // The open state reuses the closed arrow's picture, turned, so one image file serves both.
    arrow->setImage(turnedClockwise(image.get()).get(), ui::ControlState::Selected);
    arrow->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doBtnClick(); });
    bgView->addSubview(arrow.get());
    btn = arrow.get();
    auto line = ui::View::create({15, 36, 280, 20});
    line->setAccessibilityId("titlesView");
    bgView->addSubview(line.get());
    titlesView = line.get();
    roleL = addLabel(titlesView, "roleL", {0, 0, 110, 20});
    levelL = addLabel(titlesView, "levelL", {110, 0, 80, 20});
    serverL = addLabel(titlesView, "serverL", {190, 0, 90, 20});
    // Starts closed. It must follow the creation of bgView, btn and titlesView, because it lays
    // all three out or changes them.
    setBtnIsShow(false);
}

// Cells are reused, so each label, the last-login mark and the open state are set again from the
// model. Null becomes an empty model, which clears what the previous row left behind.
void KSSuSuNameCell::setModel(std::shared_ptr<KSSuSubNameModel> model) {
    _model = model ? std::move(model) : std::make_shared<KSSuSubNameModel>();
    nameL->setText(_model->nickname);
    lastL->setHidden(!_model->isLastUsed());
    roleL->setText("角色名：" + _model->rolename);
    levelL->setText("等级：" + _model->rolelevel);
    serverL->setText("区服：" + _model->zonename);
    setBtnIsShow(_model->isShow);
}

void KSSuSuNameCell::setBtnIsShow(bool show) {
    btn->setSelected(show);
    // The two distances match the two row heights and keep the arrow in place. A closed row of 66
    // has a frame of 56, giving 56 + 5 - 10 - 30 = 21; an open row of 96 has a frame of 86, giving
    // 86 + 5 - 40 - 30 = 21. Change these values together with heightForRow.
    btnBottom = show ? 40 : 10;
    titlesView->setHidden(!show);
    layoutSubviews();
}

void KSSuSuNameCell::layoutSubviews() {
    const ui::Rect bounds = this->bounds();
    bgView->setFrame({15, 5, bounds.width - 30, bounds.height - 10});
    // The arrow keeps its distance from the row's bottom.
    ks_view::setY(btn, bgView->bounds().height + 5 - btnBottom - btn->bounds().height);
}

void KSSuSuNameCell::doBtnClick() {
    const bool show = !btn->isSelected();
    setBtnIsShow(show);
    // Stored before the refresh, because redrawing the row reads both its height and its open
    // state from the model.
    if (_model) _model->isShow = show;
    // Called through a copy: redrawing the row can hand this cell a new doRefreshBlock while the
    // old one is still running.
    if (auto refresh = doRefreshBlock) refresh(indexPath);
}

// --- controller ----------------------------------------------------------------

KSSuSubNameVC::KSSuSubNameVC() = default;

KSSuSubNameVC::~KSSuSubNameVC() {
    *_alive = false;
    // The table holds a plain pointer to this controller and is reference counted, so it may
    // outlive it.
    if (_tableView) _tableView->setDataSource(nullptr);
}

void KSSuSubNameVC::viewDidLoad() {
    ViewController::viewDidLoad();
    navigationItem().title = "小号管理";
    navigationItemChanged();
    view()->setBackgroundColor(ui::Color::white(1));
    // A view that has no size yet is laid out as 375 by 667.
    const double width = view()->bounds().width > 0 ? view()->bounds().width : 375;
    const double height = view()->bounds().height > 0 ? view()->bounds().height : 667;
    auto icon = ui::ImageView::create();
    icon->setFrame({15, 80, 50, 50});
    icon->setAccessibilityId("iconView");
    view()->addSubview(icon.get());
    iconView = icon.get();
    nameL = addLabel(view(), "nameL", {75, 95, width - 90, 20});
    // At a height of 667 the table covers 140 to 587 and the buttons start at 597. At a width of
    // 375 each button is (375 - 45) / 2 = 165 wide, from 15 to 180 and from 195 to 360, which
    // leaves 15 at both edges and between them.
    _tableView = ui::TableView::create({0, 140, width, height - 220});
    _tableView->setAccessibilityId("tableView");
    _tableView->setDataSource(this);
    view()->addSubview(_tableView.get());
    tableView = _tableView.get();
    auto add = ui::Button::create({15, height - 70, (width - 45) / 2, 44});
    add->setAccessibilityId("addBtn");
    add->setTitle("添加小号");
    add->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { addSubName(); });
    view()->addSubview(add.get());
    addBtn = add.get();
    _adding.addButton(addBtn);
    auto logout = ui::Button::create({30 + (width - 45) / 2, height - 70, (width - 45) / 2, 44});
    logout->setAccessibilityId("logoutBtn");
    logout->setTitle("注销");
    logout->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doLogout(); });
    view()->addSubview(logout.get());
    logoutBtn = logout.get();

    ks_view::setGameIconWithUrlStr(iconView, iconUrl, "ks_noPic.png");
    nameL->setText(session()->userName().value_or(""));
    // Comes after the table is set up, since the reply reloads it.
    loadData();
}

void KSSuSubNameVC::toast(const std::string& text) { ZOQMessage::showMessage(text, view()); }

void KSSuSubNameVC::loadData() {
    ge::ValueMap parameters;
    put(parameters, "username", session()->userName());
    put(parameters, "gid", session()->gameID());
    put(parameters, "cpsId", session()->chanelid());
    put(parameters, "appid", session()->appID());
    // Only the latest list is shown: an older reply that comes late is dropped.
    const uint64_t ticket = ++_listRequests;
    std::weak_ptr<bool> alive = _alive;
    NetWorkManager::sharedInstance()->PostCouponURL(
        kListPath, parameters,
        [this, alive, ticket](const std::optional<ge::Value>& reply) {
            // With two requests sent, the counter stands at 2, so the first reply carries ticket 1
            // and is ignored whichever arrives first. The token is tested before the counter
            // because the counter belongs to this object.
            if (!alive.lock() || ticket != _listRequests) return;
            if (!reply) {
                toast("服务器错误");
                return;
            }
            // A refused request keeps the rows already shown and gives no message.
            if (ks_reply::integer(ks_reply::field(*reply, "a")) != 1) return;
            std::vector<std::shared_ptr<KSSuSubNameModel>> rows;
            const ge::Value list = ks_reply::field(*reply, "c");
            // When "c" is not a list, `rows` stays empty and the table is cleared.
            if (list.getType() == ge::Value::Type::VECTOR)
                for (const ge::Value& element : list.asValueVector()) rows.push_back(KSSuSubNameModel::fromValue(element));
            // The rows are new models, so the open or closed state of the old ones is not carried
            // over.
            _dataSource = std::move(rows);
            _tableView->reloadData();
        },
        [this, alive, ticket](const std::string&) {
            if (alive.lock() && ticket == _listRequests) toast("服务器错误");
        });
}

// Asks for a name and passes it to `confirmed` only when it has between 1 and kMaxNameLength
// UTF-16 units. Adding and renaming share it, so both follow the same length rule.
void KSSuSubNameVC::presentNameAlert(const std::string& title, std::function<void(const std::string&)> confirmed) {
    platform::AlertController* alert = platform::AlertController::create(title, "");
    alert->addTextField("名称不能超过8个字符");
    alert->addAction({"取消", platform::AlertActionStyle::Destructive, nullptr});
    std::weak_ptr<bool> alive = _alive;
    // The handler reads the field through a plain pointer (holding the alert
    // would make a cycle): buttons are pressed only while it is on screen.
    alert->addAction({"确认", platform::AlertActionStyle::Default, [this, alive, alert, confirmed] {
                          // The token guards `confirmed` too, as both callers pass a function that
                          // captures a plain `this`.
                          if (!alive.lock()) return;
                          const std::string name = alert->textFieldText(0);
                          const size_t length = utf16Length(name);
                          if (length >= 1 && length <= kMaxNameLength) {
                              confirmed(name);
                          } else {
                              toast("请输入有效字符");
                          }
                      }});
    presentAlert(alert, true);
}

void KSSuSubNameVC::addSubName() {
    presentNameAlert("添加新小号", [this](const std::string& name) { addSubNameWithName(name); });
}

// Sends one add at a time. The hold is captured by both callbacks, and whichever runs ends it.
void KSSuSubNameVC::addSubNameWithName(const std::string& name) {
    ui::InFlightGuard::HoldPtr hold = _adding.begin();
    if (!hold) return;  // the add already sent has not been answered
    ui::ProgressHUD::showHUDAddedTo(view(), true);
    ge::ValueMap parameters;
    put(parameters, "z", session()->userName());
    put(parameters, "c", session()->gameID());
    put(parameters, "e", session()->chanelid());
    put(parameters, "f", session()->appID());
    parameters["x"] = ge::Value(name);
    std::weak_ptr<bool> alive = _alive;
    NetWorkManager::sharedInstance()->PostCouponURL(
        kAddPath, parameters,
        [this, alive, hold](const std::optional<ge::Value>& reply) {
            // Ended before the token test, so the request is marked as answered even when the
            // screen has closed.
            hold->end();
            if (!alive.lock()) return;
            ui::ProgressHUD::hideHUDForView(view(), true);
            const ge::Value body = reply.value_or(ge::Value());
            if (ks_reply::integer(ks_reply::field(body, "code")) == 1) {
                // The new row is not built here; the fresh list brings it as the server stored it.
                loadData();
            } else {
                toast("小号" + mappedText(ks_reply::field(body, "msg")));
            }
        },
        [this, alive, hold](const std::string&) {
            hold->end();
            if (alive.lock()) ui::ProgressHUD::hideHUDForView(view(), true);
        });
}

void KSSuSubNameVC::showEditSubnameAlterWithModel(const std::shared_ptr<KSSuSubNameModel>& model) {
    if (!model) return;
    // The callback shares ownership of the model, so it stays valid even if the list is replaced
    // while the alert is open.
    presentNameAlert("修改小号昵称",
                     [this, model](const std::string& name) { doEditSubNameWithModel(model, name); });
}

// Renames a sub-account, which the request names by its username, since the nickname is the part
// that changes. The model itself is left alone: the new nickname shows once loadData has fetched
// the list, and a refusal shows the server's own message.
void KSSuSubNameVC::doEditSubNameWithModel(const std::shared_ptr<KSSuSubNameModel>& model,
                                           const std::string& nickname) {
    if (!model) return;
    ge::ValueMap parameters;
    put(parameters, "username", session()->userName());
    put(parameters, "gid", session()->gameID());
    put(parameters, "appid", session()->appID());
    parameters["xiaohao"] = ge::Value(model->username);
    parameters["nickname"] = ge::Value(nickname);
    std::weak_ptr<bool> alive = _alive;
    NetWorkManager::sharedInstance()->PostCouponURL(
        kRenamePath, parameters,
        [this, alive](const std::optional<ge::Value>& reply) {
            if (!alive.lock()) return;
            if (!reply) {
                toast("服务器错误");
            } else if (ks_reply::integer(ks_reply::field(*reply, "a")) == 1) {
                loadData();
            } else {
                toast(mappedText(ks_reply::field(*reply, "b")));
            }
        },
        [this, alive](const std::string&) {
            if (alive.lock()) toast("服务器错误");
        });
}

void KSSuSubNameVC::doLogout() {
    // The screen does no logging out itself and leaves it to the block set by its opener. The copy
    // keeps the function valid if running it replaces logoutBlock or closes the screen.
    if (auto block = logoutBlock) block();
}

size_t KSSuSubNameVC::numberOfRows(ui::TableView*) { return _dataSource.size(); }

// An open row is 30 taller, to make room for the role, level and zone line. A row past the end
// gets the closed height.
double KSSuSubNameVC::heightForRow(ui::TableView*, size_t row) {
    return row < _dataSource.size() && _dataSource[row]->isShow ? 96 : 66;
}

ge::RefPtr<ui::ReusableCell> KSSuSubNameVC::cellForRow(ui::TableView* table, size_t row) {
    ge::RefPtr<ui::ReusableCell> cell = table->dequeueReusableCell(KSSuSuNameCell::kIdentifier);
    if (!cell) cell = ui::make<KSSuSuNameCell>().get();
    auto* small = dynamic_cast<KSSuSuNameCell*>(cell.get());
    // The table may ask for a row that is no longer in the list; it then gets a cell with no model
    // set here.
    if (!small || row >= _dataSource.size()) return cell;
    small->setModel(_dataSource[row]);
    // A reused cell still carries its former row number and callback, so both are set each time. A
    // tap on the arrow passes this number to reloadRow.
    small->indexPath = row;
    // A cell can outlive the controller, hence the token in its callback.
    std::weak_ptr<bool> alive = _alive;
    small->doRefreshBlock = [this, alive](size_t shown) {
        // One row redrawn, at once (no animation in this toolkit).
        if (alive.lock() && _tableView) _tableView->reloadRow(shown);
    };
    return cell;
}

// Tapping a row opens the rename alert, while the arrow inside it only opens or closes the row.
void KSSuSubNameVC::didSelectRow(ui::TableView*, size_t row) {
    if (row < _dataSource.size()) showEditSubnameAlterWithModel(_dataSource[row]);
}

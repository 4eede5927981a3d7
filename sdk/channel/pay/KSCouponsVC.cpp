/*
 * Shows a panel of coupons over the current screen and reports the one the user picks. viewDidLoad
 * builds the panel and calls loadData, whose reply becomes KSCouponsModel objects in _dataSource;
 * the table then asks cellForRow for cells that show them. A tap travels from the cell's button
 * through btnClick and the cell's couponsBlock to the controller's own couponsBlock, after which
 * the panel is dismissed. The blocks given to the network and to the cells hold a weak pointer to
 * _alive and do nothing once the controller is gone.
 */
#include "channel/pay/KSCouponsVC.h"

#include "app/DeviceInfo.h"
#include "app/SystemApplication.h"
#include "channel/core/KSViewHelpers.h"
#include "channel/core/ShareVale.h"
#include "channel/net/KSResponses.h"
#include "channel/net/NetWorkManager.h"
#include "views/Window.h"

namespace ui = platform::ui;

namespace {

// Missing and null are answered here with an empty text, because ks_reply::text would give
// "(null)" and a label would show it.
std::string textOf(const ge::ValueMap& dictionary, const char* key) {
    auto found = dictionary.find(key);
    if (found == dictionary.end() || found->second.isNull()) return "";
    return ks_reply::text(found->second);
}

ge::RefPtr<ui::Label> label(ui::View* parent, const ui::Rect& frame, double size, const std::string& id) {
    auto made = ui::Label::create(frame);
    made->setFont(ui::Font::system(size));
    made->setAccessibilityId(id);
    parent->addSubview(made.get());
    return made;
}

}  // namespace

// --- KSCouponsModel ------------------------------------------------------------

// Every field is read as text: a number becomes its decimal text.
KSCouponsModel::KSCouponsModel(const ge::ValueMap& dictionary)
    : gamename(textOf(dictionary, "gamename")),
      cid(textOf(dictionary, "cid")),
      coupon_name(textOf(dictionary, "coupon_name")),
      pay_money(textOf(dictionary, "pay_money")),
      coupon_money(textOf(dictionary, "coupon_money")),
      av_time(textOf(dictionary, "av_time")),
      av(textOf(dictionary, "av")),
      gid(textOf(dictionary, "gid")) {}

// --- KSCouponsCell -------------------------------------------------------------

KSCouponsCell::KSCouponsCell() : ReusableCell(kReuseIdentifier) {
    setFrame({0, 0, 300, KSCouponsVC::kRowHeight});
    setBackgroundColor(ui::Color::clear());
    _bgView = ui::View::create({5, 5, 290, 90});
    _bgView->setBackgroundColor(ui::Color::white(1));
    ks_view::setLayerCornerRadius(_bgView.get(), 5);
    _bgView->setClipsToBounds(true);
    addSubview(_bgView.get());
    _couponsL = label(_bgView.get(), {10, 10, 80, 30}, 20, "KSCouponsCell.couponsL");
    _moneyL = label(_bgView.get(), {10, 45, 80, 20}, 11, "KSCouponsCell.moneyL");
    _nameL = label(_bgView.get(), {95, 10, 120, 20}, 15, "KSCouponsCell.nameL");
    _timeL = label(_bgView.get(), {95, 40, 120, 20}, 11, "KSCouponsCell.timeL");
    _showL = label(_bgView.get(), {95, 62, 120, 20}, 11, "KSCouponsCell.showL");
    _btn = ui::Button::create({220, 30, 60, 30});
    _btn->setTitle("使用");
    _btn->setAccessibilityId("KSCouponsCell.btn");
    _btn->titleLabel()->setNumberOfLines(0);
    ks_view::setLayerCornerRadius(_btn.get(), 5);
    _btn->setClipsToBounds(true);
    ks_view::setBackgroundColor(_btn.get(), ui::Color::rgba(48 / 255.0, 146 / 255.0, 246 / 255.0), ui::ControlState::Normal);
    ks_view::setBackgroundColor(_btn.get(), ui::Color::rgba(170 / 255.0, 170 / 255.0, 170 / 255.0), ui::ControlState::Disabled);
    _btn->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { btnClick(); });
    _bgView->addSubview(_btn.get());
}

// Cells are reused, so every label and the button's state are set again for each model. With a
// null model btnClick reports nothing, since it needs _model.
void KSCouponsCell::setModel(std::shared_ptr<KSCouponsModel> model) {
    _model = std::move(model);
    if (!_model) return;
    // The model holds text, so a reply's number 1 and its string "1" both enable the button; any
    // other text disables it.
    _btn->setEnabled(_model->av == "1");
    _nameL->setText(_model->coupon_name);
    _couponsL->setText(_model->coupon_money + "元");
    _moneyL->setText("满" + _model->pay_money + "元可用");
    _timeL->setText("有效期:" + _model->av_time);
    _btn->setBackgroundColor(ui::Color::rgba(40 / 255.0, 144 / 255.0, 249 / 255.0));  // the layer's colour
    // A gid of "0" gives the first label, a gid such as "12" the second.
    _showL->setText(ks_reply::integer(ge::Value(_model->gid)) == 0 ? "通用券" : "专用券");
}

void KSCouponsCell::btnClick() {
    // A disabled button sends no action; the check keeps a direct call honest.
    if (couponsBlock && _model && _btn->isEnabled()) couponsBlock(_model);
}

// --- KSCouponsVC ---------------------------------------------------------------

KSCouponsVC::KSCouponsVC() : _alive(std::make_shared<bool>(true)) {}

// The member _alive goes with the controller, so lock() on the weak pointers held by pending
// blocks then returns null.
KSCouponsVC::~KSCouponsVC() { *_alive = false; }

void KSCouponsVC::viewDidLoad() {
    ViewController::viewDidLoad();
    const ui::Rect screen = ui::Application::shared().mainScreenBounds();
    const platform::DeviceInfo& device = platform::DeviceInfo::current();
    const bool homeIndicator = device.bottomSafeAreaInset > 0 && std::atof(device.systemVersion.c_str()) >= 11;
    // The wider margin needs both landscape and a home indicator; every other case gets 10.
    _left = screen.width > screen.height && homeIndicator ? 40 : 10;

    view()->setBackgroundColor(ui::Color::rgba(0, 0, 0, 0.3));
    // On an 812 by 375 screen with _left at 40, the panel is 732 wide and 225 high, starting at y
    // 75. The table takes 225 - 90 = 135 from y 40 to 175, which leaves the top strip for the
    // cancel button and the bottom one for the box button at y 180 to 220.
    _couponsView = ui::View::create({_left, screen.height * 0.2, screen.width - 2 * _left, screen.height * 0.6});
    _couponsView->setBackgroundColor(ui::Color::white(0.95));
    _couponsView->setAccessibilityId("KSCouponsVC.couponsView");
    view()->addSubview(_couponsView.get());
    _tableView = ui::TableView::create({0, 40, _couponsView->frame().width, _couponsView->frame().height - 90});
    _tableView->setDataSource(this);
    _couponsView->addSubview(_tableView.get());

    auto cancel = ui::Button::create({_couponsView->frame().width - 50, 5, 45, 30});
    cancel->setTitle("取消");
    cancel->setAccessibilityId("KSCouponsVC.doCancel");
    cancel->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doCancel(); });
    _couponsView->addSubview(cancel.get());
    auto box = ui::Button::create({10, _couponsView->frame().height - 45, _couponsView->frame().width - 20, 40});
    box->setTitle("去盒子领取更多抵扣券");
    box->setAccessibilityId("KSCouponsVC.goToGameBox");
    box->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { goToGameBox(); });
    _couponsView->addSubview(box.get());
    // Comes last because the completion reloads _tableView, which must exist by then.
    loadData();
}

// Reads money and paytype, so the opener must set them before the view loads. An absent value is
// sent as an empty text, so each key is present in the request. On a failure, or a reply that is
// not usable, the list stays as it was and no message is shown.
void KSCouponsVC::loadData() {
    ShareVale* session = ShareVale::sharedInstance();
    ge::ValueMap p;
    auto put = [&p](const char* key, const std::optional<std::string>& value) {
        p[key] = ge::Value(value.value_or(""));
    };
    put("z", session->userName());
    put("b", session->appID());
    put("e", session->gameID());
    put("f", session->chanelid());
    put("mm", money);
    put("paytype", paytype);
    put("xiaohao_id", session->xiaohao_id ? std::optional<std::string>(ks_reply::text(*session->xiaohao_id))
                                          : std::optional<std::string>(""));
    std::weak_ptr<bool> alive = _alive;
    NetWorkManager::sharedInstance()->PostCouponURL(
        "payxiao/getcoupons", p,
        [this, alive](const std::optional<ge::Value>& reply) {
            if (!alive.lock() || !reply) return;
            // The code may come as a number or a string; only 1 lets the list be read.
            if (ks_reply::integer(ks_reply::field(*reply, "code")) != 1) return;
            ge::Value data = ks_reply::field(*reply, "data");
            if (data.getType() != ge::Value::Type::VECTOR) return;
            for (const ge::Value& element : data.asValueVector()) {
                if (element.getType() != ge::Value::Type::MAP) continue;
                // Appends without clearing, so a second load would add to the rows already there.
                _dataSource.push_back(std::make_shared<KSCouponsModel>(element.asValueMap()));
            }
            _tableView->reloadData();
        },
        [](const std::string&) {});
}

// A reused cell still carries another row's frame, model and block, so all three are set on each
// call. A cell of another type fails the cast and is replaced by a new one.
ge::RefPtr<ui::ReusableCell> KSCouponsVC::cellForRow(ui::TableView* table, size_t row) {
    ge::RefPtr<ui::ReusableCell> reused = table->dequeueReusableCell(KSCouponsCell::kReuseIdentifier);
    ge::RefPtr<KSCouponsCell> cell(dynamic_cast<KSCouponsCell*>(reused.get()));
    if (!cell) cell = ui::make<KSCouponsCell>();
    cell->setFrame({0, 0, table->frame().width, kRowHeight});
    cell->setModel(row < _dataSource.size() ? _dataSource[row] : nullptr);
    std::weak_ptr<bool> alive = _alive;
    cell->couponsBlock = [this, alive](const std::shared_ptr<KSCouponsModel>& model) {
        // Only the first choice counts: _chosen is set before couponsBlock runs, so another tap
        // during the call or the dismissal is ignored.
        if (!alive.lock() || !couponsBlock || _chosen) return;
        _chosen = true;
        // The picker may go with the dismissal: keep it to the end.
        ge::RefPtr<KSCouponsVC> keep(this);
        couponsBlock(model);
        dismissViewController(true);
    };
    return ge::RefPtr<ui::ReusableCell>(cell.get());
}

// Leaves without calling couponsBlock, so the opener gets no choice.
void KSCouponsVC::doCancel() { dismissViewController(true); }

// The panel is dismissed whether or not the session has a box address to open.
void KSCouponsVC::goToGameBox() {
    // The system's opener refuses what its policy does not allow.
    if (const ShareVale::Text& box = ShareVale::sharedInstance()->iosWapBoxUrl) {
        platform::SystemApplication::shared().openURL(*box);
    }
    dismissViewController(true);
}

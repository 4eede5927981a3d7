/*
 * Shows a centred payment panel over the order in _payData and posts that order when the pay
 * button is pressed. createView builds and places the views once and wires the two ways out,
 * PayOnclick and paycolse. PayOnclick takes a hold from _ordering, sends the request and dismisses
 * the chooser straight away, so the outcome reaches the caller through payResult and not through
 * this screen. _payData is read both when the label is built and when the order is sent, so it
 * must be filled before createView.
 */
#include "operations/pay/SDKPayView.h"

#include <tuple>

#include "foundation/SdkLog.h"
#include "operations/core/PreservationData.h"
#include "operations/core/SDKCategory.h"
#include "operations/core/TKNetWorkManager.h"
#include "operations/facade/FacadeValues.h"
#include "operations/widgets/SdkPresentation.h"
#include "operations/widgets/SdkWidgets.h"

using namespace sdk_screens;
namespace fv = facade_values;

namespace {

ui::Color rose() { return UIColorAddition::colorWithRedGreenBlue(203, 73, 136); }

ge::RefPtr<ui::ImageView> clippedImage(const char* name) {
    auto view = ui::ImageView::create(ui::Image::named(name).get());
    view->setClipsToBounds(true);
    return view;
}

ge::RefPtr<ui::Label> roseLabel(const char* text) {
    auto label = ui::Label::create();
    label->setText(text);
    label->setTextColor(rose());
    label->setFont(helveticaBold(18));
    label->setTextAlignment(ui::TextAlignment::Center);
    return label;
}

}  // namespace

void SDKPayView::createView() {
    double W = screenWidth();
    root_view = ui::View::create();
    root_view->setBackgroundColor(ui::Color::white(1));
    root_view->layer().cornerRadius = 5;
    root_view->setClipsToBounds(true);
    view()->addSubview(root_view.get());
    ui::View* panel = root_view.get();
    // Half the screen width when isNotchHY is true, nine tenths otherwise: on a width of 800 that
    // is 400 or 720. The height stays 300, which the fixed offsets below rely on.
    ui::constrain(panel).width(W * (SDKCategory::isNotchHY() ? 0.5 : 0.9)).height(300).center(view());

    pay_close = clippedImage("pay_colse.png");
    // Image views commonly ignore touches by default, so the tap recognizer needs this to fire.
    pay_close->setUserInteractionEnabled(true);
    pay_close->setAccessibilityId("pay_close");
    // The handler captures a bare `this`, as the pay button's does, so neither may run after the
    // controller is gone.
    pay_close->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::GestureRecognizer* g) { paycolse(g); }).get());
    pay_title = roseLabel("支付方式");
    pay_monery = ui::Label::create();
    // The amount is fixed into the text here; a later change to _payData would alter the posted
    // order but not this label.
    pay_monery->setText("支付金额：" + fv::text(fv::member(_payData, "money")) + "元");
    pay_monery->setTextColor(ui::Color::black());
    pay_monery->setFont(helveticaBold(16));
    pay_monery->setTextAlignment(ui::TextAlignment::Left);
    view_zfb = ui::View::create();
    view_wx = ui::View::create();
    zfb_img = clippedImage("pay_zfb.png");
    zfb_name = roseLabel("支付宝");
    zfb_chckbox = clippedImage("pay_chck02.png");
    wx_img = clippedImage("pay_wx.png");
    wx_name = roseLabel("微信");
    wx_chckbox = clippedImage("pay_chck01.png");
    BtnPay = ui::Button::create();
    BtnPay->setBackgroundColor(rose());
    BtnPay->layer().cornerRadius = 10;
    BtnPay->setTitle("支付");
    BtnPay->setTitleColor(ui::Color::white(1));
    BtnPay->titleLabel()->setFont(ui::Font::system(13));
    BtnPay->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { PayOnclick(); });
    // The guard is given the button here, and PayOnclick asks the same guard for its hold.
    _ordering.addButton(BtnPay.get());

    // pay_close comes last so that it lies above the title, which spans the full panel width and
    // overlaps it.
    for (ui::View* v : std::initializer_list<ui::View*>{BtnPay.get(), view_zfb.get(), view_wx.get(), pay_title.get(),
                                                         pay_monery.get(), pay_close.get()})
        panel->addSubview(v);
    for (ui::View* v : std::initializer_list<ui::View*>{zfb_chckbox.get(), zfb_name.get(), zfb_img.get()}) view_zfb->addSubview(v);
    for (ui::View* v : std::initializer_list<ui::View*>{wx_chckbox.get(), wx_name.get(), wx_img.get()}) view_wx->addSubview(v);

    ui::constrain(pay_close.get()).size(45, 45).right(panel, -2).top(panel, 2);
    // The title spans the panel (its text centred); the rows and the button
    // lie inside the panel's insets.
    ui::constrain(pay_title.get()).height(25).top(panel, 20).left(panel).right(panel);
    // Each view hangs from the one above, so changing one height or gap moves everything below it.
    // From the panel's top the title ends at 45, the amount runs 65 to 80, the rows 95 to 145 and
    // 150 to 200, and the button 220 to 260, leaving 40 of the 300 free.
    ui::constrain(pay_monery.get()).height(15).topBelow(pay_title.get(), 20).left(panel, 15).right(panel, -5);
    ui::constrain(view_zfb.get()).height(50).topBelow(pay_monery.get(), 15).left(panel, 15).right(panel, -5);
    ui::constrain(view_wx.get()).height(50).topBelow(view_zfb.get(), 5).left(panel, 15).right(panel, -5);
    ui::constrain(BtnPay.get()).height(40).topBelow(view_wx.get(), 20).left(panel, 15).right(panel, -15);
    using Row = std::tuple<ui::View*, ui::View*, ui::View*, ui::View*>;
    // Both rows share one layout: the icon covers 5 to 40 from the left, the name 45 to 145, and
    // the check mark ends 15 before the right edge.
    for (auto [row, icon, name, check] : {Row{view_zfb.get(), zfb_img.get(), zfb_name.get(), zfb_chckbox.get()},
                                          Row{view_wx.get(), wx_img.get(), wx_name.get(), wx_chckbox.get()}}) {
        ui::constrain(icon).size(35, 35).left(row, 5).centerY(row);
        ui::constrain(name).size(100, 20).leftAfter(icon, 5).centerY(row);
        ui::constrain(check).size(30, 30).right(row, -15).centerY(row);
    }
}

void SDKPayView::PayOnclick() {
    ui::InFlightGuard::HoldPtr hold = _ordering.begin();
    if (!hold) return;  // one order per chooser
    // Storing the hold keeps it alive after this method returns. Neither reply handler clears it,
    // so a second press finds the order still held.
    _order = hold;
    ge::ValueMap parameters;
    // Entries that are absent or NONE are skipped, so the server sees no key for them.
    for (const char* key : {"order_no", "money"}) {
        auto found = _payData.find(key);
        if (found != _payData.end() && found->second.getType() != ge::Value::Type::NONE) parameters[key] = found->second;
    }
    ge::Value role = PreservationData::loadNSStringValueWithKey("role_id");
    if (role.getType() != ge::Value::Type::NONE) parameters["role_id"] = role;
    parameters["pay_type"] = 1;
    // The handlers capture this copy instead of `this`, because the chooser is dismissed below and
    // may be gone when the reply comes.
    PayResult result = payResult;
    TKNetWorkManager::shareManager()->post(
        "/pay/gamePay?", parameters, this,
        [result](const ge::Value& reply) {
            std::string status = fv::text(fv::member(reply, "status"));
            sdk_log::warning("SDKPayView: the order was answered with status \"%s\"", status.c_str());
            // Only status "1" counts as success; any other status reports false along with the
            // reply, for the caller to interpret. An unset payResult is skipped.
            if (result) result(status == "1", reply);
        },
        [result](const ge::Value& reply) {
            sdk_log::warning("SDKPayView: the order request failed");
            if (result) result(false, reply);
        });
    // Runs without waiting for the handlers to report an outcome.
    dismissViewController(true);
}

// Closing sends no order and does not call payResult.
void SDKPayView::paycolse(ui::GestureRecognizer*) { dismissViewController(true); }

#pragma once
// The payment chooser: a white panel with the title "支付方式", the amount,
// the two payment methods ("支付宝" first, shown as chosen, and "微信") and
// the button "支付", which sends the order ("/pay/gamePay?") and closes the
// panel. The presenter fills `payData` ("money", "order_no") and may set
// `payResult` to hear how the request ended.
#include <functional>

#include "core/Value.h"
#include "views/Controls.h"
#include "views/InFlight.h"
#include "views/ViewController.h"

namespace ui = platform::ui;

class SDKPayView : public ui::ViewController {
public:
    // Whether the SDK server accepted the order (status "1"), and its reply
    // (NONE when there was none).
    using PayResult = std::function<void(bool accepted, const ge::Value& reply)>;

    const char* className() const override { return "SDKPayView"; }
    void viewDidLoad() override { createView(); }
    void createView();
    void PayOnclick();
    void paycolse(ui::GestureRecognizer* recognizer);

    const ge::ValueMap& payData() const { return _payData; }
    void setPayData(const ge::ValueMap& data) { _payData = data; }
    PayResult payResult;

    ge::RefPtr<ui::View> root_view;
    ge::RefPtr<ui::ImageView> pay_close;
    ge::RefPtr<ui::Label> pay_title;
    ge::RefPtr<ui::Label> pay_monery;
    ge::RefPtr<ui::View> view_zfb;
    ge::RefPtr<ui::View> view_wx;
    ge::RefPtr<ui::ImageView> zfb_img;
    ge::RefPtr<ui::Label> zfb_name;
    ge::RefPtr<ui::ImageView> zfb_chckbox;
    ge::RefPtr<ui::ImageView> wx_img;
    ge::RefPtr<ui::Label> wx_name;
    ge::RefPtr<ui::ImageView> wx_chckbox;
    ge::RefPtr<ui::Button> BtnPay;

private:
    ge::ValueMap _payData;
    // One order per chooser: held from the tap for the chooser's life (it
    // goes with the order). Declared first, so the guard goes before it.
    ui::InFlightGuard::HoldPtr _order;
    ui::InFlightGuard _ordering;
};

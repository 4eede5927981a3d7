/*
 * Builds a card for signing in with a mobile number and an SMS code, and runs its two requests.
 * createView ties the controls to the methods: the code button leads to SendOnclick, whose
 * accepted reply starts the countdown and shows the server's text, and the submit button leads to
 * IpRegOnclick, whose reply goes to the base's loginCompletion. Each request takes its own
 * in-flight guard and keeps the screen alive until the answer comes. The fields are read afresh at
 * each tap, so they are the only store of what was typed. The countdown ends when the screen
 * disappears.
 */
#include "operations/account/SDKIphoneRegisterView.h"

#include "foundation/SdkLog.h"
#include "operations/account/SDKLoginView.h"
#include "operations/account/SDKOnRigsterView.h"
#include "operations/core/PreservationData.h"
#include "operations/core/TKNetWorkManager.h"
#include "operations/facade/FacadeValues.h"
#include "operations/widgets/SdkPresentation.h"

using namespace sdk_screens;

// Works in a fixed order: create, attach, constrain, then style and wire. The RefPtr members are
// null until the first block fills them, and the constraints refer to the card and to sibling
// rows, so a new view has to be created and attached before it is laid out.
void SDKIphoneRegisterView::createView() {
    ui::View* card = makeCard(300, 270);
    root_image = card->layer().contents;
    ip_reg_sdl_login_title = ui::Label::create();
    ip_reg_login_link_view = ui::View::create();
    ip_reg_login_input_bg = ui::View::create();
    ip_reg_userNameImg = ui::ImageView::create(ui::Image::named("sdk_icon_iphone1.png").get());
    ip_reg_UsernameField = ui::TextField::create();
    ip_reg_sdk_change_code_bg = ui::View::create();
    ip_reg_sdk_change_icon_send = ui::ImageView::create(ui::Image::named("sdk_icon_code.png").get());
    ip_reg_sdk_change_code_field = ui::TextField::create();
    ip_reg_sdk_change_get_code = ui::Button::create();
    // Each guard gets its own button, so a code request that is still out blocks a second code
    // request but not the login, and the reverse.
    _codeSending.addButton(ip_reg_sdk_change_get_code.get());
    ip_reg_login_input_passw_bg = ui::View::create();
    ip_reg_userPasswImg = ui::ImageView::create(ui::Image::named("sdk_icon_passw.png").get());
    ip_reg_PasswrodField = ui::TextField::create();
    ip_PasswImg_eye = ui::ImageView::create(ui::Image::named("eye_open.png").get());
    ip_reg_BtnLogin = ui::Button::create();
    _loginSending.addButton(ip_reg_BtnLogin.get());
    ip_reg_sdk_test_iphone_link = makeLink("账号登陆", ui::TextAlignment::Natural);
    ip_reg_sdk_one_regiter_link = makeLink("一键注册", ui::TextAlignment::Right);

    for (ui::View* v : std::initializer_list<ui::View*>{
             ip_reg_sdl_login_title.get(), ip_reg_login_link_view.get(), ip_reg_login_input_bg.get(),
             ip_reg_login_input_passw_bg.get(), ip_reg_BtnLogin.get(), ip_reg_sdk_test_iphone_link.get(),
             ip_reg_sdk_one_regiter_link.get(), ip_reg_sdk_change_code_bg.get()})
        card->addSubview(v);
    ip_reg_login_input_bg->addSubview(ip_reg_userNameImg.get());
    ip_reg_login_input_bg->addSubview(ip_reg_UsernameField.get());
    ip_reg_sdk_change_code_bg->addSubview(ip_reg_sdk_change_icon_send.get());
    ip_reg_sdk_change_code_bg->addSubview(ip_reg_sdk_change_get_code.get());
    ip_reg_sdk_change_code_bg->addSubview(ip_reg_sdk_change_code_field.get());
    ip_reg_login_input_passw_bg->addSubview(ip_reg_userPasswImg.get());
    ip_reg_login_input_passw_bg->addSubview(ip_reg_PasswrodField.get());
    ip_reg_login_input_passw_bg->addSubview(ip_PasswImg_eye.get());

    ui::constrain(ip_reg_sdl_login_title.get()).height(20).top(card, 20).left(card, 10).right(card, -10);
    ui::constrain(ip_reg_login_link_view.get()).height(1).topBelow(ip_reg_sdl_login_title.get(), 15).left(card, 10).right(card, -10);
    ui::constrain(ip_reg_login_input_bg.get()).height(40).topBelow(ip_reg_login_link_view.get(), 5).left(card, 20).right(card, -20);
    ui::constrain(ip_reg_sdk_change_code_bg.get()).height(40).topBelow(ip_reg_login_input_bg.get(), 15).left(card, 20).right(card, -20);
    ui::constrain(ip_reg_login_input_passw_bg.get()).height(40).topBelow(ip_reg_sdk_change_code_bg.get(), 15).left(card, 20).right(card, -20);
    layOutInputRow(ip_reg_login_input_bg.get(), ip_reg_userNameImg.get(), ip_reg_UsernameField.get());
    ui::constrain(ip_reg_sdk_change_get_code.get()).size(120, 30).right(ip_reg_sdk_change_code_bg.get(), -5).centerY(ip_reg_sdk_change_code_bg.get());
    // The code field reaches 5 points under the button, which it lies above.
    layOutInputRow(ip_reg_sdk_change_code_bg.get(), ip_reg_sdk_change_icon_send.get(), ip_reg_sdk_change_code_field.get(), -5,
                   ip_reg_sdk_change_get_code.get());
    ui::constrain(ip_PasswImg_eye.get()).size(35, 30).right(ip_reg_login_input_passw_bg.get(), -10).centerY(ip_reg_login_input_passw_bg.get());
    layOutInputRow(ip_reg_login_input_passw_bg.get(), ip_reg_userPasswImg.get(), ip_reg_PasswrodField.get(), 10, ip_PasswImg_eye.get());
    // Hangs from the code row because the password row is hidden. Down the card this gives: number
    // 61-101, code 116-156, this button 176-216, links 231-246. The password row lies at 171-211,
    // so showing it would overlap the button. Anchoring the button to that row instead would end
    // it at 271, past the card's 270.
    ui::constrain(ip_reg_BtnLogin.get()).height(40).topBelow(ip_reg_sdk_change_code_bg.get(), 20).left(card, 20).right(card, -20);
    ui::constrain(ip_reg_sdk_test_iphone_link.get()).size(100, 15).topBelow(ip_reg_BtnLogin.get(), 15).left(card, 20);
    ui::constrain(ip_reg_sdk_one_regiter_link.get()).size(100, 15).topBelow(ip_reg_BtnLogin.get(), 15).right(card, -20);

    ip_reg_sdl_login_title->setText("手机注册/登录");
    ip_reg_sdl_login_title->setFont(helveticaBold(18));
    ip_reg_sdl_login_title->setTextAlignment(ui::TextAlignment::Center);
    ip_reg_sdl_login_title->setTextColor(accent());
    styleField(ip_reg_UsernameField.get(), "请输入手机号码");
    ip_reg_UsernameField->setBackgroundColor(lightGrey());
    styleField(ip_reg_sdk_change_code_field.get(), "请输入验证码");
    styleField(ip_reg_PasswrodField.get(), "请输入密码");
    ip_reg_PasswrodField->input().setSecureTextEntry(true);
    ip_reg_login_input_passw_bg->setHidden(true);
    ip_PasswImg_eye->setUserInteractionEnabled(true);
    // The closures capture a bare `this`: the screen owns the views and, through them, the
    // closures, so a RefPtr here would form a cycle and the screen would never be freed.
    ip_PasswImg_eye->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::GestureRecognizer* g) { sdkPasswordeye(g); }).get());
    styleButton(ip_reg_sdk_change_get_code.get(), "发送验证码", 12, 5);
    ip_reg_sdk_change_get_code->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { SendOnclick(); });
    styleButton(ip_reg_BtnLogin.get(), "注册", 13, 10);
    ip_reg_BtnLogin->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { IpRegOnclick(); });
    ip_reg_sdk_test_iphone_link->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::GestureRecognizer* g) { ip_reg_sdk_test_iphone(g); }).get());
    ip_reg_sdk_one_regiter_link->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::GestureRecognizer* g) { sdk_one_regiter(g); }).get());
}

// Stops the countdown that runs on the code button once the screen has gone; the base class
// handles the event first.
void SDKIphoneRegisterView::viewDidDisappear(bool animated) {
    SdkAccountScreen::viewDidDisappear(animated);
    _countdown.cancel();
}

// Whichever field has the focus gives it up, which closes the keyboard. The form itself stays
// open, unlike the password reset, which closes on such a touch.
void SDKIphoneRegisterView::touchesBegan(const ui::Touch&) {
    ip_reg_UsernameField->input().resignFirstResponder();
    ip_reg_PasswrodField->input().resignFirstResponder();
    ip_reg_sdk_change_code_field->input().resignFirstResponder();
}

// The number is checked before the guard is taken, so a rejected number leaves the button free for
// the next try.
void SDKIphoneRegisterView::SendOnclick() {
    std::string mobile = ip_reg_UsernameField->text();
    if (!valiMobile(mobile)) {
        showAlertControllerWithMessage("请输入正确的手机号");
        return;
    }
    ge::ValueMap parameters;
    parameters["mobile"] = mobile;
    // The hold is null while an earlier one is active. Both handlers below carry it and end it
    // first thing, so a refusal or a failure frees the button just as a success does.
    ui::InFlightGuard::HoldPtr hold = _codeSending.begin();
    if (!hold) return;  // the earlier request is still out
    // Keeps the screen alive until a handler has run: the player may leave it before the reply,
    // and a bare `this` could then dangle.
    ge::RefPtr<SDKIphoneRegisterView> self(this);
    TKNetWorkManager::shareManager()->post(
        "/account/verifyMobile?", parameters, this,
        [self, hold](const ge::Value& reply) {
            hold->end();
            // The countdown starts only on status "1", so after a refusal the player can ask again
            // without waiting.
            if (facade_values::text(facade_values::member(reply, "status")) != "1") return;
            self->sentPhoneCodeTimeMethod();
            self->showAlertControllerWithMessage(facade_values::text(facade_values::member(reply, "info")));
        },
        [self, hold](const ge::Value&) {
            hold->end();
            sdk_log::warning("SDKIphoneRegisterView: the code request failed");
        });
}

void SDKIphoneRegisterView::sentPhoneCodeTimeMethod() { _countdown.start(ip_reg_sdk_change_get_code.get()); }

// Both fields are read again at this tap, so a number edited after the code was asked for is sent
// as edited. Here they are only checked for being empty; the number's format is checked in
// SendOnclick.
void SDKIphoneRegisterView::IpRegOnclick() {
    std::string mobile = ip_reg_UsernameField->text();
    std::string code = ip_reg_sdk_change_code_field->text();
    if (mobile.empty()) {
        showAlertControllerWithMessage("手机号不能为空");
        return;
    }
    if (code.empty()) {
        showAlertControllerWithMessage("验证码不能为空");
        return;
    }
    ge::ValueMap parameters;
    parameters["mobile"] = mobile;
    // When unset, the parameter is left out altogether rather than sent empty.
    if (verify) parameters["verify"] = *verify;
    parameters["code"] = code;
    ui::InFlightGuard::HoldPtr hold = _loginSending.begin();
    if (!hold) return;  // the earlier request is still out
    ge::RefPtr<SDKIphoneRegisterView> self(this);
    TKNetWorkManager::shareManager()->post(
        "/account/login?", parameters, this,
        [self, hold](const ge::Value& reply) {
            hold->end();
            // There is no typed password in a phone login, so kPhonePassword is handed on in its
            // place. A false result ends the handler before the floating button is considered.
            if (!self->loginCompletion(reply, {"info", std::nullopt, std::string(kPhonePassword)})) return;
            // A phone login also shows the floating button when the switch is 0 or unset.
            if (facade_values::integer(PreservationData::loadNSStringValueWithKey("buoy_switch")) == 0) self->showfloation();
        },
        [self, hold](const ge::Value&) {
            hold->end();
            sdk_log::warning("SDKIphoneRegisterView: the login request failed");
        });
}

// The parity of iseYe is the state: even means the text is masked now. At the first tap 0 is even,
// so the text is shown, the icon becomes eye_close.png and the count goes to 1; the second tap
// masks it again. createView must therefore start with secure entry on and eye_open.png.
void SDKIphoneRegisterView::sdkPasswordeye(ui::GestureRecognizer*) {
    bool show = iseYe % 2 == 0;
    ip_reg_PasswrodField->input().setSecureTextEntry(!show);
    ip_PasswImg_eye->setImage(ui::Image::named(show ? "eye_close.png" : "eye_open.png").get());
    ++iseYe;
}

// The login screen is made new, so nothing typed here carries over to it.
void SDKIphoneRegisterView::ip_reg_sdk_test_iphone(ui::GestureRecognizer*) {
    handOver(ui::make<SDKLoginView>().get(), false);
}

void SDKIphoneRegisterView::sdk_one_regiter(ui::GestureRecognizer*) {
    handOver(ui::make<SDKOnRigsterView>().get(), false);
}

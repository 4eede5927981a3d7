/*
 * Builds two account cards, one that binds a real name and identity number and one that resets a
 * password by SMS code, and sends what they collect. The three request handlers follow the same
 * path: check the fields, stop at the first problem with an alert, take a hold from an in-flight
 * guard, then post. Their callbacks release the hold and keep the screen alive through a reference
 * of their own. Follow-up screens are presented from the dismissal's completion block, once the
 * current one is out of the way.
 */
#include "operations/account/SDKAccountForms.h"

#include "foundation/SdkLog.h"
#include "operations/account/SDKLoginView.h"
#include "operations/core/PreservationData.h"
#include "operations/core/TKNetWorkManager.h"
#include "operations/core/UserInfoModel.h"
#include "operations/facade/FacadeValues.h"
#include "operations/usercentre/SDKDetailedView.h"
#include "operations/widgets/SdkPresentation.h"
#include "operations/widgets/SdkWidgets.h"

using namespace sdk_screens;
namespace fv = facade_values;

// --- SDKRralView ------------------------------------------------------------------------

void SDKRralView::createView() {
    double W = screenWidth();
    ui::View* card = makeCard(300, 310);
    root_image = card->layer().contents;
    real_title = ui::Label::create();
    real_root_title = ui::Label::create();
    real_one_text = ui::Label::create();
    real_tow_text = ui::Label::create();
    real_datel_text = ui::Label::create();
    UsernameField = ui::TextField::create();
    RealOnberField = ui::TextField::create();
    BtnReal = ui::Button::create();
    // Ties the button to the guard that RealOnclick() asks before it posts.
    _realNameSending.addButton(BtnReal.get());
    for (ui::View* v : std::initializer_list<ui::View*>{real_title.get(), real_root_title.get(), real_one_text.get(),
                                                         real_tow_text.get(), real_datel_text.get(), UsernameField.get(),
                                                         RealOnberField.get(), BtnReal.get()})
        card->addSubview(v);

    // Each row hangs below the one before it, so a changed height moves everything that follows.
    // The rows and gaps add up to 291 of the card's 310 points, which leaves 19 under the button.
    ui::constrain(real_title.get()).size(W * 0.5, 25).top(card, 20).centerX(card);
    ui::constrain(real_root_title.get()).height(40).topBelow(real_title.get(), 15).left(card, 15).right(card, -10);
    ui::constrain(real_one_text.get()).height(13).topBelow(real_root_title.get(), 5).left(card, 15).right(card, -10);
    ui::constrain(real_tow_text.get()).height(13).topBelow(real_one_text.get(), 5).left(card, 15).right(card, -10);
    ui::constrain(real_datel_text.get()).height(15).topBelow(real_tow_text.get(), 0).left(card, 15).right(card, -10);
    ui::constrain(UsernameField.get()).height(35).topBelow(real_datel_text.get(), 10).left(card, 15).right(card, -15);
    ui::constrain(RealOnberField.get()).height(35).topBelow(UsernameField.get(), 10).left(card, 15).right(card, -15);
    ui::constrain(BtnReal.get()).height(35).topBelow(RealOnberField.get(), 15).left(card, 15).right(card, -15);

    struct Text {
        ui::Label* label;
        const char* text;
        double size;
    };
    // The labels share font family and colour; what differs for single labels is set after the
    // loop.
    for (const Text& t : {Text{real_title.get(), "实名认证", 18},
                          Text{real_root_title.get(), "根据国家相关规定，请完成实名认证，未成年人玩家将受到以下游戏游戏健康限制：", 14},
                          Text{real_one_text.get(), "1,某些游戏时间段将受限制", 12},
                          Text{real_tow_text.get(), "2,某些游戏充值金额将受限制", 12},
                          Text{real_datel_text.get(), "查看详情>", 13}}) {
        t.label->setText(t.text);
        t.label->setFont(helveticaBold(t.size));
        t.label->setTextColor(accent());
    }
    real_title->setTextAlignment(ui::TextAlignment::Center);
    real_root_title->setNumberOfLines(0);
    real_datel_text->setTextAlignment(ui::TextAlignment::Right);
    // Labels ignore touches by default, so the tap that opens the details needs this switched on.
    real_datel_text->setUserInteractionEnabled(true);
    real_datel_text->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::GestureRecognizer* g) { RealDateiledOnclik(g); }).get());
    for (auto [field, placeholder] : {std::pair{UsernameField.get(), "请输入您的真实姓名"},
                                      std::pair{RealOnberField.get(), "请输入您的身份证号码"}}) {
        styleField(field, placeholder);
        field->setFont(ui::Font::system(14));
        field->setBackgroundColor(lightGrey());
        field->layer().cornerRadius = 3;
        // A blank left view insets the text.
        field->setLeftView(ui::View::create({0, 0, 5, 35}).get());
        field->setLeftViewMode(ui::FieldViewMode::Always);
        field->setClearButtonMode(ui::FieldViewMode::WhileEditing);
    }
    UsernameField->setAccessibilityId("nameF");
    RealOnberField->setAccessibilityId("idF");
    styleButton(BtnReal.get(), "确认", 13, 10);
    BtnReal->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { RealOnclick(); });
}

// Sends the name and identity number for verification. The name only has to be non-empty; the
// number has to pass the full check, so a typed space or a wrong check character stops here,
// before any request.
void SDKRralView::RealOnclick() {
    std::string name = UsernameField->text();
    std::string number = RealOnberField->text();
    if (name.empty()) {
        showAlertControllerWithMessage("请输入您的姓名");
        return;
    }
    if (!cly_verifyIDCardString(number)) {
        showAlertControllerWithMessage("请输入正确的身份证号码");
        return;
    }
    ge::ValueMap parameters;
    // uname is sent only when a stored account with a chl_username exists; otherwise the request
    // goes out without that key.
    auto account = UserInfoModel::unarchive();
    if (account && account->chl_username) parameters["uname"] = *account->chl_username;
    parameters["id_name"] = name;
    parameters["id_card"] = number;
    // The hold is taken after the checks, so refused input does not block the next try.
    ui::InFlightGuard::HoldPtr hold = _realNameSending.begin();
    if (!hold) return;  // the earlier request is still out
    // The callbacks may run after the player has left the screen; this reference keeps it valid
    // for them.
    ge::RefPtr<SDKRralView> self(this);
    TKNetWorkManager::shareManager()->post(
        "/account/bindIdCard?", parameters, this,
        [self, hold](const ge::Value& reply) {
            // Released first, so a new attempt is possible whatever the reply says.
            hold->end();
            // Only status 1 stores the local mark and closes the card; the server's text is shown
            // either way.
            if (replyText(fv::member(reply, "status")) == "1") {
                PreservationData::saveNSStringValueWith(std::string("1"), "has_id_card");
                self->dismissViewController(true);
            }
            self->showAlertControllerWithMessage(replyText(fv::member(reply, "info")));
        },
        [self, hold](const ge::Value&) {
            // A failed request shows nothing to the player; the form stays open with its input and
            // can be sent again.
            hold->end();
            sdk_log::warning("SDKRralView: the verification request failed");
        });
}

// The details screen is presented once this one is gone, so it goes up from the root controller
// and the block captures nothing of this screen.
void SDKRralView::RealDateiledOnclik(ui::GestureRecognizer*) {
    dismissViewController(true, [] {
        auto details = ui::make<SDKDetailedView>();
        presentOverContext(rootController(), details.get());
    });
}

// A touch on the screen only puts the keyboard away; the card stays open.
void SDKRralView::touchesBegan(const ui::Touch&) {
    UsernameField->input().resignFirstResponder();
    RealOnberField->input().resignFirstResponder();
}

// --- SDKChangePasswordView --------------------------------------------------------------

namespace {

ui::Color teal() { return UIColorAddition::colorWithRedGreenBlue(37, 195, 193); }

}  // namespace

// Stacks a title, a divider, four input rows and the submit button. Heights and gaps add up to 336
// of the card's 355 points: 61 down to the divider, 4 times 55 for the rows and 55 for the button.
void SDKChangePasswordView::createUIview() {
    double W = screenWidth();
    // Taller than the other cards: the new password is typed twice.
    ui::View* card = makeCard(355, 355);
    root_image = card->layer().contents;
    card->layer().cornerRadius = 5;
    card->setClipsToBounds(true);
    sdl_change_pass_title = ui::Label::create();
    sdk_change_link_view = ui::View::create();
    sdk_change_iphone_bg = ui::View::create();
    sdk_change_icon_iphone = ui::ImageView::create(ui::Image::named("sdk_icon_iphone1.png").get());
    sdk_change_iphone_field = ui::TextField::create();
    sdk_change_code_bg = ui::View::create();
    sdk_change_icon_send = ui::ImageView::create(ui::Image::named("sdk_icon_code.png").get());
    sdk_change_code_field = ui::TextField::create();
    sdk_change_get_code = ui::Button::create();
    // The code request and the reset have a guard each, so waiting for one does not block the
    // other.
    _codeSending.addButton(sdk_change_get_code.get());
    sdk_change_passw_bg = ui::View::create();
    sdk_change_icon_passw = ui::ImageView::create(ui::Image::named("sdk_icon_passw.png").get());
    sdk_change_passw_field = ui::TextField::create();
    sdk_change_passw_again_bg = ui::View::create();
    sdk_change_icon_passw_again = ui::ImageView::create(ui::Image::named("sdk_icon_passw.png").get());
    sdk_change_passw_again_field = ui::TextField::create();
    sdk_change_btnSubit = ui::Button::create();
    _resetSending.addButton(sdk_change_btnSubit.get());

    for (ui::View* v : std::initializer_list<ui::View*>{sdl_change_pass_title.get(), sdk_change_link_view.get(),
                                                         sdk_change_iphone_bg.get(), sdk_change_code_bg.get(),
                                                         sdk_change_passw_bg.get(), sdk_change_passw_again_bg.get(),
                                                         sdk_change_btnSubit.get()})
        card->addSubview(v);
    ui::constrain(sdl_change_pass_title.get()).height(25).top(card, 20).left(card, 10).right(card, -10);
    ui::constrain(sdk_change_link_view.get()).height(1).topBelow(sdl_change_pass_title.get(), 15).left(card, 10).right(card, -10);
    // `above` is the view the row is placed under, which makes the chain phone, code, password,
    // repeat. A row inserted between two of them needs the next row's `above` changed as well.
    struct Row {
        ui::View* row;
        ui::ImageView* icon;
        ui::TextField* field;
        ui::View* above;
        const char* placeholder;
    };
    for (const Row& r : {Row{sdk_change_iphone_bg.get(), sdk_change_icon_iphone.get(), sdk_change_iphone_field.get(),
                             sdk_change_link_view.get(), "请输入手机号码"},
                         Row{sdk_change_code_bg.get(), sdk_change_icon_send.get(), sdk_change_code_field.get(),
                             sdk_change_iphone_bg.get(), "请输入验证码"},
                         Row{sdk_change_passw_bg.get(), sdk_change_icon_passw.get(), sdk_change_passw_field.get(),
                             sdk_change_code_bg.get(), "请输入新密码"},
                         Row{sdk_change_passw_again_bg.get(), sdk_change_icon_passw_again.get(),
                             sdk_change_passw_again_field.get(), sdk_change_passw_bg.get(), "请再次输入新密码"}}) {
        r.row->addSubview(r.icon);
        r.row->addSubview(r.field);
        r.row->setBackgroundColor(lightGrey());
        r.icon->setClipsToBounds(true);
        r.field->input().setPlaceholder(r.placeholder);
        ui::constrain(r.row).height(40).topBelow(r.above, 15).left(card, 20).right(card, -20);
        ui::constrain(r.icon).size(35, 35).left(r.row).centerY(r.row);
        ui::constrain(r.field).size(W, 40).top(r.row).leftAfter(r.icon, 10);
    }
    // Clipping cuts the fields, which are as wide as the screen, at the rounded edge of the phone
    // and code rows.
    for (ui::View* row : {sdk_change_iphone_bg.get(), sdk_change_code_bg.get()}) {
        row->layer().cornerRadius = 5;
        row->setClipsToBounds(true);
    }
    // The new password is hidden as it is typed, and typed twice.
    sdk_change_passw_field->input().setSecureTextEntry(true);
    sdk_change_passw_again_field->input().setSecureTextEntry(true);
    // Added after the field, so the button lies on top of it and receives the taps in its area.
    sdk_change_code_bg->addSubview(sdk_change_get_code.get());
    ui::constrain(sdk_change_get_code.get()).size(120, 30).right(sdk_change_code_bg.get(), -5).centerY(sdk_change_code_bg.get());
    ui::constrain(sdk_change_btnSubit.get()).height(40).topBelow(sdk_change_passw_again_bg.get(), 15).left(card, 20).right(card, -20);

    sdl_change_pass_title->setText("重置密码");
    sdl_change_pass_title->setFont(helveticaBold(18));
    sdl_change_pass_title->setTextAlignment(ui::TextAlignment::Center);
    sdk_change_link_view->setBackgroundColor(lightGrey());
    for (auto [button, title, size] : {std::tuple{sdk_change_get_code.get(), "获取验证码", 12.0},
                                       std::tuple{sdk_change_btnSubit.get(), "重置", 14.0}}) {
        styleButton(button, title, size, 5);
        button->setBackgroundColor(teal());
    }
    sdk_change_get_code->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { SendCodeOnclick(); });
    sdk_change_btnSubit->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { PasswdOnclick(); });
}

// Stops the countdown with the screen; its timer could otherwise tick on for up to 59 s while the
// screen object lives.
void SDKChangePasswordView::viewDidDisappear(bool animated) {
    SdkAccountScreen::viewDidDisappear(animated);
    _countdown.cancel();
}

// Asks for an SMS code for the typed number. Until the reply the guard blocks a second request;
// after an accepted one the countdown takes over and disables the button for 59 s.
void SDKChangePasswordView::SendCodeOnclick() {
    std::string mobile = sdk_change_iphone_field->text();
    if (!valiMobile(mobile)) {
        showAlertControllerWithMessage("请输入正确的手机号");
        return;
    }
    ge::ValueMap parameters;
    parameters["mobile"] = mobile;
    parameters["sms_code"] = 3;
    ui::InFlightGuard::HoldPtr hold = _codeSending.begin();
    if (!hold) return;  // the earlier request is still out
    ge::RefPtr<SDKChangePasswordView> self(this);
    TKNetWorkManager::shareManager()->post(
        "/api/Apply/sendSmsCode?", parameters, this,
        [self, hold](const ge::Value& reply) {
            hold->end();
            // Only a code that was sent makes the player wait to ask again.
            if (replyText(fv::member(reply, "code")) == "200") self->sentPhoneCodeTimeMethod();
            self->showAlertControllerWithMessage(replyText(fv::member(reply, "msg")));
        },
        [self, hold](const ge::Value&) {
            // No countdown starts after a failure, so the player can ask again at once.
            hold->end();
            sdk_log::warning("the code request of SDKChangePasswordView failed");
        });
}

void SDKChangePasswordView::sentPhoneCodeTimeMethod() { _countdown.start(sdk_change_get_code.get()); }

// The checks run from the top field down, and the first that fails shows its alert and ends the
// attempt: phone number, code, password, repeat. The password only has to be non-empty here.
void SDKChangePasswordView::PasswdOnclick() {
    std::string mobile = sdk_change_iphone_field->text();
    std::string code = sdk_change_code_field->text();
    std::string password = sdk_change_passw_field->text();
    if (!valiMobile(mobile)) {
        showAlertControllerWithMessage("请输入正确的手机号");
        return;
    }
    if (code.empty()) {
        showAlertControllerWithMessage("验证码不能为空");
        return;
    }
    if (password.empty()) {
        showAlertControllerWithMessage("密码不能为空");
        return;
    }
    if (sdk_change_passw_again_field->text() != password) {
        showAlertControllerWithMessage("两次输入的密码不一致");
        return;
    }
    ge::ValueMap parameters;
    parameters["mobile"] = mobile;
    parameters["verification"] = code;
    parameters["new_password"] = password;
    // Both keys take the same variable, because the comparison above has already shown the two
    // fields to be equal.
    parameters["c_new_password"] = password;
    ui::InFlightGuard::HoldPtr hold = _resetSending.begin();
    if (!hold) return;  // the earlier request is still out
    ge::RefPtr<SDKChangePasswordView> self(this);
    TKNetWorkManager::shareManager()->post(
        "/api/Apply/forgotPwdSub?", parameters, this,
        [self, hold](const ge::Value& reply) {
            hold->end();
            // On a refusal the form stays open with its input, so a wrong code can be corrected
            // and sent again.
            if (replyText(fv::member(reply, "code")) != "200") {
                self->showAlertControllerWithMessage(replyText(fv::member(reply, "msg")));
                return;
            }
            self->showAlertControllerWithMessage("密码修改成功！");
            // The login screen goes up from whatever controller is on top after the dismissal, so
            // it waits for the completion block, which captures nothing of this screen.
            self->dismissViewController(true, [] {
                auto login = ui::make<SDKLoginView>();
                presentOverContext(topController(), login.get());
            });
        },
        [self, hold](const ge::Value&) {
            hold->end();
            sdk_log::warning("the reset request of SDKChangePasswordView failed");
        });
}

// A touch that reaches the screen closes it. With _isLogin at 1 that is all; with any other value
// the login screen follows.
void SDKChangePasswordView::touchesBegan(const ui::Touch&) {
    // Copied because the completion block runs after the dismissal, when the screen itself may be
    // gone.
    int32_t isLogin = _isLogin;
    dismissViewController(true, [isLogin] {
        if (isLogin == 1) return;
        auto login = ui::make<SDKLoginView>();
        presentOverContext(topController(), login.get());
    });
}

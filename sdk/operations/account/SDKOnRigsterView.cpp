/*
 * Builds the registration form on the shared card, fills it with a drawn name and password, and
 * sends them when the button is tapped. A successful reply goes to the inherited loginCompletion,
 * so a new account is recorded and announced in the same way as a login. createView makes all the
 * fields that the other methods use, so the view must be loaded before any of them runs. The links
 * close this screen and open another through handOver.
 */
#include "operations/account/SDKOnRigsterView.h"

#include "foundation/SdkLog.h"
#include "operations/account/AccountInputChecks.h"
#include "operations/account/SDKIphoneRegisterView.h"
#include "operations/account/SDKLoginView.h"
#include "operations/core/SH_MD5Tool.h"
#include "operations/core/TKNetWorkManager.h"
#include "operations/facade/FacadeValues.h"
#include "operations/widgets/SdkPresentation.h"

using namespace sdk_screens;
namespace fv = facade_values;

std::string SDKOnRigsterView::getRandStringWithLength(int length) {
    return account_input::getRandStringWithLength(length);
}

void SDKOnRigsterView::createView() {
    ui::View* card = makeCard(300, 280);
    root_image = card->layer().contents;
    reg_sdl_login_title = ui::Label::create();
    reg_login_link_view = ui::View::create();
    reg_login_input_bg = ui::View::create();
    reg_userNameImg = ui::ImageView::create(ui::Image::named("tk_login_user_zh.png").get());
    reg_UsernameField = ui::TextField::create();
    reg_login_input_passw_bg = ui::View::create();
    reg_userPasswImg = ui::ImageView::create(ui::Image::named("tk_login_user_pass.png").get());
    reg_PasswrodField = ui::TextField::create();
    reg_BtnLogin = ui::Button::create();
    _registerSending.addButton(reg_BtnLogin.get());
    reg_sdk_test_iphone_link = makeLink("账号登陆", ui::TextAlignment::Natural);
    reg_sdk_one_regiter_link = makeLink("手机注册/登录", ui::TextAlignment::Right);

    // Every view gets its parent before the constraints below tie it to the card and to its
    // neighbours.
    for (ui::View* v : std::initializer_list<ui::View*>{
             reg_sdl_login_title.get(), reg_login_link_view.get(), reg_login_input_bg.get(), reg_login_input_passw_bg.get(),
             reg_BtnLogin.get(), reg_sdk_test_iphone_link.get(), reg_sdk_one_regiter_link.get()})
        card->addSubview(v);
    reg_login_input_bg->addSubview(reg_UsernameField.get());
    reg_login_input_bg->addSubview(reg_userNameImg.get());
    reg_login_input_passw_bg->addSubview(reg_userPasswImg.get());
    reg_login_input_passw_bg->addSubview(reg_PasswrodField.get());

    ui::constrain(reg_sdl_login_title.get()).height(20).top(card, 20).left(card, 10).right(card, -10);
    ui::constrain(reg_login_link_view.get()).height(1).topBelow(reg_sdl_login_title.get(), 15).left(card, 10).right(card, -10);
    ui::constrain(reg_login_input_bg.get()).height(40).topBelow(reg_login_link_view.get(), 10).left(card, 20).right(card, -20);
    ui::constrain(reg_login_input_passw_bg.get()).height(40).topBelow(reg_login_input_bg.get(), 15).left(card, 20).right(card, -20);
    // With the default right offset of -20, both fields end 20 points before the right edge of
    // their row.
    layOutInputRow(reg_login_input_bg.get(), reg_userNameImg.get(), reg_UsernameField.get());
    layOutInputRow(reg_login_input_passw_bg.get(), reg_userPasswImg.get(), reg_PasswrodField.get());
    ui::constrain(reg_BtnLogin.get()).height(40).topBelow(reg_login_input_passw_bg.get(), 20).left(card, 20).right(card, -20);
    ui::constrain(reg_sdk_test_iphone_link.get()).size(100, 15).topBelow(reg_BtnLogin.get(), 15).left(card, 20);
    ui::constrain(reg_sdk_one_regiter_link.get()).size(100, 15).topBelow(reg_BtnLogin.get(), 15).right(card, -20);

    reg_sdl_login_title->setText("账号注册");
    reg_sdl_login_title->setFont(helveticaBold(18));
    reg_sdl_login_title->setTextAlignment(ui::TextAlignment::Center);
    reg_sdl_login_title->setTextColor(accent());
    styleField(reg_UsernameField.get(), "请输入账号");
    reg_UsernameField->setBackgroundColor(lightGrey());
    styleField(reg_PasswrodField.get(), "请输入密码");
    reg_PasswrodField->input().setSecureTextEntry(false);  // the drawn password is shown to be noted
    styleButton(reg_BtnLogin.get(), "注册", 13, 10);
    // The action captures plain `this` because the screen owns the button; a counted reference
    // here would form a cycle and keep both alive.
    reg_BtnLogin->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { RegisterOnclick(); });
    reg_sdk_test_iphone_link->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::GestureRecognizer* g) { reg_sdk_test_iphone(g); }).get());
    reg_sdk_one_regiter_link->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::GestureRecognizer* g) { regsdkoneregiter(g); }).get());

    // Both fields start filled, so the player can register without typing anything.
    reg_UsernameField->setText(getRandStringWithLength(8));
    reg_PasswrodField->setText(getRandStringWithLength(6));
}

// Either field may have the keyboard, so both give it up.
void SDKOnRigsterView::touchesBegan(const ui::Touch&) {
    reg_UsernameField->input().resignFirstResponder();
    reg_PasswrodField->input().resignFirstResponder();
}

// The empty check comes before the guard is taken, so a form stopped by an alert never leaves the
// button off.
void SDKOnRigsterView::RegisterOnclick() {
    std::string username = reg_UsernameField->text();
    std::string password = reg_PasswrodField->text();
    if (!checkFilledIn(username, password)) return;
    ge::ValueMap parameters;
    parameters["uname"] = username;
    parameters["pwd"] = SH_MD5Tool::MD5ForLower32Bate(password);  // the password itself never travels
    ui::InFlightGuard::HoldPtr hold = _registerSending.begin();
    if (!hold) return;  // the earlier request is still out
    // The callbacks hold this reference, so the screen and its fields still exist when the reply
    // arrives, even if the screen was closed meanwhile.
    ge::RefPtr<SDKOnRigsterView> self(this);
    TKNetWorkManager::shareManager()->post(
        "/account/register?", parameters, this,
        [self, hold](const ge::Value& reply) {
            // Released before the reply is handled: a refusal leaves this screen open, and the
            // player must be able to send again. The form given below takes the refusal text from
            // "info" instead of the default "msg", and its unset username makes loginCompletion
            // use the reply's "uname".
            hold->end();
            // The password as the field reads now is kept for the next logins.
            self->loginCompletion(reply, {"info", std::nullopt, self->reg_PasswrodField->text()});
        },
        [self, hold](const ge::Value&) {
            // A failed request is only logged; the screen stays open with its entries and the
            // button works again.
            hold->end();
            sdk_log::warning("SDKOnRigsterView: the registration request failed");
        });
}

void SDKOnRigsterView::getReigterAccount() {
    ge::RefPtr<SDKOnRigsterView> self(this);
    TKNetWorkManager::shareManager()->post(
        "/api/Apply/regMemberInfo?", ge::ValueMap{}, this,
        [self](const ge::Value& reply) {
            // Success is code "200" here, not the status "1" that loginCompletion expects. With
            // any other code the fields keep what they hold; otherwise both are overwritten,
            // including text the player typed.
            if (fv::text(fv::member(reply, "code")) != "200") return;
            ge::Value user = fv::member(fv::member(reply, "data"), "user_info");
            self->reg_UsernameField->setText(fv::text(fv::member(user, "user_name")));
            self->reg_PasswrodField->setText(fv::text(fv::member(user, "password")));
        },
        [](const ge::Value&) {});
}

// The new screen is held only by a temporary here; handOver takes its own reference before that
// goes. `true` shows it from the top controller.
void SDKOnRigsterView::reg_sdk_test_iphone(ui::GestureRecognizer*) { handOver(ui::make<SDKLoginView>().get(), true); }

// Unlike the account login link, this one shows its screen from the root controller.
void SDKOnRigsterView::regsdkoneregiter(ui::GestureRecognizer*) {
    handOver(ui::make<SDKIphoneRegisterView>().get(), false);
}

/*
 * Logs in with an account name and password in two ways: through a form the player fills in, and
 * through a card that sends the last stored account by itself. Both post to the same login request
 * and give the reply to the base's loginCompletion. Both also take the stored account from
 * UserInfoModel and look up its password in account_password by name. The card waits kDelay before
 * it sends, which leaves time to switch accounts; switching stops the timer, marks the screen so
 * that a late reply is dropped, and opens the form.
 */
#include "operations/account/SDKLoginView.h"

#include "foundation/SdkLog.h"
#include "operations/account/SDKAccountForms.h"
#include "operations/account/SDKIphoneRegisterView.h"
#include "operations/account/SDKOnRigsterView.h"
#include "operations/core/TKNetWorkManager.h"
#include "operations/widgets/SdkPresentation.h"
#include "operations/widgets/SdkWidgets.h"
#include "views/Clock.h"

using namespace sdk_screens;


// Each row hangs from the one above it: name 81-121, password 136-176, button 196-236, links
// 251-266. Changing one height or gap moves everything below it, and the card's fixed height of
// 300 has to leave room for the result.
void SDKLoginView::createView() {
    ui::View* card = makeCard(300, 300);
    root_image = card->layer().contents;
    sdl_login_title = ui::Label::create();
    login_link_view = ui::View::create();
    login_input_bg = ui::View::create();
    userNameImg = ui::ImageView::create(ui::Image::named("tk_login_user_zh.png").get());
    UsernameField = ui::TextField::create();
    login_input_passw_bg = ui::View::create();
    userPasswImg = ui::ImageView::create(ui::Image::named("tk_login_user_pass.png").get());
    PasswrodField = ui::TextField::create();
    BtnLogin = ui::Button::create();
    _loginSending.addButton(BtnLogin.get());
    sdk_test_iphone_link = makeLink("手机注册/登录", ui::TextAlignment::Natural);
    sdk_one_regiter_link = makeLink("一键注册", ui::TextAlignment::Right);
    sdk_forget_passw = makeLink("忘记密码？", ui::TextAlignment::Right);
    // The tap recognizer is still attached below, so unhiding this label is all it takes to offer
    // the password reset.
    sdk_forget_passw->setHidden(true);

    for (ui::View* v : std::initializer_list<ui::View*>{sdl_login_title.get(), login_link_view.get(),
                                                         login_input_bg.get(), login_input_passw_bg.get(), BtnLogin.get(),
                                                         sdk_test_iphone_link.get(), sdk_one_regiter_link.get(),
                                                         sdk_forget_passw.get()})
        card->addSubview(v);
    login_input_bg->addSubview(userNameImg.get());
    login_input_bg->addSubview(UsernameField.get());
    login_input_passw_bg->addSubview(userPasswImg.get());
    login_input_passw_bg->addSubview(PasswrodField.get());

    ui::constrain(sdl_login_title.get()).height(20).top(card, 20).left(card, 10).right(card, -10);
    ui::constrain(login_link_view.get()).height(1).topBelow(sdl_login_title.get(), 15).left(card, 10).right(card, -10);
    ui::constrain(login_input_bg.get()).height(40).topBelow(login_link_view.get(), 25).left(card, 20).right(card, -20);
    ui::constrain(login_input_passw_bg.get()).height(40).topBelow(login_input_bg.get(), 15).left(card, 20).right(card, -20);
    // Both rows share one layout. A row is 260 wide (300 less 20 on each side); the icon covers 5
    // to 40, and the field starts 10 further on at 50 and ends at 240.
    for (auto [row, icon, field] : {std::tuple<ui::View*, ui::View*, ui::View*>{login_input_bg.get(), userNameImg.get(), UsernameField.get()},
                                    std::tuple<ui::View*, ui::View*, ui::View*>{login_input_passw_bg.get(), userPasswImg.get(), PasswrodField.get()}}) {
        ui::constrain(icon).size(35, 35).centerY(row).left(row, 5);
        ui::constrain(field).height(40).top(row).leftAfter(icon, 10).right(row, -20);
        row->layer().cornerRadius = 5;
        row->setClipsToBounds(true);
        row->setBackgroundColor(lightGrey());
        icon->setClipsToBounds(true);
    }
    ui::constrain(BtnLogin.get()).height(40).topBelow(login_input_passw_bg.get(), 20).left(card, 20).right(card, -20);
    ui::constrain(sdk_test_iphone_link.get()).size(100, 15).topBelow(BtnLogin.get(), 15).left(card, 20);
    ui::constrain(sdk_one_regiter_link.get()).size(100, 15).topBelow(BtnLogin.get(), 15).right(card, -20);
    // Takes the gap the two links leave: they cover 20-120 and 180-280 of the card, so this label
    // gets 60 points, from 120 to 180.
    ui::constrain(sdk_forget_passw.get())
        .height(15)
        .topBelow(BtnLogin.get(), 15)
        .leftAfter(sdk_test_iphone_link.get(), 0)
        .rightBefore(sdk_one_regiter_link.get(), 0);

    sdl_login_title->setText("账号登陆");
    sdl_login_title->setFont(helveticaBold(18));
    sdl_login_title->setTextAlignment(ui::TextAlignment::Center);
    sdl_login_title->setTextColor(accent());
    login_link_view->setBackgroundColor(lightGrey());
    for (auto [field, placeholder] : {std::pair{UsernameField.get(), "请输入账号"}, std::pair{PasswrodField.get(), "请输入密码"}}) {
        field->input().setPlaceholder(placeholder);
        // `255.f` keeps the division in floating point; in integers 203 / 255 would be 0.
        field->input().setTextColor(platform::ControlColor{203 / 255.f, 73 / 255.f, 136 / 255.f, 1});
        field->setFont(ui::Font::system(13));
    }
    UsernameField->setAccessibilityId("UsernameField");
    UsernameField->setBackgroundColor(lightGrey());
    PasswrodField->setAccessibilityId("PasswrodField");
    PasswrodField->input().setSecureTextEntry(true);
    BtnLogin->setBackgroundColor(accent());
    BtnLogin->layer().cornerRadius = 10;
    BtnLogin->setTitleColor(ui::Color::white(1));
    BtnLogin->setTitle("登陆");
    BtnLogin->titleLabel()->setFont(ui::Font::system(13));
    BtnLogin->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { LoginOnclick(); });

    sdk_forget_passw->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::GestureRecognizer* g) { sdkchangePassword(g); }).get());
    sdk_one_regiter_link->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::GestureRecognizer* g) { sdk_one_regiter(g); }).get());
    sdk_test_iphone_link->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::GestureRecognizer* g) { sdk_test_iphone(g); }).get());

    // Prefill from the last account (its password from the keychain).
    if (auto record = UserInfoModel::unarchive(); record && record->chl_username) {
        UsernameField->setText(*record->chl_username);
        // The password is looked up by the stored name. When there is none, the name is still
        // filled in and the password is left for the player to type.
        if (auto password = account_password::load(*record->chl_username)) PasswrodField->setText(*password);
    }
}

// Sends what the fields hold at the tap, whether prefilled or typed. The check for filled-in
// fields comes before the guard is taken, so a refused tap does not block the next one.
void SDKLoginView::LoginOnclick() {
    std::string username = UsernameField->text();
    std::string password = PasswrodField->text();
    if (!checkFilledIn(username, password)) return;
    ge::ValueMap parameters;
    parameters["uname"] = username;
    parameters["password"] = password;
    ui::InFlightGuard::HoldPtr hold = _loginSending.begin();
    if (!hold) return;  // the earlier request is still out
    ge::RefPtr<SDKLoginView> self(this);
    // The name and password are copied into the reply handler because the fields can be edited
    // while the request is out: loginCompletion must get the pair that was sent. This login passes
    // "msg" where the phone and automatic logins pass "info".
    TKNetWorkManager::shareManager()->post(
        "/account/login?", parameters, this,
        [self, hold, username, password](const ge::Value& reply) {
            hold->end();
            self->loginCompletion(reply, {"msg", username, password});
        },
        [self, hold](const ge::Value&) {
            hold->end();
            sdk_log::warning("SDKLoginView: the login request failed");
        });
}

void SDKLoginView::sdk_test_iphone(ui::GestureRecognizer*) { handOver(ui::make<SDKIphoneRegisterView>().get(), false); }

void SDKLoginView::sdk_one_regiter(ui::GestureRecognizer*) { handOver(ui::make<SDKOnRigsterView>().get(), false); }

void SDKLoginView::sdkchangePassword(ui::GestureRecognizer*) {
    handOver(ui::make<SDKChangePasswordView>().get(), true);
}

// Takes the focus from both fields, which closes the keyboard, and leaves the form open.
void SDKLoginView::touchesBegan(const ui::Touch&) {
    UsernameField->input().resignFirstResponder();
    PasswrodField->input().resignFirstResponder();
}

// --- SDKAutomaticLogin ---------------------------------------------------------------

SDKAutomaticLogin::~SDKAutomaticLogin() { ui::Clock::shared().cancelAll(this); }

// Builds the waiting card, shows the stored account's name and starts the timer that leads to
// printString. No request goes out from here directly.
void SDKAutomaticLogin::careateUIview() {
    ui::View* card = makeCard(200, 200, false);
    card->setBackgroundColor(ui::Color::white(1));
    card->layer().cornerRadius = 5;
    card->setClipsToBounds(true);
    sdk_auto_loading_img = ui::GifView::create();
    sdk_auto_loading_img->loadNamed("sdk_loading01.gif");
    sdk_auto_loading_img->setUserInteractionEnabled(false);
    sdl_auto_title = ui::Label::create();
    sdk_auto_username = ui::Label::create();
    lsek_auto_link_view = ui::View::create();
    sek_auto_swit_user = ui::Label::create();
    // The order sets what lies on top: the GIF fills the whole card, so it goes in first and the
    // labels after it stay visible. The switch label goes in last, above the title in the same
    // strip.
    for (ui::View* v : std::initializer_list<ui::View*>{sdk_auto_loading_img.get(), sdl_auto_title.get(),
                                                         sdk_auto_username.get(), lsek_auto_link_view.get(),
                                                         sek_auto_swit_user.get()})
        card->addSubview(v);
    ui::constrain(sdk_auto_loading_img.get()).left(card).right(card).top(card).bottom(card);
    ui::constrain(sdl_auto_title.get()).height(20).top(card, 10).left(card, 10).right(card, -10);
    // As wide as the screen but fixed at its right edge, so on a 390-wide screen it runs from -200
    // to 190 of the 200-wide card. The card clips the rest, and the right-aligned text stays in
    // view.
    ui::constrain(sek_auto_swit_user.get()).size(screenWidth(), 20).right(card, -10).top(card, 10);
    // The account name and the separator on the card, under the title.
    ui::constrain(sdk_auto_username.get()).height(15).centerY(card).left(card, 10).right(card, -10);
    ui::constrain(lsek_auto_link_view.get()).height(1).topBelow(sdk_auto_username.get(), 10).left(card, 10).right(card, -10);

    sek_auto_swit_user->setText("切换账号 >");
    sek_auto_swit_user->setFont(helveticaBold(18));
    sek_auto_swit_user->setTextAlignment(ui::TextAlignment::Right);
    sek_auto_swit_user->setTextColor(ui::Color::white(1));
    sek_auto_swit_user->setUserInteractionEnabled(true);
    sek_auto_swit_user->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::GestureRecognizer* g) { sdkAutoSwitUser(g); }).get());
    lsek_auto_link_view->setBackgroundColor(lightGrey());
    sdl_auto_title->setText("自动登陆中");
    sdl_auto_title->setFont(helveticaBold(18));
    sdl_auto_title->setTextAlignment(ui::TextAlignment::Left);
    sdl_auto_title->setTextColor(ui::Color::white(1));
    sdk_auto_username->setFont(helveticaBold(17));
    sdk_auto_username->setTextAlignment(ui::TextAlignment::Center);
    sdk_auto_username->setTextColor(UIColorAddition::colorWithRedGreenBlue(192, 192, 192));

    // Kept in a member because printString sends this same record later. With no record or no name
    // the label is simply empty.
    outModel = UserInfoModel::unarchive();
    sdk_auto_username->setText(outModel && outModel->chl_username ? *outModel->chl_username : std::string());
    // The timer is registered under `this`, so cancelAll(this) in the destructor and in
    // sdkAutoSwitUser removes it. That is what makes the bare `this` in the closure valid whenever
    // it runs.
    ui::Clock::shared().after(kDelay, this, [this] { printString(); });
}

// Sends the stored account's login once the delay is over. A missing name or password is left out
// of the parameters, and the request is still posted, so the server's reply decides what follows.
// The password stays optional up to loginCompletion, which can thus tell a missing one from an
// empty one.
void SDKAutomaticLogin::printString() {
    ge::ValueMap parameters;
    std::optional<std::string> password;
    if (outModel && outModel->chl_username) {
        parameters["uname"] = *outModel->chl_username;
        password = account_password::load(*outModel->chl_username);
        if (password) parameters["password"] = *password;
    }
    ge::RefPtr<SDKAutomaticLogin> self(this);
    TKNetWorkManager::shareManager()->post(
        "/account/login?", parameters, this,
        [self, password](const ge::Value& reply) {
            // Cancelling the timer cannot call back a request already posted, and `self` keeps
            // this screen alive until the reply. Without this check a late reply would log in the
            // account the player has just left.
            if (self->_switched) {
                sdk_log::debug("SDKAutomaticLogin: a reply after switching account is ignored");
                return;
            }
            self->loginCompletion(reply, {"info", std::nullopt, password});
        },
        [](const ge::Value&) { sdk_log::warning("SDKAutomaticLogin: the login request failed"); });
}

// Covers both moments of a switch: cancelAll stops a login not yet sent, and the flag makes
// printString's handler drop the reply to one already out. Both are done before the dismissal
// starts, so neither can slip in during the animation.
void SDKAutomaticLogin::sdkAutoSwitUser(ui::GestureRecognizer*) {
    ui::Clock::shared().cancelAll(this);
    _switched = true;
    // The form is presented from the completion, once this card is gone, so topController() is
    // asked for the screen that is on top then. The closure captures nothing and so does not
    // depend on this screen still existing.
    dismissViewController(true, [] {
        auto login = ui::make<SDKLoginView>();
        presentOverContext(topController(), login.get());
    });
}

/*
 * Shows a plain login form placed by computed frames, and a simple coloured page with a text
 * label. The form handles its own reply instead of using loginCompletion: an accepted login is
 * announced through "loginCallBack", and its token and uid are saved. Any reply, accepted or
 * refused, closes the whole chain of screens, while a failed request leaves the form open.
 */
#include "operations/account/TestLoginViews.h"

#include <random>

#include "app/NotificationCenter.h"
#include "foundation/SdkLog.h"
#include "operations/core/PreservationData.h"
#include "operations/core/SessionToken.h"
#include "operations/core/TKNetWorkManager.h"
#include "operations/facade/FacadeValues.h"
#include "operations/widgets/SdkPresentation.h"
#include "views/Toast.h"

using namespace sdk_screens;
namespace fv = facade_values;

namespace {

// The engine is static, so it is seeded once and later calls continue the same sequence. Each part
// is drawn from 0 to 255 inclusive and scaled to 0 to 1; the colour is opaque.
ui::Color randomColor() {
    static std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<int> component(0, 255);
    double r = component(engine) / 255.0, g = component(engine) / 255.0, b = component(engine) / 255.0;
    return ui::Color{r, g, b, 1};
}

}  // namespace

void Login::viewDidLoad() {
    double SW = screenWidth(), SH = screenHeight();
    // White level 0 at alpha 0.5 is half-transparent black, which dims what lies behind the form.
    view()->setBackgroundColor(ui::Color::white(0, 0.5));
    // On a 375 by 667 screen the box is 355 by 153.5, centred at x 10, y 256.75. The height is
    // positive only when SH is above 360.
    double BW = SW - 20, BH = SH / 2 - 180;
    auto box = ui::View::create({SW / 2 - BW / 2, SH / 2 - BH / 2, BW, BH});
    box->setBackgroundColor(randomColor());
    box->layer().cornerRadius = 10;
    view()->addSubview(box.get());

    // x comes to 15 for any SW, since SW / 2 - (SW - 50) / 2 is 25; with width BW - 30 that leaves
    // 15 on each side. For BH 153.5 the height is 30.7, so the fields start at 15 and 60.7 and the
    // button spans 112.8 to 143.5, ending 10 above the bottom of the box.
    double x = SW / 2 - (SW - 50) / 2 - 10, width = BW - 30, height = BH / 5;
    UsernameField = ui::TextField::create({x, 15, width, height});
    PasswrodField = ui::TextField::create({x, BH / 5 + 30, width, height});
    BtnLogin = ui::Button::create({x, BH - BH / 5 - 10, width, height});
    _loginSending.addButton(BtnLogin.get());
    // No account is built in: both fields start empty.
    for (auto [field, placeholder] : {std::pair{UsernameField.get(), "请输入账号"}, std::pair{PasswrodField.get(), "请输入密码"}}) {
        field->input().setPlaceholder(placeholder);
        field->setFont(ui::Font::system(13));
        box->addSubview(field);
    }
    PasswrodField->input().setSecureTextEntry(true);
    BtnLogin->setBackgroundColor(randomColor());
    BtnLogin->layer().cornerRadius = 10;
    BtnLogin->setTitleColor(ui::Color::white(1));
    BtnLogin->setTitle("登陆");
    BtnLogin->titleLabel()->setFont(ui::Font::system(13));
    BtnLogin->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { LoginBtnOnclick(); });
    box->addSubview(BtnLogin.get());
}

void Login::LoginBtnOnclick() {
    std::string username = UsernameField->text();
    std::string password = PasswrodField->text();
    if (!checkFilledIn(username, password)) return;
    ge::ValueMap parameters;
    parameters["username"] = username;
    parameters["passwd"] = password;
    // Taken only after the empty check, so an alert for a missing entry does not turn the button
    // off.
    ui::InFlightGuard::HoldPtr hold = _loginSending.begin();
    if (!hold) return;  // the earlier request is still out
    // Held by both callbacks so that the form outlives the request.
    ge::RefPtr<Login> self(this);
    TKNetWorkManager::shareManager()->post(
        "/account/login?", parameters, this,
        [self, hold](const ge::Value& reply) {
            hold->end();
            ge::Value data = fv::member(reply, "data");
            // This reply is judged by "code", not by the "status" that loginCompletion reads.
            bool success = fv::text(fv::member(reply, "code")) == "1";
            // Only a login with the account's id and token is announced.
            if (success && !fv::text(fv::member(data, "uid")).empty() && !fv::text(fv::member(data, "token")).empty()) {
                ui::Toast::show("登陆成功！", 1.0);
                ge::ValueMap userInfo;
                // "code" and "msg" come from the top of the reply, the other keys from its "data";
                // absent ones are left out. The account name travels as "username" here, but as
                // "uname" in the notification from loginCompletion, so observers must handle both.
                for (const char* key : {"code", "msg"})
                    if (ge::Value v = fv::member(reply, key); v.getType() != ge::Value::Type::NONE) userInfo[key] = v;
                for (const char* key : {"uid", "token", "username", "time", "nickname"})
                    if (ge::Value v = fv::member(data, key); v.getType() != ge::Value::Type::NONE) userInfo[key] = v;
                platform::NotificationCenter::defaultCenter().post("loginCallBack", nullptr, userInfo);
                session_token::loggedIn(fv::text(fv::member(data, "token")));
                PreservationData::saveNSStringValueWith(fv::text(fv::member(data, "uid")), "uid");
            } else {
                sdk_log::warning("Login: the server refused the login");
            }
            // Reached after a refusal too, which is only logged and shows no alert. Dismissing
            // from the bottom of the chain closes this form and every screen under it except the
            // root.
            ui::ViewController* root = self.get();
            while (root->presentingViewController()) root = root->presentingViewController();
            root->dismissViewController(true);
        },
        [self, hold](const ge::Value&) {
            // Without a reply nothing is closed: the entries stay and the button can send again.
            hold->end();
            sdk_log::warning("Login: the login request failed");
        });
}

void PageViewController::viewDidLoad() { view()->setBackgroundColor(randomColor()); }

// Each call adds a new label at the same fixed place and keeps the earlier one, so set the title
// once per page.
void PageViewController::setTitle(const std::string& title) {
    auto label = ui::Label::create({150, 300, 100, 50});
    label->setText(title);
    label->setTextColor(ui::Color::white(1));
    view()->addSubview(label.get());
}

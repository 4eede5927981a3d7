/*
 * Supplies the pieces the account screens are built from and finishes a login once the server has
 * replied. A screen calls makeCard first, then fills the card using the layout and style helpers.
 * loginCompletion checks the reply, stores the account record, keeps the password, sets the
 * session token, posts "loginCallBack" and only then closes screens. That order matters: a reply
 * that fails a check or a record that cannot be stored stops it before anything is announced.
 */
#include "operations/account/SdkAccountScreen.h"

#include "app/AlertController.h"
#include "app/NotificationCenter.h"
#include "foundation/SdkLog.h"
#include "foundation/Keychain.h"
#include "operations/account/SDKAccountForms.h"
#include "operations/core/PreservationData.h"
#include "operations/core/SessionToken.h"
#include "operations/core/SDKCategory.h"
#include "operations/core/UserInfoModel.h"
#include "operations/facade/FacadeValues.h"
#include "operations/floating/WQSuspendView.h"
#include "operations/usercentre/SDKManagementView.h"
#include "operations/widgets/SdkPresentation.h"
#include "operations/widgets/SdkWidgets.h"

using namespace sdk_screens;
namespace fv = facade_values;

namespace {

// "%@" of a reply value: absent reads "(null)".
std::string formatted(const ge::Value& value) {
    return value.getType() == ge::Value::Type::NONE ? std::string("(null)") : fv::text(value);
}

// Saving and loading both build their query here, so they address the same item; each username has
// its own.
platform::keychain::Query passwordItem(const std::string& username) {
    platform::keychain::Query query;
    query.service = "operations.account.password";
    query.account = username;
    return query;
}

}  // namespace

bool account_password::save(const std::string& username, const std::string& password) {
    // One step: a keychain held by another process keeps the saved password.
    return platform::keychain::replace(passwordItem(username), password) == platform::keychain::Success;
}

// A missing item and a failed read both give nullopt, so a caller cannot tell them apart.
std::optional<std::string> account_password::load(const std::string& username) {
    std::string data;
    if (platform::keychain::copyMatching(passwordItem(username), &data) != platform::keychain::Success) return std::nullopt;
    return data;
}

std::string SdkAccountScreen::replyText(const ge::Value& value) { return formatted(value); }

ui::Color SdkAccountScreen::accent() { return UIColorAddition::colorWithRedGreenBlue(203, 73, 136); }
ui::Color SdkAccountScreen::lightGrey() { return UIColorAddition::colorWithRedGreenBlue(242, 242, 242); }

ge::RefPtr<ui::Label> SdkAccountScreen::makeLink(const char* text, ui::TextAlignment alignment) {
    auto label = ui::Label::create();
    label->setText(text);
    label->setFont(helveticaBold(14));
    label->setTextColor(accent());
    label->setTextAlignment(alignment);
    // Needed for the tap recognizers that the screens attach to these labels.
    label->setUserInteractionEnabled(true);
    return label;
}

// The sign of `fieldRight` follows the axis, so a negative value moves the field's right edge to
// the left. In a row 300 wide with the defaults, the icon spans 5 to 40 and the field 50 to 280.
// When `fieldEnd` is given, the offset counts from that view instead of the row's edge.
void SdkAccountScreen::layOutInputRow(ui::View* row, ui::View* icon, ui::TextField* field, double fieldRight,
                                      ui::View* fieldEnd) {
    ui::constrain(icon).size(35, 35).centerY(row).left(row, 5);
    ui::ConstraintMaker constraints = ui::constrain(field);
    constraints.height(40).centerY(row).leftAfter(icon, 10);
    if (fieldEnd) constraints.rightBefore(fieldEnd, fieldRight);
    else constraints.right(row, fieldRight);
    row->layer().cornerRadius = 5;
    row->setClipsToBounds(true);
    row->setBackgroundColor(lightGrey());
    icon->setClipsToBounds(true);
}

void SdkAccountScreen::styleField(ui::TextField* field, const char* placeholder) {
    field->input().setPlaceholder(placeholder);
    // This colour type takes parts from 0 to 1, hence the division. The values repeat accent() and
    // must be changed together with it.
    field->input().setTextColor(platform::ControlColor{203 / 255.f, 73 / 255.f, 136 / 255.f, 1});
    field->setFont(ui::Font::system(13));
}

void SdkAccountScreen::styleButton(ui::Button* button, const char* title, double fontSize, double cornerRadius) {
    button->setBackgroundColor(accent());
    button->layer().cornerRadius = cornerRadius;
    button->setTitleColor(ui::Color::white(1));
    button->setTitle(title);
    button->titleLabel()->setFont(ui::Font::system(fontSize));
}

void SdkAccountScreen::handOver(ui::ViewController* next, bool fromTop) {
    // The caller's reference may be gone before the closing ends, so the completion holds its own.
    // The presenting controller is looked up inside the completion, once this screen has closed,
    // so that the new screen is not shown from the one going away.
    ge::RefPtr<ui::ViewController> keep(next);
    dismissViewController(true, [keep, fromTop] { presentOverContext(fromTop ? topController() : rootController(), keep.get()); });
}

void SdkAccountScreen::showAlertControllerWithMessage(const std::string& message) {
    auto* alert = platform::AlertController::create("提示", message);
    alert->addAction({"取消", platform::AlertActionStyle::Default, nullptr});
    presentAlert(alert, true);
}

// The name is tested first, so with both texts empty only the name alert appears. Only emptiness
// counts: a single space passes.
bool SdkAccountScreen::checkFilledIn(const std::string& username, const std::string& password) {
    if (username.empty()) showAlertControllerWithMessage("用户名不能为空");
    else if (password.empty()) showAlertControllerWithMessage("密码不能为空");
    return !username.empty() && !password.empty();
}

void SdkAccountScreen::showfloation() {
    ge::RefPtr<SdkAccountScreen> self(this);
    // The handler keeps this screen alive for as long as the button holds it. If the screen can
    // still be closed, the panel opens after the closing; otherwise it opens at once.
    WQSuspendView::showWithType(0, [self] {
        auto openPanel = [] {
            auto panel = ui::make<SDKManagementView>();
            presentOverContext(rootController(), panel.get());
        };
        // The screen has usually closed by the time the button is tapped.
        if (!self->dismissViewController(true, openPanel)) openPanel();
    });
}

// The size is worked out once, from the screen width at the call: a width of 400 gives a card 200
// wide in landscape and 360 in portrait. Call it once per screen, since a second call would add
// another card and leave the first in the view.
ui::View* SdkAccountScreen::makeCard(double landscapeHeight, double portraitHeight, bool painted) {
    _card = ui::View::create();
    view()->addSubview(_card.get());
    bool landscape = SDKCategory::isNotchHY();
    ui::constrain(_card.get())
        .width(screenWidth() * (landscape ? 0.5 : 0.9))
        .height(landscape ? landscapeHeight : portraitHeight)
        .center(view());
    if (painted) _card->layer().contents = ui::Image::named("tk_login_bg.png");
    return _card.get();
}

bool SdkAccountScreen::loginCompletion(const ge::Value& reply, const LoginForm& form) {
    // An absent status becomes "(null)", which is not "1", so it counts as a refusal.
    std::string status = formatted(fv::member(reply, "status"));
    std::string message = formatted(fv::member(reply, form.messageKey));
    ge::Value data = fv::member(reply, "data");
    // Kept as raw values because the check below needs fv::text: the "(null)" that formatted gives
    // for an absent field would pass as filled.
    ge::Value uid = fv::member(data, "uid");
    ge::Value token = fv::member(data, "token");
    if (status != "1") {
        showAlertControllerWithMessage(message);
        return false;
    }
    // A success without the account's id or token cannot be recorded.
    if (fv::text(uid).empty() || fv::text(token).empty()) {
        sdk_log::warning("account: a login reply without a user id or token is refused");
        showAlertControllerWithMessage(message);
        return false;
    }
    // Absent fields are left out, so an observer of the notification must be ready for a missing
    // "uname".
    ge::ValueMap userInfo;
    for (const char* key : {"uid", "token", "uname"}) {
        ge::Value value = fv::member(data, key);
        if (value.getType() != ge::Value::Type::NONE) userInfo[key] = value;
    }
    ge::Value hasIdCard = fv::member(data, "has_id_card");
    std::string realName = fv::text(hasIdCard);

    UserInfoModel record;
    record.chl_uid = fv::text(uid);
    record.chl_token = fv::text(token);
    // A name given by the screen wins over the reply's. If neither has one, the record gets an
    // empty name and no password is kept.
    std::string username = form.username ? *form.username : fv::text(fv::member(data, "uname"));
    record.chl_username = username;
    if (hasIdCard.getType() != ge::Value::Type::NONE) record.isreal = realName;
    // Stored before the token, the password and the notification, so a failure here leaves the
    // player logged out and nobody told otherwise.
    if (!record.archive()) {
        showAlertControllerWithMessage("登录信息保存失败");
        return false;
    }
    // A password that cannot be kept is only logged, because the login itself has already
    // succeeded.
    if (form.password && !username.empty() && !account_password::save(username, *form.password))
        sdk_log::warning("account: the password could not be kept for the next login");
    // The token and "has_id_card" are set before the post, so observers can already read them.
    session_token::loggedIn(fv::text(token));
    PreservationData::saveNSStringValueWith(hasIdCard, "has_id_card");
    platform::NotificationCenter::defaultCenter().post("loginCallBack", nullptr, userInfo);

    bool floating = fv::integer(PreservationData::loadNSStringValueWithKey("buoy_switch")) == 1;
    // Goes through the text form, so "0" means not verified and "1" verified.
    bool verified = fv::integer(ge::Value(realName)) != 0;
    // With the switch off, the real-name form is not opened either, even for an unverified
    // account.
    if (!floating) {
        dismissViewController(true);
        return true;
    }
    if (verified) {
        dismissViewController(true);
    } else {
        // Walks down to the controller that nothing presents. If the root shows A and A shows this
        // screen, closing from the root removes both, and the form then opens over a clear root.
        ui::ViewController* root = this;
        while (root->presentingViewController()) root = root->presentingViewController();
        root->dismissViewController(true, [] {
            auto form = ui::make<SDKRralView>();
            presentOverContext(rootController(), form.get());
        });
    }
    // The floating button goes up for verified and unverified accounts alike.
    if (fv::integer(PreservationData::loadNSStringValueWithKey("buoy_switch")) == 1) showfloation();
    return true;
}

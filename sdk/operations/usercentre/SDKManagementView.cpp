/*
 * Builds the user-centre panel in code and fills it twice: at once from the archived user record,
 * then from the server's reply. createView makes, nests, constrains and styles the views, and ends
 * by sending the request; readMemberInfo puts the reply into the labels and sets the two fields
 * that bingdinIhone consults. The real-name and password handlers close the panel before they open
 * their form, while the customer-service page opens on top of it.
 */
#include "operations/usercentre/SDKManagementView.h"

#include "app/AlertController.h"
#include "foundation/SdkLog.h"
#include "operations/account/SDKAccountForms.h"
#include "operations/core/PreservationData.h"
#include "operations/core/SDKCategory.h"
#include "operations/core/TKNetWorkManager.h"
#include "operations/facade/FacadeValues.h"
#include "operations/usercentre/SDKKFView.h"
#include "operations/widgets/SdkPresentation.h"

using namespace sdk_screens;
namespace fv = facade_values;

namespace {

// Maps 0 (black) to 255 (white) onto the 0 to 1 scale: 242 becomes about 0.949.
ui::Color grey(int k) { return ui::Color::white(k / 255.0); }

void styleLabel(ui::Label* label, const char* text, ui::Font font, ui::Color color, ui::TextAlignment alignment) {
    label->setText(text);
    label->setFont(font);
    label->setTextColor(color);
    label->setTextAlignment(alignment);
}

// Clipping trims the children to the rounded corners, and also cuts off the row's title, which is
// laid out as wide as the screen.
void styleRow(ui::View* row) {
    row->layer().cornerRadius = 2;
    row->setClipsToBounds(true);
    row->setBackgroundColor(grey(242));
}

void setImage(ui::ImageView* view, const char* name) {
    view->setImage(ui::Image::named(name).get());
    view->setClipsToBounds(true);
}

}  // namespace

void SDKManagementView::createView() {
    root_view = ui::View::create();
    appIconImg = ui::ImageView::create();
    manage_userid = ui::Label::create();
    manage_userName = ui::Label::create();
    manage_title = ui::Label::create();
    manage_change_pass_view = ui::View::create();
    manage_change_pass_img = ui::ImageView::create();
    manage_change_pass_title = ui::Label::create();
    manage_change_pass_img_jt = ui::ImageView::create();
    manage_isreal = ui::Label::create();
    manage_change_rename_view = ui::View::create();
    manage_change_re_img = ui::ImageView::create();
    manage_change_re_img_jt = ui::ImageView::create();
    manage_re_title = ui::Label::create();
    kf_img = ui::ImageView::create();

    // The whole tree is put together before the layout starts, because the constraints tie views
    // to their parents and siblings.
    view()->addSubview(root_view.get());
    for (ui::View* v : std::initializer_list<ui::View*>{appIconImg.get(), manage_userid.get(), manage_userName.get(),
                                                         manage_title.get(), manage_change_pass_view.get(),
                                                         manage_change_rename_view.get(), kf_img.get()})
        root_view->addSubview(v);
    for (ui::View* v : std::initializer_list<ui::View*>{manage_change_pass_img.get(), manage_change_pass_title.get(),
                                                         manage_change_pass_img_jt.get()})
        manage_change_pass_view->addSubview(v);
    for (ui::View* v : std::initializer_list<ui::View*>{manage_change_re_img.get(), manage_change_re_img_jt.get(),
                                                         manage_re_title.get(), manage_isreal.get()})
        manage_change_rename_view->addSubview(v);

    // Layout.
    double W = screenWidth(), H = screenHeight();
    ui::View* card = root_view.get();
    // The card is half the width and full height when isNotchHY() holds. Otherwise it takes the
    // full width, and the height decides: H = 812 gives 406, while H = 667 is not above the limit
    // and gives 667 / 1.4, about 476.
    if (SDKCategory::isNotchHY()) ui::constrain(card).width(W / 2).height(H);
    else if (H > 667) ui::constrain(card).width(W).height(H / 2);
    else ui::constrain(card).width(W).height(H / 1.4);
    ui::constrain(card).bottom(view());
    ui::constrain(kf_img.get()).size(40, 40).top(card, 15).right(card, -20);
    ui::constrain(appIconImg.get()).size(60, 60).centerX(card).top(card, 15);
    // W is the screen's width, not the card's. Centred on the card, the text still sits in the
    // middle when the card is only W / 2 wide, and the card clips what sticks out.
    ui::constrain(manage_userid.get()).size(W, 15).centerX(card).topBelow(appIconImg.get(), 5);
    ui::constrain(manage_userName.get()).size(W, 15).centerX(card).topBelow(manage_userid.get(), 5);
    ui::constrain(manage_title.get()).size(W, 20).left(card, 15).topBelow(manage_userName.get(), 15);
    // Both rows get the same place, so only one can be shown at a time; the password row is hidden
    // further down. If both were visible, the real-name row, added later, would cover the other.
    for (ui::View* row : {manage_change_pass_view.get(), manage_change_rename_view.get()})
        ui::constrain(row).height(50).left(card, 15).right(card, -15).topBelow(manage_title.get(), 20);
    auto rowParts = [&](ui::View* row, ui::View* icon, ui::View* title, ui::View* arrow) {
        ui::constrain(icon).size(35, 35).left(row, 5).centerY(row);
        ui::constrain(title).size(W, 35).leftAfter(icon, 15).centerY(row);
        ui::constrain(arrow).size(15, 25).right(row, -10).centerY(row);
    };
    rowParts(manage_change_pass_view.get(), manage_change_pass_img.get(), manage_change_pass_title.get(),
             manage_change_pass_img_jt.get());
    rowParts(manage_change_rename_view.get(), manage_change_re_img.get(), manage_re_title.get(),
             manage_change_re_img_jt.get());
    ui::constrain(manage_isreal.get()).size(100, 35).rightBefore(manage_change_re_img_jt.get(), 15).centerY(
        manage_change_rename_view.get());

    // Contents and styles.
    setImage(kf_img.get(), "icon_kf.png");
    setImage(appIconImg.get(), "tk_sdk_fload_main.png");
    setImage(manage_change_pass_img.get(), "sdk_icon_passw.png");
    setImage(manage_change_pass_img_jt.get(), "tk_qj.png");
    setImage(manage_change_re_img.get(), "tk_user_smrz.png");
    setImage(manage_change_re_img_jt.get(), "tk_qj.png");
    styleLabel(manage_userid.get(), "", helveticaBold(18), ui::Color::black(), ui::TextAlignment::Center);
    styleLabel(manage_userName.get(), "", helveticaBold(15), grey(150), ui::TextAlignment::Center);
    styleLabel(manage_title.get(), "常用功能", helvetica(18), ui::Color::black(), ui::TextAlignment::Left);
    styleLabel(manage_change_pass_title.get(), "修改密码", helveticaBold(18), grey(100), ui::TextAlignment::Left);
    styleLabel(manage_re_title.get(), "实名认证", helveticaBold(18), grey(100), ui::TextAlignment::Left);
    styleLabel(manage_isreal.get(), "", helveticaBold(14), grey(150), ui::TextAlignment::Right);
    styleRow(manage_change_pass_view.get());
    styleRow(manage_change_rename_view.get());
    kf_img->setHidden(true);

    root_image = ui::Image::named("tk_login_bg.png");
    card->layer().contents = root_image;
    card->layer().cornerRadius = 5;
    card->setClipsToBounds(true);

    // Without an archive, or without a chl_username in it, both labels start empty. They show the
    // same name until a reply replaces the second with the mobile number.
    outModel = UserInfoModel::unarchive();
    std::string name = outModel && outModel->chl_username ? *outModel->chl_username : std::string();
    manage_userid->setText(name);
    manage_userName->setText(name);

    manage_change_pass_view->setHidden(true);
    // The handlers hold a bare `this`: the controller owns the row and the row its recognizer, so
    // a counted reference here would close a cycle.
    manage_change_pass_view->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::GestureRecognizer* g) { findpass(g); }).get());
    manage_change_rename_view->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::GestureRecognizer* g) { bingdinIhone(g); }).get());
    // In UIKit an image view takes no touches until this is switched on.
    kf_img->setUserInteractionEnabled(true);
    kf_img->addGestureRecognizer(ui::TapGestureRecognizer::create([this](ui::GestureRecognizer*) { onClickImage(); }).get());

    // Comes last because the request reads outModel and its reply writes to labels made above.
    getDataManagement();
}

// Asks for the member record of the archived account; without a chl_uid the request goes out with
// no members_id. The reply handler holds a counted reference, so the labels still exist if the
// panel is closed before the answer comes. A failed request changes nothing on screen, and
// bingdinIhone goes on using the stored flag.
void SDKManagementView::getDataManagement() {
    ge::ValueMap parameters;
    if (outModel && outModel->chl_uid) parameters["members_id"] = *outModel->chl_uid;
    ge::RefPtr<SDKManagementView> self(this);
    TKNetWorkManager::shareManager()->post(
        "/api/Apply/membersInfo?", parameters, this, [self](const ge::Value& reply) { self->readMemberInfo(reply); },
        [](const ge::Value&) { sdk_log::warning("SDKManagementView: the member information request failed"); });
}

void SDKManagementView::readMemberInfo(const ge::Value& reply) {
    // Any other code returns before a label or flag is touched, so the archived name stays and
    // _memberInfo keeps its value.
    if (fv::text(fv::member(reply, "code")) != "200") {
        sdk_log::warning("SDKManagementView: the member information was refused");
        return;
    }
    ge::Value info = fv::member(fv::member(reply, "data"), "member_info");
    // A wrong type is logged but does not stop the method: the labels are still set and the reply
    // still counts as read.
    if (info.getType() != ge::Value::Type::MAP && info.getType() != ge::Value::Type::NONE)
        sdk_log::warning("SDKManagementView: the member information is not a record");
    // A mobile number given as a number shows as one; anything else that
    // is not text shows nothing.
    manage_userName->setText(fv::text(fv::member(info, "mobile")));
    ge::Value trueName = fv::member(info, "true_name");
    // Only a non-empty string counts as verified. A true_name of "" or a number gives "去认证" and
    // isTrue_name 0.
    bool verified = trueName.getType() == ge::Value::Type::STRING && !trueName.asString().empty();
    manage_isreal->setText(verified ? "已认证" : "去认证");
    isTrue_name = verified ? 1 : 0;
    // From here on bingdinIhone trusts isTrue_name, so this is set only after that field has its
    // value.
    _memberInfo = true;
}

// A verified account gets a notice and the panel stays open; any other is taken to the real-name
// form.
void SDKManagementView::bingdinIhone(ui::GestureRecognizer*) {
    // The fresh reply decides; the stored flag only until one came.
    bool verified = _memberInfo ? isTrue_name != 0
                                : fv::integer(PreservationData::loadNSStringValueWithKey("has_id_card")) != 0;
    if (verified) {
        showAlertControllerWithMessage("已实名认证");
        return;
    }
    // The form is presented from the completion, when the panel is gone: asked earlier,
    // topController() could still return the closing panel. The lambda captures nothing, so it
    // does not depend on this object.
    dismissViewController(true, [] {
        auto form = ui::make<SDKRralView>();
        presentOverContext(topController(), form.get());
    });
}

// Hands over like the real-name row: close first, then present from the controller that is on top
// by then.
void SDKManagementView::findpass(ui::GestureRecognizer*) {
    dismissViewController(true, [] {
        auto form = ui::make<SDKChangePasswordView>();
        // Set before presenting, because presentOverContext asks the form for its view, which in
        // UIKit is the moment a controller builds it.
        form->setIsLogin(1);
        presentOverContext(topController(), form.get());
    });
}

// The panel is not dismissed here, so closing the service page leads back to it. A stored "kf_url"
// that is not a string leaves kf_Url unset.
void SDKManagementView::onClickImage() {
    auto page = ui::make<SDKKFView>();
    ge::Value address = PreservationData::loadNSStringValueWithKey("kf_url");
    if (address.getType() == ge::Value::Type::STRING) page->kf_Url = address.asString();
    presentOverContext(topController(), page.get());
}

void SDKManagementView::touchesEnded(const ui::Touch& touch) {
    // The comparison is by identity: only a touch whose view is the card itself keeps the panel
    // open here.
    if (touch.view != root_view.get()) dismissViewController(true);
}

// Shows a notice above the panel; its single button has no handler, so pressing it triggers
// nothing further in this class.
void SDKManagementView::showAlertControllerWithMessage(const std::string& message) {
    auto* alert = platform::AlertController::create("提示", message);
    alert->addAction({"取消", platform::AlertActionStyle::Default, nullptr});
    presentAlert(alert, true);
}

/*
 * Builds the login forms and carries their input to the login screen. A tap on the login button
 * runs loginBtnClick() in the shared base, which asks the derived form's isOK() and then passes
 * both field texts and a hold to loginBlock. The derived forms add their own controls and checks
 * to the two fields of the base. The password and registration forms must be made through
 * create(), which runs awakeFromNib() to fill in the name. KSQuickLoginView stands apart: it has
 * no fields and only opens a URL.
 */
#include "channel/account/KSLoginForms.h"

#include "app/SystemApplication.h"
#include "channel/account/KSFormParts.h"
#include "channel/core/ChannelSettings.h"
#include "channel/core/ShareVale.h"
#include "channel/core/URLEncode.h"
#include "channel/core/ZOQWindowManager.h"
#include "channel/net/KSLoginAPI.h"
#include "channel/net/KSResponses.h"
#include "channel/net/NetWorkManager.h"

namespace ui = platform::ui;
using ks_form::button;
using ks_form::field;

// --- what the three login forms share --------------------------------------------------

KSLoginForm::KSLoginForm(const std::string& firstPlaceholder, const std::string& secondPlaceholder,
                         bool secondSecure, const std::string& loginTitle) {
    setFrame({0, 0, kWidth, kHeight});
    setBackgroundColor(ui::Color::white(1));
    _first = field({20, 20, 260, 40}, firstPlaceholder, "firstField");
    _second = field({20, 75, 260, 40}, secondPlaceholder, "secondField");
    _second->input().setSecureTextEntry(secondSecure);
    for (ui::TextField* f : {_first.get(), _second.get()}) {
        f->input().setDelegate(this);
        addSubview(f);
    }
    _login = ks_form::mainButton({20, 140, 260, 44}, loginTitle, "loginBtn");
    _login->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { loginBtnClick(); });
    addSubview(_login.get());
    // Puts the login button under the guard, so that it is off while a hold is out.
    _sending.addButton(_login.get());

    _protocol = button({20, 205, 20, 20}, "", "protocolBtn");
    _protocol->setTitle("✓", ui::ControlState::Selected);
    _protocol->setTitleColor(ks_form::accentColor(), ui::ControlState::Selected);
    _protocol->layer().borderWidth = 1;
    _protocol->layer().borderColor = ui::Color::white(0.6);
    // The box starts ticked, so the protocol check in isOK() fails only after the user has
    // unticked it.
    _protocol->setSelected(true);
    _protocol->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doProtocalBtnClick(); });
    addSubview(_protocol.get());
    const std::pair<int, const char*> links[] = {{kUserAgreementTag, "《用户协议》"}, {kPrivacyAgreementTag, "《隐私协议》"}};
    // The links start at x 45 and 160: each is 110 wide with a gap of 5, so the second ends at
    // 270, inside the form's 300.
    double x = 45;
    for (const auto& [tag, title] : links) {
        auto link = button({x, 200, 110, 30}, title, title);
        link->setTag(tag);
        link->setTitleColor(ui::Color::rgba(0.2, 0.4, 0.9));
        link->addAction(ui::ControlEvent::TouchUpInside,
                        [this](ui::Control* tapped) { goToWebVc(static_cast<ui::Button*>(tapped)); });
        addSubview(link.get());
        x += 115;
    }
}

KSLoginForm::~KSLoginForm() {
    // The fields outlive nothing of the form, but their controls may have
    // the keyboard: they must not call a delegate that is gone.
    for (ui::TextField* f : {_first.get(), _second.get()}) f->input().setDelegate(nullptr);
}

bool KSLoginForm::refuse(const char* message) {
    ZOQMessage::showMessage(std::string(message), this);
    return false;
}

// The order matters. A busy form returns before isOK(), so it shows no message; and begin() comes
// last, so a form that fails its checks or has no loginBlock takes no hold that nobody would end.
void KSLoginForm::loginBtnClick() {
    ks_form::endEditing(this);
    if (_sending.isBusy() || !isOK() || !loginBlock) return;
    loginBlock(_first->text(), _second->text(), _sending.begin());
}

void KSLoginForm::doProtocalBtnClick() { _protocol->setSelected(!_protocol->isSelected()); }

void KSLoginForm::goToWebVc(ui::Button* link) {
    if (!protocolBlock || !link) return;
    // The tag set in the constructor picks the page; a tag other than the user agreement's leads
    // to the privacy page.
    if (link->tag() == kUserAgreementTag) protocolBlock(ks_net::urlFor("Agreement/xieyi"), "用户协议");
    else protocolBlock(ks_net::urlFor("User/yinsi"), "隐私协议");
}

// Return in the first field moves the keyboard on to the second; return in the second only closes
// it.
bool KSLoginForm::shouldReturn(platform::TextInputControl* control) {
    control->resignFirstResponder();
    if (control == &_first->input()) _second->input().becomeFirstResponder();
    return true;
}

void KSLoginForm::touchesBegan(const ui::Touch&) { ks_form::endEditing(this); }

// --- phone number and SMS code ----------------------------------------------------------

ge::RefPtr<KSPhoneLoginView> KSPhoneLoginView::create() { return ui::make<KSPhoneLoginView>(); }

KSPhoneLoginView::KSPhoneLoginView() : KSLoginForm("请输入手机号", "请输入验证码", false, "登录") {
    phoneF()->setAccessibilityId("phoneF");
    codeF()->setAccessibilityId("codeF");
    // Narrows the code field to make room for the button: the field ends at 180, the button runs
    // from 190 to 280, the right edge of the phone field.
    codeF()->setFrame({20, 75, 160, 40});
    _codeButton = KSCodeButton::create({190, 75, 90, 40});
    _codeButton->setAccessibilityId("codeBtn");
    _codeButton->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { getCode(); });
    addSubview(_codeButton.get());
}

// Checks run in the order of their messages, and the first failure ends them, so one tap shows one
// message at most.
bool KSPhoneLoginView::isOK() {
    if (!protocolBtn()->isSelected()) return refuse("请确认用户协议");
    // Only the length is compared, counted in UTF-16 units; what the characters are is not looked
    // at.
    if (firstLength() != 11) return refuse("请检查手机号");
    if (secondLength() < 1) return refuse("输入验证码");
    return true;
}

// Needs just the phone number: neither the protocol box nor the code field is checked here. The
// account name is sent empty, and the form itself hosts the reply's message.
void KSPhoneLoginView::getCode() {
    if (firstLength() != 11) {
        refuse("请检查手机号");
        return;
    }
    _codeButton->requestCode(phoneF()->text(), "", "8", this);
}

// --- account name and password -------------------------------------------------------------

ge::RefPtr<KSPwdLoginView> KSPwdLoginView::create() {
    auto form = ui::make<KSPwdLoginView>();
    form->awakeFromNib();
    return form;
}

KSPwdLoginView::KSPwdLoginView() : KSLoginForm("请输入账号", "请输入密码", true, "登录") {
    nameF()->setAccessibilityId("nameF");
    pwdF()->setAccessibilityId("pwdF");
    auto forget = button({200, 115, 80, 24}, "忘记密码", "forgetBtn");
    forget->setTitleColor(ui::Color::white(0.5));
    forget->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { forgetPwd(); });
    addSubview(forget.get());
}

// Makes the panel at first use and keeps it, so opening it again shows the same panel with its
// state.
KSSuForgetView* KSPwdLoginView::forgetView() {
    if (!_forgetView) {
        _forgetView = KSSuForgetView::create();
        _forgetView->setFrame({0, 0, KSSuForgetView::kWidth, KSSuForgetView::kHeight});
    }
    return _forgetView.get();
}

void KSPwdLoginView::forgetPwd() {
    // Without a loginView there is nowhere to put the panel, and the tap does nothing.
    if (loginView) loginView->addSubview(forgetView());
}

void KSPwdLoginView::awakeFromNib() {
    std::optional<std::string> name = ShareVale::sharedInstance()->userName();
    // With no stored name, or an empty one, the field is left as it is and shows its placeholder.
    if (name && !name->empty()) nameF()->setText(*name);
}

// Unlike the other two forms, this one tests the protocol box last, so a short name is reported
// first. Six characters pass, five do not.
bool KSPwdLoginView::isOK() {
    if (firstLength() < 6) return refuse("用户名不少于6位");
    if (secondLength() < 1) return refuse("请输入密码");
    if (!protocolBtn()->isSelected()) return refuse("请确认用户协议");
    return true;
}

// --- one-click registration ------------------------------------------------------------------

ge::RefPtr<KSRandomLoginView> KSRandomLoginView::create() {
    auto form = ui::make<KSRandomLoginView>();
    form->awakeFromNib();
    return form;
}

KSRandomLoginView::KSRandomLoginView() : KSLoginForm("请输入账号", "请设置密码", true, "注册并登录") {
    nameF()->setAccessibilityId("nameF");
    pwdF()->setAccessibilityId("pwdF");
    pwdF()->setFrame({20, 75, 210, 40});
    _showPwd = button({240, 75, 40, 40}, "显示", "showPwdBtn");
    _showPwd->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { showOrHidePwd(); });
    addSubview(_showPwd.get());
}

void KSRandomLoginView::awakeFromNib() {
    // The request's block holds the form until the reply, so the form may be closed in between.
    // This needs a form that is already reference counted, which is why create() calls the method
    // after construction.
    ge::RefPtr<KSRandomLoginView> self(this);
    ge::ValueMap parameters;
    // The "z" parameter is left out altogether when the session has no app ID.
    if (std::optional<std::string> appID = ShareVale::sharedInstance()->appID()) parameters["z"] = ge::Value(*appID);
    NetWorkManager::sharedInstance()->PostCouponURL(
        "login/oneRegister", parameters,
        [self](const std::optional<ge::Value>& reply) {
            // Only a map with status "z" equal to 1 and a text under "b" fills the name. Anything
            // else, like a failed request, is dropped without a message, and the user can type a
            // name.
            if (!reply || reply->getType() != ge::Value::Type::MAP) return;
            const ge::ValueMap& map = reply->asValueMap();
            auto status = map.find("z");
            auto name = map.find("b");
            if (status == map.end() || ks_reply::integer(status->second) != 1 || name == map.end()) return;
            if (std::optional<std::string> text = ks_reply::text(name->second)) self->nameF()->setText(*text);
        },
        [](const std::string&) {});
}

bool KSRandomLoginView::isOK() {
    if (!protocolBtn()->isSelected()) return refuse("请确认用户协议");
    if (firstLength() < 6) return refuse("用户名不少于6位");
    if (secondLength() < 6) return refuse("密码不能少于6位");
    return true;
}

// The button's selected state is the record of visibility: the first tap selects it and makes the
// password readable, the next deselects it and hides the text again.
void KSRandomLoginView::showOrHidePwd() {
    _showPwd->setSelected(!_showPwd->isSelected());
    pwdF()->input().setSecureTextEntry(!_showPwd->isSelected());
}

// --- the box app ----------------------------------------------------------------------------

ge::RefPtr<KSQuickLoginView> KSQuickLoginView::create() { return ui::make<KSQuickLoginView>(); }

KSQuickLoginView::KSQuickLoginView() {
    setFrame({0, 0, KSLoginForm::kWidth, KSLoginForm::kHeight});
    auto open = ks_form::mainButton({20, 110, 260, 44}, "盒子一键登录", "quickBtn");
    open->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doBtnClick(); });
    addSubview(open.get());
}

void KSQuickLoginView::doBtnClick() {
    ShareVale* session = ShareVale::sharedInstance();
    // A game ID of 12 ends the URL in "quickLogin&12"; without one it ends at the "&".
    const std::string box = std::string(kBoxScheme) + "quickLogin&" + session->gameID().value_or("");
    platform::SystemApplication& application = platform::SystemApplication::shared();
    if (application.canOpenURL(box)) {
        application.openURL(box);
        return;
    }
    // The platform's web server is the host of the SDK's server address.
    const std::string server = ChannelSettings::current().serverURL;
    const size_t hostStart = server.find("://");
    if (hostStart == std::string::npos) return;
    const std::string origin = server.substr(0, server.find('/', hostStart + 3));
    // The channel ID is encoded because it goes into the query; a missing one leaves "ag" empty.
    application.openURL(origin + kBoxDownloadPath + "?ag=" + URLEncode::URLEncodedString(session->chanelid().value_or("")));
}

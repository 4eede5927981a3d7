/*
 * Builds the real-name form and the small web page laid over it, and sends the name and number to
 * the server. A submit passes the empty-field check, takes a hold on the in-flight guard and
 * posts; the reply updates the session and the current login reply before the host's rzBlock runs
 * and the form leaves. Closing skips the request but can run the same rzBlock, so a host continues
 * from one place. setLoginData() decides whether closing is offered and should be called before
 * the form is shown.
 */
#include "channel/account/KSLoginRzView.h"

#include "app/SystemApplication.h"
#include "channel/account/KSFormParts.h"
#include "channel/core/KSViewHelpers.h"
#include "channel/core/ShareVale.h"
#include "channel/core/URLEncode.h"
#include "channel/core/ZOQWindowManager.h"
#include "channel/net/KSLoginAPI.h"
#include "channel/net/NetWorkManager.h"

namespace ui = platform::ui;
using ks_form::button;
using ks_form::field;

namespace ks_realname {

// Stops at the first empty field, so with both empty the user is asked for the name alone. Only
// emptiness is tested; the form of the number is left to the server.
bool fieldsOK(ui::TextField* name, ui::TextField* idNumber, ui::View* panel) {
    const char* message = nullptr;
    if (name->input().utf16Text().empty()) message = "请输入姓名";
    else if (idNumber->input().utf16Text().empty()) message = "请输入身份证号";
    if (!message) return true;
    ZOQMessage::showMessage(std::string(message), panel);
    return false;
}

void submit(const std::string& name, const std::string& idNumber, ui::View* panel, ui::InFlightGuard& sending,
            std::function<std::shared_ptr<LoginResult>()> loginData, std::function<void()> accepted) {
    // A null hold means an earlier check is still waiting for its reply, so a second tap ends here
    // without a message.
    ui::InFlightGuard::HoldPtr hold = sending.begin();
    if (!hold) return;
    // The reply may come after the panel has left the screen; this reference keeps it alive for
    // both callbacks.
    ge::RefPtr<ui::View> held(panel);
    KSLoginAPI::postRealNameToServerWithRealName(
        name, idNumber,
        [held, loginData, accepted, hold](const std::shared_ptr<rzResult>& result) {
            // The hold ends before anything else runs, so the form can submit again whatever the
            // later steps do.
            hold->end();
            ShareVale::sharedInstance()->setIsRz(ks_reply::optionalText(result->rzStatus));
            // The login is asked for now rather than at submit time, so a reply set on the form in
            // between is the one updated. An empty function or a null login skips the copy.
            if (std::shared_ptr<LoginResult> login = loginData ? loginData() : nullptr) {
                login->isMustRZ = result->isMustRZ;
                login->lmitTime = result->lmitTime;
                login->rzStatus = result->rzStatus;
            }
            // Runs last because the host's next step may read the status just stored.
            if (accepted) accepted();
        },
        [held, hold](const KSLoginAPI::Text& message) {
            hold->end();
            ZOQMessage::showMessage(message, held.get());
        });
}

}  // namespace ks_realname

// --- the real-name form ----------------------------------------------------------------

ge::RefPtr<KSLoginRzView> KSLoginRzView::create() { return ui::make<KSLoginRzView>(); }

// The button handlers capture a plain this: the form owns the buttons, and a counted reference in
// a handler would keep the form alive in a cycle.
KSLoginRzView::KSLoginRzView() {
    setFrame({0, 0, kWidth, kHeight});
    setBackgroundColor(ui::Color::white(1));
    auto title = ui::Label::create({0, 15, kWidth, 24});
    title->setText("实名认证");
    title->setTextAlignment(ui::TextAlignment::Center);
    addSubview(title.get());

    _name = ui::TextField::create({15, 60, 270, 40});
    _name->input().setPlaceholder("请输入真实姓名");
    _name->setAccessibilityId("nameF");
    _code = ui::TextField::create({15, 115, 270, 40});
    _code->input().setPlaceholder("请输入身份证号");
    _code->setAccessibilityId("codeF");
    for (ui::TextField* field : {_name.get(), _code.get()}) {
        field->setBackgroundColor(ui::Color::white(0.96));
        field->input().setDelegate(this);
        addSubview(field);
    }
    auto detail = button({15, 165, 270, 24}, "防沉迷系统详情", "detailBtn");
    detail->setTitleColor(ui::Color::rgba(0.2, 0.4, 0.9));
    detail->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { showDetail(); });
    addSubview(detail.get());
    auto receive = button({15, 195, 270, 24}, "领取实名奖励", "receiveBtn");
    receive->setTitleColor(ui::Color::rgba(0.2, 0.4, 0.9));
    receive->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doReceive(); });
    addSubview(receive.get());

    _close = button({15, 245, 127.5, 44}, "关闭", "closeBtn");
    _close->layer().borderWidth = 1;
    _close->layer().borderColor = ks_color::colorWithHexString("#999999");
    _close->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doClose(); });
    addSubview(_close.get());
    _commit = ks_form::mainButton({kSubmitBesideCloseLeft, 245, 127.5, 44}, "提交", "commitBtn");
    _commit->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doCommit(); });
    addSubview(_commit.get());
    // The button is registered with the same guard that submit() asks for a hold.
    _sending.addButton(_commit.get());
}

// The fields are reference counted and can outlive the form, so their pointer back to it is
// cleared here.
KSLoginRzView::~KSLoginRzView() {
    for (ui::TextField* field : {_name.get(), _code.get()}) field->input().setDelegate(nullptr);
}

// A null login counts as not mandatory, which leaves the close button visible.
void KSLoginRzView::setLoginData(std::shared_ptr<LoginResult> loginData) {
    _loginData = std::move(loginData);
    const bool mandatory = _loginData && _loginData->isMustRZ;
    _close->setHidden(mandatory);
    // Without the close button the submit button takes the whole row.
    ui::Rect frame = _commit->frame();
    // Both layouts end 15 from the right edge. Mandatory gives x 15 and width 300 - 15 - 15 = 270;
    // otherwise x is 157.5 and the width 300 - 15 - 157.5 = 127.5.
    frame.x = mandatory ? kSubmitAloneLeft : kSubmitBesideCloseLeft;
    frame.width = kWidth - kSubmitAloneLeft - frame.x;
    _commit->setFrame(frame);
}

bool KSLoginRzView::isOK() { return ks_realname::fieldsOK(_name.get(), _code.get(), this); }

void KSLoginRzView::doCommit() {
    if (!isOK()) return;
    // Held by the callbacks until the reply, because rzBlock or leave() may drop the other
    // references to the form.
    ge::RefPtr<KSLoginRzView> self(this);
    ks_realname::submit(
        _name->text(), _code->text(), this, _sending, [self] { return self->_loginData; },
        [self] {
            // The host is told while the form is still in place; the typed identity data is then
            // wiped, as the same form object can be shown again.
            if (self->rzBlock) self->rzBlock();
            self->_name->setText("");
            self->_code->setText("");
            self->leave();
        });
}

void KSLoginRzView::leave() {
    ge::RefPtr<KSLoginRzView> self(this);
    // On a cover the superview is the cover itself, so it goes first and takes the form off the
    // screen with it.
    if (isShowCover && superview()) superview()->removeFromSuperview();
    removeFromSuperview();
}

void KSLoginRzView::doClose() {
    ge::RefPtr<KSLoginRzView> self(this);
    _name->setText("");
    _code->setText("");
    // Without a cover, closing counts as going on, so the login chain continues. On a cover the
    // form just disappears and rzBlock stays silent.
    if (!isShowCover && rzBlock) rzBlock();
    leave();
}

void KSLoginRzView::showDetail() {
    if (goToDetail) goToDetail();
}

void KSLoginRzView::doReceive() {
    // A reply's address: the system's opener refuses what its policy does not allow.
    const KSLoginAPI::Text address = ShareVale::sharedInstance()->iosWapBoxUrl;
    if (address) platform::SystemApplication::shared().openURL(*address);
}

bool KSLoginRzView::shouldReturn(platform::TextInputControl* control) {
    control->resignFirstResponder();
    // Return in the name field moves on to the number field; in the number field it just puts the
    // keyboard away.
    if (control == &_name->input()) _code->input().becomeFirstResponder();
    return true;
}

void KSLoginRzView::touchesBegan(const ui::Touch&) { ks_form::endEditing(this); }

// --- the in-place web page ---------------------------------------------------------------

ge::RefPtr<KSLoginWebView> KSLoginWebView::create() { return ui::make<KSLoginWebView>(); }

KSLoginWebView::KSLoginWebView() {
    // Same size as the form, so it hides the form when added over it. The top 44 hold the buttons
    // and title, leaving 310 - 44 = 266 for the page.
    setFrame({0, 0, KSLoginRzView::kWidth, KSLoginRzView::kHeight});
    setBackgroundColor(ui::Color::white(1));
    auto back = button({5, 5, 40, 34}, "返回", "webBackBtn");
    back->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { goBack(); });
    addSubview(back.get());
    _title = ui::Label::create({50, 5, 200, 34});
    _title->setTextAlignment(ui::TextAlignment::Center);
    _title->setAccessibilityId("titleL");
    addSubview(_title.get());
    _more = button({255, 5, 40, 34}, "浏览器", "moreBtn");
    _more->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doMoreBtnClick(); });
    _more->setHidden(true);
    addSubview(_more.get());
    _web = ui::WebView::create({0, 44, KSLoginRzView::kWidth, KSLoginRzView::kHeight - 44});
    _web->setAccessibilityId("webView");
    addSubview(_web.get());
}

void KSLoginWebView::setName(const std::string& name) {
    _name = name;
    _title->setText(name);
}

void KSLoginWebView::setUrl(const std::string& url) {
    // Kept for the browser button, which opens the address set here and not one reached by
    // following links in the page.
    _url = url;
    _web->loadURL(url);
}

void KSLoginWebView::setIsShowMore(bool show) {
    _showMore = show;
    _more->setHidden(!show);
}

void KSLoginWebView::showDetailsOver(ui::View* host) {
    setName("防沉迷系统详情");
    setUrl(ks_net::urlFor("Agreement/Information2"));
    // One view can serve both pages in turn, so each show call sets title, address and button
    // again; here that hides a button left from the reward page.
    setIsShowMore(false);
    host->addSubview(this);
}

void KSLoginWebView::showRewardOver(ui::View* host, const std::string& url) {
    setName("实名奖励领取");
    setUrl(url);
    setIsShowMore(true);
    host->addSubview(this);
}

void KSLoginWebView::goBack() { removeFromSuperview(); }

void KSLoginWebView::doMoreBtnClick() {
    platform::SystemApplication::shared().openURL(_url);
}

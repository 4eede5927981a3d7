/*
 * Runs the login window over the game, from opening to handing the result back. A phone, password
 * or registered login ends in loggedIn(), which stores the session and starts a chain: the
 * real-name form if demanded, the notice, the choice of sub-account, then loginSuccess() and the
 * closing of the window. Each step starts the next from a callback, so the order lives in those
 * callbacks. Two guards protect late ones: _alive for those holding a plain pointer, and a
 * non-null _keyWindow, meaning the screen is still open, for those holding a reference.
 */
#include "channel/account/KSLoginVC.h"

#include "app/PhotoAlbum.h"
#include "channel/account/KSFormParts.h"
#include "channel/core/KSViewCapture.h"
#include "channel/core/KestroSDK.h"
#include "channel/core/REVidInitUtil.h"
#include "channel/core/ShareVale.h"
#include "channel/core/ZOQWindowManager.h"
#include "channel/net/KSLoginAPI.h"
#include "channel/net/NetWorkManager.h"
#include "channel/usercentre/KSSuWebVC.h"
#include "channel/usercentre/ZOQHelperBtn.h"
#include "views/Clock.h"
#include "views/ProgressHUD.h"

namespace ui = platform::ui;

namespace {

constexpr double kOpenDuration = 0.5;
// Used twice: between a login reply and the next step of the chain, and between the message about
// the saved picture and the login that follows it.
constexpr double kChainDelay = 1.0;
constexpr double kLeaveDuration = 0.3;
constexpr double kCloseDuration = 0.3;
constexpr double kPagerTop = 85;
constexpr const char* kRegisteredMessage = "注册成功，已截图";

// A plain pointer that owns nothing. It is returned by reference so that callers can set it;
// closing the window and the destructor both clear it.
KSLoginVC*& openScreen() {
    static KSLoginVC* screen = nullptr;
    return screen;
}

ShareVale* session() { return ShareVale::sharedInstance(); }

}  // namespace

// --- opening -----------------------------------------------------------------------------------

KSLoginVC* KSLoginVC::current() { return openScreen(); }

// Puts the opener into the SDK's module table, so the SDK can start a login through that entry.
// Call it before a login is asked for.
void KSLoginVC::install() {
    KestroSDK::modules().openLogin = [](KestroSDK::LoginSuccess success,
                                        std::function<void(const Text& message, const ge::Value& code)> failed) {
        loadAlterLoginVCResultSuccess(std::move(success), std::move(failed));
    };
}

void KSLoginVC::loadAlterLoginVCResultSuccess(SuccessBlock success, FailedBlock failed) {
    // One login window at a time: a second call while it is open would
    // stack another window whose results race the first's.
    if (KSLoginVC* open = openScreen()) {
        // The open screen takes over the new callbacks, so from here on its result goes to the
        // latest caller.
        open->successBlock = std::move(success);
        open->failedBlock = std::move(failed);
        return;
    }
    auto controller = ui::make<KSLoginVC>();
    // Registered before the window is built, so a call that arrives during the setup finds this
    // screen and does not build a second one.
    openScreen() = controller.get();
    controller->successBlock = std::move(success);
    controller->failedBlock = std::move(failed);

    ui::Application& application = ui::Application::shared();
    auto window = ui::Window::create(application.mainScreenBounds());
    window->setWindowLevel(ZOQWindowManager::interfaceWindowLevel());
    window->setTag(ZOQWindowManager::interfaceWindowTag());
    window->setBackgroundColor(ui::Color::rgba(0, 0, 0, 0));
    // The screen holds the window, and the window holds the screen through its navigation
    // controller. This loop keeps both alive after this function returns; goBackToPreviousWindow()
    // breaks it.
    controller->_keyWindow = window;
    auto navigation = KSNavigationController::create(controller.get());
    window->setRootViewController(navigation.get());
    // Shown, not made key: the game keeps the keyboard focus it had.
    application.addWindow(window.get());
    window->setHidden(false);
    // The appearance calls are made by hand here. The second one is put off through the clock, and
    // is skipped if the window has been closed by then.
    navigation->viewWillAppear(false);
    ge::RefPtr<KSLoginVC> appearing = controller;
    ui::Clock::shared().after(0, [appearing] {
        if (appearing->_keyWindow) appearing->viewDidAppear(false);
    });
    // The window starts fully transparent and darkens to kDimming while the panel drops in.
    ui::View::animate(kOpenDuration, [w = window.get()] { w->setBackgroundColor(ui::Color::rgba(0, 0, 0, kDimming)); });
}

// Callbacks that hold a plain pointer to this screen also hold a share of the _alive flag. Setting
// it false turns the late ones into no-ops.
KSLoginVC::~KSLoginVC() {
    *_alive = false;
    // The sub-account view is reference counted and may live on, so its plain pointer back is
    // cleared.
    if (_subNameView) _subNameView->myVC = nullptr;
    // Cleared only if it still names this screen; a newer one may have registered after this one
    // closed.
    if (openScreen() == this) openScreen() = nullptr;
}

// --- the panel ---------------------------------------------------------------------------------

void KSLoginVC::viewDidLoad() {
    KSBaseVC::viewDidLoad();
    view()->setBackgroundColor(ui::Color::clear());
    const ui::Rect screen = view()->bounds();
    // The resting place of the panel, centred on the screen. setPanelOffset() measures from it, so
    // it has to be set before the first call of that method.
    _panelHome = {(screen.width - kPanelWidth) / 2, (screen.height - kPanelHeight) / 2, kPanelWidth, kPanelHeight};
    _loginView = ui::View::create(_panelHome);
    _loginView->setBackgroundColor(ui::Color::white(1));
    _loginView->setAccessibilityId("loginView");
    _loginView->layer().cornerRadius = 8;
    _loginView->setClipsToBounds(true);
    view()->addSubview(_loginView.get());

    auto title = ui::Label::create({0, 8, kPanelWidth, 30});
    title->setText("欢迎登录");
    title->setTextAlignment(ui::TextAlignment::Center);
    _loginView->addSubview(title.get());

    _btnsView = ui::View::create({0, 40, kPanelWidth, 40});
    _loginView->addSubview(_btnsView.get());
    const char* titles[] = {"验证码登录", "账号登录", "一键注册"};
    for (int i = 0; i < 3; ++i) {
        auto mode = ui::Button::create({i * kPanelWidth / 3, 0, kPanelWidth / 3, 36});
        mode->setTitle(titles[i]);
        mode->setTitleColor(ui::Color::white(0.4));
        mode->setTitleColor(ks_form::accentColor(), ui::ControlState::Selected);
        // The tag ties button and page together: kFirstModeTag + 2 is the third button and the
        // page at index 2. Taps and swipes both rely on it.
        mode->setTag(kFirstModeTag + i);
        mode->setAccessibilityId("modeBtn" + std::to_string(i));
        mode->addAction(ui::ControlEvent::TouchUpInside,
                        [this](ui::Control* tapped) { doTypeBtnClick(static_cast<ui::Button*>(tapped)); });
        _btnsView->addSubview(mode.get());
        // A plain pointer is enough, as _btnsView keeps the button alive.
        if (i == 0) _oneBtn = mode.get();
    }
    _indicator = ui::View::create({0, 37, 40, 2});
    _indicator->setBackgroundColor(ks_form::accentColor());
    _indicator->setAccessibilityId("indicator");
    _btnsView->addSubview(_indicator.get());

    _scrollView = ui::ScrollView::create({0, kPagerTop, KSLoginForm::kWidth, KSLoginForm::kHeight});
    _scrollView->setAccessibilityId("scrollView");
    _scrollView->didEndDecelerating = [this](ui::ScrollView* pager) { scrollViewDidEndDecelerating(pager); };
    // A swipe shows two pages at once, so the hidden neighbours are brought back before they start
    // to move.
    _scrollView->willBeginDragging = [this](ui::ScrollView*) { showPages(-1); };
    _loginView->addSubview(_scrollView.get());

    // The first mode is the one selected, with the marker under it.
    _nowBtn = _oneBtn;
    _nowBtn->setSelected(true);
    _indicator->setCenter({_oneBtn->center().x, _indicator->center().y});
    // The panel waits above its place until the screen has appeared.
    setPanelOffset(-kPanelRaise);

    // Three pages side by side, at 0, 1 and 2 form widths. The zero height leaves nothing to
    // scroll up or down.
    _scrollView->setContentSize({3 * KSLoginForm::kWidth, 0});
    _scrollView->setPagingEnabled(true);
    _scrollView->setBounces(false);
    // These calls create the three forms. They come after _loginView is made because the password
    // form is handed that panel.
    _scrollView->contentView()->addSubview(phoneView());
    _scrollView->contentView()->addSubview(pwdView());
    _scrollView->contentView()->addSubview(randomView());
    showPages(0);

    // The automatic login of a player who logged in before and did not
    // turn it off; an account without a stored password (a phone-code
    // login) has nothing to log in with.
    ShareVale* values = session();
    const Text name = values->userName(), password = values->passWord();
    // Style 1 is what loginSuccess() stores. The login goes out without a form's hold, since no
    // button started it.
    if (values->loginStyle() == 1 && !values->isNotAutoLogin() && name && !name->empty() && password &&
        !password->empty()) {
        pwdLoginWithName(*name, *password);
    }
}

// Works from the home frame and not the current one, so repeated calls do not add up. The screen
// uses three offsets: -kPanelRaise before appearing, 0 at rest and kPanelRaise when leaving
// downwards.
void KSLoginVC::setPanelOffset(double offset) {
    _panelOffset = offset;
    ui::Rect frame = _panelHome;
    frame.y += offset;
    _loginView->setFrame(frame);
}

void KSLoginVC::viewWillAppear(bool animated) {
    KSBaseVC::viewWillAppear(animated);
    // This screen draws its own title. The bar is given back in viewWillDisappear(), so a page
    // pushed on top, such as an agreement, can use it.
    hiddenNavBar(true);
}

void KSLoginVC::viewWillDisappear(bool animated) {
    KSBaseVC::viewWillDisappear(animated);
    hiddenNavBar(false);
}

void KSLoginVC::viewDidAppear(bool animated) {
    KSBaseVC::viewDidAppear(animated);
    // The panel drops into place (nothing moves when it is there already).
    ge::RefPtr<KSLoginVC> self(this);
    // The reference keeps the screen alive for as long as the animation holds its block.
    ui::View::animate(kOpenDuration, [self] { self->setPanelOffset(0); });
}

// --- views made on first use -------------------------------------------------------------------

KSQuickLoginView* KSLoginVC::quickView() {
    if (!_quickView) _quickView = KSQuickLoginView::create();
    return _quickView.get();
}

// Made on the first call and reused, so typed text survives a change of mode. The blocks hold a
// plain pointer plus the _alive flag: a counted reference would form a cycle, since the screen
// owns the form and the form owns the block. The other forms below follow the same pattern.
KSPhoneLoginView* KSLoginVC::phoneView() {
    if (!_phoneView) {
        _phoneView = KSPhoneLoginView::create();
        _phoneView->setFrame({0, 0, KSLoginForm::kWidth, KSLoginForm::kHeight});
        KSLoginVC* self = this;
        std::shared_ptr<bool> alive = _alive;
        _phoneView->loginBlock = [self, alive](const std::string& phone, const std::string& code,
                                               ui::InFlightGuard::HoldPtr hold) {
            if (*alive) self->phoneLoginWithNumber(phone, code, std::move(hold));
        };
        // The form reports the address first and the title second, while the method called takes
        // the title first. Both are strings, so the compiler would not notice a swap.
        _phoneView->protocolBlock = [self, alive](const std::string& url, const std::string& name) {
            if (*alive) self->goToProtocalVcWithName(name, url);
        };
    }
    return _phoneView.get();
}

KSPwdLoginView* KSLoginVC::pwdView() {
    if (!_pwdView) {
        _pwdView = KSPwdLoginView::create();
        // Second page, one form width to the right.
        _pwdView->setFrame({KSLoginForm::kWidth, 0, KSLoginForm::kWidth, KSLoginForm::kHeight});
        // The form gets the panel itself, so this method needs viewDidLoad() to have created it
        // already.
        _pwdView->loginView = _loginView.get();
        KSLoginVC* self = this;
        std::shared_ptr<bool> alive = _alive;
        _pwdView->loginBlock = [self, alive](const std::string& name, const std::string& password,
                                             ui::InFlightGuard::HoldPtr hold) {
            if (*alive) self->pwdLoginWithName(name, password, std::move(hold));
        };
        _pwdView->protocolBlock = [self, alive](const std::string& url, const std::string& name) {
            if (*alive) self->goToProtocalVcWithName(name, url);
        };
    }
    return _pwdView.get();
}

KSRandomLoginView* KSLoginVC::randomView() {
    if (!_randomView) {
        _randomView = KSRandomLoginView::create();
        _randomView->setFrame({2 * KSLoginForm::kWidth, 0, KSLoginForm::kWidth, KSLoginForm::kHeight});
        KSLoginVC* self = this;
        std::shared_ptr<bool> alive = _alive;
        // This form's block registers a new account; the login with it follows later, from
        // afterImageSaved().
        _randomView->loginBlock = [self, alive](const std::string& name, const std::string& password,
                                                ui::InFlightGuard::HoldPtr hold) {
            if (*alive) self->doRegisterWithName(name, password, std::move(hold));
        };
        _randomView->protocolBlock = [self, alive](const std::string& url, const std::string& name) {
            if (*alive) self->goToProtocalVcWithName(name, url);
        };
    }
    return _randomView.get();
}

KSLoginRzView* KSLoginVC::rzView() {
    if (!_rzView) {
        _rzView = KSLoginRzView::create();
        _rzView->setFrame({0, 0, KSLoginRzView::kWidth, KSLoginRzView::kHeight});
        KSLoginVC* self = this;
        std::shared_ptr<bool> alive = _alive;
        // Runs after an accepted check and also when the form is closed, so both lead on to the
        // notice. The panel is hidden here and comes back in goToSuNameVC().
        _rzView->rzBlock = [self, alive] {
            if (!*alive) return;
            self->_loginView->setHidden(true);
            self->ShowOrHideNotice();
        };
        _rzView->goToDetail = [self, alive] {
            if (*alive) self->goToDetailWebVc();
        };
        _rzView->goToReceive = [self, alive](const std::string& url) {
            if (*alive) self->goToReceiveWebVcWithUrl(url);
        };
    }
    return _rzView.get();
}

KSSubView* KSLoginVC::subNameView() {
    if (!_subNameView) {
        _subNameView = KSSubView::create();
        // A plain pointer back to the screen, which the destructor clears.
        _subNameView->myVC = this;
        KSLoginVC* self = this;
        std::shared_ptr<bool> alive = _alive;
        // The player's choice of sub-account comes back through this block and starts the last
        // part of the login.
        _subNameView->loginBlock = [self, alive](const std::shared_ptr<KSSubViewModel>& chosen) {
            if (*alive) self->callBackLoginWithModel(chosen);
        };
    }
    return _subNameView.get();
}

KSLoginWebView* KSLoginVC::webView() {
    if (!_webView) _webView = KSLoginWebView::create();
    return _webView.get();
}

// --- modes ---------------------------------------------------------------------------------------

void KSLoginVC::doTypeBtnClick(ui::Button* button) {
    if (!button || button == _nowBtn) return;
    // Turns the tag back into a page index from 0 to 2. A button with another tag is turned away
    // before the marker or the selection changes.
    const int page = button->tag() - kFirstModeTag;
    if (page < 0 || page > 2) return;
    _indicator->setCenter({button->center().x, _indicator->center().y});
    button->setSelected(true);
    if (_nowBtn) _nowBtn->setSelected(false);
    _nowBtn = button;
    // Jumps without animation: with a pager of width W, page 2 puts the offset at 2 * W. The
    // vertical offset is kept.
    _scrollView->setContentOffset({_scrollView->frame().width * page, _scrollView->contentOffset().y}, false);
    showPages(page);
}

void KSLoginVC::showPages(int page) {
    // The overlay that draws the windows over the game does not clip, so a
    // page beside the shown one would show beside the panel: only the shown
    // page is there at rest, and all of them while a swipe moves them.
    ui::View* pages[] = {phoneView(), pwdView(), randomView()};
    // A negative page makes the condition false for all three, so none is hidden. Page 1 hides
    // indexes 0 and 2.
    for (int i = 0; i < 3; ++i) pages[i]->setHidden(page >= 0 && i != page);
}

void KSLoginVC::scrollViewDidEndDecelerating(ui::ScrollView* pager) {
    // The width is a divisor below, so a pager that has not been laid out is ignored.
    if (!pager || pager->frame().width <= 0) return;
    // With a pager of width W, an offset of 2 * W gives page 2. The cast drops any fraction, so an
    // offset of 1.9 * W would count as page 1.
    const int page = static_cast<int>(pager->contentOffset().x / pager->frame().width);
    // Sends the swipe through the same path as a tap. If no button has the tag the cast gives
    // null, which doTypeBtnClick() ignores.
    doTypeBtnClick(dynamic_cast<ui::Button*>(_btnsView->viewWithTag(page + kFirstModeTag)));
}

// --- logging in ------------------------------------------------------------------------------------

void KSLoginVC::quickLogin() {
    // A missing name or password is passed on as an empty string.
    pwdLoginWithName(session()->userName().value_or(""), session()->passWord().value_or(""));
}

// Common end of the phone and password logins. The progress display stays up on purpose of the
// chain: it is taken down when the notice request answers.
void KSLoginVC::loggedIn(const std::shared_ptr<LoginResult>& result, const Text& typedPassword) {
    ShareVale* values = session();
    values->setUserName(ks_reply::optionalText(result->userName));
    // The password stored for the next automatic login is the one the
    // player typed, never one a reply carries; a phone-code login stores
    // none.
    values->setPassWord(typedPassword);
    values->setSid(ks_reply::optionalText(result->sid));
    // Holds until the end of the chain, where loginSuccess() replaces it with rzStatus; an
    // accepted real-name check also replaces it on the way.
    values->setIsRz(ks_reply::optionalText(result->isck));
    // Set before the chain starts, because its delayed first step gives up when there is no login
    // data.
    _loginData = result;
    initGameView();
}

namespace {
// Ends a form's request hold (there is none for the automatic login).
void endRequest(const ui::InFlightGuard::HoldPtr& hold) {
    if (hold) hold->end();
}
}  // namespace

void KSLoginVC::phoneLoginWithNumber(const std::string& phone, const std::string& code,
                                     ui::InFlightGuard::HoldPtr hold) {
    ui::ProgressHUD::showHUDAddedTo(_loginView.get(), true);
    KSLoginVC* self = this;
    std::shared_ptr<bool> alive = _alive;
    KSLoginAPI::doPhoneYzmLoginWithNumber(
        phone, code,
        [self, alive, hold](const std::shared_ptr<LoginResult>& result) {
            // Ended before the _alive test: the form's guard has to be released even if the screen
            // is gone. The other requests below keep this order.
            endRequest(hold);
            if (*alive) self->loggedIn(result, std::nullopt);
        },
        [self, alive, hold](const KSLoginAPI::Text& message, const KSLoginAPI::Text& code) {
            endRequest(hold);
            if (!*alive) return;
            ui::ProgressHUD::hideHUDForView(self->_loginView.get(), true);
            ZOQMessage::showMessage(message, self->_loginView.get());
            // A failure is shown to the player and also reported to the caller, but the window
            // stays open for another try. A missing code is reported as an empty value.
            self->loginFailedMessage(message, code ? ge::Value(*code) : ge::Value());
        });
}

// Serves the password form, the automatic login and the login after a registration. The last two
// pass no hold, which endRequest() accepts.
void KSLoginVC::pwdLoginWithName(const std::string& name, const std::string& password,
                                 ui::InFlightGuard::HoldPtr hold) {
    ui::ProgressHUD::showHUDAddedTo(_loginView.get(), true);
    KSLoginVC* self = this;
    std::shared_ptr<bool> alive = _alive;
    KSLoginAPI::LonginWithUsername(
        name, password,
        [self, alive, password, hold](const std::shared_ptr<LoginResult>& result) {
            endRequest(hold);
            if (*alive) self->loggedIn(result, password);
        },
        [self, alive, hold](const KSLoginAPI::Text& message, const KSLoginAPI::Text& code) {
            endRequest(hold);
            if (!*alive) return;
            ui::ProgressHUD::hideHUDForView(self->_loginView.get(), true);
            ZOQMessage::showMessage(message, self->_loginView.get());
            self->loginFailedMessage(message, code ? ge::Value(*code) : ge::Value());
        });
}

void KSLoginVC::doRegisterWithName(const std::string& name, const std::string& password,
                                   ui::InFlightGuard::HoldPtr hold) {
    ui::ProgressHUD::showHUDAddedTo(_loginView.get(), true);
    KSLoginVC* self = this;
    std::shared_ptr<bool> alive = _alive;
    KSLoginAPI::registerNewWithUsername(
        name, password,
        [self, alive, name, password, hold](const std::shared_ptr<RegisterResult>&) {
            endRequest(hold);
            if (!*alive) return;
            ui::ProgressHUD::hideHUDForView(self->_loginView.get(), true);
            self->_name = name;
            self->_pwd = password;
            ge::RefPtr<ui::Image> picture = self->captureImageFromView(ZOQWindowManager::topVisibleWindow());
            self->loadImageFinished(picture.get());
        },
        [self, alive, hold](const KSLoginAPI::Text& message) {
            endRequest(hold);
            if (!*alive) return;
            ui::ProgressHUD::hideHUDForView(self->_loginView.get(), true);
            ZOQMessage::showMessage(message, self->_loginView.get());
            // The failure callback of a registration brings no code, so this fixed one is
            // reported.
            self->loginFailedMessage(message, ge::Value("-8"));
        });
}

ge::RefPtr<ui::Image> KSLoginVC::captureImageFromView(ui::View* view) {
    if (!view) return nullptr;
    // The picture keeps the new account's name; its password is drawn
    // masked, so the album never holds it.
    platform::TextInputControl& password = randomView()->pwdF()->input();
    // The masking the player had chosen is remembered and put back once the picture is taken, so
    // the form looks as before.
    const bool wasSecure = password.isSecureTextEntry();
    password.setSecureTextEntry(true);
    ui::Size size = ui::Application::shared().mainScreenBounds().size();
    // The key window's size is preferred; the screen's size serves when no window is key.
    if (ui::Window* key = ui::Application::shared().keyWindow()) size = key->bounds().size();
    ge::RefPtr<ui::Image> picture = ks_capture::captureImageFromView(view, size);
    password.setSecureTextEntry(wasSecure);
    return picture;
}

void KSLoginVC::loadImageFinished(ui::Image* image) {
    // Saving ends at an unknown time, so the block keeps the screen alive until the album answers.
    // afterImageSaved() then checks whether the window is still open.
    ge::RefPtr<KSLoginVC> self(this);
    platform::PhotoAlbum::shared().saveImage(image, [self](const std::optional<std::string>& error) {
        self->afterImageSaved(error);
    });
}

void KSLoginVC::afterImageSaved(const std::optional<std::string>& error) {
    if (!_keyWindow) return;  // the screen closed meanwhile
    // A picture that could not be saved does not hold up the new account: the login starts at
    // once, without the message about the saved picture.
    if (error) {
        pwdLoginWithName(_name, _pwd);
        return;
    }
    ZOQMessage::showMessage(std::string(kRegisteredMessage), view());
    ge::RefPtr<KSLoginVC> self(this);
    ui::Clock::shared().after(kChainDelay, [self] {
        // Checked again because the window may have been closed during the delay.
        if (self->_keyWindow) self->pwdLoginWithName(self->_name, self->_pwd);
    });
}

void KSLoginVC::loginFailedMessage(const Text& message, const ge::Value& code) {
    if (failedBlock) failedBlock(message, code);
}

// --- the chain after a login ---------------------------------------------------------------------

void KSLoginVC::initGameView() {
    ge::RefPtr<KSLoginVC> self(this);
    ui::Clock::shared().after(kChainDelay, [self] {
        // The reference keeps the object alive but not the window open, so both the window and the
        // login data are checked after the wait.
        if (!self->_keyWindow || !self->_loginData) return;
        // A value of 1 puts the real-name form into the panel and pauses the chain. It resumes
        // from the form's rzBlock; any other value goes straight to the notice.
        if (ks_reply::integer(self->_loginData->rz) == 1) {
            self->rzView()->setLoginData(self->_loginData);
            self->_loginView->addSubview(self->rzView());
            return;
        }
        self->ShowOrHideNotice();
    });
}

// Shows the notice or skips it. Either way, and also when the request fails, the chain reaches
// goToSuNameVC(), so a notice cannot block the login.
void KSLoginVC::ShowOrHideNotice() {
    ge::RefPtr<KSLoginVC> self(this);
    KSLoginAPI::GetNoticeWithSuccess(
        [self](const std::shared_ptr<GetNotice>& notice) {
            if (!self->_keyWindow) return;
            self->_loginView->setHidden(true);
            ui::ProgressHUD::hideHUDForView(self->_loginView.get(), true);
            const long long status = ks_reply::integer(ge::Value(notice->status));
            const Text id = ks_reply::optionalText(notice->noticeId);
            // Status 1 shows the notice even if its id is the stored one. With another status, id
            // "7" is skipped when "7" is stored and shown when "6" is. Two missing ids are equal
            // and count as seen.
            const bool seenBefore = status != 1 && id == session()->noticeId();
            if (seenBefore || notice->content.isNull()) {
                self->_loginView->setHidden(true);
                self->goToSuNameVC();
                return;
            }
            // Stored as the notice is put up, not when it is dismissed, so the next login already
            // compares against it.
            session()->setNoticeId(id);
            self->_notice = KSNoticeVC::create();
            // The screen owns the notice and the notice owns this block, so the block takes a
            // plain pointer to avoid a cycle.
            KSLoginVC* screen = self.get();
            self->_notice->noticeHiddenBlock = [screen](KSNoticeVC* shown) {
                shown->view()->removeFromSuperview();
                screen->_notice = nullptr;
                screen->goToSuNameVC();
            };
            // The notice fills the whole screen, over the panel hidden above.
            self->_notice->view()->setFrame(self->view()->bounds());
            self->view()->addSubview(self->_notice->view());
            self->_notice->textView()->setText(ks_reply::text(notice->content));
        },
        [self](const KSLoginAPI::Text&, const KSLoginAPI::Text&) {
            if (!self->_keyWindow) return;
            ui::ProgressHUD::hideHUDForView(self->_loginView.get(), true);
            self->goToSuNameVC();
        });
}

void KSLoginVC::goToSuNameVC() {
    subNameView()->loadData();
    _loginView->addSubview(subNameView());
    // The earlier steps hid the panel, so it is shown again now that the sub-account list is in
    // it.
    _loginView->setHidden(false);
}

void KSLoginVC::callBackLoginWithModel(const std::shared_ptr<KSSubViewModel>& model) {
    // Without a choice nothing is stored and the panel stays as it is.
    if (!model) return;
    session()->setSubUserName(model->username);
    // A null from the server is stored as no value, so readers need to test one kind of absence.
    session()->xiaohao_id = model->xiaohao_id.isNull() ? std::nullopt : std::optional<ge::Value>(model->xiaohao_id);
    ge::RefPtr<KSLoginVC> self(this);
    // The panel slides down first and the result is delivered when the slide ends. The finished
    // flag is ignored, so an interrupted slide still completes the login.
    ui::View::animate(
        kLeaveDuration, [self] { self->setPanelOffset(kPanelRaise); },
        [self, model](bool) { self->loginSuccess(model->login_time, model->username, model->sign, self->_loginData); });
}

void KSLoginVC::loginSuccess(const Text& loginTime, const Text& userName, const Text& sign,
                             const std::shared_ptr<LoginResult>& loginData) {
    const Text rzStatus = loginData ? ks_reply::optionalText(loginData->rzStatus) : std::nullopt;
    session()->setIsRz(rzStatus);
    // Only a login that reached the game turns the automatic login on.
    session()->setLoginStyle(1);
    // The session is complete before the caller hears of the login, so it can be read inside the
    // callback. The window is still open at that moment.
    if (successBlock) successBlock(loginTime, userName, sign, rzStatus);
    // The failure callback has to outlive this screen, so it is parked here.
    // goBackToPreviousWindow() picks it up for the helper button, which is why this comes before
    // the closing.
    REVidInitUtil::sharedInstance()->failedBlock = failedBlock;
    goBackToPreviousWindow();
}

void KSLoginVC::goBackToPreviousWindow() {
    // A screen that has already closed has no window, so a further call does nothing.
    if (!_keyWindow) return;
    ge::RefPtr<KSLoginVC> self(this);
    ui::View::animate(
        kCloseDuration, [self] { self->_keyWindow->setBackgroundColor(ui::Color::clear()); },
        [self](bool) {
            // Moving the window out marks the screen as closed for the callbacks that test
            // _keyWindow. If two closing animations overlap, the second finds null and stops, so
            // the button and timer are not started twice.
            ge::RefPtr<ui::Window> window = std::move(self->_keyWindow);
            if (!window) return;
            window->setHidden(true);
            ui::Application::shared().removeWindow(window.get());
            // Cleared here and not left to the destructor, as pending callbacks may keep this
            // object alive; a new login can then open its own window.
            if (openScreen() == self.get()) openScreen() = nullptr;
            if (!session()->isHideSuspend) ZOQHelperBtn::show();
            REVidInitUtil::FailedBlock failed = REVidInitUtil::sharedInstance()->failedBlock;
            // The button reports its code as plain text, so the block wraps it into the value type
            // the stored callback takes. The callback is copied in and does not depend on this
            // screen.
            ZOQHelperBtn::shared()->failedBlock = [failed](const std::optional<std::string>& message,
                                                           const std::string& code) {
                if (failed) failed(message, ge::Value(code));
            };
            // Started whether or not the button is shown.
            ZOQHelperBtn::shared()->startTimer();
            // The window held the navigation controller and this screen.
            window->setRootViewController(nullptr);
        });
}

// --- pages -------------------------------------------------------------------------------------------

void KSLoginVC::goToProtocalVcWithName(const std::string& name, const std::string& url) {
    // The page is pushed on the login's own navigation stack, so going back returns to the form.
    // Without a navigation controller the tap has no effect.
    if (ui::NavigationController* navigation = navigationController()) {
        auto page = ui::make<KSSuWebVC>();
        page->name = name;
        page->url = url;
        page->isShowSuperVc = true;
        navigation->pushViewController(page.get(), true);
    }
}

// Laid over the real-name form and not pushed, so removing the page uncovers the form with its
// typed text intact. The reward page below works the same way.
void KSLoginVC::goToDetailWebVc() { webView()->showDetailsOver(rzView()); }

void KSLoginVC::goToReceiveWebVcWithUrl(const std::string& url) { webView()->showRewardOver(rzView(), url); }

/*
 * Keeps one shared floating button over the game and drives three things from it: dragging with
 * edge snapping, the user centre's own window, and a repeating report of online time. Moves go
 * through touchesMoved(), and the release ends in endDo(), which either snaps by way of
 * checkingDirection() and startAnimation() or opens the user centre. The logout and back blocks
 * and the report replies look the button up through sharedButton() instead of capturing it, so
 * they do nothing once it is destroyed.
 */
#include "channel/usercentre/ZOQHelperBtn.h"

#include <cmath>

#include "app/DeviceInfo.h"
#include "app/NotificationCenter.h"
#include "channel/core/ShareVale.h"
#include "channel/core/URLEncode.h"
#include "channel/core/ZOQWindowManager.h"
#include "channel/net/KSLoginAPI.h"
#include "channel/usercentre/KSSuTabBarVC.h"
#include "foundation/SdkLog.h"
#include "views/Image.h"

namespace ui = platform::ui;

namespace {

constexpr double kReportInterval = 120.0;
constexpr double kSnapDistance = 60.0;

// Gives access to the shared slot without filling it. shared() creates a button when the slot is
// empty; callbacks that may run after destroyShared() read this instead, so they can tell that the
// button is gone.
ge::RefPtr<ZOQHelperBtn>& sharedButton() {
    static ge::RefPtr<ZOQHelperBtn> button;
    return button;
}

double single(double value) { return static_cast<double>(static_cast<float>(value)); }

double distance(ui::Point a, ui::Point b) { return single(std::hypot(a.x - b.x, a.y - b.y)); }

}  // namespace

ZOQHelperBtn* ZOQHelperBtn::shared() {
    if (!sharedButton()) {
        sharedButton() = ui::make<ZOQHelperBtn>();
        ZOQWindowManager::setFloatingButtonHider([](bool hidden) { hidden ? hide() : show(); });
    }
    return sharedButton().get();
}

void ZOQHelperBtn::show() {
    ZOQHelperBtn* button = shared();
    if (button->isHidden()) button->setHidden(false);
    if (button->superview()) button->superview()->bringSubviewToFront(button);
}

void ZOQHelperBtn::hide() { shared()->setHidden(true); }

void ZOQHelperBtn::destroyShared() {
    if (!sharedButton()) return;
    // The hider goes first: it calls hide() or show(), and both go through shared(), so a late
    // call would create a new button.
    ZOQWindowManager::setFloatingButtonHider(nullptr);
    sharedButton()->stopTimer();
    sharedButton()->removeFromSuperview();
    sharedButton().reset();
}

std::function<void()>& ZOQHelperBtn::userCentreOpener() {
    static std::function<void()> opener;
    return opener;
}

// The size is read once here and not updated later, so the edges and the orientation flag stay
// those of this window. With no visible window both stay 0 and the button is attached to nothing.
ZOQHelperBtn::ZOQHelperBtn() {
    ui::Window* window = ZOQWindowManager::topVisibleWindow();
    if (window) {
        _width = window->bounds().width;
        _height = window->bounds().height;
    }
    // A 60 wide frame at _width - 30 puts the centre exactly on the right edge: for a width of 375
    // it spans 345 to 405, so half of it shows.
    setFrame({_width - 30, 30, 60, 90});
    setAlpha(0.5);
    setAccessibilityId("ZOQHelperBtn");
    useImage("ks_suIcon_right.png", 30, 0);
    if (window) window->addSubview(this);
    setStatus(0);
    addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { endDo(); });
    recordScreenStatus();
}

ZOQHelperBtn::~ZOQHelperBtn() {
    stopTimer();
    destoryWindowNow();
}

void ZOQHelperBtn::useImage(const std::string& name, double, double) {
    // The image fills the visible half; the insets are the drawing's.
    _imageName = name;
    setImage(ui::Image::named(URLEncode::getImagePath(name)).get());
}

void ZOQHelperBtn::setStatus(int status) {
    _status = status;
    moveWhenTouchToChangesStatus();
}

void ZOQHelperBtn::recordScreenStatus() {
    _screenFlag = _height > _width ? 1 : 0;
    moveWhenTouchToChangesStatus();
}

// Status 1 means the button rests in full view. If its centre then lies exactly on an edge, it is
// pulled 60 points inwards; status 0 leaves a half-hidden button where it is.
void ZOQHelperBtn::moveWhenTouchToChangesStatus() {
    if (_status != 1) return;
    if (center().x == 0) starMoveToCenter({kSnapDistance, center().y});
    if (center().x == _width) starMoveToCenter({_width - kSnapDistance, center().y});
    if (center().y == _height) starMoveToCenter({center().x, _height - kSnapDistance});
    if (center().y == 0) starMoveToCenter({center().x, kSnapDistance});
}

void ZOQHelperBtn::starMoveToCenter(ui::Point point) {
    // A constant speed of 600 points per second: a move of 150 points takes 0.25 s.
    double duration = distance(point, center()) / 600.0;
    ui::View::animate(duration, [this, point] { setCenter(point); });
}

// The first move only arms the drag, and later ones count once the touch is 30 points or more from
// the centre, so a shaky tap is still a tap. After that the button follows the touch.
void ZOQHelperBtn::touchesMoved(const ui::Touch& touch) {
    ui::Point p = touch.locationInView(superview());
    if (_touchCount == 0) {
        _touchCount = 1;
        return;
    }
    if (_touchCount == 1) {
        if (distance(p, center()) < 30) return;
        _touchCount = 2;
    }
    if (touch.view != this) return;
    // Alpha 0.5 marks the half-hidden look. Stepping to 0.51 swaps in the centre image just once,
    // until a snap onto the left or right edge restores 0.5.
    if (alpha() == 0.5) {
        setAlpha(0.51);
        useImage("ks_suIcon_center.png", 0, 0);
    }
    _isMoving = true;
    _btnAnimations = 4;
    starMoveToCenter(p);
}

// Clears the move count for the next touch. _isMoving, set only by a real drag, decides between
// snapping and opening the user centre.
void ZOQHelperBtn::endDo() {
    _touchCount = 0;
    recordScreenStatus();
    if (_isMoving) {
        _isMoving = false;
        _btnAnimations = checkingDirection();
        startAnimation(_btnAnimations);
    } else {
        doShowHelperVC();
    }
}

// Returns 0 for left, 1 top, 2 right, 3 bottom and 4 for no snap. Near a corner the closer edge
// wins, and on a tie the side edge does. On a 375 by 667 screen, centre (350, 20) is 25 from the
// right and 20 from the top, so the result is 1.
int ZOQHelperBtn::checkingDirection() const {
    ui::Point c = center();
    double left = c.x, right = single(_width - c.x), top = c.y, bottom = single(_height - c.y);
    if (right <= kSnapDistance) {
        if (bottom < right) return 3;
        if (top < right) return 1;
        return 2;
    }
    if (left <= kSnapDistance) {
        if (top < left) return 1;
        if (left > bottom) return 3;
        return 0;
    }
    if (bottom < kSnapDistance) return 3;
    if (top < kSnapDistance) return 1;
    return 4;
}

void ZOQHelperBtn::startAnimation(int direction) {
    if (direction == 4) {
        setStatus(1);
        return;
    }
    // Status 0 lets the centre stay on an edge; with 1 left over, the next recordScreenStatus()
    // would pull the button back in.
    setStatus(0);
    ui::View::animate(0.1, [this, direction] {
        ui::Point c = center();
        switch (direction) {
            case 0: {
                const platform::DeviceInfo& device = platform::DeviceInfo::current();
                bool modern = std::atof(device.systemVersion.c_str()) >= 11;
                // In landscape, on system 11 or later with a bottom safe area, the left rest is 60
                // points in, fully visible and with the drag look kept.
                if (modern && device.bottomSafeAreaInset > 0 && _screenFlag == 0) {
                    setCenter({kSnapDistance, c.y});
                    setStatus(1);
                } else {
                    setCenter({0, c.y});
                    useImage("ks_suIcon_left.png", 0, 30);
                    setAlpha(0.5);
                }
                break;
            }
            case 1:
                // In portrait the top snap stops 60 points down and counts as free (4, status 1);
                // in landscape the centre goes to the edge itself.
                if (_screenFlag == 1) {
                    setCenter({c.x, kSnapDistance});
                    _btnAnimations = 4;
                    setStatus(1);
                } else {
                    setCenter({c.x, 0});
                }
                break;
            case 2:
                setCenter({_width, c.y});
                setAlpha(0.5);
                useImage("ks_suIcon_right.png", 30, 0);
                break;
            case 3:
                setCenter({c.x, _height});
                break;
            default:
                break;
        }
    });
}

void ZOQHelperBtn::doShowHelperVC() {
    if (userCentreOpener()) {
        hide();
        userCentreOpener()();
        return;
    }
    destoryWindowNow();
    _keyWindow = ui::Window::create(ui::Application::shared().mainScreenBounds());
    _keyWindow->setBackgroundColor(ui::Color::white(1));
    _keyWindow->setRootViewController(ui::ViewController::create().get());
    _keyWindow->setHidden(false);
    _keyWindow->setWindowLevel(ZOQWindowManager::interfaceWindowLevel());
    _keyWindow->setTag(ZOQWindowManager::interfaceWindowTag());
    ui::Application::shared().addWindow(_keyWindow.get());
    hide();

    auto tabs = ui::make<KSSuTabBarVC>();
    tabs->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    // The blocks reach the button only while it is the shared one.
    tabs->logoutBlock = [] {
        ZOQHelperBtn* button = sharedButton().get();
        if (!button) return;
        if (button->failedBlock) button->failedBlock(std::string("注销"), "-9");
        button->stopTimer();
        button->destoryWindow();
    };
    tabs->backBlock = [](bool showButton) {
        ZOQHelperBtn* button = sharedButton().get();
        if (!button) return;
        button->destoryWindow();
        if (showButton && !ShareVale::sharedInstance()->isHideSuspend) show();
    };
    _keyWindow->rootViewController()->presentViewController(tabs.get(), false);
}

void ZOQHelperBtn::destoryWindow() {
    // The local reference keeps the window alive through the animation, even if _keyWindow is
    // cleared or replaced meanwhile.
    ge::RefPtr<ui::Window> window = _keyWindow;
    if (!window) return;
    ui::View::animate(
        0.3, [window] { window->setBackgroundColor(ui::Color::clear()); },
        [window](bool) {
            window->setRootViewController(nullptr);
            window->setHidden(true);
            ui::Application::shared().removeWindow(window.get());
            ZOQHelperBtn* button = sharedButton().get();
            // A tap during the fade may already have opened another window; only the one that
            // faded is cleared.
            if (button && button->_keyWindow == window) button->_keyWindow = nullptr;
        });
}

void ZOQHelperBtn::destoryWindowNow() {
    if (!_keyWindow) return;
    _keyWindow->setRootViewController(nullptr);
    ui::Application::shared().removeWindow(_keyWindow.get());
    _keyWindow = nullptr;
}

void ZOQHelperBtn::startTimer() {
    sdk_log::debug("开启定时器");
    requestTimer();
}

void ZOQHelperBtn::stopTimer() {
    if (_timer) _timer->invalidate();
    _timer = nullptr;
}

void ZOQHelperBtn::requestTimer() {
    // One timer: a second start replaces the first instead of doubling the
    // reports.
    stopTimer();
    ge::RefPtr<ui::Timer> timer = ui::Timer::scheduled(kReportInterval, true, [](ui::Timer* fired) {
        ge::RefPtr<ui::Timer> held(fired);
        KSLoginAPI::doUploadUserOlineTimeBlock([held](const std::optional<std::string>& message) {
            // A reply for a timer that was stopped or replaced meanwhile
            // (or whose button is gone) shows nothing.
            ZOQHelperBtn* button = sharedButton().get();
            if (!button || button->_timer != held) return;
            // Reports end as soon as the stop view is due, while _timer stays set until the player
            // confirms and stopTimer() clears it.
            held->invalidate();
            ui::Rect screen = ui::Application::shared().mainScreenBounds();
            ge::RefPtr<KSGameOverView> stop = KSGameOverView::create(screen, message);
            stop->backBlock = [] {
                ZOQHelperBtn::hide();
                platform::NotificationCenter::defaultCenter().post("kREVIDNotiViewDestoryed");
                ShareVale::sharedInstance()->setLoginStyle(2);
                ZOQHelperBtn* current = ZOQHelperBtn::shared();
                if (current->failedBlock) current->failedBlock(std::string("注销"), "-9");
                current->stopTimer();
            };
            if (ui::Window* window = ZOQWindowManager::topVisibleWindow()) window->addSubview(stop.get());
        });
    });
    _timer = timer;
}

ge::RefPtr<KSGameOverView> KSGameOverView::create(const ui::Rect& frame, const std::optional<std::string>& text) {
    return ui::make<KSGameOverView>(frame, text);
}

KSGameOverView::KSGameOverView(const ui::Rect& frame, const std::optional<std::string>& message) : text(message) {
    setFrame(frame);
    setAccessibilityId("KSGameOverView");
    setBackgroundColor({0, 0, 0, 0.2});
    ge::RefPtr<ui::View> box = ui::View::create({0, 0, 260, 200});
    box->setBackgroundColor(ui::Color::white(1.0));
    box->layer().cornerRadius = 5;
    box->setClipsToBounds(true);
    box->setCenter({frame.width / 2, frame.height / 2});
    addSubview(box.get());

    ge::RefPtr<ui::Label> title = ui::Label::create();
    title->setText("温馨提示");
    title->setFont(ui::Font::boldSystem(18));
    ui::Size titleSize = ui::measureText("温馨提示", title->font(), 0, 1);
    title->setFrame({(260 - titleSize.width) / 2, 20, titleSize.width, titleSize.height});
    box->addSubview(title.get());

    _confirm = ui::Button::create({0, 160, 260, 40});
    _confirm->setTitle("确定");
    _confirm->setTitleColor(ui::Color::white(1.0));
    _confirm->setBackgroundColor({0x61 / 255.0, 0x37 / 255.0, 0xE7 / 255.0, 1});
    _confirm->setAccessibilityId("doBtnClick");
    _confirm->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doBtnClick(); });
    box->addSubview(_confirm.get());

    double top = title->frame().maxY() + 10;
    // The body fills the space between title and button, leaving 10 points above the button. With
    // a title ending at 42, top is 52 and the height 98, so the text ends at 150 and the button
    // starts at 160.
    _body = ui::Label::create({10, top, 240, 200 - top - 40 - 10});
    _body->setNumberOfLines(0);
    _body->setTextAlignment(ui::TextAlignment::Center);
    _body->setFont(ui::Font::system(15));
    _body->setText(text.value_or(""));
    box->addSubview(_body.get());
}

void KSGameOverView::doBtnClick() {
    // Removal may drop the last reference to the view, so this one keeps it alive until the method
    // returns.
    ge::RefPtr<KSGameOverView> keep(this);
    if (backBlock) backBlock();
    removeFromSuperview();
}

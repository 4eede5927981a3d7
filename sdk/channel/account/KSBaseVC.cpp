/*
 * Builds the navigation bar parts of the SDK's screens and decides how a tap on back leaves a
 * screen. KSBaseVC puts a back button into its own navigation item when its view loads, and
 * popAction() later chooses between popping and dismissing. KSNavigationController instead equips
 * the controllers pushed on it, and its button pops. KSBaseVC follows its changes to the
 * navigation item with navigationItemChanged(). KSBaseNav adds no buttons and leaves orientation
 * to its top controller.
 */
#include "channel/account/KSBaseVC.h"

#include "channel/account/KSFormParts.h"
#include "channel/core/KSViewHelpers.h"

namespace ui = platform::ui;

namespace {

ge::RefPtr<ui::Label> titleLabel(const ui::Rect& frame, const std::string& text) {
    auto label = ui::Label::create(frame);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::boldSystem(20));
    label->setTextColor(ui::Color::black());
    label->setText(text);
    return label;
}

}  // namespace

// --- KSBaseVC ------------------------------------------------------------------------

void KSBaseVC::viewDidLoad() {
    ViewController::viewDidLoad();
    createLeftItem();
}

// The fresh label is not installed here: the navigation item keeps the title view it has until
// setTitle() runs again and puts the new label in.
void KSBaseVC::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    _titlelable = titleLabel({0, 0, 95, 30}, "");
}

void KSBaseVC::createLeftItem() {
    auto container = ui::View::create({15, 0, 70, 30});
    auto back = ui::Button::create({0, 2, 30, 25});
    back->setImage(sdkImageNamed("KS_nav_back").get());
    back->setAccessibilityId("KS_nav_back");
    // The action holds a bare `this`. The button hangs from this controller's own navigation item,
    // so a counted reference would close a cycle and keep the controller alive.
    back->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { popAction(); });
    container->addSubview(back.get());
    navigationItem().leftBarButtonItem = ui::BarButtonItem::create(container.get());
    navigationItemChanged();
}

// Puts an item around an empty view in the left slot instead of clearing it, so the slot stays
// filled but shows nothing to tap.
void KSBaseVC::hiddenLeftBtn() {
    navigationItem().leftBarButtonItem = ui::BarButtonItem::create(ui::View::create().get());
    navigationItemChanged();
}

void KSBaseVC::popAction() {
    // The controller may go with its navigation controller: keep it to the end.
    ge::RefPtr<KSBaseVC> keep(this);
    // Comes before the check for a navigation controller, so the button goes even when there is
    // nothing to pop or dismiss.
    hiddenLeftBtn();
    ui::NavigationController* navigation = navigationController();
    if (!navigation) return;
    // The title view made by SetBarTitleViewWithTitle() is looked up in the bar by its tag and
    // taken out before the transition starts.
    if (ui::View* titleView = navigation->navigationBar()->viewWithTag(kTitleViewTag)) titleView->removeFromSuperview();
    // With one controller on the stack this screen is the root and the whole navigation controller
    // is dismissed; with two or more, one is popped.
    if (navigation->viewControllers().size() == 1) {
        navigation->dismissViewController(true);
    } else {
        navigation->popViewController(true);
    }
}

void KSBaseVC::hiddenNavBar(bool hidden) {
    if (ui::NavigationController* navigation = navigationController()) navigation->setNavigationBarHidden(hidden, false);
}

// The parts fill the 120 wide container: icon from 0 to 20, a gap of 5, then the label from 25 to
// 120. Without a navigation controller the container keeps its frame at the origin.
void KSBaseVC::SetBarTitleViewWithTitle(const std::string& title, ui::Image* image) {
    auto container = ui::View::create({0, 0, 120, 30});
    container->setTag(kTitleViewTag);
    if (ui::NavigationController* navigation = navigationController()) {
        const ui::Rect bar = navigation->navigationBar()->bounds();
        container->setCenter({bar.width / 2, bar.height / 2});
    }
    auto label = titleLabel({25, 0, 95, 30}, title);
    auto icon = ui::ImageView::create(image);
    icon->setFrame({0, 0, 20, 20});
    // Moves the icon only vertically: the label's centre is at y 15, so the 20 high icon goes from
    // 0-20 to 5-25.
    icon->setCenter({icon->center().x, label->center().y});
    container->addSubview(label.get());
    container->addSubview(icon.get());
    navigationItem().titleView = container.get();
    navigationItemChanged();
}

void KSBaseVC::setTitle(const std::string& title) {
    // A title may be set before the first appearance, when viewWillAppear() has not made the label
    // yet.
    if (!_titlelable) _titlelable = titleLabel({0, 0, 95, 30}, "");
    _titlelable->setText(title);
    navigationItem().titleView = _titlelable.get();
    navigationItemChanged();
}

bool KSBaseVC::shouldChangeCharacters(platform::TextInputControl* control, size_t, size_t,
                                      const std::u16string& replacement) {
    // Matches only a replacement that is exactly one newline; a longer text that contains one,
    // such as "ab\n", is let through.
    if (replacement == u"\n") {
        control->resignFirstResponder();
        return false;
    }
    return true;
}

void KSBaseVC::touchesBegan(const ui::Touch&) {
    // Asks first whether the view is loaded, so that a touch does not reach for view() too early.
    if (isViewLoaded()) ks_form::endEditing(view());
}

// --- KSNavigationController --------------------------------------------------------------

ge::RefPtr<KSNavigationController> KSNavigationController::create(ui::ViewController* root) {
    return createWithRoot<KSNavigationController>(root);
}

void KSNavigationController::viewDidLoad() {
    NavigationController::viewDidLoad();
    ui::NavigationBar* bar = navigationBar();
    bar->setTitleColor(ui::Color::black());
    bar->setShadowImage(imageWithColor(ks_color::colorWithHexString("#f0f0f0")).get());
    bar->setBarTintColor(ui::Color::white(1));
}

// The first controller becomes the root and gets no back button, since there is nothing below it
// to return to. Later ones get the button and the hidden bottom bar before the base class starts
// the push. A null controller goes to the base class untouched.
bool KSNavigationController::pushViewController(ui::ViewController* controller, bool) {
    if (controller && !viewControllers().empty()) {
        addbackBtn(controller);
        controller->setHidesBottomBarWhenPushed(true);
    }
    return NavigationController::pushViewController(controller, true);
}

void KSNavigationController::addbackBtn(ui::ViewController* controller) {
    auto back = ui::Button::create({0, 0, 25, 25});
    back->setImage(sdkImageNamed("KS_nav_back.png").get());
    back->setAccessibilityId("KS_nav_back");
    // The button belongs to the pushed controller's item: it asks that
    // controller for its navigation controller when tapped.
    back->addAction(ui::ControlEvent::TouchUpInside, [controller](ui::Control*) {
        // The cast gives null when the controller has no navigation controller or one of another
        // class, and the tap then does nothing.
        if (auto* navigation = dynamic_cast<KSNavigationController*>(controller->navigationController())) {
            navigation->backBtnClick();
        }
    });
    controller->navigationItem().leftBarButtonItem = ui::BarButtonItem::create(back.get());
}

void KSNavigationController::backBtnClick() { popViewController(true); }

// --- KSBaseNav -------------------------------------------------------------------------------

ge::RefPtr<KSBaseNav> KSBaseNav::create(ui::ViewController* root) { return createWithRoot<KSBaseNav>(root); }

void KSBaseNav::viewDidLoad() {
    NavigationController::viewDidLoad();
    navigationBar()->setTintColor(ui::Color::white(1));
}

// This and the next two methods ask the top controller at each call, so the answer follows pushes
// and pops. An empty stack falls back to the base class.
bool KSBaseNav::shouldAutorotate() const {
    ui::ViewController* top = topViewController();
    return top ? top->shouldAutorotate() : NavigationController::shouldAutorotate();
}

unsigned int KSBaseNav::supportedInterfaceOrientations() const {
    ui::ViewController* top = topViewController();
    return top ? top->supportedInterfaceOrientations() : NavigationController::supportedInterfaceOrientations();
}

unsigned int KSBaseNav::preferredInterfaceOrientationForPresentation() const {
    ui::ViewController* top = topViewController();
    return top ? top->preferredInterfaceOrientationForPresentation()
               : NavigationController::preferredInterfaceOrientationForPresentation();
}

bool KSBaseNav::gestureRecognizerShouldBegin() const {
    if (viewControllers().size() == 1) return false;
    return !isInTransition();
}

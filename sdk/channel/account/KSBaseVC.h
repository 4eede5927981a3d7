#pragma once
// The controllers the channel SDK's screens build on:
// - KSBaseVC: a back button at the left of the bar (the only controller of
//   its navigation controller dismisses that, a pushed one pops), a title
//   label made anew at each appearance, a title view with an icon (tag
//   10001), the return key ending editing, a touch ending editing;
// - KSNavigationController: white bar, black titles, a "#f0f0f0" line
//   under the bar, a back button on every pushed controller, and every
//   push animated;
// - KSBaseNav: white bar, and the orientation answers of its top
//   controller.
#include <string>

#include "app/TextInputControl.h"
#include "views/Controls.h"
#include "views/NavigationController.h"

class KSBaseVC : public platform::ui::ViewController, public platform::TextInputControlDelegate {
public:
    static constexpr int kTitleViewTag = 10001;

    const char* className() const override { return "KSBaseVC"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void createLeftItem();
    void hiddenLeftBtn();
    virtual void popAction();
    void hiddenNavBar(bool hidden);
    void SetBarTitleViewWithTitle(const std::string& title, platform::ui::Image* image);
    // Shows the text in the title label (the controller's own title stays).
    void setTitle(const std::string& title);
    platform::ui::Label* titlelable() const { return _titlelable.get(); }

    // Text fields whose delegate this controller is.
    bool shouldChangeCharacters(platform::TextInputControl* control, size_t location, size_t length,
                                const std::u16string& replacement) override;
    bool shouldBeginEditing(platform::TextInputControl*) override { return true; }
    void touchesBegan(const platform::ui::Touch& touch) override;

private:
    ge::RefPtr<platform::ui::Label> _titlelable;
};

class KSNavigationController : public platform::ui::NavigationController {
public:
    static ge::RefPtr<KSNavigationController> create(platform::ui::ViewController* root);
    const char* className() const override { return "KSNavigationController"; }
    void viewDidLoad() override;
    // Animated whatever `animated` says.
    bool pushViewController(platform::ui::ViewController* controller, bool animated) override;
    void addbackBtn(platform::ui::ViewController* controller);
    void backBtnClick();
};

class KSBaseNav : public platform::ui::NavigationController {
public:
    static ge::RefPtr<KSBaseNav> create(platform::ui::ViewController* root);
    const char* className() const override { return "KSBaseNav"; }
    void viewDidLoad() override;
    bool shouldAutorotate() const override;
    unsigned int supportedInterfaceOrientations() const override;
    unsigned int preferredInterfaceOrientationForPresentation() const override;
    // Whether a swipe back may begin: not on the root, not in a transition.
    bool gestureRecognizerShouldBegin() const;
};

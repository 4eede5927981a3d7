#pragma once
// View controllers: a lazily made root view, the appearance calls, and
// modal presentation. A presented controller's view is put over its
// presenter's window (full screen, on top); presenting and dismissing take
// 0.3 s of the toolkit's clock when animated and end at its next pass
// otherwise, and their completions run then. A controller presents one
// controller at a time; dismissing a controller dismisses those it
// presented too.
#include <functional>
#include <string>

#include "core/Ref.h"
#include "core/RefPtr.h"
#include "views/View.h"

namespace platform {
class AlertController;
}

namespace platform::ui {

enum class ModalPresentationStyle { FullScreen, OverCurrentContext };

class NavigationController;

// A bar button item: here always one that shows a custom view.
class BarButtonItem : public ge::Ref {
public:
    static ge::RefPtr<BarButtonItem> create(View* customView);
    View* customView() const { return _customView.get(); }

private:
    ge::RefPtr<View> _customView;
};

// What a controller shows in its navigation controller's bar: a left and a
// right item and a title view (or a title text when it has none).
struct NavigationItem {
    ge::RefPtr<BarButtonItem> leftBarButtonItem;
    ge::RefPtr<BarButtonItem> rightBarButtonItem;
    ge::RefPtr<View> titleView;
    std::string title;
};

// Orientation masks, as the platform numbers them.
namespace orientation {
constexpr unsigned int kPortrait = 2;
constexpr unsigned int kLandscape = 24;
constexpr unsigned int kAll = 30;
}  // namespace orientation

class ViewController : public Responder {
public:
    static constexpr double kTransitionDuration = 0.3;

    static ge::RefPtr<ViewController> create() { return make<ViewController>(); }
    ViewController();
    ~ViewController() override;
    // Live controllers (leak checks).
    static size_t liveCount();

    // The root view, made (loadView, then viewDidLoad) on first use.
    View* view();
    bool isViewLoaded() const { return _view != nullptr; }
    virtual const char* className() const { return "ViewController"; }

    // Makes the root view: full screen, clear. Override to make another.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}

    ModalPresentationStyle modalPresentationStyle() const { return _style; }
    void setModalPresentationStyle(ModalPresentationStyle style) { _style = style; }

    // False (logged) when this controller already presents one, is not on
    // screen, or `controller` is on screen already.
    bool presentViewController(ViewController* controller, bool animated,
                               std::function<void()> completion = nullptr);
    // Dismisses the controller this one presented, or this one when it
    // presents none; false when neither is presented.
    virtual bool dismissViewController(bool animated, std::function<void()> completion = nullptr);
    // Shows an alert over this controller (the platform's alert presenter).
    void presentAlert(AlertController* alert, bool animated);

    // --- navigation -------------------------------------------------------
    NavigationItem& navigationItem() { return _navigationItem; }
    // Shows the item again in the bar, when this controller is on top of a
    // navigation controller (after changing the item).
    void navigationItemChanged();
    // The navigation controller whose stack holds this one, or null.
    NavigationController* navigationController() const { return _navigationController; }
    bool hidesBottomBarWhenPushed() const { return _hidesBottomBar; }
    void setHidesBottomBarWhenPushed(bool hides) { _hidesBottomBar = hides; }

    // --- orientation answers -------------------------------------------------
    virtual bool shouldAutorotate() const { return true; }
    virtual unsigned int supportedInterfaceOrientations() const { return orientation::kAll; }
    // One orientation (a single bit of the mask).
    virtual unsigned int preferredInterfaceOrientationForPresentation() const { return orientation::kPortrait; }

    ViewController* presentedViewController() const { return _presented.get(); }
    ViewController* presentingViewController() const { return _presenting; }
    // The window the controller's view is in, or null.
    Window* window() const;
    // Whether the view is on screen (in a window).
    bool isOnScreen() const;

    Responder* nextResponder() const override;

private:
    friend class Window;
    friend class NavigationController;
    void removeFromScreen(bool animated);

    ge::RefPtr<View> _view;
    ge::RefPtr<ViewController> _presented;
    ViewController* _presenting = nullptr;
    ModalPresentationStyle _style = ModalPresentationStyle::FullScreen;
    bool _isRoot = false;
    NavigationItem _navigationItem;
    NavigationController* _navigationController = nullptr;
    bool _hidesBottomBar = false;
};

}  // namespace platform::ui

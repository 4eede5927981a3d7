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

    ViewController* presentedViewController() const { return _presented.get(); }
    ViewController* presentingViewController() const { return _presenting; }
    // The window the controller's view is in, or null.
    Window* window() const;
    // Whether the view is on screen (in a window).
    bool isOnScreen() const;

    Responder* nextResponder() const override;

private:
    friend class Window;
    void removeFromScreen(bool animated);

    ge::RefPtr<View> _view;
    ge::RefPtr<ViewController> _presented;
    ViewController* _presenting = nullptr;
    ModalPresentationStyle _style = ModalPresentationStyle::FullScreen;
    bool _isRoot = false;
};

}  // namespace platform::ui

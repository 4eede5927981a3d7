/*
 * Makes a controller's root view on first use and runs modal presentation. A presenter holds the
 * controller it presents, while the link back is a bare pointer, so chains of presented
 * controllers are owned from the bottom up. Presenting and dismissing change the view tree and
 * these links at once; only the "did" calls and completions wait for the shared clock.
 */
#include "views/ViewController.h"

#include <atomic>
#include <vector>

#include "app/AlertController.h"
#include "core/Log.h"
#include "views/Clock.h"
#include "views/Window.h"

namespace platform::ui {
namespace {
std::atomic<size_t> gLiveControllers{0};
}

ViewController::ViewController() { ++gLiveControllers; }

// The view may live on in a superview, and the presented controller with another holder, so both
// back pointers are cleared. This controller's own presenter needs no update: while it presents
// this one, it holds a reference.
ViewController::~ViewController() {
    if (_view) _view->_controller = nullptr;
    if (_presented) _presented->_presenting = nullptr;
    --gLiveControllers;
}

ge::RefPtr<BarButtonItem> BarButtonItem::create(View* customView) {
    auto item = ge::RefPtr<BarButtonItem>::adopt(new BarButtonItem());
    item->_customView = customView;
    return item;
}

size_t ViewController::liveCount() { return gLiveControllers.load(); }

View* ViewController::view() {
    if (!_view) {
        loadView();
        // Covers a loadView override that leaves no view.
        if (!_view) _view = View::create(Application::shared().mainScreenBounds());
        // Linked before viewDidLoad, which may then call view() without loading again. A loadView
        // override must not call view() while none is set, since that would call loadView again
        // without end.
        _view->_controller = this;
        viewDidLoad();
    }
    return _view.get();
}

void ViewController::loadView() { _view = View::create(Application::shared().mainScreenBounds()); }

// Reads _view rather than view(), so asking about the window doesn't load anything.
Window* ViewController::window() const { return _view ? _view->window() : nullptr; }

bool ViewController::isOnScreen() const { return window() != nullptr; }

// Goes past its own view: the view names this controller as its next responder, so returning it
// would loop.
Responder* ViewController::nextResponder() const { return _view ? _view->superview() : nullptr; }

bool ViewController::presentViewController(ViewController* controller, bool animated,
                                           std::function<void()> completion) {
    if (!controller || controller == this) return false;
    if (_presented) {
        ge::log("%s: already presents %s, not presenting %s", className(), _presented->className(),
                controller->className());
        return false;
    }
    Window* host = window();
    if (!host) {
        ge::log("%s: not on screen, cannot present %s", className(), controller->className());
        return false;
    }
    if (controller->_presenting || controller->isOnScreen()) {
        ge::log("%s: %s is on screen already", className(), controller->className());
        return false;
    }
    // Loads the view if needed, so viewDidLoad runs before viewWillAppear, and both run before the
    // view is in the window.
    View* view = controller->view();
    view->setFrame(host->bounds());
    controller->viewWillAppear(animated);
    host->addSubview(view);
    _presented = controller;
    controller->_presenting = this;
    view->layoutIfNeeded();
    // Keeps the controller alive until the clock call, even if it is dismissed and released before
    // then.
    ge::RefPtr<ViewController> keep(controller);
    Clock::shared().after(animated ? kTransitionDuration : 0,
                          [keep, animated, completion = std::move(completion)] {
                              keep->viewDidAppear(animated);
                              if (completion) completion();
                          });
    return true;
}

bool ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    // If A presents B and B presents C, A dismisses B and C, while B or C dismisses just C.
    ViewController* target = _presented ? _presented.get() : (_presenting ? this : nullptr);
    if (!target) return false;
    // The target and everything it presented, bottom up.
    std::vector<ge::RefPtr<ViewController>> chain;
    for (ViewController* c = target; c; c = c->_presented.get()) chain.emplace_back(c);
    // The topmost goes first: C's view leaves before B's.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->viewWillDisappear(animated);
        if ((*it)->_view) (*it)->_view->removeFromSuperview();
    }
    // Read before the loop below clears the link.
    ViewController* presenter = target->_presenting;
    // The chain's references keep the controllers alive while the links that owned them are cut.
    for (auto& c : chain) {
        c->_presented = nullptr;
        c->_presenting = nullptr;
    }
    if (presenter) presenter->_presented = nullptr;  // may free the target: the chain keeps it
    // The closure takes over the chain, so the controllers live until viewDidDisappear, which runs
    // from the target upwards.
    Clock::shared().after(animated ? kTransitionDuration : 0,
                          [chain = std::move(chain), animated, completion = std::move(completion)] {
                              for (auto& c : chain) c->viewDidDisappear(animated);
                              if (completion) completion();
                          });
    return true;
}

// Neither this controller nor its window is passed on, and none of the checks of
// presentViewController apply here.
void ViewController::presentAlert(AlertController* alert, bool animated) {
    AlertPresenter::shared().present(alert, animated);
}

}  // namespace platform::ui

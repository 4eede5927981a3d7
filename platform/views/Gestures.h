#pragma once
// Tap and pan recognisers. A recogniser on a view watches the touches that
// begin on the view or its subviews; when it recognises, its actions run
// and (by default) the view's own touch calls for that touch are cancelled.
// A tap is a touch that ends within 10 points of where it began; a pan
// begins once the touch has moved more than 10 points and then reports
// every move and its end.
#include <functional>
#include <vector>

#include "core/Ref.h"
#include "core/RefPtr.h"
#include "views/ViewTypes.h"

namespace platform::ui {

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

class GestureRecognizer : public ge::Ref {
public:
    using Action = std::function<void(GestureRecognizer*)>;
    static constexpr double kMovementThreshold = 10.0;

    void addAction(Action action) { _actions.push_back(std::move(action)); }
    GestureState state() const { return _state; }
    View* view() const { return _view; }
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool cancelsTouchesInView() const { return _cancelsTouches; }
    void setCancelsTouchesInView(bool cancels) { _cancelsTouches = cancels; }
    // The current touch's location in `view`'s coordinates.
    Point locationInView(const View* view) const { return _touch.locationInView(view); }
    virtual bool isTap() const { return false; }

    // Called by the touch dispatch (Application::handleTouch). True when
    // the recogniser took the touch over from the view in this call.
    virtual bool touchesBegan(const Touch& touch);
    virtual bool touchesMoved(const Touch& touch);
    virtual bool touchesEnded(const Touch& touch);
    virtual void touchesCancelled(const Touch& touch);

protected:
    void setState(GestureState state);
    void fire();

    Touch _touch;
    Point _start;
    GestureState _state = GestureState::Possible;

private:
    friend class View;
    View* _view = nullptr;
    bool _enabled = true;
    bool _cancelsTouches = true;
    std::vector<Action> _actions;
};

class TapGestureRecognizer : public GestureRecognizer {
public:
    static ge::RefPtr<TapGestureRecognizer> create(Action action);
    bool isTap() const override { return true; }
    bool touchesMoved(const Touch& touch) override;
    bool touchesEnded(const Touch& touch) override;
};

class PanGestureRecognizer : public GestureRecognizer {
public:
    static ge::RefPtr<PanGestureRecognizer> create(Action action);
    // How far the touch moved since the pan began (in the view's superview
    // coordinates, which is the window's scale).
    Point translation() const { return {_touch.location.x - _start.x, _touch.location.y - _start.y}; }
    bool touchesMoved(const Touch& touch) override;
    bool touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;
};

}  // namespace platform::ui

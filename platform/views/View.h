#pragma once
// The toolkit's view tree, a stand-in for the phone's view framework that
// the SDK's screens are written against. Views keep frames in their
// superview's points (origin at the top left), a background, a layer's
// corner radius, border and contents image, and their subviews (retained).
// Touches find their view by the framework's hit-test rules: a hidden view,
// one that takes no touches or is almost transparent is skipped with its
// subviews, and a subview outside its superview's bounds is not reached.
// Nothing is drawn here: the engine draws the window stack over the game
// (the runtime's view overlay), and tests read the tree. Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "core/Ref.h"
#include "core/RefPtr.h"
#include "views/Gestures.h"
#include "views/Image.h"
#include "views/Layout.h"
#include "views/ViewTypes.h"

namespace platform::ui {

class ViewController;

// What receives touches: views and their controllers. By default a touch
// goes on to the next responder (a view's controller, else its superview).
class Responder : public ge::Ref {
public:
    virtual Responder* nextResponder() const { return nullptr; }
    virtual void touchesBegan(const Touch& touch);
    virtual void touchesMoved(const Touch& touch);
    virtual void touchesEnded(const Touch& touch);
    virtual void touchesCancelled(const Touch& touch);
};

// The layer's look, as data.
struct Layer {
    double cornerRadius = 0;
    bool masksToBounds = false;
    double borderWidth = 0;
    Color borderColor = Color::black();
    ge::RefPtr<Image> contents;  // stretched over the view's bounds
};

class View : public Responder {
public:
    // A new view, held by the caller.
    static ge::RefPtr<View> create(const Rect& frame = {});
    ~View() override;

    // Live views in the process (the leak checks of tests and benchmarks).
    static size_t liveCount();

    // --- geometry -------------------------------------------------------
    const Rect& frame() const { return _frame; }
    void setFrame(const Rect& frame);
    Rect bounds() const { return {0, 0, _frame.width, _frame.height}; }
    Point center() const { return {_frame.midX(), _frame.midY()}; }
    void setCenter(Point center);
    // A point or rectangle of this view's coordinates in `other`'s (the
    // window's when null); views of different trees are compared through
    // their root views' origins.
    Point convertPoint(Point point, const View* other) const;
    Point convertPointFrom(Point point, const View* other) const;
    Rect convertRect(const Rect& rect, const View* other) const;
    // The frame in the window's (or the tree root's) coordinates.
    Rect frameInWindow() const { return convertRect(bounds(), nullptr); }

    // --- look -----------------------------------------------------------
    bool isHidden() const { return _hidden; }
    void setHidden(bool hidden) { _hidden = hidden; }
    double alpha() const { return _alpha; }
    void setAlpha(double alpha) { _alpha = alpha; }
    const Color& backgroundColor() const { return _background; }
    void setBackgroundColor(const Color& color) { _background = color; }
    Layer& layer() { return _layer; }
    const Layer& layer() const { return _layer; }
    bool clipsToBounds() const { return _layer.masksToBounds; }
    void setClipsToBounds(bool clips) { _layer.masksToBounds = clips; }

    // --- identity -------------------------------------------------------
    int tag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    // A name tests find the view by (the outlet's name, as a rule).
    const std::string& accessibilityId() const { return _accessibilityId; }
    void setAccessibilityId(const std::string& id) { _accessibilityId = id; }
    // A short name of the view's kind for dumps ("View", "Label", ...).
    virtual const char* kindName() const { return "View"; }

    // --- the tree -------------------------------------------------------
    View* superview() const { return _superview; }
    const std::vector<ge::RefPtr<View>>& subviews() const { return _subviews; }
    // Adds on top (moving the view from its old superview); nothing when
    // the view is this one or one of its ancestors.
    bool addSubview(View* view);
    bool insertSubviewAt(View* view, size_t index);
    void removeFromSuperview();
    void bringSubviewToFront(View* view);
    // This view or the first descendant with the tag (depth first).
    View* viewWithTag(int tag);
    bool isDescendantOf(const View* ancestor) const;
    // The window this view is in, or null.
    virtual Window* window() const;
    // The controller whose root view this is, or null.
    ViewController* viewController() const { return _controller; }

    // --- touches ----------------------------------------------------------
    bool isUserInteractionEnabled() const { return _userInteraction; }
    void setUserInteractionEnabled(bool enabled) { _userInteraction = enabled; }
    virtual bool pointInside(Point point) const;
    // The deepest view under the point (in this view's coordinates) that
    // takes touches, or null.
    virtual View* hitTest(Point point);
    Responder* nextResponder() const override;

    void addGestureRecognizer(GestureRecognizer* recognizer);
    void removeGestureRecognizer(GestureRecognizer* recognizer);
    const std::vector<ge::RefPtr<GestureRecognizer>>& gestureRecognizers() const { return _recognizers; }
    // Whether the view handles touch-up itself (controls): the tap
    // recognisers of its ancestors then leave its touches alone.
    virtual bool isControl() const { return false; }

    // --- layout -----------------------------------------------------------
    // The size the view wants when no constraint gives one (a label's
    // text); the frame's size by default.
    virtual Size intrinsicContentSize() const { return _frame.size(); }
    // Constraints that place this view (see views/Layout.h).
    std::vector<LayoutConstraint>& constraints() { return _constraints; }
    const std::vector<LayoutConstraint>& constraints() const { return _constraints; }
    // Places this view's subtree by its constraints.
    void layoutIfNeeded();
    // After the subviews were placed: views that lay out by hand.
    virtual void layoutSubviews() {}

    // --- animation on the toolkit's clock ------------------------------------
    // Applies the changes at once; the completion runs once `duration`
    // seconds of the clock have passed (at the next pass for 0).
    static void animate(double duration, const std::function<void()>& changes,
                        std::function<void(bool finished)> completion = nullptr);

    View();

private:
    friend class ViewController;
    friend class Window;
    friend void solveLayout(View* root);

    Rect _frame;
    bool _hidden = false;
    double _alpha = 1.0;
    Color _background = Color::clear();
    Layer _layer;
    int _tag = 0;
    std::string _accessibilityId;
    bool _userInteraction = true;
    View* _superview = nullptr;
    ViewController* _controller = nullptr;
    std::vector<ge::RefPtr<View>> _subviews;
    std::vector<ge::RefPtr<GestureRecognizer>> _recognizers;
    std::vector<LayoutConstraint> _constraints;
};

// Makes a view of the type, held by the caller (`create` of the toolkit's
// classes; one's own view classes use it too).
template <class T, class... Args>
ge::RefPtr<T> make(Args&&... args) {
    return ge::RefPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

}  // namespace platform::ui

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
#include <cstdint>
#include <functional>
#include <map>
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
    // The shadow cast around the layer (none at opacity 0).
    Color shadowColor = Color::black();
    double shadowOpacity = 0;
    double shadowRadius = 3;
    Size shadowOffset{0, -3};
    // A mask: only the rectangle with the given corners rounded shows
    // (none when maskCorners is 0).
    Rect maskRect;
    double maskCornerRadius = 0;
    unsigned int maskCorners = 0;  // RectCorner bits
};

// Corners of a rectangle, as bits.
namespace corner {
constexpr unsigned int kTopLeft = 1, kTopRight = 2, kBottomLeft = 4, kBottomRight = 8, kAll = 15;
}  // namespace corner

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
    // The view's position: the point of the superview where its anchor lies
    // (the middle of the frame unless the anchor was moved).
    Point center() const;
    void setCenter(Point center);

    // --- anchor and rotation -------------------------------------------------
    // The frame is the untransformed box; the view turns about its anchor
    // (a unit point of its bounds, (0.5, 0.5) by default). Moving the
    // anchor keeps the position and moves the frame, as the platform does.
    Point anchorPoint() const { return _anchor; }
    void setAnchorPoint(Point anchor);
    // Radians, clockwise on the screen.
    double rotation() const { return _rotation; }
    void setRotation(double radians) { _rotation = radians; }
    // The rotation shown now: the view's own, or where its running (or
    // finished and kept) rotation animation has turned it. Drawing, hit
    // tests and point conversions use it.
    double presentationRotation() const;

    // A rotation animation on the toolkit's clock, from the shown rotation
    // to `toValue` radians (a single-precision value, as the platform's
    // animation keeps it). The view's own rotation does not change.
    struct RotationAnimation {
        float toValue = 0;
        double duration = 0.25;
        bool easeOut = false;
        // Keep the end rotation once finished (fill forwards and not removed
        // on completion); otherwise the view turns back to its own.
        bool keepsEndState = false;
        // Called once when the animation ends (true) or is replaced or
        // removed before its end (false). Not called when the view goes.
        std::function<void(bool finished)> didStop;
    };
    // Adds the animation under `key`, replacing one there.
    void addRotationAnimation(const std::string& key, RotationAnimation animation);
    bool hasAnimation(const std::string& key) const;
    // The to-value of the animation under `key` (0 when there is none).
    float animationToValue(const std::string& key) const;
    void removeAnimation(const std::string& key);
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
    // The same when the view is `width` wide (text that wraps).
    virtual Size intrinsicContentSizeForWidth(double width) const {
        (void)width;
        return intrinsicContentSize();
    }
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
    friend LayoutResult solveLayout(View* root);

    struct RunningRotation {
        RotationAnimation animation;
        double from = 0;
        double start = 0;
        uint64_t clockCall = 0;  // the pending end; 0 once ended
        uint64_t order = 0;
    };
    // A point of this view's coordinates in its superview's, and back.
    Point toSuperview(Point point) const;
    Point fromSuperview(Point point) const;
    void stopAnimation(const std::string& key, bool finished);

    Rect _frame;
    Point _anchor{0.5, 0.5};
    double _rotation = 0;
    std::map<std::string, RunningRotation> _animations;
    uint64_t _animationOrder = 0;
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

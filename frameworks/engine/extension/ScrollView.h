#pragma once
// The layer-based scroll view: a window of `viewSize` onto a container node,
// moved by one-finger drags (with rubber-banding past the edges and
// deceleration after a release), zoomed by two fingers or on request, and
// clipped to the window with the scissor test. A delegate hears of every
// scroll and zoom. The table view builds on it.
#include <cstdint>
#include <string>
#include <vector>

#include "actions/ActionTween.h"
#include "core/math/Geometry.h"
#include "core/math/Vec2.h"
#include "renderer/CustomCommand.h"
#include "scene/Layer.h"

namespace ge {
class EventListenerTouchOneByOne;
}

namespace ge::extension {

class ScrollView;

// Not owned by the view.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView* view) {}
    virtual void scrollViewDidZoom(ScrollView* view) {}
};

class ScrollView : public Layer, public ActionTweenDelegate {
public:
    // Other values (such as NONE) confine no drag and correct no axis.
    enum class Direction : int32_t { NONE = -1, HORIZONTAL = 0, VERTICAL = 1, BOTH = 2 };

    // Rubber-band factor past the edges, deceleration per frame, and the
    // smallest move in inches that starts a drag.
    static constexpr float kBounceFactor = 0.35f;
    static constexpr float kDecelerationRate = 0.95f;
    static constexpr float kDecelerationStop = 1.0f;
    static constexpr float kMoveInch = 7.0f / 160.0f;
    static constexpr float kInsetRatio = 0.2f;
    static constexpr float kAnimationDuration = 0.15f;
    // Touches a view keeps track of at most (a fourth is refused).
    static constexpr size_t kMaxTouches = 3;

    static ScrollView* create(Size size, Node* container = nullptr);
    static ScrollView* create();

    bool init() override;
    virtual bool initWithViewSize(Size size, Node* container = nullptr);
    std::string getDescription() const override;

    // --- offset and zoom -----------------------------------------------------
    void setContentOffset(Vec2 offset, bool animated = false);
    Vec2 getContentOffset();
    void setContentOffsetInDuration(Vec2 offset, float duration);
    void setZoomScale(float scale);
    void setZoomScale(float scale, bool animated);
    float getZoomScale();
    void setZoomScaleInDuration(float scale, float duration);
    void setMinScale(float minScale) { _minScale = minScale; }
    void setMaxScale(float maxScale) { _maxScale = maxScale; }
    float getMinScale() const { return _minScale; }
    float getMaxScale() const { return _maxScale; }
    Vec2 minContainerOffset();
    Vec2 maxContainerOffset();
    bool isNodeVisible(Node* node);

    using Node::pause;
    using Node::resume;
    // The container and its children stop (go on with) their actions and
    // scheduled callbacks.
    void pause(Ref* sender);
    void resume(Ref* sender);

    // --- settings ------------------------------------------------------------
    void setTouchEnabled(bool enabled) override;
    bool isTouchEnabled() const override { return _touchListener != nullptr; }
    bool isDragging() const { return _dragging; }
    bool isTouchMoved() const { return _touchMoved; }
    bool isBounceable() const { return _bounceable; }
    void setBounceable(bool bounceable) { _bounceable = bounceable; }
    Size getViewSize() const { return _viewSize; }
    void setViewSize(Size size);
    Node* getContainer() { return _container; }
    void setContainer(Node* container);
    Direction getDirection() const { return _direction; }
    virtual void setDirection(Direction direction) { _direction = direction; }
    ScrollViewDelegate* getDelegate() { return _delegate; }
    void setDelegate(ScrollViewDelegate* delegate) { _delegate = delegate; }
    bool isClippingToBounds() { return _clippingToBounds; }
    void setClippingToBounds(bool clipping) { _clippingToBounds = clipping; }
    // The rubber-band bounds: a fifth of the view beyond each edge.
    void updateInset();
    bool hasVisibleParents() const;
    // The window in world space, with negative scales folded back.
    Rect getViewRectInWorld();

    // --- node overrides ------------------------------------------------------
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    // The container's size.
    void setContentSize(const Size& size) override;
    const Size& getContentSize() const override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void updateTweenAction(float value, const std::string& key) override;

    ScrollView();
    ~ScrollView() override;

protected:
    void relocateContainer(bool animated);
    void deaccelerateScrolling(float dt);
    void performedAnimatedScroll(float dt);
    void stoppedAnimatedScroll(Node* node);
    void onBeforeDraw();
    void onAfterDraw();
    bool isVisibleWithAncestors() const { return isVisible() && hasVisibleParents(); }

    ScrollViewDelegate* _delegate = nullptr;
    Direction _direction = Direction::BOTH;
    bool _dragging = false;
    Node* _container = nullptr;  // a child of the view
    bool _touchMoved = false;
    Vec2 _maxInset;
    Vec2 _minInset;
    bool _bounceable = false;
    bool _clippingToBounds = false;
    Vec2 _scrollDistance;
    Vec2 _touchPoint;
    float _touchLength = 0.0f;
    std::vector<Touch*> _touches;  // not retained; the dispatcher holds them
    Size _viewSize;
    float _minScale = 0.0f;
    float _maxScale = 0.0f;
    Rect _parentScissorRect;
    bool _scissorRestored = false;
    CustomCommand _beforeDrawCommand;
    CustomCommand _afterDrawCommand;
};

}  // namespace ge::extension

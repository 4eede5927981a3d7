#pragma once
// The scrollable container: a clipping layout showing a window onto a larger
// inner container (which holds every child added to the scroll view) and
// moving it under drags, after a flick (inertia), back into place (bounce)
// and on request (timed or instant scrolls to an edge, a corner or a
// percentage). Moves stop at the edges of the content, or a third of the
// view's size inside them while bounce is on. A drag that starts on a child
// widget and travels more than the child-focus cancel distance takes the
// touch over and un-highlights that child.
#include <functional>
#include <string>

#include "ui/Layout.h"

namespace ge::ui {

class ScrollView : public Layout {
public:
    // SNAP_VERTICAL drags along x and SNAP_HORIZONTAL along y (list views
    // whose items fill columns or rows); values outside 0-5 scroll nothing.
    enum class Direction { NONE = 0, VERTICAL = 1, HORIZONTAL = 2, BOTH = 3, SNAP_VERTICAL = 4, SNAP_HORIZONTAL = 5 };
    enum class EventType {
        SCROLL_TO_TOP = 0,
        SCROLL_TO_BOTTOM = 1,
        SCROLL_TO_LEFT = 2,
        SCROLL_TO_RIGHT = 3,
        SCROLLING = 4,
        BOUNCE_TOP = 5,
        BOUNCE_BOTTOM = 6,
        BOUNCE_LEFT = 7,
        BOUNCE_RIGHT = 8,
    };
    using ccScrollViewCallback = std::function<void(Ref*, EventType)>;

    static ScrollView* create();
    static Ref* createInstance();

    std::string getDescription() const override;
    bool init() override;

    // --- children go to the inner container --------------------------------
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    Node* getChildByTag(int tag) const override;
    Node* getChildByName(const std::string& name) const override;
    Vector<Node*>& getChildren() override;
    const Vector<Node*>& getChildren() const override;
    ssize_t getChildrenCount() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void setLayoutType(Type type) override;
    Type getLayoutType() const override;
    void doLayout() override;
    // Linear layouts search their inner container.
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;

    // --- inner container and settings --------------------------------------
    Layout* getInnerContainer() const { return _innerContainer; }
    const Size& getInnerContainerSize() const;
    // A size below the view's is raised to it, with a log line per dimension.
    void setInnerContainerSize(const Size& size);
    virtual void setDirection(Direction direction) { _direction = direction; }
    Direction getDirection() const { return _direction; }
    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { _inertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaScrollEnabled; }
    virtual void addEventListener(const ccScrollViewCallback& callback) { _eventCallback = callback; }

    // --- programmatic scrolls (a duration <= 0 jumps) ----------------------
    void scrollToBottom(float time, bool attenuated);
    void scrollToTop(float time, bool attenuated);
    void scrollToLeft(float time, bool attenuated);
    void scrollToRight(float time, bool attenuated);
    // The corner and both-direction forms need Direction::BOTH.
    void scrollToTopLeft(float time, bool attenuated);
    void scrollToTopRight(float time, bool attenuated);
    void scrollToBottomLeft(float time, bool attenuated);
    void scrollToBottomRight(float time, bool attenuated);
    void scrollToPercentVertical(float percent, float time, bool attenuated);
    void scrollToPercentHorizontal(float percent, float time, bool attenuated);
    void scrollToPercentBothDirection(const Vec2& percent, float time, bool attenuated);
    void jumpToBottom();
    void jumpToTop();
    void jumpToLeft();
    void jumpToRight();
    void jumpToTopLeft();
    void jumpToTopRight();
    void jumpToBottomLeft();
    void jumpToBottomRight();
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    void jumpToPercentBothDirection(const Vec2& percent);

    // --- touches and frames ------------------------------------------------
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
    void onEnter() override;
    void update(float dt) override;

    // --- motion ------------------------------------------------------------
    // Moves by the offset within the limits; false when a limit stopped it.
    virtual bool scrollInnerContainer(float offsetX, float offsetY);
    virtual void endDragTracking();
    void moveInnerContainer(float offsetX, float offsetY);
    void startAutoScrollToDestination(const Vec2& destination, float time, bool attenuated);
    void jumpToPosition(const Vec2& destination);
    bool isAutoScrolling() const { return _autoScroll; }
    bool isBouncing() const { return _bouncing; }

    ScrollView();
    ~ScrollView() override;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    virtual void pressBegan(Touch* touch);
    virtual void pressMoved(Touch* touch);
    virtual void pressEnded(Touch* touch);

    void stepAutoScroll(float dt);
    void stopAutoScroll();
    bool clampAutoScrollStep(float& offsetX, float& offsetY);
    void checkBounceEdges();
    bool startBounceIfNeeded();
    void stepBounce(float dt);
    void stopBounce();
    bool bounceInnerContainer(float offsetX, float offsetY);
    void dispatchEvent(EventType type);
    // Requires Direction::BOTH; logs otherwise.
    bool checkBothDirection() const;
    // The direction with the snap values folded onto the axis they drag.
    Direction axis() const;

    Layout* _innerContainer = nullptr;  // a protected child
    Direction _direction = Direction::VERTICAL;
    Vec2 _autoScrollDir;
    float _topBoundary = 0;
    float _bottomBoundary = 0;
    float _leftBoundary = 0;
    float _rightBoundary = 0;
    float _bounceTopBoundary = 0;
    float _bounceBottomBoundary = 0;
    float _bounceLeftBoundary = 0;
    float _bounceRightBoundary = 0;
    bool _autoScroll = false;
    float _autoScrollAddUpTime = 0;
    float _autoScrollOriginalSpeed = 0;
    float _autoScrollAcceleration = -1000.0f;
    bool _isAutoScrollSpeedAttenuated = false;
    bool _needCheckAutoScrollDestination = false;
    Vec2 _autoScrollDestination;
    bool _bePressed = false;
    float _slidTime = 0;
    Vec2 _moveChildPoint;
    float _childFocusCancelOffset = 5.0f;
    bool _leftBounceNeeded = false;
    bool _topBounceNeeded = false;
    bool _rightBounceNeeded = false;
    bool _bottomBounceNeeded = false;
    bool _bounceEnabled = false;
    bool _bouncing = false;
    Vec2 _bounceDir;
    float _bounceOriginalSpeed = 0;
    bool _inertiaScrollEnabled = true;
    ccScrollViewCallback _eventCallback;
};

}  // namespace ge::ui

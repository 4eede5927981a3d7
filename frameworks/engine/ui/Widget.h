#pragma once
// The base of every widget: a protected node (its renderers are protected
// children) with a size and position that may be fractions of the parent
// widget's size, its own one-by-one touch listener with highlight and bright
// states, propagation of touch phases to the ancestor widgets, flipping by the
// sign of the scale, one layout parameter per layout kind, and cloning.
//
// Size and position: a widget is sized from its parent when it enters the
// scene and whenever its parent widget's size changes (onSizeChanged runs
// updateSizeAndPosition on the widget children). A parent dimension that is
// not positive gives a fraction of 0.
//
// Touches: hitTest, then the clipping-layout test of every clipping ancestor;
// the event raisers keep the widget alive while its callbacks run, so a
// callback may remove the widget. Main thread only.
#include <functional>
#include <string>
#include <unordered_map>

#include "core/RefPtr.h"
#include "core/WeakRef.h"
#include "scene/ProtectedNode.h"
#include "ui/LayoutParameter.h"

namespace ge {
class EventListener;
class EventListenerTouchOneByOne;
class Event;
}  // namespace ge

namespace ge::ui {

class Widget : public ProtectedNode, public LayoutParameterProtocol {
public:
    enum class TouchEventType { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELED = 3 };
    enum class SizeType { ABSOLUTE = 0, PERCENT = 1 };
    enum class PositionType { ABSOLUTE = 0, PERCENT = 1 };
    enum class BrightStyle { NONE = -1, NORMAL = 0, HIGHLIGHT = 1 };
    enum class TextureResType { LOCAL = 0, PLIST = 1 };
    enum class FocusDirection { LEFT = 0, RIGHT = 1, UP = 2, DOWN = 3 };

    using ccWidgetTouchCallback = std::function<void(Ref*, TouchEventType)>;
    using ccWidgetClickCallback = std::function<void(Ref*)>;
    using ccWidgetEventCallback = std::function<void(Ref*, int)>;

    static Widget* create();
    // The object factory's creator.
    static Ref* createInstance();

    std::string getDescription() const override;

    // --- states --------------------------------------------------------------
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    void setBrightStyle(BrightStyle style);
    BrightStyle getBrightStyle() const { return _brightStyle; }
    void setHighlighted(bool highlight);
    bool isHighlighted() const { return _highlight; }

    // --- touches -------------------------------------------------------------
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;
    void setPropagateTouchEvents(bool propagate) { _propagateTouchEvents = propagate; }
    bool isPropagateTouchEvents() const { return _propagateTouchEvents; }
    virtual bool hitTest(const Vec2& worldPoint) const;
    bool isClippingParentContainsPoint(const Vec2& worldPoint);
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // Hands the phase to the parent widget's interceptTouchEvent; scroll
    // containers override it to take drags over.
    virtual void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }
    bool isAffectByClipping() const { return _affectByClipping; }

    void addTouchEventListener(const ccWidgetTouchCallback& callback) { _touchEventCallback = callback; }
    void addClickEventListener(const ccWidgetClickCallback& callback) { _clickEventCallback = callback; }
    virtual void addStudioEventListener(const ccWidgetEventCallback& callback) { _ccEventCallback = callback; }

    // --- flipping and scale --------------------------------------------------
    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    float getScale() const override;
    void setScale(float scaleX, float scaleY) override;

    // --- size and position ---------------------------------------------------
    void setContentSize(const Size& contentSize) override;
    void setPosition(const Vec2& position) override;
    using Node::setPosition;
    virtual void setSize(const Size& size) { setContentSize(size); }
    virtual void setSizePercent(const Vec2& percent);
    void setSizeType(SizeType type) { _sizeType = type; }
    SizeType getSizeType() const { return _sizeType; }
    void setPositionType(PositionType type) { _positionType = type; }
    PositionType getPositionType() const { return _positionType; }
    void setPositionPercent(const Vec2& percent);
    const Vec2& getPositionPercent() const { return _positionPercent; }
    const Size& getCustomSize() const { return _customSize; }
    const Vec2& getSizePercent() const { return _sizePercent; }
    virtual const Size& getLayoutSize() { return _contentSize; }
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }
    void setUnifySizeEnabled(bool enable) { _unifySize = enable; }
    bool isUnifySizeEnabled() const { return _unifySize; }
    // From the parent's content size; needs a parent.
    void updateSizeAndPosition();
    void updateSizeAndPosition(const Size& parentSize);
    void updateSizeFromRenderer(const Size& size);
    virtual Node* getVirtualRenderer() { return this; }
    virtual Size getVirtualRendererSize() const { return _contentSize; }
    float getLeftBoundary() const;
    float getBottomBoundary() const;
    float getRightBoundary() const;
    float getTopBoundary() const;
    Vec2 getWorldPosition() const;
    void refreshDisplayedRGBA();

    // --- layout parameters ---------------------------------------------------
    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* getLayoutParameter() const override;

    // --- clone ---------------------------------------------------------------
    Widget* clone();
    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }
    void setCallbackType(const std::string& type) { _callbackType = type; }
    const std::string& getCallbackType() const { return _callbackType; }
    void setCallbackName(const std::string& name) { _callbackName = name; }
    const std::string& getCallbackName() const { return _callbackName; }

    // --- focus ---------------------------------------------------------------
    // One widget in the process holds the focus; direction-pad key releases
    // move it when navigation is enabled. The pointer is not retained and is
    // cleared (with the navigation controller) when that widget goes.
    bool isFocused() const { return _focused; }
    // True makes this the focused widget without any event.
    void setFocused(bool focused);
    bool isFocusEnabled() const { return _focusEnabled; }
    void setFocusEnabled(bool enabled) { _focusEnabled = enabled; }
    void requestFocus();
    static Widget* getCurrentFocusedWidget();
    static void enableDpadNavigation(bool enable);
    virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);
    // Called on both widgets of a focus change with (losing, gaining).
    std::function<void(Widget*, Widget*)> onFocusChanged;
    // Asked first by findNextFocusedWidget; a widget returned takes the focus.
    std::function<Widget*(FocusDirection)> onNextFocusedWidget;

    class FocusNavigationController {
    public:
        ~FocusNavigationController();
        void enableFocusNavigation(bool enable);
        void setFirstFocusedWidget(Widget* widget) { _firstFocusedWidget = widget; }
        Widget* getFirstFocusedWidget() const { return _firstFocusedWidget; }

    private:
        void addKeyboardListener();
        void removeKeyboardListener();
        void onKeypadKey(int keyCode);
        RefPtr<EventListener> _keyboardListener;  // while registered
        WeakRef<Widget> _firstFocusedWidget;  // null once it ends
        bool _enableFocusNavigation = false;
        int _keyboardEventPriority = 1;
    };

    // --- node overrides ------------------------------------------------------
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    bool init() override;

    // The nearest ancestor that is a widget, skipping plain nodes.
    Widget* getAncestorWidget(Node* node) const;

    Widget();
    ~Widget() override;

protected:
    virtual void onSizeChanged();
    virtual void initRenderer() {}
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    virtual void releaseUpEvent();
    virtual void cancelUpEvent();
    virtual void adaptRenderers() {}
    virtual Widget* createCloneInstance();
    virtual void copySpecialProperties(Widget* model) {}
    virtual void copyClonedWidgetChildren(Widget* model);

    void handleFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus);
    void dispatchFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus);

    void pushDownEvent();
    void moveEvent();
    void propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    void copyProperties(Widget* model);
    // The content size of the parent (a widget or a plain node); zero without one.
    Size parentSize() const;
    bool isAncestorsEnabled() const;
    bool isAncestorsVisible() const;

    bool _unifySize = false;
    bool _enabled = true;
    bool _bright = true;
    bool _touchEnabled = false;
    bool _highlight = false;
    bool _affectByClipping = false;
    bool _ignoreSize = false;
    bool _propagateTouchEvents = true;
    BrightStyle _brightStyle = BrightStyle::NONE;
    SizeType _sizeType = SizeType::ABSOLUTE;
    PositionType _positionType = PositionType::ABSOLUTE;
    int _actionTag = 0;
    Size _customSize;
    Vec2 _sizePercent;
    Vec2 _positionPercent;
    bool _hitted = false;
    RefPtr<EventListenerTouchOneByOne> _touchListener;
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    bool _flippedX = false;
    bool _flippedY = false;
    std::unordered_map<int, RefPtr<LayoutParameter>> _layoutParameterDictionary;
    LayoutParameter::Type _layoutParameterType = LayoutParameter::Type::NONE;
    bool _focused = false;
    bool _focusEnabled = true;
    ccWidgetTouchCallback _touchEventCallback;
    ccWidgetClickCallback _clickEventCallback;
    ccWidgetEventCallback _ccEventCallback;
    std::string _callbackType;
    std::string _callbackName;
};

}  // namespace ge::ui

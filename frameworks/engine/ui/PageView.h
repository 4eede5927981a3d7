#pragma once
// A horizontal row of pages (layouts as large as the view), one shown at a
// time. A horizontal drag moves every page; on release the view turns to the
// next or previous page when the current one was dragged past the threshold
// (half the width unless a custom one is set), otherwise back to it, at
// constant speed in 0.2 s, and reports the turn. A drag begun on a child
// widget is taken over once it travels more than 5 points along x.
#include <functional>
#include <string>

#include "core/Vector.h"
#include "core/WeakRef.h"
#include "ui/Layout.h"

namespace ge::ui {

class PageView : public Layout {
public:
    enum class EventType { TURNING = 0 };
    enum class TouchDirection { LEFT = 0, RIGHT = 1 };
    using ccPageViewCallback = std::function<void(Ref*, EventType)>;

    static PageView* create();
    static Ref* createInstance();

    std::string getDescription() const override;
    bool init() override;

    // A page index past the next free one adds a new last page, with a log line.
    void addWidgetToPage(Widget* widget, ssize_t pageIdx, bool forceCreate);
    void addPage(Layout* page);
    void insertPage(Layout* page, int idx);
    void removePage(Layout* page);
    void removePageAtIndex(ssize_t index);
    void removeAllPages();
    Vector<Layout*>& getPages() { return _pages; }
    Layout* getPage(ssize_t index) const;
    ssize_t getCurPageIndex() const { return _curPageIdx; }
    // Out-of-range indexes do nothing.
    void scrollToPage(ssize_t idx);
    void setCustomScrollThreshold(float threshold);
    float getCustomScrollThreshold() const { return _customScrollThreshold; }
    void setUsingCustomScrollThreshold(bool flag) { _usingCustomScrollThreshold = flag; }
    bool isUsingCustomScrollThreshold() const { return _usingCustomScrollThreshold; }
    void addEventListener(const ccPageViewCallback& callback) { _eventCallback = callback; }
    bool isAutoScrolling() const { return _isAutoScrolling; }

    void onEnter() override;
    void update(float dt) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
    void setLayoutType(Type) override {}
    Type getLayoutType() const override { return Type::ABSOLUTE; }
    void doLayout() override;

    PageView();
    ~PageView() override;

protected:
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    virtual bool dragPages(float offset);
    virtual void pressMoved(Touch* touch);
    virtual void pressEnded(Touch* touch);
    void stepPageScroll(float dt);
    void pageTurningEvent();

    bool _isAutoScrolling = false;
    float _autoScrollDistance = 0;
    float _autoScrollSpeed = 0;
    TouchDirection _autoScrollDirection = TouchDirection::LEFT;
    ssize_t _curPageIdx = 0;
    Vector<Layout*> _pages;
    TouchDirection _touchMoveDirection = TouchDirection::LEFT;
    WeakRef<Widget> _leftBoundaryChild;  // the first and last page; null once they end
    WeakRef<Widget> _rightBoundaryChild;
    float _leftBoundary = 0;
    float _rightBoundary = 0;
    float _customScrollThreshold = 0;
    bool _usingCustomScrollThreshold = false;
    float _childFocusCancelOffset = 5.0f;
    ccPageViewCallback _eventCallback;
};

}  // namespace ge::ui

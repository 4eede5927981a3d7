#pragma once
// A full-window layer that holds menu items and turns single touches into
// item presses: the touch that lands on an item selects it, sliding moves
// the selection to whatever item is under the finger, and lifting the
// finger activates the selected item. It also lays its items out in a
// column, a row, or a grid of rows or columns.
#include <string>

#include "core/Value.h"
#include "core/Vector.h"
#include "core/WeakRef.h"
#include "scene/Layer.h"

namespace ge {

class MenuItem;

class Menu : public Layer {
public:
    enum class State { WAITING, TRACKING_TOUCH };

    static Menu* create();
    // The items up to the first null.
    static Menu* create(MenuItem* item, ...);
    static Menu* createWithArray(const Vector<MenuItem*>& items);

    bool init() override;
    bool initWithArray(const Vector<MenuItem*>& items);

    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    State getState() const { return _state; }
    MenuItem* getSelectedItem() const { return _selectedItem; }

    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);
    // Rows of the given numbers of items, filled in child order; columns of
    // the given numbers of items. The numbers must add up to the number of
    // children, each at least 1; another list is refused with a log line.
    void alignItemsInColumnsWithArray(const ValueVector& rows);
    void alignItemsInRowsWithArray(const ValueVector& columns);

    using Layer::addChild;
    // Forgets the selected item when it is the child.
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // Unselects a tracked item and stops tracking.
    void onExit() override;
    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() const override { return false; }
    std::string getDescription() const override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    Menu();
    ~Menu() override;

protected:
    // The visible, enabled item under the touch, the last child first.
    MenuItem* getItemForTouch(Touch* touch) const;
    // Whether a list of counts accounts for every child exactly.
    bool countsMatchChildren(const ValueVector& counts, const char* what) const;

    bool _enabled = false;
    State _state = State::WAITING;
    WeakRef<MenuItem> _selectedItem;  // a child; forgotten when removed, null once it ends
};

}  // namespace ge

#pragma once
// The list view: a scroll view keeping its widget children as an ordered
// list of items laid out one after another in a column, a row, or a grid
// wrapping into columns (SNAP_VERTICAL) or rows (SNAP_HORIZONTAL). Item
// changes only mark the list for a refresh, done at its next layout; with
// stencil clipping only the items on screen are visited. A tap on an item
// reports the selection (a press turned into a drag reports only its start).
#include <functional>
#include <string>

#include "core/Vector.h"
#include "ui/ScrollView.h"

namespace ge::ui {

class ListView : public ScrollView {
public:
    enum class Gravity { LEFT = 0, RIGHT = 1, CENTER_HORIZONTAL = 2, TOP = 3, BOTTOM = 4, CENTER_VERTICAL = 5 };
    enum class EventType { ON_SELECTED_ITEM_START = 0, ON_SELECTED_ITEM_END = 1 };
    using ccListViewCallback = std::function<void(Ref*, EventType)>;

    static ListView* create();
    static Ref* createInstance();

    std::string getDescription() const override;
    bool init() override;

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void setItemModel(Widget* model);
    void pushBackDefaultItem();
    // An index outside 0 to the item count is refused with a log line.
    void insertDefaultItem(ssize_t index);
    void pushBackCustomItem(Widget* item);
    void insertCustomItem(Widget* item, ssize_t index);
    void removeItem(ssize_t index);
    void removeLastItem();
    void removeAllItems();
    Widget* getItem(ssize_t index) const;
    Vector<Widget*>& getItems() { return _items; }
    ssize_t getIndex(Widget* item) const;
    void setGravity(Gravity gravity);
    Gravity getGravity() const { return _gravity; }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return _itemsMargin; }
    void requestRefreshView() { _refreshViewDirty = true; }
    void refreshView();
    ssize_t getCurSelectedIndex() const { return _curSelectedIndex; }
    void addEventListener(const ccListViewCallback& callback) { _listViewEventListener = callback; }
    using ScrollView::addEventListener;

    // Only VERTICAL, HORIZONTAL and the two snap directions are taken.
    void setDirection(Direction direction) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
    void doLayout() override;
    bool isItemOnScreen(Widget* item) const;

    ListView();
    ~ListView() override;

protected:
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;
    void visitProtectedChild(Node* child, Renderer* renderer, uint32_t flags) override;

    void fixItemLayoutParameter(Widget* item);
    void updateInnerSize();
    void placeItemInGrid(Widget* item, int row, int column);
    void selectedItemEvent(EventType type);

    RefPtr<Widget> _model;
    Vector<Widget*> _items;
    Gravity _gravity = Gravity::CENTER_VERTICAL;
    float _itemsMargin = 0;
    ssize_t _curSelectedIndex = 0;
    bool _refreshViewDirty = true;
    ccListViewCallback _listViewEventListener;
};

}  // namespace ge::ui

/*
 * Keeps widgets both as children of the scroll view and in _items, which holds their list order,
 * so adding and removing have to update the two together. Changes to items, gravity, margin or
 * size set _refreshViewDirty. The next doLayout() then runs refreshView(), which gives each item
 * its z-order and layout parameter and computes the inner container's size, before the scroll view
 * does its own layout. Drawing filters _items down to those on screen, and touches are traced from
 * the touched widget up to the item that holds it.
 */
#include "ui/ListView.h"

#include <algorithm>

#include "core/Log.h"
#include "ui/LayoutParameter.h"

namespace ge::ui {

ListView::ListView() { setTouchEnabled(true); }
ListView::~ListView() { _items.clear(); }

ListView* ListView::create() { return createWith<ListView>([](ListView* v) { return v->init(); }); }

Ref* ListView::createInstance() { return create(); }

std::string ListView::getDescription() const { return "ListView"; }

bool ListView::init() {
    if (!ScrollView::init()) return false;
    // Direction and layout type are set together here because setDirection() returns early when
    // the direction is unchanged and would then leave the layout type alone.
    _direction = Direction::VERTICAL;
    setLayoutType(Type::VERTICAL);
    return true;
}

// ---------------------------------------------------------------- children

void ListView::addChild(Node* child) {
    // Forwards to the overload with a name, which does the registering, so the item enters _items
    // once.
    if (child) addChild(child, child->getLocalZOrder(), child->getName());
}
void ListView::addChild(Node* child, int localZOrder) {
    if (child) addChild(child, localZOrder, child->getName());
}
void ListView::addChild(Node* child, int localZOrder, int tag) {
    ScrollView::addChild(child, localZOrder, tag);
    // Only widgets become items. Another kind of node still becomes a child but gets no index and
    // no room in the computed inner size.
    if (auto* widget = dynamic_cast<Widget*>(child)) _items.pushBack(widget);
}
void ListView::addChild(Node* child, int localZOrder, const std::string& name) {
    ScrollView::addChild(child, localZOrder, name);
    if (auto* widget = dynamic_cast<Widget*>(child)) _items.pushBack(widget);
}
void ListView::removeChild(Node* child, bool cleanup) {
    // Holds the child through both removals, as either of them could drop the last reference to
    // it.
    RefPtr<Node> keep(child);
    if (auto* widget = dynamic_cast<Widget*>(child)) _items.eraseObject(widget);
    if (_innerContainer) _innerContainer->removeChild(child, cleanup);
}
void ListView::removeAllChildren() { removeAllChildrenWithCleanup(true); }
void ListView::removeAllChildrenWithCleanup(bool cleanup) {
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    _items.clear();
}

// ---------------------------------------------------------------- items

void ListView::setItemModel(Widget* model) {
    // A null or refused model leaves the current one in place, so null does not clear it.
    if (!model || !mayKeep(model, Keeping::Beside, "ListView::setItemModel")) return;
    _model = model;
}

void ListView::pushBackDefaultItem() {
    if (!_model) return;
    Widget* item = _model->clone();
    if (!item) return;
    addChild(item);
    _refreshViewDirty = true;
}

void ListView::insertDefaultItem(ssize_t index) {
    if (!_model) return;
    // An index equal to the count is allowed and appends: with 3 items, 0 to 3 are accepted.
    if (index < 0 || static_cast<size_t>(index) > _items.size()) {
        log("ListView: item index %zd is outside 0 to %zu", index, _items.size());
        return;
    }
    Widget* item = _model->clone();
    if (!item) return;
    _items.insert(static_cast<size_t>(index), item);
    // Calls the scroll view's version directly, because the override in this class would append
    // the item to _items a second time.
    ScrollView::addChild(item, item->getLocalZOrder(), item->getTag());
    _refreshViewDirty = true;
}

void ListView::pushBackCustomItem(Widget* item) {
    addChild(item);
    _refreshViewDirty = true;
}

void ListView::insertCustomItem(Widget* item, ssize_t index) {
    // Checked before _items is touched, so a refused item leaves the list as it was.
    if (!item || !mayKeep(item, Keeping::AsChild, "ListView::insertCustomItem")) return;
    if (index < 0 || static_cast<size_t>(index) > _items.size()) {
        log("ListView: item index %zd is outside 0 to %zu", index, _items.size());
        return;
    }
    _items.insert(static_cast<size_t>(index), item);
    ScrollView::addChild(item, item->getLocalZOrder(), item->getTag());
    _refreshViewDirty = true;
}

void ListView::removeItem(ssize_t index) {
    Widget* item = getItem(index);
    if (!item) return;
    removeChild(item, true);
    _refreshViewDirty = true;
}

// On an empty list the index becomes -1, for which getItem() returns null, and nothing is removed.
void ListView::removeLastItem() { removeItem(static_cast<ssize_t>(_items.size()) - 1); }

void ListView::removeAllItems() { removeAllChildren(); }

Widget* ListView::getItem(ssize_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= _items.size()) return nullptr;
    return _items.at(static_cast<size_t>(index));
}

ssize_t ListView::getIndex(Widget* item) const { return item ? _items.getIndex(item) : -1; }

void ListView::setGravity(Gravity gravity) {
    // An unchanged value does not cost a refresh.
    if (_gravity == gravity) return;
    _gravity = gravity;
    _refreshViewDirty = true;
}

void ListView::setItemsMargin(float margin) {
    if (_itemsMargin == margin) return;
    _itemsMargin = margin;
    _refreshViewDirty = true;
}

void ListView::setDirection(Direction direction) {
    if (_direction == direction) return;
    switch (direction) {
    case Direction::VERTICAL:
        setLayoutType(Type::VERTICAL);
        break;
    case Direction::HORIZONTAL:
        setLayoutType(Type::HORIZONTAL);
        break;
    case Direction::SNAP_VERTICAL:
        setLayoutType(Type::SNAP_VERTICAL);
        break;
    case Direction::SNAP_HORIZONTAL:
        setLayoutType(Type::SNAP_HORIZONTAL);
        break;
    default:
        // Other directions are dropped before anything is stored, which keeps the layout type and
        // the direction in agreement.
        return;
    }
    ScrollView::setDirection(direction);
    _refreshViewDirty = true;
}

// ---------------------------------------------------------------- layout

namespace {
using LinearGravity = LinearLayoutParameter::LinearGravity;

LinearGravity linearGravity(ListView::Gravity gravity) {
    switch (gravity) {
    case ListView::Gravity::LEFT:
        return LinearGravity::LEFT;
    case ListView::Gravity::RIGHT:
        return LinearGravity::RIGHT;
    case ListView::Gravity::CENTER_HORIZONTAL:
        return LinearGravity::CENTER_HORIZONTAL;
    case ListView::Gravity::TOP:
        return LinearGravity::TOP;
    case ListView::Gravity::BOTTOM:
        return LinearGravity::BOTTOM;
    case ListView::Gravity::CENTER_VERTICAL:
        return LinearGravity::CENTER_VERTICAL;
    }
    // Reached only by a value outside the enum.
    return LinearGravity::NONE;
}
}  // namespace

// Prepares an item's parameter for the current direction. The linear directions set margin and
// gravity here; the snap directions only make sure a parameter exists, since its cell and margin
// come later from placeItemInGrid().
void ListView::fixItemLayoutParameter(Widget* item) {
    if (!item) return;
    // The first item gets no leading margin, which matches the n - 1 gaps counted in
    // updateInnerSize().
    const bool first = !_items.empty() && _items.at(0) == item;
    const int g = static_cast<int>(_gravity);
    switch (_direction) {
    case Direction::VERTICAL:
    case Direction::HORIZONTAL: {
        const bool vertical = _direction == Direction::VERTICAL;
        const Margin margin = first ? Margin() : vertical ? Margin(0, _itemsMargin, 0, 0) : Margin(_itemsMargin, 0, 0, 0);
        // Gravity values 0 to 2 act horizontally and suit a column, 3 to 5 act vertically and suit
        // a row. The default CENTER_VERTICAL (5) therefore does not apply to a vertical list, and
        // a parameter created there keeps gravity NONE.
        const bool applies = vertical ? g <= 2 : g >= 3;
        auto* parameter = dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter());
        if (!item->getLayoutParameter()) {
            LinearLayoutParameter* created = LinearLayoutParameter::create();
            if (!created) return;
            if (applies) created->setGravity(linearGravity(_gravity));
            created->setMargin(margin);
            item->setLayoutParameter(created);
        } else if (parameter) {
            parameter->setMargin(margin);
            if (applies) parameter->setGravity(linearGravity(_gravity));
        } else {
            // A parameter of another kind has no linear gravity, so it takes the margin alone.
            item->getLayoutParameter()->setMargin(margin);
        }
        break;
    }
    case Direction::SNAP_VERTICAL:
    case Direction::SNAP_HORIZONTAL:
        if (!item->getLayoutParameter()) item->setLayoutParameter(SnapLayoutParameter::create());
        break;
    default:
        break;
    }
}

void ListView::placeItemInGrid(Widget* item, int row, int column) {
    LayoutParameter* parameter = item->getLayoutParameter();
    if (!parameter) return;
    // Gaps go only between cells: the first column has no left margin and the first row no top
    // margin.
    parameter->setMargin(Margin(column > 0 ? _itemsMargin : 0, row > 0 ? _itemsMargin : 0, 0, 0));
    if (auto* snap = dynamic_cast<SnapLayoutParameter*>(parameter)) snap->setCell(row, column);
}

// Sizes the inner container from the items' content sizes, and in the snap directions also assigns
// each item its cell. The parameters have to exist by then, because placeItemInGrid() skips an
// item without one.
void ListView::updateInnerSize() {
    const float m = _itemsMargin;
    const size_t n = _items.size();
    const float W = _contentSize.width;
    const float H = _contentSize.height;
    Size size = getInnerContainerSize();
    switch (_direction) {
    case Direction::VERTICAL: {
        // The check for n matters because n - 1 on an unsigned zero would wrap to a huge number.
        // Three items 40 high with a margin of 10 give 20 + 120 = 140.
        float total = n > 0 ? m * static_cast<float>(n - 1) : 0.0f;
        for (Widget* item : _items) total += item->getContentSize().height;
        size = Size(W, total);
        break;
    }
    case Direction::HORIZONTAL: {
        float total = n > 0 ? m * static_cast<float>(n - 1) : 0.0f;
        for (Widget* item : _items) total += item->getContentSize().width;
        size = Size(total, H);
        break;
    }
    case Direction::SNAP_VERTICAL:
    case Direction::SNAP_HORIZONTAL: {
        // Columns of height H (or rows of width W), wrapping when full.
        const bool columns = _direction == Direction::SNAP_VERTICAL;
        const float limit = columns ? H : W;
        // running is the length used in the current band (a column or a row), band its widest item
        // so far, and total the sum of the finished bands. With H = 100, a margin of 10 and three
        // items 30 wide and 40 high, running goes 40, then 90; the third would reach 140, so it
        // opens column 1. The total width is 30 + (30 + 10) = 70.
        float running = 0, band = 0, total = 0;
        int inBand = 0, bandIndex = 0;
        for (Widget* item : _items) {
            const Size s = item->getContentSize();
            const float along = columns ? s.height : s.width;
            const float across = columns ? s.width : s.height;
            // The first item of a band is taken without a test against the limit, so an item
            // longer than the limit still gets a band of its own.
            if (inBand > 0) {
                if (running + along + m <= limit) {
                    running += along + m;
                } else {
                    inBand = 0;
                    ++bandIndex;
                    total += band;
                    band = 0;
                    running = along;
                }
            } else {
                running += along;
            }
            if (columns) {
                placeItemInGrid(item, inBand, bandIndex);
            } else {
                placeItemInGrid(item, bandIndex, inBand);
            }
            // Each band after the first includes the gap before it.
            band = std::max(band, across + (bandIndex > 0 ? m : 0.0f));
            ++inBand;
        }
        // The last band is never closed inside the loop, so it is added here.
        total += band;
        size = columns ? Size(total, H) : Size(W, total);
        break;
    }
    default:
        return;
    }
    setInnerContainerSize(size);
}

void ListView::refreshView() {
    int i = 0;
    for (Widget* item : _items) {
        // Z-order follows the list index, which puts an inserted item in its place although it was
        // added to the container last. It replaces a z-order given to addChild().
        item->setLocalZOrder(i++);
        fixItemLayoutParameter(item);
    }
    // Runs after the loop because the grid placement writes into the parameters created there.
    updateInnerSize();
}

void ListView::doLayout() {
    if (_refreshViewDirty) {
        // Has to come before the scroll view's layout, which works with the parameters and inner
        // size set here. The flag is cleared afterwards, so a mark set during the refresh does not
        // cause another one.
        refreshView();
        _refreshViewDirty = false;
    }
    ScrollView::doLayout();
}

void ListView::onSizeChanged() {
    ScrollView::onSizeChanged();
    // The inner size takes its fixed side from the content size, and the snap directions also wrap
    // at it.
    _refreshViewDirty = true;
}

// ---------------------------------------------------------------- drawing

bool ListView::isItemOnScreen(Widget* item) const {
    if (!item || !_innerContainer) return false;
    const Size size = item->getContentSize();
    const Vec2 anchor = item->getAnchorPoint();
    const Vec2 inner = _innerContainer->getPosition();
    // Left edge of the item in the list's coordinates: its position less the anchored part of its
    // width, shifted by the scrolled container. An item 40 wide at x = 100 with anchor 0.5 and the
    // container at -30 starts at 50.
    const float x0 = item->getPositionX() - size.width * anchor.x + inner.x;
    const float y0 = item->getPositionY() - size.height * anchor.y + inner.y;
    // The comparisons are strict, so an item that just touches an edge counts as on screen.
    return !(x0 > _contentSize.width || x0 + size.width < 0 || y0 > _contentSize.height || y0 + size.height < 0);
}

void ListView::visitProtectedChild(Node* child, Renderer* renderer, uint32_t flags) {
    // Protected children other than the inner container are drawn in the ordinary way. The null
    // test keeps a null child from matching a missing container.
    if (child != _innerContainer || !_innerContainer) {
        Layout::visitProtectedChild(child, renderer, flags);
        return;
    }
    // Items placed by a pending layout are tested where they will be drawn.
    _innerContainer->doLayout();
    Vector<Node*> onScreen;
    for (Widget* item : _items) {
        if (isItemOnScreen(item)) onScreen.pushBack(item);
    }
    _innerContainer->visitWithChildren(renderer, _modelViewTransform, flags, onScreen);
}

// ---------------------------------------------------------------- selection

void ListView::selectedItemEvent(EventType type) {
    // A callback may release the list, so it is held until both have run.
    RefPtr<ListView> guard(this);
    // Calls a copy, so a listener that replaces itself does not destroy the function being run.
    if (ccListViewCallback callback = _listViewEventListener) callback(this, type);
    if (ccWidgetEventCallback editor = _ccEventCallback) editor(this, static_cast<int>(type));
}

void ListView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    RefPtr<ListView> guard(this);
    RefPtr<Widget> keepSender(sender);
    // Scrolling is handled first. The highlight test below then sees the state that it leaves.
    ScrollView::interceptTouchEvent(event, sender, touch);
    if (event == TouchEventType::MOVED) return;
    // Climbs from the touched widget to the ancestor directly inside the inner container, so
    // touching a button within an item selects that item. If there is none, the index stays as it
    // was.
    for (Widget* node = sender; node; node = dynamic_cast<Widget*>(node->getParent())) {
        if (node->getParent() == _innerContainer) {
            _curSelectedIndex = getIndex(node);
            break;
        }
    }
    if (sender->isHighlighted()) {
        selectedItemEvent(event == TouchEventType::BEGAN ? EventType::ON_SELECTED_ITEM_START
                                                         : EventType::ON_SELECTED_ITEM_END);
    }
}

// ---------------------------------------------------------------- cloning

Widget* ListView::createCloneInstance() { return create(); }

void ListView::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<ListView*>(widget);
    if (!model) return;
    ScrollView::copySpecialProperties(widget);
    // The copy is given the same model widget, not a clone of it.
    setItemModel(model->_model.get());
    setItemsMargin(model->_itemsMargin);
    setGravity(model->_gravity);
    _listViewEventListener = model->_listViewEventListener;
}

void ListView::copyClonedWidgetChildren(Widget* widget) {
    auto* model = dynamic_cast<ListView*>(widget);
    if (!model) return;
    // Walks _items and not the child nodes, so the copies are added in list order. An item that
    // fails to clone is skipped.
    for (Widget* item : model->_items) {
        if (Widget* copy = item->clone()) addChild(copy);
    }
    _refreshViewDirty = true;
}

}  // namespace ge::ui

/*
 * Runs a small touch state machine over the menu's children and positions them on request. The
 * listener made in initWithArray feeds the four touch handlers, which share _state and
 * _selectedItem: a touch is claimed only in WAITING, and its end or cancellation, or onExit, leads
 * back there. getItemForTouch decides what is under the finger. The align methods measure the
 * children in a first pass and place them in a second, so they must be called again after children
 * or sizes change.
 */
#include "menus/Menu.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "core/Director.h"
#include "core/Log.h"
#include "core/Touch.h"
#include "menus/MenuItem.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListenerTouch.h"

namespace ge {

namespace {

constexpr float kDefaultPadding = 5.0f;

// The larger of a running size and a child's, as a whole number; a NaN
// size leaves the running one.
unsigned int atLeast(unsigned int running, float size) {
    if (std::isnan(size)) return running;
    // Negative sizes are raised to 0 before the cast, because converting them to unsigned is
    // undefined; 12.7 becomes 12.
    const auto whole = static_cast<unsigned int>(std::max(0.0f, size));
    return std::max(running, whole);
}

}  // namespace

Menu* Menu::create() { return createWithArray(Vector<MenuItem*>()); }

Menu* Menu::create(MenuItem* item, ...) {
    Vector<MenuItem*> items;
    va_list args;
    va_start(args, item);
    // The arguments carry no count, so the list must end in a null pointer or va_arg reads past
    // it. A null first item gives an empty menu.
    for (MenuItem* next = item; next; next = va_arg(args, MenuItem*)) items.pushBack(next);
    va_end(args);
    return createWithArray(items);
}

Menu* Menu::createWithArray(const Vector<MenuItem*>& items) {
    return createWith<Menu>(&Menu::initWithArray, items);
}

Menu::Menu() = default;
Menu::~Menu() = default;

bool Menu::init() { return initWithArray(Vector<MenuItem*>()); }

bool Menu::initWithArray(const Vector<MenuItem*>& items) {
    if (!Layer::init()) return false;
    _enabled = true;
    const Size s = Director::getInstance()->getWinSize();
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(s);
    // With the anchor point ignored, this puts the menu's local origin at the window centre, (480,
    // 320) for 960 by 640. The align methods place items around that origin.
    setPosition(Vec2(s.width / 2, s.height / 2));
    int z = 0;
    // Rising z values keep the children in list order, which the layouts follow.
    for (MenuItem* item : items) addChild(item, z++);
    _selectedItem = nullptr;
    _state = State::WAITING;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);

    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // The handlers capture a bare this, so the listener must not outlive the menu.
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

std::string Menu::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<Menu | Tag = %d>", _tag);
    return text;
}

void Menu::removeChild(Node* child, bool cleanup) {
    // Only the selection is dropped; _state stays as it is, so a touch in progress can still slide
    // onto another item.
    if (child && child == _selectedItem) _selectedItem = nullptr;
    Layer::removeChild(child, cleanup);
}

void Menu::removeAllChildrenWithCleanup(bool cleanup) {
    _selectedItem = nullptr;
    Layer::removeAllChildrenWithCleanup(cleanup);
}

void Menu::onExit() {
    if (_state == State::TRACKING_TOUCH) {
        if (_selectedItem) {
            _selectedItem->unselected();
            _selectedItem = nullptr;
        }
        // The touch may end without this menu hearing of it, and a leftover TRACKING_TOUCH would
        // make onTouchBegan refuse later touches.
        _state = State::WAITING;
    }
    Layer::onExit();
}

// ------------------------------------------------------------------ touches

MenuItem* Menu::getItemForTouch(Touch* touch) const {
    const Vec2 location = touch->getLocation();
    const auto& children = _children;
    // Goes from last to first, so where items overlap the later child wins. The test before the
    // decrement lets the unsigned index stop at 0.
    for (size_t i = children.size(); i-- > 0;) {
        auto* item = dynamic_cast<MenuItem*>(children.at(i));
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        const Vec2 local = item->convertToNodeSpace(location);
        const Size& s = item->getContentSize();
        if (Rect(0, 0, s.width, s.height).containsPoint(local)) return item;
    }
    return nullptr;
}

// A second finger is refused while one is tracked. Returning false leaves the touch to other
// listeners, as when it lands beside the items.
bool Menu::onTouchBegan(Touch* touch, Event*) {
    if (_state != State::WAITING || !_visible || !_enabled) return false;
    for (Node* ancestor = _parent; ancestor; ancestor = ancestor->getParent()) {
        if (!ancestor->isVisible()) return false;
    }
    _selectedItem = getItemForTouch(touch);
    if (!_selectedItem) return false;
    _state = State::TRACKING_TOUCH;
    _selectedItem->selected();
    return true;
}

// Sliding off the items leaves no selection, so lifting the finger there activates nothing;
// sliding back selects again.
void Menu::onTouchMoved(Touch* touch, Event*) {
    MenuItem* current = getItemForTouch(touch);
    if (current == _selectedItem) return;
    if (_selectedItem) _selectedItem->unselected();
    _selectedItem = current;
    if (_selectedItem) _selectedItem->selected();
}

void Menu::onTouchEnded(Touch*, Event*) {
    RefPtr<Menu> keep(this);
    if (_selectedItem) {
        // activate may run code that removes the item or the whole menu, so both are held until
        // the handler is done.
        RefPtr<MenuItem> item(_selectedItem);
        item->unselected();
        item->activate();
    }
    // Set last, so a touch that begins while activate runs is refused. _selectedItem keeps its
    // value until the next touch begins.
    _state = State::WAITING;
}

void Menu::onTouchCancelled(Touch*, Event*) {
    RefPtr<Menu> keep(this);
    if (_selectedItem) _selectedItem->unselected();
    _state = State::WAITING;
}

// ------------------------------------------------------------------ layouts

void Menu::alignItemsVertically() { alignItemsVerticallyWithPadding(kDefaultPadding); }

void Menu::alignItemsVerticallyWithPadding(float padding) {
    // Starting at -padding cancels the gap added after the last child. Two items 40 high with
    // padding 5 give 85, so y starts at 42.5 and the centres land at 22.5 and -22.5.
    float height = -padding;
    for (Node* child : _children) height += child->getContentSize().height * child->getScaleY() + padding;
    float y = height / 2.0f;
    for (Node* child : _children) {
        const float h = child->getContentSize().height * child->getScaleY();
        child->setPosition(Vec2(0, y - h / 2.0f));
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontally() { alignItemsHorizontallyWithPadding(kDefaultPadding); }

void Menu::alignItemsHorizontallyWithPadding(float padding) {
    // Widths 100 and 60 with padding 5 give 165; x starts at -82.5 and the centres land at -32.5
    // and 52.5.
    float width = -padding;
    for (Node* child : _children) width += child->getContentSize().width * child->getScaleX() + padding;
    float x = -width / 2.0f;
    for (Node* child : _children) {
        const float w = child->getContentSize().width * child->getScaleX();
        child->setPosition(Vec2(x + w / 2.0f, 0));
        x += w + padding;
    }
}

// Runs before a child is moved. An exact total keeps the row and column lookups of both passes
// within the list, and a count of 0 would still take one child there and upset the sums. For five
// children {2, 3} passes and {2, 2} is refused.
bool Menu::countsMatchChildren(const ValueVector& counts, const char* what) const {
    long total = 0;
    for (const Value& count : counts) {
        const int n = count.asInt();
        if (n < 1) {
            log("ge: Menu: %s: a count of %d items; the items are left where they are", what, n);
            return false;
        }
        total += n;
    }
    if (total != static_cast<long>(_children.size())) {
        log("ge: Menu: %s: the counts give %ld items for %zu children; the items are left where they are", what,
            total, static_cast<size_t>(_children.size()));
        return false;
    }
    return true;
}

void Menu::alignItemsInColumnsWithArray(const ValueVector& rows) {
    if (!countsMatchChildren(rows, "alignItemsInColumns")) return;

    // Starts at -5 to cancel the gap after the last row: two rows 40 high give 85.
    int height = -5;
    size_t row = 0;
    unsigned int rowHeight = 0;
    int columnsOccupied = 0;
    for (Node* child : _children) {
        rowHeight = atLeast(rowHeight, child->getContentSize().height);
        if (++columnsOccupied >= rows[row].asInt()) {
            height += static_cast<int>(rowHeight) + 5;
            columnsOccupied = 0;
            rowHeight = 0;
            ++row;
        }
    }

    const Size winSize = Director::getInstance()->getWinSize();
    row = 0;
    rowHeight = 0;
    int rowColumns = 0;
    float w = 0, x = 0, y = static_cast<float>(height / 2);
    for (Node* child : _children) {
        if (rowColumns == 0) {
            rowColumns = rows[row].asInt();
            // Splits the window into one more part than there are items: two items in 960 get x at
            // 320 and 640, which is -160 and 160 from the centre.
            w = winSize.width / static_cast<float>(1 + rowColumns);
            x = w;
        }
        rowHeight = atLeast(rowHeight, child->getContentSize().height);
        child->setPosition(Vec2(x - winSize.width / 2, y - child->getContentSize().height / 2));
        x += w;
        // columnsOccupied is back at 0 from the first pass, since the counts match the children
        // exactly.
        if (++columnsOccupied >= rowColumns) {
            y -= static_cast<float>(rowHeight + 5);
            columnsOccupied = 0;
            rowColumns = 0;
            rowHeight = 0;
            ++row;
        }
    }
}

void Menu::alignItemsInRowsWithArray(const ValueVector& columns) {
    if (!countsMatchChildren(columns, "alignItemsInRows")) return;

    std::vector<int> columnWidths, columnHeights;
    // The width starts at -10 to cancel the gap after the last column: columns 100 and 60 wide
    // give 160, so x starts at -80.
    int width = -10, columnHeight = -5;
    size_t column = 0;
    unsigned int columnWidth = 0;
    int rowsOccupied = 0;
    for (Node* child : _children) {
        columnWidth = atLeast(columnWidth, child->getContentSize().width);
        columnHeight += static_cast<int>(child->getContentSize().height + 5);
        if (++rowsOccupied >= columns[column].asInt()) {
            columnWidths.push_back(static_cast<int>(columnWidth));
            columnHeights.push_back(columnHeight);
            width += static_cast<int>(columnWidth) + 10;
            rowsOccupied = 0;
            columnWidth = 0;
            columnHeight = -5;
            ++column;
        }
    }

    const Size winSize = Director::getInstance()->getWinSize();
    column = 0;
    columnWidth = 0;
    int columnRows = 0;
    float x = static_cast<float>(width / -2), y = 0;
    for (Node* child : _children) {
        if (columnRows == 0) {
            columnRows = columns[column].asInt();
            y = static_cast<float>(columnHeights[column]);
        }
        columnWidth = atLeast(columnWidth, child->getContentSize().width);
        // Uses the width stored by the first pass, because columnWidth is still growing until the
        // column's last child.
        child->setPosition(Vec2(x + static_cast<float>(columnWidths[column] / 2), y - winSize.height / 2));
        y -= child->getContentSize().height + 10;
        if (++rowsOccupied >= columnRows) {
            x += static_cast<float>(columnWidth + 5);
            rowsOccupied = 0;
            columnRows = 0;
            columnWidth = 0;
            ++column;
        }
    }
}

}  // namespace ge

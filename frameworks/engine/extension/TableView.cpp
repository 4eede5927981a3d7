/*
 * Keeps a scrolling table filled from a data source with the cells its view covers.
 * updateCellPositions turns cell sizes into running offsets, offsetFromIndex and indexFromOffset
 * translate between offsets and indexes, and scrollViewDidScroll uses them to recycle cells that
 * went out of range and fetch those that came in. A fetched cell passes through placeCell and
 * useCell into _cellsUsed, and later through recycleCell into _cellsFreed, where dequeueCell finds
 * it. Positions must be computed before the content size, which reads their total.
 */
#include "extension/TableView.h"

#include <algorithm>

#include "core/Log.h"
#include "core/RefPtr.h"
#include "core/Touch.h"

namespace ge::extension {

TableViewCell* TableViewCell::create() { return createWith<TableViewCell>(&TableViewCell::init); }

TableView* TableView::create(TableViewDataSource* dataSource, Size size) { return create(dataSource, size, nullptr); }

TableView* TableView::create(TableViewDataSource* dataSource, Size size, Node* container) {
    auto* table = createWith<TableView>(&TableView::initWithViewSize, size, container);
    if (!table) return nullptr;
    // initWithViewSize ran without a data source, so the layout is worked out here, positions
    // first because _updateContentSize reads them.
    table->setDataSource(dataSource);
    table->updateCellPositions();
    table->_updateContentSize();
    return table;
}

TableView::~TableView() = default;

std::string TableView::getDescription() const { return "TableView"; }

bool TableView::initWithViewSize(Size size, Node* container) {
    if (!ScrollView::initWithViewSize(size, container)) return false;
    _indices.clear();
    _vordering = VerticalFillOrder::BOTTOM_UP;
    setDirection(Direction::VERTICAL);
    // Routes scroll events to scrollViewDidScroll below. The base class is named because this
    // class's own setDelegate hides that method and takes a TableViewDelegate.
    ScrollView::setDelegate(this);
    return true;
}

// Gives 0 without a data source, so an index that passes acceptsIndex implies there is one. A
// count of -3 becomes 0 and 250000 becomes 100000; the flag limits the log to one line per table.
ssize_t TableView::cellCount() {
    if (!_dataSource) return 0;
    const ssize_t count = _dataSource->numberOfCellsInTableView(this);
    if (count > kMaxCells && !_cellCountClampLogged) {
        _cellCountClampLogged = true;
        log("ge: TableView: %zd cells asked for; the table shows the first %zd", count, kMaxCells);
    }
    return std::clamp<ssize_t>(count, 0, kMaxCells);
}

void TableView::setVerticalFillOrder(VerticalFillOrder order) {
    if (_vordering == order) return;
    _vordering = order;
    if (!_cellsUsed.empty()) reloadData();
}

void TableView::reloadData() {
    // A data source or delegate reloading from inside a reload would start
    // it again without end.
    if (_reloading) {
        log("ge: TableView::reloadData: called while the table reloads; refused");
        return;
    }
    // Makes _updateContentSize see a change of direction and put the content offset back to its
    // starting place.
    _oldDirection = Direction::NONE;
    // A delegate may drop the last outside reference to a cell or the table.
    RefPtr<TableView> keep(this);
    _reloading = true;
    // Walks a copy, since tableCellWillRecycle may change _cellsUsed under the loop. The cell
    // still has its index during that call.
    for (TableViewCell* cell : Vector<TableViewCell*>(_cellsUsed)) {
        if (_tableViewDelegate) _tableViewDelegate->tableCellWillRecycle(this, cell);
        _cellsFreed.pushBack(cell);
        cell->reset();
        if (cell->getParent() == _container) _container->removeChild(cell, true);
    }
    _indices.clear();
    _cellsUsed.clear();
    _touchedCell = nullptr;
    updateCellPositions();
    _updateContentSize();
    if (cellCount() > 0) scrollViewDidScroll(this);
    _reloading = false;
}

TableViewCell* TableView::cellAtIndex(ssize_t idx) {
    if (_indices.find(idx) == _indices.end()) return nullptr;
    for (TableViewCell* cell : _cellsUsed) {
        if (cell->getIdx() == idx) return cell;
    }
    return nullptr;
}

void TableView::updateCellAtIndex(ssize_t idx) {
    const ssize_t count = cellCount();
    if (!acceptsIndex(idx, count)) {
        if (idx < -1) log("TableView: index %zd refused", idx);
        return;
    }
    // Recycling comes first so that the data source can get this very cell back from dequeueCell.
    // Without a usable replacement the index stays out of _indices, and a later scroll over it
    // asks again.
    if (TableViewCell* old = cellAtIndex(idx)) recycleCell(old);
    TableViewCell* cell = _dataSource->tableCellAtIndex(this, idx);
    if (!isUsableCell(cell)) {
        log("TableView: the data source gave no usable cell for index %zd", idx);
        return;
    }
    // placeCell must run first: useCell records the index that placeCell stores in the cell.
    placeCell(idx, cell);
    useCell(cell);
}

void TableView::insertCellAtIndex(ssize_t idx) {
    const ssize_t count = cellCount();
    if (!acceptsIndex(idx, count)) {
        if (idx < -1) log("TableView: index %zd refused", idx);
        return;
    }
    if (TableViewCell* existing = cellAtIndex(idx)) {
        const ssize_t from = _cellsUsed.getIndex(existing);
        for (ssize_t i = from; i >= 0 && i < static_cast<ssize_t>(_cellsUsed.size()); ++i) {
            TableViewCell* cell = _cellsUsed.at(i);
            placeCell(cell->getIdx() + 1, cell);
        }
    }
    TableViewCell* cell = _dataSource->tableCellAtIndex(this, idx);
    if (!isUsableCell(cell)) {
        log("TableView: the data source gave no usable cell for index %zd", idx);
    } else {
        placeCell(idx, cell);
        useCell(cell);
    }
    updateCellPositions();
    _updateContentSize();
}

void TableView::removeCellAtIndex(ssize_t idx) {
    const ssize_t count = cellCount();
    if (!acceptsIndex(idx, count)) {
        if (idx < -1) log("TableView: index %zd refused", idx);
        return;
    }
    TableViewCell* cell = cellAtIndex(idx);
    if (!cell) return;
    // Taken before recycleCell erases the cell from _cellsUsed; the same slot then holds the
    // following cell, where the shift by one begins.
    const ssize_t from = _cellsUsed.getIndex(cell);
    recycleCell(cell);
    _indices.erase(idx);
    updateCellPositions();
    for (ssize_t i = from; i < static_cast<ssize_t>(_cellsUsed.size()); ++i) {
        TableViewCell* next = _cellsUsed.at(i);
        placeCell(next->getIdx() - 1, next);
    }
}

TableViewCell* TableView::dequeueCell() {
    if (_cellsFreed.empty()) return nullptr;
    TableViewCell* cell = _cellsFreed.front();
    // The queue may hold the last reference, so the cell is retained before the erase. The
    // autorelease gives that reference up later, so a caller that wants the cell must retain or
    // parent it.
    cell->retain();
    _cellsFreed.erase(0);
    cell->autorelease();
    return cell;
}

void TableView::_updateContentSize() {
    Size size = Size::ZERO;
    const ssize_t count = cellCount();
    // There is one position more than there are cells, the last being the total length.
    if (count > 0 && static_cast<ssize_t>(_cellsPositions.size()) > count) {
        const float total = _cellsPositions[count];
        if (_direction == Direction::HORIZONTAL) {
            size = Size(total, _viewSize.height);
        } else {
            size = Size(_viewSize.width, total);
        }
    }
    setContentSize(size);
    // True on the first layout, after a reload and after a change of direction; otherwise the
    // scroll position is left alone.
    if (_oldDirection != _direction) {
        if (_direction == Direction::HORIZONTAL) {
            setContentOffset(Vec2(0, 0));
        } else {
            setContentOffset(Vec2(0, minContainerOffset().y));
        }
        _oldDirection = _direction;
    }
}

Vec2 TableView::offsetFromIndex(ssize_t index) {
    Vec2 offset;
    if (index < 0 || index >= static_cast<ssize_t>(_cellsPositions.size())) return offset;
    if (_direction == Direction::HORIZONTAL) {
        offset.set(_cellsPositions[index], 0.0f);
    } else {
        offset.set(0.0f, _cellsPositions[index]);
    }
    // Positions run up from 0, so top-down order mirrors them and subtracts the cell height to
    // reach the lower edge. With content 300 high and cells of 100, index 0 lands at 200 and index
    // 2 at 0.
    if (_vordering == VerticalFillOrder::TOP_DOWN && _dataSource) {
        const Size cellSize = _dataSource->tableCellSizeForIndex(this, index);
        offset.y = _container->getContentSize().height - offset.y - cellSize.height;
    }
    return offset;
}

// Binary search over the positions. With 0, 100, 200, 300 an offset of 250 tries index 1, then
// finds 2; 350 lies past the end and gives -1, while -20 gives 0. An empty table gives -1.
ssize_t TableView::indexFromOffset(Vec2 offset) {
    const ssize_t count = cellCount();
    if (_vordering == VerticalFillOrder::TOP_DOWN) offset.y = _container->getContentSize().height - offset.y;
    const float search = _direction == Direction::HORIZONTAL ? offset.x : offset.y;
    ssize_t index = 0;
    if (count > 0 && static_cast<ssize_t>(_cellsPositions.size()) > count) {
        ssize_t low = 0;
        ssize_t high = count - 1;
        index = -2;  // not found yet
        while (high >= low) {
            const ssize_t mid = low + (high - low) / 2;
            const float start = _cellsPositions[mid];
            const float end = _cellsPositions[mid + 1];
            if (search >= start && search <= end) {
                index = mid;
                break;
            }
            if (search < start) {
                high = mid - 1;
            } else {
                low = mid + 1;
            }
        }
        if (index == -2) index = low <= 0 ? 0 : -1;
    }
    if (index != -1) {
        index = std::max<ssize_t>(0, index);
        if (index > count - 1) index = -1;
    }
    return index;
}

// A cell already in use would be listed twice and pulled away from its first index. One still
// parented to _container is accepted, and useCell then skips addChild.
bool TableView::isUsableCell(TableViewCell* cell) const {
    if (!cell || _cellsUsed.contains(cell)) return false;
    if (cell->getParent() && cell->getParent() != _container) {
        log("TableView: the cell belongs to another parent (another table); refused");
        return false;
    }
    return true;
}

void TableView::placeCell(ssize_t index, TableViewCell* cell) {
    cell->setAnchorPoint(Vec2(0.0f, 0.0f));
    cell->setPosition(offsetFromIndex(index));
    cell->setIdx(index);
}

// Appending can break the index order of _cellsUsed; the flag makes the next scrollViewDidScroll
// sort it.
void TableView::useCell(TableViewCell* cell) {
    if (cell->getParent() != _container) _container->addChild(cell);
    _cellsUsed.pushBack(cell);
    _indices.insert(cell->getIdx());
    _isUsedCellsDirty = true;
}

// The delegate sees the cell with its index and still in _cellsUsed. The index must leave _indices
// before reset sets it to -1, or the stale entry would block a later fetch.
void TableView::recycleCell(TableViewCell* cell) {
    RefPtr<TableViewCell> keep(cell);
    if (_tableViewDelegate) _tableViewDelegate->tableCellWillRecycle(this, cell);
    if (_touchedCell == cell) _touchedCell = nullptr;
    _cellsFreed.pushBack(cell);
    _cellsUsed.eraseObject(cell);
    _isUsedCellsDirty = true;
    _indices.erase(cell->getIdx());
    cell->reset();
    if (cell->getParent() == _container) _container->removeChild(cell, true);
}

// Heights 40, 60 and 50 give 0, 40, 100, 150: entry i is where cell i starts and entry i + 1 where
// it ends.
void TableView::updateCellPositions() {
    const ssize_t count = cellCount();
    _cellsPositions.resize(static_cast<size_t>(count) + 1, 0.0f);
    float running = 0.0f;
    for (ssize_t i = 0; i < count; ++i) {
        _cellsPositions[i] = running;
        const Size size = _dataSource->tableCellSizeForIndex(this, i);
        running += _direction == Direction::HORIZONTAL ? size.width : size.height;
    }
    _cellsPositions[count] = running;
}

void TableView::scrollViewDidScroll(ScrollView*) {
    const ssize_t count = cellCount();
    if (count == 0 || !_container) return;
    if (static_cast<ssize_t>(_cellsPositions.size()) <= count) updateCellPositions();
    RefPtr<TableView> keep(this);
    // The trimming below works from the front and back of _cellsUsed, which needs it sorted by
    // index.
    if (_isUsedCellsDirty) {
        _isUsedCellsDirty = false;
        std::sort(_cellsUsed.raw().begin(), _cellsUsed.raw().end(),
                  [](TableViewCell* a, TableViewCell* b) { return a->getIdx() < b->getIdx(); });
    }
    if (_tableViewDelegate) _tableViewDelegate->scrollViewDidScroll(this);

    Vec2 offset = getContentOffset() * -1;
    const ssize_t maxIdx = std::max<ssize_t>(count - 1, 0);
    const float scaleY = _container->getScaleY();
    const float scaleX = _container->getScaleX();
    // A view 300 high covers 150 units of a container at scale 2. A zero scale falls back to the
    // plain size instead of dividing by it.
    const float height = scaleY != 0.0f ? _viewSize.height / scaleY : _viewSize.height;
    const float width = scaleX != 0.0f ? _viewSize.width / scaleX : _viewSize.width;

    // Top-down order has its lowest index at the top edge, so the range starts there. With content
    // 1000 high and a view 300 high starting at 700, the edges 1000 and 700 mirror to 0 and 300.
    if (_vordering == VerticalFillOrder::TOP_DOWN) offset.y = offset.y + height;
    ssize_t startIdx = indexFromOffset(offset);
    // The edge lies past the last cell, so the last cell stands in.
    if (startIdx == -1) startIdx = count - 1;

    if (_vordering == VerticalFillOrder::TOP_DOWN) {
        offset.y -= height;
    } else {
        offset.y += height;
    }
    offset.x += width;
    ssize_t endIdx = indexFromOffset(offset);
    if (endIdx == -1) endIdx = count - 1;

    while (!_cellsUsed.empty() && _cellsUsed.front()->getIdx() < startIdx) recycleCell(_cellsUsed.front());
    while (!_cellsUsed.empty()) {
        const ssize_t idx = _cellsUsed.back()->getIdx();
        if (!(idx <= maxIdx && idx > endIdx)) break;
        recycleCell(_cellsUsed.back());
    }
    for (ssize_t i = startIdx; i <= endIdx; ++i) {
        if (_indices.find(i) == _indices.end()) updateCellAtIndex(i);
    }
}

bool TableView::onTouchBegan(Touch* touch, Event* event) {
    for (Node* n = this; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
    }
    RefPtr<TableView> keep(this);
    const bool touchResult = ScrollView::onTouchBegan(touch, event);
    // One finger highlights the cell under it; another one takes the highlight back. _touchedCell
    // is cleared before the delegate call, so code run from there finds no cell being tracked.
    if (_touches.size() == 1) {
        const ssize_t index = indexFromOffset(_container->convertTouchToNodeSpace(touch));
        _touchedCell = index == -1 ? nullptr : cellAtIndex(index);
        if (_touchedCell && _tableViewDelegate) _tableViewDelegate->tableCellHighlight(this, _touchedCell);
    } else if (_touchedCell) {
        TableViewCell* cell = _touchedCell;
        _touchedCell = nullptr;
        if (_tableViewDelegate) _tableViewDelegate->tableCellUnhighlight(this, cell);
    }
    return touchResult;
}

void TableView::onTouchMoved(Touch* touch, Event* event) {
    RefPtr<TableView> keep(this);
    ScrollView::onTouchMoved(touch, event);
    // Once the finger counts as moved the cell is let go, so a drag does not end in
    // tableCellTouched.
    if (_touchedCell && isTouchMoved()) {
        TableViewCell* cell = _touchedCell;
        _touchedCell = nullptr;
        if (_tableViewDelegate) _tableViewDelegate->tableCellUnhighlight(this, cell);
    }
}

void TableView::onTouchEnded(Touch* touch, Event* event) {
    if (!isVisible()) return;
    RefPtr<TableView> keep(this);
    if (_touchedCell) {
        // The delegate may reload from tableCellUnhighlight, so the cell is held until
        // tableCellTouched has had it.
        RefPtr<TableViewCell> cell(_touchedCell);
        _touchedCell = nullptr;
        Rect box = getBoundingBox();
        if (_parent) box.origin = _parent->convertToWorldSpace(box.origin);
        if (box.containsPoint(touch->getLocation()) && _tableViewDelegate) {
            _tableViewDelegate->tableCellUnhighlight(this, cell.get());
            _tableViewDelegate->tableCellTouched(this, cell.get());
        }
    }
    ScrollView::onTouchEnded(touch, event);
}

void TableView::onTouchCancelled(Touch* touch, Event* event) {
    RefPtr<TableView> keep(this);
    ScrollView::onTouchCancelled(touch, event);
    if (_touchedCell) {
        TableViewCell* cell = _touchedCell;
        _touchedCell = nullptr;
        if (_tableViewDelegate) _tableViewDelegate->tableCellUnhighlight(this, cell);
    }
}

}  // namespace ge::extension

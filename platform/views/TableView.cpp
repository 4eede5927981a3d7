/*
 * Shows long lists with cells for just the rows or items in view. A reload asks the source for the
 * count, and the table also for its row heights; setting an offset clamps it, and a pass over the
 * rows then recycles cells that left the view and asks the source for missing ones. Recycled cells
 * wait in a spare pool by reuse identifier, from which the source can dequeue them. The table adds
 * header, footer and refresh views around its rows; the collection computes a grid of equal items
 * scrolling either way. Taps select when they begin and end on the same cell.
 */
#include "views/TableView.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

ge::RefPtr<ReusableCell> TableView::dequeueReusableCell(const std::string& identifier) {
    auto found = _spare.find(identifier);
    if (found == _spare.end() || found->second.empty()) return nullptr;
    // Handed over as it was put away: nothing is reset here, so the source must fill it anew.
    ge::RefPtr<ReusableCell> cell = found->second.back();
    found->second.pop_back();
    return cell;
}

size_t TableView::spareCount() const {
    size_t count = 0;
    for (auto& [id, cells] : _spare) count += cells.size();
    return count;
}

double TableView::contentHeight() const {
    double total = 0;
    for (double h : _heights) total += h;
    // The refresh footer is left out: it hangs below the content and adds nothing to the scroll
    // range.
    if (_tableFooter) total += std::max(0.0, _tableFooter->frame().height);
    return total + headerHeight();
}

double TableView::headerHeight() const {
    if (!_tableHeader) return 0;
    const double h = _tableHeader->frame().height;
    // A NaN, infinite or negative height counts as 0, as it would otherwise spoil the position of
    // the rows below.
    return std::isfinite(h) && h > 0 ? h : 0;
}

void TableView::setTableHeaderView(View* view) {
    if (_tableHeader == view) return;
    if (_tableHeader) _tableHeader->removeFromSuperview();
    _tableHeader = view;
    if (view) addSubview(view);
    // The header's height shifts the rows and the scroll limit, so the rows are placed again too.
    placeContent(_offset);
}

void TableView::setTableFooterView(View* view) {
    if (_tableFooter == view) return;
    if (_tableFooter) _tableFooter->removeFromSuperview();
    _tableFooter = view;
    if (view) addSubview(view);
    placeContent(_offset);
}

void TableView::setRefreshHeader(RefreshHeader* header) {
    if (_header) _header->removeFromSuperview();
    _header = header;
    if (header) addSubview(header);
    placeAccessories();
}

void TableView::setRefreshFooter(RefreshFooter* footer) {
    if (_footer) _footer->removeFromSuperview();
    _footer = footer;
    if (footer) addSubview(footer);
    placeAccessories();
}

void TableView::pullDown(double distance) {
    // A pull of exactly 54 starts a refresh, one of 53 does not.
    if (_header && std::isfinite(distance) && distance >= RefreshHeader::kHeight) _header->beginRefreshing();
}

void TableView::placeAccessories() {
    double rows = headerHeight();
    for (double h : _heights) rows += h;
    const double width = frame().width;
    if (_tableHeader) _tableHeader->setFrame({0, -_offset, width, headerHeight()});
    if (_tableFooter) {
        Rect f = _tableFooter->frame();
        _tableFooter->setFrame({0, rows - _offset, width, f.height});
    }
    // At offset 0 it spans -54 to 0, just above the table's top edge.
    if (_header) _header->setFrame({0, -RefreshHeader::kHeight - _offset, width, RefreshHeader::kHeight});
    if (_footer) _footer->setFrame({0, contentHeight() - _offset, width, RefreshFooter::kHeight});
}

void TableView::recycle(size_t row) {
    auto found = _visible.find(row);
    if (found == _visible.end()) return;
    // Held here because erasing the entry may drop the last reference to the cell.
    ge::RefPtr<ReusableCell> cell = found->second;
    _visible.erase(found);
    cell->removeFromSuperview();
    _spare[cell->reuseIdentifier()].push_back(cell);
}

void TableView::reloadData() {
    // Row numbers are copied first, since recycle erases from the map being walked.
    std::vector<size_t> rows;
    for (auto& [row, cell] : _visible) rows.push_back(row);
    for (size_t row : rows) recycle(row);
    _heights.clear();
    if (_source) {
        size_t count = _source->numberOfRows(this);
        _heights.reserve(count);
        for (size_t row = 0; row < count; ++row) {
            double h = _source->heightForRow(this, row);
            _heights.push_back(std::isfinite(h) && h > 0 ? h : 0);
        }
    }
    // Clamps the old offset to the new height. Unlike setContentOffset, this does not start the
    // refresh footer.
    placeContent(_offset);
}

void TableView::reloadRow(size_t row) {
    if (row >= _heights.size()) return;
    // Putting the old cell away makes showVisibleRows ask the source for the row again; the row
    // count is not read again.
    recycle(row);
    if (_source) {
        double h = _source->heightForRow(this, row);
        _heights[row] = std::isfinite(h) && h > 0 ? h : 0;
    }
    placeContent(_offset);
}

void TableView::placeContent(double offset) {
    // Content of 1000 in a frame of 400 limits the offset to 600; content shorter than the frame
    // pins it to 0.
    double most = std::max(0.0, contentHeight() - frame().height);
    _offset = std::isfinite(offset) ? std::clamp(offset, 0.0, most) : 0;
    showVisibleRows();
    placeAccessories();
}

void TableView::setContentOffset(double offset) {
    placeContent(offset);
    // Rows that do not fill the frame count as being at their end, so a call here then starts an
    // idle footer at any offset.
    if (_footer && !_heights.empty() && _offset + frame().height >= contentHeight()) {
        // The action may replace the table's refresh footer, so it is held meanwhile.
        ge::RefPtr<RefreshFooter> footer = _footer;
        footer->beginRefreshing();
    }
}

void TableView::showVisibleRows() {
    const double top = _offset, bottom = _offset + frame().height;
    double y = headerHeight();
    for (size_t row = 0; row < _heights.size(); ++row) {
        const double h = _heights[row];
        // Touching an edge is not enough: without a header, at offset 50 in a frame of 100 with
        // rows of 44, rows 1 to 3 are in view, as row 0 ends at 44 and row 4 starts at 176.
        const bool inView = h > 0 && y + h > top && y < bottom;
        if (!inView) {
            recycle(row);
        } else {
            // A cell already shown is kept and just moved. A null cell leaves its row blank, and
            // the source is asked again on the next pass.
            if (!_visible.count(row) && _source) {
                ge::RefPtr<ReusableCell> cell = _source->cellForRow(this, row);
                if (cell) _visible[row] = cell;
            }
            auto found = _visible.find(row);
            if (found != _visible.end()) {
                // The offset is already taken off, so rowAt can test a point in the table's
                // coordinates against the frame.
                found->second->setFrame({0, y - _offset, frame().width, h});
                addSubview(found->second.get());
            }
        }
        y += h;
    }
}

ReusableCell* TableView::cellForRow(size_t row) const {
    auto found = _visible.find(row);
    return found == _visible.end() ? nullptr : found->second.get();
}

std::optional<size_t> TableView::rowForCell(const View* cell) const {
    for (auto& [row, shown] : _visible)
        if (shown.get() == cell) return row;
    return std::nullopt;
}

std::optional<size_t> TableView::rowAt(Point point) const {
    for (auto& [row, cell] : _visible)
        if (cell->frame().contains(point)) return row;
    return std::nullopt;
}

void TableView::selectRow(size_t row) {
    if (_visible.count(row) && _source) _source->didSelectRow(this, row);
}

void TableView::touchesBegan(const Touch& touch) {
    _touch = touch.id;
    _touchedRow = rowAt(touch.locationInView(this));
}

void TableView::touchesEnded(const Touch& touch) {
    // The touch that began last is the one followed; the end of another is ignored.
    if (touch.id != _touch) return;
    std::optional<size_t> began = _touchedRow;
    // Cleared before the source is told, so its callback finds no touch pending.
    _touch = -1;
    _touchedRow.reset();
    // Two misses compare equal as well, hence the separate test that the touch began on a row.
    if (began && rowAt(touch.locationInView(this)) == began) selectRow(*began);
}

void TableView::touchesCancelled(const Touch& touch) {
    if (touch.id != _touch) return;
    _touch = -1;
    _touchedRow.reset();
}

// --- CollectionView ---------------------------------------------------------

ge::RefPtr<ReusableCell> CollectionView::dequeueReusableCell(const std::string& identifier) {
    auto found = _spare.find(identifier);
    if (found == _spare.end() || found->second.empty()) return nullptr;
    ge::RefPtr<ReusableCell> cell = found->second.back();
    found->second.pop_back();
    return cell;
}

// Counts the items side by side on one line, across the scroll direction. A room of 320 with items
// of 100 and gaps of 10 gives 330 / 110 = 3; the gap is added once because the last item has none
// after it.
size_t CollectionView::columns() const {
    const bool across = _layout.scrollDirection == ScrollDirection::Vertical;
    const double item = across ? _layout.itemSize.width : _layout.itemSize.height;
    const double gap = std::max(0.0, _layout.minimumInteritemSpacing);
    const double room = across ? frame().width - _layout.insetLeft - _layout.insetRight
                               : frame().height - _layout.insetTop - _layout.insetBottom;
    // Written as negations so that NaN also falls into the single-item case. The result is at
    // least 1, and itemFrame relies on that to divide.
    if (!(item > 0) || !std::isfinite(item) || !(room > item)) return 1;
    // A small tolerance keeps lines that fit exactly in floating point.
    return std::max<size_t>(1, size_t(std::floor((room + gap + 1e-6) / (item + gap))));
}

Rect CollectionView::itemFrame(size_t item) const {
    const size_t perLine = columns();
    const double w = std::max(0.0, _layout.itemSize.width), h = std::max(0.0, _layout.itemSize.height);
    const double line = double(item / perLine), place = double(item % perLine);
    const double lineGap = std::max(0.0, _layout.minimumLineSpacing);
    const double itemGap = std::max(0.0, _layout.minimumInteritemSpacing);
    if (_layout.scrollDirection == ScrollDirection::Horizontal)
        return {_layout.insetLeft + line * (w + lineGap), _layout.insetTop + place * (h + itemGap), w, h};
    return {_layout.insetLeft + place * (w + itemGap), _layout.insetTop + line * (h + lineGap), w, h};
}

double CollectionView::contentLength() const {
    if (_count == 0) return 0;
    // The last item is on the last line and all items share one size, so its far edge ends the
    // content.
    Rect last = itemFrame(_count - 1);
    return _layout.scrollDirection == ScrollDirection::Horizontal ? last.maxX() + _layout.insetRight
                                                                  : last.maxY() + _layout.insetBottom;
}

void CollectionView::recycle(size_t item) {
    auto found = _visible.find(item);
    if (found == _visible.end()) return;
    ge::RefPtr<ReusableCell> cell = found->second;
    _visible.erase(found);
    cell->removeFromSuperview();
    _spare[cell->reuseIdentifier()].push_back(cell);
}

void CollectionView::reloadData() {
    std::vector<size_t> items;
    for (auto& [item, cell] : _visible) items.push_back(item);
    for (size_t item : items) recycle(item);
    // Read before the offset is set, as the scroll limit comes from the count.
    _count = _source ? _source->numberOfItems(this) : 0;
    setContentOffset(_offset);
}

void CollectionView::setContentOffset(double offset) {
    const bool horizontal = _layout.scrollDirection == ScrollDirection::Horizontal;
    double most = std::max(0.0, contentLength() - (horizontal ? frame().width : frame().height));
    double before = _offset;
    _offset = std::isfinite(offset) ? std::clamp(offset, 0.0, most) : 0;
    showVisibleItems();
    // Compared after clamping, so pushing against an end reports nothing. Sent last, when the
    // shown cells match the new offset.
    if (_offset != before && _source) _source->scrollViewDidScroll(this);
}

void CollectionView::showVisibleItems() {
    const bool horizontal = _layout.scrollDirection == ScrollDirection::Horizontal;
    const double start = _offset, end = _offset + (horizontal ? frame().width : frame().height);
    const bool sized = _layout.itemSize.width > 0 && _layout.itemSize.height > 0 &&
                       std::isfinite(_layout.itemSize.width) && std::isfinite(_layout.itemSize.height);
    for (size_t item = 0; item < _count; ++item) {
        Rect at = itemFrame(item);
        const double from = horizontal ? at.x : at.y, to = horizontal ? at.maxX() : at.maxY();
        // With an unusable item size each item is recycled and none is shown.
        if (!sized || to <= start || from >= end) {
            recycle(item);
            // Cells shown from here on are put away in one go and the pass stops, which spares
            // walking the rest of a long list. The iterator steps on before recycle erases its
            // entry.
            if (sized && from >= end) {
                // Items after this line lie further on still.
                for (auto it = _visible.lower_bound(item); it != _visible.end();) recycle((it++)->first);
                break;
            }
            continue;
        }
        if (!_visible.count(item) && _source) {
            ge::RefPtr<ReusableCell> cell = _source->cellForItem(this, item);
            if (cell) _visible[item] = cell;
        }
        auto found = _visible.find(item);
        if (found != _visible.end()) {
            found->second->setFrame(horizontal ? Rect{at.x - _offset, at.y, at.width, at.height}
                                               : Rect{at.x, at.y - _offset, at.width, at.height});
            addSubview(found->second.get());
        }
    }
}

ReusableCell* CollectionView::cellForItem(size_t item) const {
    auto found = _visible.find(item);
    return found == _visible.end() ? nullptr : found->second.get();
}

std::optional<size_t> CollectionView::itemForCell(const View* cell) const {
    for (auto& [item, shown] : _visible)
        if (shown.get() == cell) return item;
    return std::nullopt;
}

std::optional<size_t> CollectionView::itemAt(Point point) const {
    for (auto& [item, cell] : _visible)
        if (cell->frame().contains(point)) return item;
    return std::nullopt;
}

void CollectionView::touchesBegan(const Touch& touch) {
    _touch = touch.id;
    _touchedItem = itemAt(touch.locationInView(this));
    if (_touchedItem && _source) _source->didHighlightItem(this, *_touchedItem);
}

void CollectionView::touchesEnded(const Touch& touch) {
    if (touch.id != _touch) return;
    std::optional<size_t> began = _touchedItem;
    _touch = -1;
    _touchedItem.reset();
    // Sliding to another item or to empty space selects nothing, though the first item was already
    // reported as highlighted.
    if (began && itemAt(touch.locationInView(this)) == began && _source) _source->didSelectItem(this, *began);
}

void CollectionView::touchesCancelled(const Touch& touch) {
    if (touch.id != _touch) return;
    _touch = -1;
    _touchedItem.reset();
}

}  // namespace platform::ui

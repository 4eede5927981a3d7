#pragma once
// A scroll view that shows a long list of cells along one axis and keeps
// only the cells in view alive: a data source gives the count, each cell's
// size and the cell for an index; cells that leave the view wait in a queue
// for reuse (dequeueCell), and a delegate hears of touches on cells and of
// recycling. Negative indexes other than -1 ("no index") are refused.
#include <cstdint>
#include <set>
#include <sys/types.h>
#include <vector>

#include "core/Vector.h"
#include "core/WeakRef.h"
#include "extension/ScrollView.h"
#include "scene/Node.h"

namespace ge::extension {

class TableView;

class TableViewCell : public Node {
public:
    static TableViewCell* create();

    // Back to "no index" (-1).
    void reset() { _idx = -1; }
    ssize_t getIdx() const { return _idx; }
    void setIdx(ssize_t idx) { _idx = idx; }

    TableViewCell() = default;

private:
    ssize_t _idx = -1;
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual void tableCellTouched(TableView* table, TableViewCell* cell) = 0;
    virtual void tableCellHighlight(TableView* table, TableViewCell* cell) {}
    virtual void tableCellUnhighlight(TableView* table, TableViewCell* cell) {}
    virtual void tableCellWillRecycle(TableView* table, TableViewCell* cell) {}
};

// Not owned by the table view.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual Size tableCellSizeForIndex(TableView* table, ssize_t idx) { return cellSizeForTable(table); }
    virtual Size cellSizeForTable(TableView* table) { return Size::ZERO; }
    virtual TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) = 0;
    virtual ssize_t numberOfCellsInTableView(TableView* table) = 0;
};

class TableView : public ScrollView, public ScrollViewDelegate {
public:
    enum class VerticalFillOrder : int32_t { TOP_DOWN = 0, BOTTOM_UP = 1 };

    static TableView* create(TableViewDataSource* dataSource, Size size);
    static TableView* create(TableViewDataSource* dataSource, Size size, Node* container);

    bool initWithViewSize(Size size, Node* container = nullptr) override;
    std::string getDescription() const override;

    TableViewDataSource* getDataSource() { return _dataSource; }
    void setDataSource(TableViewDataSource* source) { _dataSource = source; }
    TableViewDelegate* getDelegate() { return _tableViewDelegate; }
    void setDelegate(TableViewDelegate* delegate) { _tableViewDelegate = delegate; }

    void setVerticalFillOrder(VerticalFillOrder order);
    VerticalFillOrder getVerticalFillOrder() const { return _vordering; }

    // Recycles every cell and asks the data source afresh.
    void reloadData();
    // The cell in use at the index, or null.
    TableViewCell* cellAtIndex(ssize_t idx);
    void updateCellAtIndex(ssize_t idx);
    void insertCellAtIndex(ssize_t idx);
    void removeCellAtIndex(ssize_t idx);
    // The oldest recycled cell, autoreleased, or null.
    TableViewCell* dequeueCell();
    void _updateContentSize();

    // Cells alive: in use, and waiting for reuse.
    ssize_t getUsedCellCount() const { return _cellsUsed.size(); }
    ssize_t getFreeCellCount() const { return _cellsFreed.size(); }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void scrollViewDidScroll(ScrollView* view) override;
    void scrollViewDidZoom(ScrollView* view) override {}

    TableView() = default;
    ~TableView() override;

protected:
    // The data source's count, clamped to 0 ... kMaxCells: every cell's size
    // is asked for and kept, so a count of a billion would hang the frame.
    static constexpr ssize_t kMaxCells = 100000;
    ssize_t cellCount();
    ssize_t indexFromOffset(Vec2 offset);
    Vec2 offsetFromIndex(ssize_t index);
    void updateCellPositions();
    void placeCell(ssize_t index, TableViewCell* cell);
    // A cell from the data source this table may show: not null, not shown
    // already, and not a cell of another parent (another table's).
    bool isUsableCell(TableViewCell* cell) const;
    void useCell(TableViewCell* cell);
    void recycleCell(TableViewCell* cell);
    // An index the cell operations accept: 0 to the count - 1.
    bool acceptsIndex(ssize_t idx, ssize_t count) const { return idx >= 0 && idx < count; }

    WeakRef<TableViewCell> _touchedCell;  // in use while set; null once it ends
    VerticalFillOrder _vordering = VerticalFillOrder::BOTTOM_UP;
    std::set<ssize_t> _indices;
    std::vector<float> _cellsPositions;
    Vector<TableViewCell*> _cellsUsed;
    Vector<TableViewCell*> _cellsFreed;
    TableViewDataSource* _dataSource = nullptr;
    TableViewDelegate* _tableViewDelegate = nullptr;
    Direction _oldDirection = Direction::NONE;
    bool _isUsedCellsDirty = false;
    bool _cellCountClampLogged = false;
    bool _reloading = false;
};

}  // namespace ge::extension

// The table view: only visible cells alive, both fill orders, recycling
// through dequeueCell, re-indexing on removal, cell touches, and bad input
// (indexes outside the table, a data source that gives no cell, a delegate
// that removes the table).
#include <functional>
#include <string>
#include <vector>

#include "ExtensionFixture.h"
#include "extension/TableView.h"

namespace exttest {
namespace {

using ge::Size;
using ge::Vec2;
using ge::extension::TableView;
using ge::extension::TableViewCell;
using Order = TableView::VerticalFillOrder;

struct Source : ge::extension::TableViewDataSource {
    Size tableCellSizeForIndex(TableView*, ssize_t) override { return cellSize; }
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) override {
        asked.push_back(idx);
        if (giveNull) return nullptr;
        TableViewCell* cell = table->dequeueCell();
        if (!cell) {
            cell = TableViewCell::create();
            ++made;
        }
        return cell;
    }
    ssize_t numberOfCellsInTableView(TableView*) override { return count; }

    ssize_t count = 100;
    Size cellSize = Size(40, 40);
    bool giveNull = false;
    int made = 0;
    std::vector<ssize_t> asked;
};

struct Delegate : ge::extension::TableViewDelegate {
    void tableCellTouched(TableView* table, TableViewCell* cell) override {
        *log += "touched" + std::to_string(cell->getIdx()) + ",";
        if (onTouched) onTouched(table);
    }
    void tableCellHighlight(TableView*, TableViewCell* cell) override {
        *log += "highlight" + std::to_string(cell->getIdx()) + ",";
    }
    void tableCellUnhighlight(TableView*, TableViewCell* cell) override {
        *log += "unhighlight" + std::to_string(cell->getIdx()) + ",";
    }
    void tableCellWillRecycle(TableView*, TableViewCell* cell) override {
        *log += "recycle" + std::to_string(cell->getIdx()) + ",";
    }
    std::string* log = nullptr;
    std::function<void(TableView*)> onTouched;
};

class TableViewTest : public ExtensionTest {
protected:
    TableViewTest() : ExtensionTest(64, 240) {}

    // A 40 x 200 table at the origin.
    TableView* table(Order order) {
        TableView* t = TableView::create(&source, Size(40, 200));
        delegate.log = &events;
        t->setDelegate(&delegate);
        t->setVerticalFillOrder(order);
        t->reloadData();
        scene->addChild(t);
        events.clear();
        return t;
    }
    static std::vector<ssize_t> used(TableView* t) {
        std::vector<ssize_t> out;
        for (ssize_t i = -2; i < 102; ++i) {
            if (t->cellAtIndex(i)) out.push_back(i);
        }
        return out;
    }
    // Where the cell of an index sits in the view (its bottom edge).
    static float viewY(TableView* t, ssize_t idx) {
        return t->cellAtIndex(idx)->getPositionY() + t->getContentOffset().y;
    }

    Source source;
    Delegate delegate;
};

TEST_F(TableViewTest, TopDownShowsIndexZeroAtTheTopAndKeepsOnlyTheVisibleCells) {
    TableView* t = table(Order::TOP_DOWN);
    EXPECT_EQ(t->getContentSize(), Size(40, 4000));
    EXPECT_EQ(used(t), (std::vector<ssize_t>{0, 1, 2, 3, 4, 5}));  // the sixth touches the edge
    EXPECT_EQ(t->getUsedCellCount(), 6);
    EXPECT_EQ(t->getContainer()->getChildrenCount(), 6);
    EXPECT_EQ(viewY(t, 0), 160);
    EXPECT_EQ(viewY(t, 4), 0);
    EXPECT_EQ(t->cellAtIndex(6), nullptr);
}

TEST_F(TableViewTest, BottomUpIsTheDefaultAndFirstShowsTheHighestIndexes) {
    TableView* t = TableView::create(&source, Size(40, 200));
    scene->addChild(t);
    EXPECT_EQ(t->getVerticalFillOrder(), Order::BOTTOM_UP);
    const std::vector<ssize_t> shown = used(t);
    ASSERT_FALSE(shown.empty());
    EXPECT_GE(shown.front(), 94);
    EXPECT_EQ(shown.back(), 99);
    EXPECT_EQ(viewY(t, 99), 160);
    EXPECT_LE(t->getUsedCellCount(), 6);
}

TEST_F(TableViewTest, ScrollingRecyclesCellsAndHandsThemBackThroughDequeueCell) {
    TableView* t = table(Order::TOP_DOWN);
    const int made = source.made;
    TableViewCell* first = t->cellAtIndex(0);
    t->setContentOffset(t->getContentOffset() + Vec2(0, 60));  // one and a half cells down
    EXPECT_EQ(events, "recycle0,");
    EXPECT_EQ(used(t), (std::vector<ssize_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(t->cellAtIndex(6), first);  // the data source reused it
    EXPECT_EQ(source.made, made);

    // Scrolling far away keeps the number of cells alive at the visible ones.
    for (int i = 0; i < 50; ++i) t->setContentOffset(t->getContentOffset() + Vec2(0, 37));
    EXPECT_LE(t->getUsedCellCount() + t->getFreeCellCount(), 7);
    EXPECT_LE(source.made, 7);

    // dequeueCell hands out the oldest free cell, then nothing.
    const ssize_t freeCells = t->getFreeCellCount();
    for (ssize_t i = 0; i < freeCells; ++i) {
        TableViewCell* cell = t->dequeueCell();
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->getIdx(), -1);
        EXPECT_EQ(cell->getParent(), nullptr);
    }
    EXPECT_EQ(t->dequeueCell(), nullptr);
}

TEST_F(TableViewTest, RemovingACellReindexesAndMovesTheCellsAfterIt) {
    TableView* t = table(Order::TOP_DOWN);
    TableViewCell* cells[6];
    for (int i = 0; i < 6; ++i) cells[i] = t->cellAtIndex(i);
    source.count = 99;
    t->removeCellAtIndex(2);
    EXPECT_EQ(events, "recycle2,");
    for (int i = 3; i < 6; ++i) {
        EXPECT_EQ(cells[i]->getIdx(), i - 1);
        EXPECT_EQ(cells[i]->getPositionY(), 4000 - 40 * (i - 1) - 40) << i;  // the content keeps its size
    }
    EXPECT_EQ(cells[1]->getIdx(), 1);
    EXPECT_EQ(cells[2]->getIdx(), -1);

    // Inserting makes a cell at the index and moves the following ones on.
    source.count = 100;
    t->insertCellAtIndex(1);
    EXPECT_EQ(cells[1]->getIdx(), 2);
    EXPECT_EQ(t->cellAtIndex(1)->getPositionY(), 4000 - 40 - 40);
}

TEST_F(TableViewTest, ATapHighlightsAndTouchesACellAndADragOnlyUnhighlights) {
    table(Order::TOP_DOWN);
    touch("began", 20, 190);  // cell 0
    touch("ended", 20, 190);
    EXPECT_EQ(events, "highlight0,unhighlight0,touched0,");

    events.clear();
    touch("began", 20, 100);  // cell 2
    touch("moved", 20, 130);
    touch("moved", 20, 140);
    touch("ended", 20, 140);
    EXPECT_EQ(events.substr(0, 25), "highlight2,unhighlight2,");
    EXPECT_EQ(events.find("touched"), std::string::npos);
}

TEST_F(TableViewTest, TheFillOrderReloadsOnlyWhenItChanges) {
    TableView* t = table(Order::TOP_DOWN);
    t->setVerticalFillOrder(Order::TOP_DOWN);
    EXPECT_EQ(events, "");
    t->setVerticalFillOrder(Order::BOTTOM_UP);
    EXPECT_EQ(events, "recycle0,recycle1,recycle2,recycle3,recycle4,recycle5,");
    EXPECT_EQ(used(t).back(), 99);
}

TEST_F(TableViewTest, AHorizontalTablePlacesCellsAlongX) {
    TableView* t = TableView::create(&source, Size(200, 40));
    t->setDirection(ge::extension::ScrollView::Direction::HORIZONTAL);
    t->reloadData();
    EXPECT_EQ(t->getContentSize(), Size(4000, 40));
    EXPECT_EQ(t->getContentOffset(), Vec2(0, 0));
    EXPECT_EQ(used(t), (std::vector<ssize_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(t->cellAtIndex(3)->getPosition(), Vec2(120, 0));
}

TEST_F(TableViewTest, IndexesOutsideTheTableAndMissingCellsAreRefused) {
    TableView* t = table(Order::TOP_DOWN);
    ge::test::LogCapture log;
    source.asked.clear();
    for (ssize_t idx : {ssize_t(-1), ssize_t(-2), ssize_t(-1000), ssize_t(100), ssize_t(5000)}) {
        t->updateCellAtIndex(idx);
        t->insertCellAtIndex(idx);
        t->removeCellAtIndex(idx);
        EXPECT_EQ(t->cellAtIndex(idx), nullptr);
    }
    EXPECT_TRUE(source.asked.empty());
    EXPECT_TRUE(log.contains("TableView: index -2 refused"));
    EXPECT_EQ(used(t), (std::vector<ssize_t>{0, 1, 2, 3, 4, 5}));

    // A data source that gives no cell: nothing is placed, nothing breaks.
    source.giveNull = true;
    t->updateCellAtIndex(3);
    EXPECT_EQ(t->cellAtIndex(3), nullptr);
    EXPECT_TRUE(log.contains("gave no usable cell for index 3"));
    t->setContentOffset(t->getContentOffset() + Vec2(0, 300));
    t->reloadData();
    EXPECT_EQ(t->getUsedCellCount(), 0);

    // A data source counting below zero has no cells; none at all, likewise.
    source.giveNull = false;
    source.count = -4;
    t->reloadData();
    EXPECT_EQ(t->getUsedCellCount(), 0);
    EXPECT_EQ(t->getContentSize(), Size(0, 0));
    t->setDataSource(nullptr);
    t->reloadData();
    t->updateCellAtIndex(0);
    EXPECT_EQ(t->getUsedCellCount(), 0);
}

// A data source counting a billion cells: the table keeps the first 100,000
// (it asks each one's size), says so once, and scrolls to the last of them.
TEST_F(TableViewTest, AHugeCellCountIsClampedWithALogLine) {
    TableView* t = table(Order::TOP_DOWN);
    ge::test::LogCapture log;
    source.count = 1000000000;
    t->reloadData();
    EXPECT_EQ(t->getContentSize().height, 40.0f * 100000);
    EXPECT_TRUE(log.contains("ge: TableView: 1000000000 cells asked for; the table shows the first 100000"));
    t->setContentOffset(Vec2(0, 0));
    EXPECT_NE(t->cellAtIndex(99999), nullptr);
    EXPECT_EQ(t->cellAtIndex(100000), nullptr);
}

// A data source that reloads the table while it is asked for a cell: the
// nested reload is refused (it recursed until the stack ran out).
TEST_F(TableViewTest, AReloadFromInsideAReloadIsRefused) {
    struct Reloading : Source {
        TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) override {
            table->reloadData();
            return Source::tableCellAtIndex(table, idx);
        }
    } reloading;
    TableView* t = table(Order::TOP_DOWN);
    ge::test::LogCapture log;
    t->setDataSource(&reloading);
    t->reloadData();
    EXPECT_TRUE(log.contains("ge: TableView::reloadData: called while the table reloads; refused"));
    EXPECT_EQ(used(t), (std::vector<ssize_t>{0, 1, 2, 3, 4, 5}));
    t->setDataSource(&source);
}

// A data source that hands one table a cell another table shows: refused,
// so no cell is shown (and recycled) by two tables.
TEST_F(TableViewTest, ACellAnotherTableShowsIsRefused) {
    TableView* first = table(Order::TOP_DOWN);
    struct Borrowing : Source {
        TableViewCell* tableCellAtIndex(TableView*, ssize_t idx) override {
            asked.push_back(idx);
            return lent;
        }
        TableViewCell* lent = nullptr;
    } borrowing;
    borrowing.lent = first->cellAtIndex(0);
    ASSERT_NE(borrowing.lent, nullptr);
    ge::test::LogCapture log;
    TableView* second = TableView::create(&borrowing, Size(40, 200));
    second->reloadData();
    scene->addChild(second);
    EXPECT_EQ(second->getUsedCellCount(), 0);
    EXPECT_TRUE(log.contains("TableView: the cell belongs to another parent (another table); refused"));
    EXPECT_EQ(first->cellAtIndex(0), borrowing.lent);
    EXPECT_EQ(borrowing.lent->getParent(), first->getContainer());
    second->removeFromParent();
}

TEST_F(TableViewTest, ADelegateThatRemovesTheTableOnATouchIsSurvived) {
    TableView* t = table(Order::TOP_DOWN);
    delegate.onTouched = [](TableView* table) { table->removeFromParent(); };
    touch("began", 20, 190);
    touch("ended", 20, 190);
    EXPECT_EQ(events, "highlight0,unhighlight0,touched0,");
    EXPECT_EQ(t->getParent(), nullptr);
    frames(2);
}

}  // namespace
}  // namespace exttest

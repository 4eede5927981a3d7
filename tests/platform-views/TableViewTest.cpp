// The table view: only rows in view have cells, cells of rows that leave
// the view are reused, and odd sizes from the data source are survived.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "views/TableView.h"

using namespace platform::ui;

namespace {

// Feeds a table and a grid from small data sources that count how many cells they really create,
// then scrolls and compares that count with what fits in view. The sources ask the view for a
// spare cell first and make one when there is none, so a low count proves reuse. The views get a
// plain pointer to their source, and the tests declare the source first so that it outlives the
// view. Expected frames follow from item size, gaps and insets.
struct Rows : TableViewDataSource {
    size_t count = 100;
    double height = 50;
    int made = 0, filled = 0;
    std::vector<std::pair<size_t, double>> oddHeights;
    size_t numberOfRows(TableView*) override { return count; }
    double heightForRow(TableView*, size_t row) override {
        for (auto& [odd, h] : oddHeights)
            if (odd == row) return h;
        return height;
    }
    ge::RefPtr<ReusableCell> cellForRow(TableView* table, size_t row) override {
        ++filled;
        ge::RefPtr<ReusableCell> cell = table->dequeueReusableCell("row");
        if (!cell) {
            cell = make<ReusableCell>("row");
            ++made;
        }
        // A reused cell still carries the tag of its former row, so the tag is set on both paths.
        cell->setTag(int(row));
        return cell;
    }
};

TEST(TableView, ShowsOnlyRowsInViewAndReusesCellsWhileScrolling) {
    Rows rows;
    auto table = TableView::create({0, 0, 320, 200});
    table->setDataSource(&rows);
    table->reloadData();
    // Four rows of 50 fill the 200 points exactly. Row 4 would start at 200, and touching the edge
    // does not count as being in view.
    EXPECT_EQ(rows.made, 4);
    ASSERT_NE(table->cellForRow(3), nullptr);
    EXPECT_EQ(table->cellForRow(4), nullptr);
    EXPECT_EQ(table->cellForRow(3)->frame(), (Rect{0, 150, 320, 50}));
    EXPECT_EQ(table->rowForCell(table->cellForRow(2)), 2u);

    // Steps of 17 stop at offsets that cut rows in two, where five rows show at once. The last
    // steps go past the largest offset, 100 × 50 - 200 = 4800.
    for (double offset = 0; offset <= 5000; offset += 17) table->setContentOffset(offset);
    EXPECT_LE(rows.made, 6) << "scrolling through 100 rows reuses a handful of cells";
    EXPECT_EQ(table->contentOffset(), 4800) << "clamped to the content";
    ASSERT_NE(table->cellForRow(99), nullptr);
    EXPECT_EQ(table->cellForRow(99)->tag(), 99);
    // Cell frames are relative to the visible area: row 99 starts at 4950 in the content, which is
    // 150 on screen, and ends at 200.
    EXPECT_EQ(table->cellForRow(99)->frame().maxY(), 200);
    // Row 0 has no cell any more, so this also passes null to rowForCell, which must answer with
    // no row.
    EXPECT_EQ(table->rowForCell(table->cellForRow(0)), std::nullopt);

    // Fewer rows: the offset follows, and the old cells wait for reuse.
    rows.count = 2;
    table->reloadData();
    // Two rows are 100 high, less than the table itself, so there is nowhere left to scroll.
    EXPECT_EQ(table->contentOffset(), 0);
    EXPECT_EQ(table->subviews().size(), 2u);
    EXPECT_GE(table->spareCount(), 2u);
    rows.count = 0;
    table->reloadData();
    EXPECT_TRUE(table->subviews().empty());
}

TEST(TableView, OddHeightsAndMissingSourcesShowNothingForThoseRows) {
    Rows rows;
    rows.count = 5;
    rows.oddHeights = {{0, std::numeric_limits<double>::quiet_NaN()}, {1, -20}, {2, 0},
                       {3, std::numeric_limits<double>::infinity()}};
    auto table = TableView::create({0, 0, 320, 200});
    table->setDataSource(&rows);
    table->reloadData();
    for (size_t row = 0; row < 4; ++row) EXPECT_EQ(table->cellForRow(row), nullptr) << row;
    ASSERT_NE(table->cellForRow(4), nullptr);
    // The four odd rows take up no height, so row 4 starts at the very top. Adding a NaN or an
    // infinity to the running total would have spoiled the position of the rows after it.
    EXPECT_EQ(table->cellForRow(4)->frame().y, 0);
    table->setContentOffset(std::nan(""));
    EXPECT_EQ(table->contentOffset(), 0);

    auto lone = TableView::create({0, 0, 320, 200});
    lone->reloadData();  // no data source: no rows
    EXPECT_EQ(lone->rowCount(), 0u);
}

struct Items : CollectionViewDataSource {
    size_t count = 30;
    int made = 0;
    size_t numberOfItems(CollectionView*) override { return count; }
    ge::RefPtr<ReusableCell> cellForItem(CollectionView* grid, size_t item) override {
        ge::RefPtr<ReusableCell> cell = grid->dequeueReusableCell("item");
        if (!cell) {
            cell = make<ReusableCell>("item");
            ++made;
        }
        cell->setTag(int(item));
        return cell;
    }
};

TEST(CollectionView, FlowsItemsIntoRowsAndReusesThemWhileScrolling) {
    // Three 100-point items with 3-point gaps and insets fill a 312-point row.
    Items items;
    auto grid = CollectionView::create({0, 0, 312, 170});
    grid->setLayout({{100, 80}, 3, 3, 3, 3, 3, 3});
    grid->setDataSource(&items);
    grid->reloadData();
    EXPECT_EQ(grid->columns(), 3u);
    // Item 4 is the second item of the second row: x is 3 + 103 and y is 3 + 83.
    EXPECT_EQ(grid->itemFrame(4), (Rect{106, 86, 100, 80}));
    // Thirty items at three per row make 10 rows with 9 gaps between them, plus the top and bottom
    // insets: 833 in all.
    EXPECT_EQ(grid->contentHeight(), 3 + 10 * 80 + 9 * 3 + 3);
    // Row 2 starts at 3 + 2 × 83 = 169, a single point inside the 170-high view, and still gets
    // its three cells.
    EXPECT_EQ(items.made, 9) << "rows 0 to 2 touch the view";
    EXPECT_EQ(grid->itemForCell(grid->cellForItem(5)), 5u);
    for (double offset = 0; offset < 1000; offset += 13) grid->setContentOffset(offset);
    // The limit leaves room for one row of three beyond the nine cells made at first.
    EXPECT_LE(items.made, 12);
    ASSERT_NE(grid->cellForItem(29), nullptr);
    EXPECT_EQ(grid->cellForItem(29)->tag(), 29);
    EXPECT_EQ(grid->cellForItem(0), nullptr);

    // A grid narrower than an item still shows one per row; a zero size none.
    grid->setFrame({0, 0, 50, 170});
    grid->reloadData();
    EXPECT_EQ(grid->columns(), 1u);
    grid->setLayout({{0, 0}, 3, 3, 0, 0, 0, 0});
    grid->reloadData();
    EXPECT_TRUE(grid->subviews().empty());
}

TEST(CollectionView, HorizontalFlowFillsColumnsAndReportsEachScroll) {
    // A strip 110 high with insets of 10 holds one 100-high item per column.
    struct Strip : Items {
        // The offsets are recorded in order, so a missing, doubled or needless report shows up in
        // the comparison at the end.
        std::vector<double> scrolled;
        void scrollViewDidScroll(CollectionView* grid) override { scrolled.push_back(grid->contentOffset()); }
    } items;
    items.count = 7;
    auto strip = CollectionView::create({0, 0, 200, 110});
    FlowLayout layout{{60, 100}, 10, 0, 10, 10, 10, 10};
    layout.scrollDirection = ScrollDirection::Horizontal;
    strip->setLayout(layout);
    strip->setDataSource(&items);
    strip->reloadData();
    // The insets leave 90 points for an item of 100, but a column never holds fewer than one, like
    // the narrow grid's rows above.
    EXPECT_EQ(strip->columns(), 1u);
    EXPECT_EQ(strip->itemFrame(2), (Rect{150, 10, 60, 100}));
    EXPECT_EQ(strip->contentLength(), 10 + 7 * 60 + 6 * 10 + 10);
    // Item 2 starts at 10 + 2 × 70 = 150 and is in view; item 3 would start at 220.
    EXPECT_EQ(items.made, 3) << "items 0 to 2 touch the 200-point view";
    EXPECT_TRUE(items.scrolled.empty()) << "a reload at the start does not scroll";

    strip->setContentOffset(140);
    ASSERT_NE(strip->cellForItem(2), nullptr);
    // The item's place in the content is x 150, and the cell's frame subtracts the offset of 140.
    // Item 0 ended at 70 and is gone.
    EXPECT_EQ(strip->cellForItem(2)->frame(), (Rect{10, 10, 60, 100}));
    EXPECT_EQ(strip->cellForItem(0), nullptr);
    strip->setContentOffset(1e9);  // clamped to the end
    EXPECT_EQ(strip->contentOffset(), 500 - 200);
    strip->setContentOffset(300);  // unchanged: no report
    // Three calls leave two entries: the clamped call is reported with the offset actually
    // reached, and the repeated 300 is not reported.
    EXPECT_EQ(items.scrolled, (std::vector<double>{140, 300}));

    // Taller strips hold two items per column, the inter-item gap between them.
    strip->setFrame({0, 0, 200, 230});
    layout.minimumInteritemSpacing = 5;
    strip->setLayout(layout);
    strip->reloadData();
    // Between the insets there are 210 points, and two items with a gap of 5 need 205.
    EXPECT_EQ(strip->columns(), 2u);
    // Item 3 is the second in the second column: x is 10 + 70 and y is 10 + 105. The frame is in
    // content coordinates, so the earlier scrolling does not affect it.
    EXPECT_EQ(strip->itemFrame(3), (Rect{80, 115, 60, 100}));
}

}  // namespace

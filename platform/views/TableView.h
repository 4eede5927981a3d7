#pragma once
// A vertical list of rows that shows only the rows inside its bounds and
// reuses the cells of rows that scroll out: the data source says how many
// rows there are, how tall each is, and fills a cell for a row (taking one
// from `dequeueReusableCell` when the identifier has spare cells). Main
// thread only.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "views/RefreshViews.h"
#include "views/View.h"

namespace platform::ui {

class TableView;

// A row's or an item's view; cells made with the same identifier are
// interchangeable.
class ReusableCell : public View {
public:
    explicit ReusableCell(std::string reuseIdentifier) : _reuseIdentifier(std::move(reuseIdentifier)) {}
    const char* kindName() const override { return "ReusableCell"; }
    const std::string& reuseIdentifier() const { return _reuseIdentifier; }

private:
    std::string _reuseIdentifier;
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual size_t numberOfRows(TableView* table) = 0;
    virtual double heightForRow(TableView* table, size_t row) = 0;
    // A cell for the row (dequeued or new); null shows nothing there.
    virtual ge::RefPtr<ReusableCell> cellForRow(TableView* table, size_t row) = 0;
    // A tap on a row: a touch that began and ended on the row's cell and
    // was not taken by a control or a tap recogniser inside it.
    virtual void didSelectRow(TableView*, size_t /*row*/) {}
};

class TableView : public View {
public:
    static ge::RefPtr<TableView> create(const Rect& frame = {}) { return make<TableView>(frame); }
    explicit TableView(const Rect& frame = {}) { setFrame(frame); setClipsToBounds(true); }
    const char* kindName() const override { return "TableView"; }

    // Not owned: the data source outlives the table (its controller).
    void setDataSource(TableViewDataSource* source) { _source = source; }

    // A spare cell made for `identifier`, or null when there is none.
    ge::RefPtr<ReusableCell> dequeueReusableCell(const std::string& identifier);

    // Asks the data source again and shows the rows in view.
    void reloadData();
    // Asks again for one row's height and cell (no other row is touched);
    // nothing for a row past the end.
    void reloadRow(size_t row);
    double contentOffset() const { return _offset; }
    // Scrolls (clamped to the content) and shows the rows now in view; a
    // scroll that shows the end of the rows starts an idle footer.
    void setContentOffset(double offset);
    // The rows' heights and the footer view's.
    double contentHeight() const;

    // Views above and under the rows (their heights count in the content).
    View* tableHeaderView() const { return _tableHeader.get(); }
    void setTableHeaderView(View* view);
    View* tableFooterView() const { return _tableFooter.get(); }
    void setTableFooterView(View* view);

    // Pull-to-refresh: the header sits above the rows, the footer below
    // them; null removes one.
    RefreshHeader* refreshHeader() const { return _header.get(); }
    void setRefreshHeader(RefreshHeader* header);
    RefreshFooter* refreshFooter() const { return _footer.get(); }
    void setRefreshFooter(RefreshFooter* footer);
    // The player pulls the list down by `distance` points and lets go: past
    // the header's height an idle header starts refreshing.
    void pullDown(double distance);

    // The cell shown for a row, or null when the row is out of view.
    ReusableCell* cellForRow(size_t row) const;
    std::optional<size_t> rowForCell(const View* cell) const;
    size_t rowCount() const { return _heights.size(); }
    // What a tap on a shown row does (nothing for a row out of view).
    void selectRow(size_t row);

    void touchesBegan(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;
    // Cells made so far (reuse checks).
    size_t spareCount() const;

private:
    void showVisibleRows();
    void recycle(size_t row);
    void placeContent(double offset);
    std::optional<size_t> rowAt(Point point) const;
    double headerHeight() const;
    void placeAccessories();

    TableViewDataSource* _source = nullptr;
    ge::RefPtr<View> _tableHeader;
    ge::RefPtr<View> _tableFooter;
    ge::RefPtr<RefreshHeader> _header;
    ge::RefPtr<RefreshFooter> _footer;
    std::vector<double> _heights;
    std::map<size_t, ge::RefPtr<ReusableCell>> _visible;
    std::map<std::string, std::vector<ge::RefPtr<ReusableCell>>> _spare;
    double _offset = 0;
    int _touch = -1;
    std::optional<size_t> _touchedRow;
};

class CollectionView;

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual size_t numberOfItems(CollectionView* grid) = 0;
    // A cell for the item (dequeued or new); null shows nothing there.
    virtual ge::RefPtr<ReusableCell> cellForItem(CollectionView* grid, size_t item) = 0;
    // After the content offset changed.
    virtual void scrollViewDidScroll(CollectionView*) {}
    // A tap on an item: a touch that began and ended on the item's cell and
    // was not taken by a control or a tap recogniser inside it.
    virtual void didSelectItem(CollectionView*, size_t /*item*/) {}
    // A touch went down on an item (whatever the touch turns into).
    virtual void didHighlightItem(CollectionView*, size_t /*item*/) {}
};

enum class ScrollDirection { Vertical, Horizontal };

// The grid's flow: items of one size in lines across the scroll direction
// (rows from the left when vertical, columns from the top when
// horizontal), a new line starting when the next item does not fit. The
// line spacing lies between lines, the inter-item spacing within one.
struct FlowLayout {
    Size itemSize{50, 50};
    double minimumLineSpacing = 10;
    double minimumInteritemSpacing = 10;
    double insetTop = 0, insetLeft = 0, insetBottom = 0, insetRight = 0;
    ScrollDirection scrollDirection = ScrollDirection::Vertical;
};

// A grid scrolled along its layout's direction that, like the table, shows
// only the items in view and reuses the cells of items that leave it.
class CollectionView : public View {
public:
    static ge::RefPtr<CollectionView> create(const Rect& frame = {}) { return make<CollectionView>(frame); }
    explicit CollectionView(const Rect& frame = {}) { setFrame(frame); setClipsToBounds(true); }
    const char* kindName() const override { return "CollectionView"; }

    void setDataSource(CollectionViewDataSource* source) { _source = source; }
    void setLayout(const FlowLayout& layout) { _layout = layout; }
    const FlowLayout& layout() const { return _layout; }

    ge::RefPtr<ReusableCell> dequeueReusableCell(const std::string& identifier);
    void reloadData();
    // The offset along the scroll direction.
    double contentOffset() const { return _offset; }
    void setContentOffset(double offset);
    // The content's extent along the scroll direction.
    double contentLength() const;
    double contentHeight() const { return contentLength(); }
    // Items per line across the scroll direction (at least 1): per row
    // when vertical, per column when horizontal.
    size_t columns() const;
    // The frame of an item in content coordinates.
    Rect itemFrame(size_t item) const;

    ReusableCell* cellForItem(size_t item) const;
    std::optional<size_t> itemForCell(const View* cell) const;
    size_t itemCount() const { return _count; }

    void touchesBegan(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;

private:
    // The shown item whose cell holds the point (this view's coordinates).
    std::optional<size_t> itemAt(Point point) const;
    void showVisibleItems();
    void recycle(size_t item);

    CollectionViewDataSource* _source = nullptr;
    FlowLayout _layout;
    size_t _count = 0;
    std::map<size_t, ge::RefPtr<ReusableCell>> _visible;
    std::map<std::string, std::vector<ge::RefPtr<ReusableCell>>> _spare;
    double _offset = 0;
    int _touch = -1;                       // the touch that began on an item
    std::optional<size_t> _touchedItem;
};

}  // namespace platform::ui

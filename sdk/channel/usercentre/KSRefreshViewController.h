#pragma once
// The base of the user centre's paged lists: a table with pull-to-refresh,
// the rows, a title label in the bar and the two page counters. Subclasses
// ask for page 1 in tableViewDidTriggerHeaderRefresh (replacing the rows,
// setting page and totalPage, showing the footer on success) and for
// page + 1 in tableViewDidTriggerFooterRefresh (appending, and setting page
// only when that page came: a failed page is asked for again, never
// skipped), and report the end of every load, failed or not, with
// tableViewDidFinishTriggerHeader.
// That report puts the header and footer in their next state on the main
// queue's next pass: the footer offers more while page < totalPage and
// says "已全部加载完毕" once page reaches totalPage.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Value.h"
#include "views/RefreshViews.h"
#include "views/TableView.h"
#include "views/ViewController.h"

class KSRefreshViewController : public platform::ui::ViewController, public platform::ui::TableViewDataSource {
public:
    static constexpr const char* kNoMoreDataText = "已全部加载完毕";

    KSRefreshViewController();
    ~KSRefreshViewController() override;
    const char* className() const override { return "KSRefreshViewController"; }
    void viewDidLoad() override;

    // Hooks (the base ones do nothing).
    virtual void tableViewDidTriggerHeaderRefresh() {}
    virtual void tableViewDidTriggerFooterRefresh() {}

    // Calls the header hook when the header is shown (no pull animation).
    void autoTriggerHeaderRefresh();
    // Any thread; the work runs on the main queue, and not at all once this
    // controller is gone.
    void tableViewDidFinishTriggerHeader(bool isHeader, bool reload);

    bool showRefreshHeader() const { return _showHeader; }
    void setShowRefreshHeader(bool show);
    bool showRefreshFooter() const { return _showFooter; }
    void setShowRefreshFooter(bool show);
    bool isHeaderRefreshing() const;
    bool isFooterRefreshing() const;

    platform::ui::Label* navTitleL() const { return _navTitleL.get(); }
    platform::ui::TableView* tableView();
    ge::ValueVector& dataSource() { return _dataSource; }
    platform::ui::View* defaultFooterView();

    int32_t page = 0;
    int32_t totalPage = 0;

    // Table defaults: no rows; a subclass gives its own.
    size_t numberOfRows(platform::ui::TableView* table) override;
    double heightForRow(platform::ui::TableView* table, size_t row) override;
    ge::RefPtr<platform::ui::ReusableCell> cellForRow(platform::ui::TableView* table, size_t row) override;

protected:
    // The lists' shared page request: a form post of `parameters` plus the
    // page number under "pagecode" to `path`. The reply's rows ("lists"),
    // "now_page" and "total_page" are read from the reply itself, or from
    // its "c" when `inData`; with `checkStatus` a first page whose "a" is
    // not 1 shows its "b" and changes nothing. A first page replaces the
    // rows, sets both counters and shows the footer; a next page appends
    // and sets `page`. A reply that comes after the list asked for another
    // path or filter is dropped.
    struct PageRequest {
        std::string path;
        ge::ValueMap parameters;
        bool inData = false;
        bool checkStatus = false;
        // Where the rows and the two counters are.
        const char* rowsKey = "lists";
        const char* pageKey = "now_page";
        const char* totalKey = "total_page";
    };
    void requestPage(PageRequest request, bool first);
    // What a page's reply does to the list (the reply as `shape` reads it).
    void acceptPage(const PageRequest& shape, const ge::Value& reply, bool first);
    // Called with the reply of every accepted first page, before its rows.
    virtual void didReceiveFirstPage(const ge::Value& reply) { (void)reply; }
    // A row as the list keeps it (the reply's element by default).
    virtual ge::Value rowFromReply(const ge::Value& element) { return element; }

private:
    void finishOnMain(bool isHeader, bool reload);
    uint64_t _pageRequests = 0;

    ge::RefPtr<platform::ui::Label> _navTitleL;
    ge::RefPtr<platform::ui::TableView> _tableView;
    ge::RefPtr<platform::ui::View> _defaultFooterView;
    ge::RefPtr<platform::ui::RefreshHeader> _header;
    ge::RefPtr<platform::ui::RefreshFooter> _footer;
    ge::ValueVector _dataSource;
    bool _showHeader = false;
    bool _showFooter = false;
    // Cleared when the controller goes: work queued for it is dropped.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

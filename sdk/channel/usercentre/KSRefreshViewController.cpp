/*
 * Runs a paged list: it builds the table and its pull-to-refresh parts, posts page requests, and
 * turns replies into rows and page counters. A load goes from a refresh hook to requestPage, then
 * to acceptPage with the reply, and ends in finishOnMain, which reloads the table and settles the
 * header and footer. The counters page and totalPage decide both the next page to ask for and
 * whether the footer offers more. Late work is held back by two shared marks: a flag cleared in
 * the destructor and a ticket that moves on with each first page.
 */
#include "channel/usercentre/KSRefreshViewController.h"

#include <algorithm>

#include "channel/core/ZOQWindowManager.h"
#include "channel/net/KSResponses.h"
#include "channel/net/NetWorkManager.h"
#include "foundation/MainQueue.h"

namespace ui = platform::ui;

KSRefreshViewController::KSRefreshViewController() = default;

KSRefreshViewController::~KSRefreshViewController() {
    *_alive = false;
    // The table calls its data source through a plain pointer to this controller, so the link is
    // cut before the members go.
    if (_tableView) _tableView->setDataSource(nullptr);
    // The views may outlive this controller (a superview holds them): their
    // actions must not reach it.
    if (_header) _header->refreshingAction = nullptr;
    if (_footer) _footer->refreshingAction = nullptr;
}

// Subclasses call this first and turn the header on afterwards, because both flags are set here
// directly and not through their setters. The table is added without a frame, which is left to the
// subclass.
void KSRefreshViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    _navTitleL = ui::Label::create();
    _navTitleL->setFont(ui::Font::system(18));
    _navTitleL->setTextColor(ui::Color::black());
    _navTitleL->setFrame({0, 0, _navTitleL->intrinsicContentSize().width, _navTitleL->intrinsicContentSize().height});
    navigationItem().titleView = _navTitleL.get();
    page = 0;
    _showHeader = false;
    _showFooter = false;
    view()->setBackgroundColor(ui::Color::white(1));
    view()->addSubview(tableView());
}

ui::TableView* KSRefreshViewController::tableView() {
    if (!_tableView) {
        _tableView = ui::TableView::create();
        _tableView->setDataSource(this);
        _tableView->setTableFooterView(defaultFooterView());
    }
    return _tableView.get();
}

ui::View* KSRefreshViewController::defaultFooterView() {
    if (!_defaultFooterView) _defaultFooterView = ui::View::create();
    return _defaultFooterView.get();
}

// Asking for the state already set returns at once, so a header in use is not replaced. On hiding,
// the action is cleared before the reference is dropped, since the table may still hold the header
// at that moment.
void KSRefreshViewController::setShowRefreshHeader(bool show) {
    if (show == _showHeader) return;
    _showHeader = show;
    if (!show) {
        if (_header) _header->refreshingAction = nullptr;
        _header = nullptr;
        tableView()->setRefreshHeader(nullptr);
        return;
    }
    // The action keeps only a weak hold on the flag and checks its value too, so a pull after the
    // destructor has started reaches no hook.
    std::weak_ptr<bool> alive = _alive;
    _header = ui::RefreshHeader::create([this, alive] {
        if (auto held = alive.lock(); held && *held) tableViewDidTriggerHeaderRefresh();
    });
    _header->stateLabel()->setHidden(true);
    _header->setAccessibilityId("refresh_header");
    tableView()->setRefreshHeader(_header.get());
}

void KSRefreshViewController::setShowRefreshFooter(bool show) {
    if (show == _showFooter) return;
    _showFooter = show;
    if (!show) {
        if (_footer) _footer->refreshingAction = nullptr;
        _footer = nullptr;
        tableView()->setRefreshFooter(nullptr);
        return;
    }
    std::weak_ptr<bool> alive = _alive;
    _footer = ui::RefreshFooter::create([this, alive] {
        if (auto held = alive.lock(); held && *held) tableViewDidTriggerFooterRefresh();
    });
    _footer->setTitle(kNoMoreDataText, ui::RefreshComponent::State::NoMoreData);
    _footer->setAccessibilityId("refresh_footer");
    tableView()->setRefreshFooter(_footer.get());
}

bool KSRefreshViewController::isHeaderRefreshing() const { return _showHeader && _header && _header->isRefreshing(); }

bool KSRefreshViewController::isFooterRefreshing() const { return _showFooter && _footer && _footer->isRefreshing(); }

void KSRefreshViewController::autoTriggerHeaderRefresh() {
    if (_showHeader) tableViewDidTriggerHeaderRefresh();
}

void KSRefreshViewController::tableViewDidFinishTriggerHeader(bool isHeader, bool reload) {
    std::weak_ptr<bool> alive = _alive;
    platform::MainQueue::shared().async([this, alive, isHeader, reload] {
        if (auto held = alive.lock(); held && *held) finishOnMain(isHeader, reload);
    });
}

// With page 2 of 3 the footer offers more; with page 3 of 3, or both counters at 0, it shows the
// no-more-data text. A header load also settles the footer, because a fresh first page may bring
// back pages after the footer had reached its end.
void KSRefreshViewController::finishOnMain(bool isHeader, bool reload) {
    // Holds the controller through the whole call, as reloading and ending a refresh can run code
    // that lets go of it.
    ge::RefPtr<KSRefreshViewController> self(this);
    if (reload) tableView()->reloadData();
    const bool more = totalPage > page;
    if (isHeader) {
        if (_header) _header->endRefreshing();
        if (!_showFooter || !_footer) return;
        if (more) {
            _footer->resetNoMoreData();
        } else {
            _footer->endRefreshingWithNoMoreData();
        }
        return;
    }
    if (!_footer) return;
    if (more) {
        _footer->endRefreshing();
    } else {
        _footer->endRefreshingWithNoMoreData();
    }
}

size_t KSRefreshViewController::numberOfRows(ui::TableView*) { return 0; }

double KSRefreshViewController::heightForRow(ui::TableView*, size_t) { return 44; }

ge::RefPtr<ui::ReusableCell> KSRefreshViewController::cellForRow(ui::TableView* table, size_t) {
    if (auto cell = table->dequeueReusableCell("UITableViewCell")) return cell;
    return ui::make<ui::ReusableCell>("UITableViewCell");
}

namespace {
// Returns a reference into the map, so the map must outlive it. A missing key or a value that is
// not a map gives the shared empty value, which lets lookups be chained without checks.
const ge::Value& valueAt(const ge::Value& map, const char* key) {
    static const ge::Value none;
    if (map.getType() != ge::Value::Type::MAP) return none;
    auto found = map.asValueMap().find(key);
    return found == map.asValueMap().end() ? none : found->second;
}

// Clamping comes before the cast so that a huge number cannot wrap to a negative page: 3000000000
// becomes 2147483647.
int32_t pageNumber(const ge::Value& value) {
    return int32_t(std::clamp<long long>(ks_reply::integer(value), INT32_MIN, INT32_MAX));
}
}  // namespace

void KSRefreshViewController::requestPage(PageRequest request, bool first) {
    // The page asked for is worked out from the last accepted one and page itself stays as it is
    // until a reply is accepted. After page 3 this asks for 4, and asks for 4 again if that load
    // fails. At INT32_MAX it stays put, since adding one would overflow.
    const int wanted = first ? 1 : (page < INT32_MAX ? page + 1 : page);
    request.parameters["pagecode"] = ge::Value(wanted);
    // A first page supersedes every load before it.
    if (first) ++_pageRequests;
    // A next page takes the current ticket without moving it. If a refresh starts while page 4 is
    // loading, the ticket changes and the reply for page 4 is dropped, not appended to the new
    // list.
    const uint64_t ticket = _pageRequests;
    std::weak_ptr<bool> alive = _alive;
    ge::RefPtr<KSRefreshViewController> self(this);
    const std::string path = request.path;
    const ge::ValueMap parameters = std::move(request.parameters);
    // The callback captures the request only for its keys and switches, so the parameters are
    // emptied before the copy.
    request.parameters.clear();
    ZOQSdpNetTool::sharedTool()->PostWithURLString(
        path, parameters,
        [self, alive, ticket, first, request](const std::optional<ge::Value>& reply) {
            if (!alive.lock() || ticket != self->_pageRequests) return;
            self->acceptPage(request, reply.value_or(ge::Value()), first);
        },
        [self, alive, ticket, first](const std::string&) {
            if (alive.lock() && ticket == self->_pageRequests) self->tableViewDidFinishTriggerHeader(first, false);
        });
}

void KSRefreshViewController::acceptPage(const PageRequest& shape, const ge::Value& whole, bool first) {
    if (first && shape.checkStatus && ks_reply::integer(valueAt(whole, "a")) != 1) {
        const ge::Value& message = valueAt(whole, "b");
        ZOQMessage::showMessage(message.getType() == ge::Value::Type::NONE ? std::string() : ks_reply::text(message),
                                view());
        // The load is over all the same: a pulled header stops.
        tableViewDidFinishTriggerHeader(true, false);
        return;
    }
    const ge::Value& data = shape.inData ? valueAt(whole, "c") : whole;
    if (first) {
        // The old rows go before the hook runs, so a subclass sees an empty list there. The hook
        // gets the whole reply, even when the rows are read from its "c".
        dataSource().clear();
        didReceiveFirstPage(whole);
    }
    const ge::Value& lists = valueAt(data, shape.rowsKey);
    // Rows that are missing or not a vector add nothing: a first page then leaves the list empty
    // and a next page keeps the earlier rows.
    if (lists.getType() == ge::Value::Type::VECTOR)
        for (const ge::Value& element : lists.asValueVector()) dataSource().push_back(rowFromReply(element));
    page = pageNumber(valueAt(data, shape.pageKey));
    if (first) {
        totalPage = pageNumber(valueAt(data, shape.totalKey));
        setShowRefreshFooter(true);
    }
    tableViewDidFinishTriggerHeader(first, true);
}

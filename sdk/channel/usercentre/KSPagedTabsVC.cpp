/*
 * Keeps a button bar, a paging scroll view and a list of pages in step through one index: a
 * button's tag less 10, the scroll offset divided by the width and the place in _pages are the
 * same number. A tap goes through doBtnClick, which starts an animated scroll, and the end of that
 * scroll loads the page. A swipe ends in scrollViewDidEndDecelerating, which loads the page and
 * then selects its button. The pages have to be added before the scroll view is made, because
 * making it loads page 0 at once.
 */
#include "channel/usercentre/KSPagedTabsVC.h"

#include <algorithm>
#include <cstdlib>

#include "app/DeviceInfo.h"
#include "channel/core/KSViewHelpers.h"
#include "channel/core/ShareVale.h"
#include "channel/usercentre/KSRefreshViewController.h"
#include "channel/usercentre/KSSuTabBarVC.h"
#include "channel/usercentre/ZOQHelperBtn.h"
#include "views/NavigationController.h"
#include "views/TabBarController.h"

namespace ui = platform::ui;

namespace {
constexpr int kFirstTag = 10;
constexpr double kBarHeight = 36;
constexpr double kGap = 21;

// Containers enter in their constructor and leave in their destructor, so the plain pointers stay
// valid without owning anything. A page has no link to its container, which is why containing()
// searches this list.
std::vector<KSPagedTabsVC*>& liveContainers() {
    static std::vector<KSPagedTabsVC*> containers;
    return containers;
}

bool hasHomeIndicator() {
    const platform::DeviceInfo& device = platform::DeviceInfo::current();
    // atof reads the leading number of the version, so "11.4.1" counts as 11.4.
    return std::atof(device.systemVersion.c_str()) >= 11 && device.bottomSafeAreaInset > 0;
}

// The page index at the scroll view's offset (truncated), or -1 for none.
int pageIndexAt(const ui::ScrollView* scroll) {
    const double width = scroll->bounds().width;
    if (width <= 0) return -1;
    // Truncation gives a position between two pages to the left one: offset 700 at width 375 is
    // 1.87, which is page 1.
    const double index = scroll->contentOffset().x / width;
    // The upper bound keeps the cast to int in range, and a NaN fails both comparisons and ends as
    // -1.
    return index >= 0 && index < 1e6 ? int(index) : -1;
}
}  // namespace

KSPagedTabsVC::KSPagedTabsVC() { liveContainers().push_back(this); }

KSPagedTabsVC::~KSPagedTabsVC() {
    auto& containers = liveContainers();
    containers.erase(std::remove(containers.begin(), containers.end(), this), containers.end());
    // The scroll view is reference counted and may outlive this object. Its callbacks capture
    // this, so they are cleared first.
    if (_scrollView) {
        _scrollView->didEndScrollingAnimation = nullptr;
        _scrollView->didEndDecelerating = nullptr;
    }
}

KSPagedTabsVC* KSPagedTabsVC::containing(const ui::ViewController* page) {
    if (!page) return nullptr;
    for (KSPagedTabsVC* container : liveContainers())
        for (auto& held : container->_pages)
            if (held.get() == page) return container;
    return nullptr;
}

ui::NavigationController* KSPagedTabsVC::navigationFor(ui::ViewController* page) {
    if (!page) return nullptr;
    if (ui::NavigationController* own = page->navigationController()) return own;
    KSPagedTabsVC* container = containing(page);
    return container ? container->navigationController() : nullptr;
}

double KSPagedTabsVC::barTop() { return hasHomeIndicator() ? 109 : 85; }

double KSPagedTabsVC::tabBarHeight() { return hasHomeIndicator() ? 83 : 49; }

void KSPagedTabsVC::viewDidLoad() {
    ViewController::viewDidLoad();
    _initUI();
}

void KSPagedTabsVC::_initUI() {
    navigationItem().title = title();
    navigationItem().leftBarButtonItem = ui::BarButtonItem::create(backBtn());
    navigationItemChanged();
    view()->setBackgroundColor(ks_color::colorWithHexString("#F9F9F9"));
    view()->addSubview(topView());
    addVcs();
    view()->addSubview(scrollView());
}

// Ignores null, the container itself and a page already held, so a page has one index only. The
// pages added have to match pageTitles() in number and order, since the titles alone decide the
// buttons and the scroll width.
void KSPagedTabsVC::addPage(ui::ViewController* page) {
    if (page && page != this && std::find(_pages.begin(), _pages.end(), page) == _pages.end())
        _pages.emplace_back(page);
}

ui::View* KSPagedTabsVC::topView() {
    if (_topView) return _topView.get();
    const double viewWidth = view()->bounds().width;
    const double width = barWidth(viewWidth);
    _topView = ui::View::create({(viewWidth - width) / 2, barTop(), width, kBarHeight});
    _topView->setAccessibilityId("topView");
    _topView->setBackgroundColor(ui::Color::white(1));
    const ui::Color purple = ks_color::colorWithHexString("6137E7");
    ks_view::setLayerBorderWidth(_topView.get(), 1, purple);
    ks_view::setLayerCornerRadius(_topView.get(), kBarHeight / 2);
    // Cuts the square backgrounds of the outer buttons to the bar's rounded ends.
    _topView->setClipsToBounds(true);
    const std::vector<std::string> titles = pageTitles();
    // The buttons share the width equally: 300 points and three titles give 100 each. Without
    // titles the division is skipped.
    const double each = titles.empty() ? 0 : width / double(titles.size());
    for (size_t i = 0; i < titles.size(); ++i) {
        auto button = ui::Button::create({each * double(i), 0, each, kBarHeight});
        button->setTag(kFirstTag + int(i));
        button->setAccessibilityId("page_" + std::to_string(i));
        button->setTitle(titles[i]);
        button->titleLabel()->setFont(ui::Font::system(14));
        button->setTitleColor(ks_color::colorWithHexString("#333333"), ui::ControlState::Normal);
        button->setTitleColor(ui::Color::white(1), ui::ControlState::Selected);
        button->setBackgroundImage(imageWithColor(ui::Color::white(1)).get(), ui::ControlState::Normal);
        button->setBackgroundImage(imageWithColor(purple).get(), ui::ControlState::Selected);
        button->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control* control) {
            doBtnClick(static_cast<ui::Button*>(control));
        });
        _topView->addSubview(button.get());
        // The scroll view starts at offset 0, so the first button is selected here without going
        // through doBtnClick.
        if (i == 0) {
            button->setSelected(true);
            _nowBtn = button.get();
        }
    }
    return _topView.get();
}

ui::ScrollView* KSPagedTabsVC::scrollView() {
    if (_scrollView) return _scrollView.get();
    const ui::Rect bounds = view()->bounds();
    // With the bar at 85 the pages start at 85 + 36 + 21 = 142, and a 667 point high view leaves
    // them 667 - 142 - 49 = 476.
    const double top = ks_view::bottom(topView()) + kGap;
    _scrollView = ui::ScrollView::create({0, top, bounds.width, std::max(0.0, bounds.height - top - tabBarHeight())});
    _scrollView->setAccessibilityId("scrollView");
    // One screen width per title; a content height of 0 leaves nothing to scroll vertically.
    _scrollView->setContentSize({bounds.width * double(pageTitles().size()), 0});
    _scrollView->setBackgroundColor(ui::Color::clear());
    _scrollView->setPagingEnabled(true);
    _scrollView->setBounces(false);
    _scrollView->didEndScrollingAnimation = [this](ui::ScrollView* scroll) {
        scrollViewDidEndScrollingAnimation(scroll);
    };
    _scrollView->didEndDecelerating = [this](ui::ScrollView* scroll) { scrollViewDidEndDecelerating(scroll); };
    // No scroll has ended yet, so no callback would load the first page; it is loaded by hand.
    scrollViewDidEndScrollingAnimation(_scrollView.get());
    return _scrollView.get();
}

ui::Button* KSPagedTabsVC::backBtn() {
    if (!_backBtn) {
        _backBtn = ui::Button::create({0, 0, 25, 25});
        _backBtn->setAccessibilityId("backBtn");
        _backBtn->setImage(sdkImageNamed("KS_nav_back.png").get());
        _backBtn->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { goBack(); });
    }
    return _backBtn.get();
}

// Loads and places the page at the resting offset, once. isViewLoaded() doubles as the mark that a
// page has been placed, so code that touches a page's view earlier would keep it from being framed
// and added here.
void KSPagedTabsVC::scrollViewDidEndScrollingAnimation(ui::ScrollView* scroll) {
    if (!scroll) return;
    const int index = pageIndexAt(scroll);
    if (index < 0 || size_t(index) >= _pages.size()) return;
    ui::ViewController* page = _pages[size_t(index)].get();
    if (page->isViewLoaded()) return;
    const ui::Rect bounds = scroll->bounds();
    // view() loads the page's view. It gets its frame before the appear calls, so a page can lay
    // itself out from its real size in them; page 2 at width 375 lands at x 750.
    page->view()->setFrame({scroll->contentOffset().x, 0, bounds.width, bounds.height});
    page->viewWillAppear(false);
    scroll->contentView()->addSubview(page->view());
    if (auto* laidOut = dynamic_cast<KSPagedTabsPage*>(page)) {
        laidOut->viewWillLayoutSubviews();
    } else if (auto* list = dynamic_cast<KSRefreshViewController*>(page)) {
        list->tableView()->setFrame(page->view()->bounds());
    }
    page->viewDidAppear(false);
}

void KSPagedTabsVC::scrollViewDidEndDecelerating(ui::ScrollView* scroll) {
    scrollViewDidEndScrollingAnimation(scroll);
    const int index = scroll ? pageIndexAt(scroll) : -1;
    if (index < 0) return;
    // For a button already selected doBtnClick does nothing; otherwise it scrolls to the offset
    // where the view already rests. An index without a button finds no view and changes nothing.
    if (auto* button = dynamic_cast<ui::Button*>(topView()->viewWithTag(kFirstTag + index))) doBtnClick(button);
}

void KSPagedTabsVC::doBtnClick(ui::Button* button) {
    // A button from elsewhere is refused because its tag would be read as a page index.
    if (!button || button == _nowBtn || button->superview() != topView()) return;
    button->setSelected(true);
    if (_nowBtn) _nowBtn->setSelected(false);
    _nowBtn = button;
    ui::ScrollView* scroll = scrollView();
    // Tag 12 at width 375 gives (12 - 10) * 375 = 750. The page itself is loaded when the
    // animation ends.
    scroll->setContentOffset({scroll->bounds().width * double(button->tag() - kFirstTag), scroll->contentOffset().y},
                             true);
}

void KSPagedTabsVC::goBack() {
    // The user centre goes with its window: through the tab bar's back path,
    // which shows the floating button again unless it is switched off.
    if (auto* tabs = dynamic_cast<KSSuTabBarVC*>(ui::TabBarController::holding(this))) {
        tabs->closeByBack();
        return;
    }
    ui::NavigationController* navigation = navigationController();
    ui::ViewController* presented = navigation ? static_cast<ui::ViewController*>(navigation) : this;
    // The completion captures nothing, so it can run after this controller is gone.
    presented->dismissViewController(true, [] {
        if (!ShareVale::sharedInstance()->isHideSuspend) ZOQHelperBtn::show();
    });
}

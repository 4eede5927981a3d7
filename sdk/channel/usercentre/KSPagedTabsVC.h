#pragma once
// A user-centre tab made of pages side by side: a segmented bar of one
// button per page (tags 10, 11, ... in page order) above a horizontally
// paging scroll view. Tapping a button scrolls to its page; a swipe that
// comes to rest selects the page's button. A page's view is made and put
// in place the first time the page is shown, and stays. The bar's back
// button closes the user centre.
#include <string>
#include <vector>

#include "views/Controls.h"
#include "views/ScrollView.h"
#include "views/ViewController.h"

// A page that places its views again once the container has given its
// view the page's frame.
class KSPagedTabsPage {
public:
    virtual ~KSPagedTabsPage() = default;
    virtual void viewWillLayoutSubviews() = 0;
};

class KSPagedTabsVC : public platform::ui::ViewController {
public:
    KSPagedTabsVC();
    ~KSPagedTabsVC() override;
    void viewDidLoad() override;

    platform::ui::View* topView();
    platform::ui::ScrollView* scrollView();
    platform::ui::Button* backBtn();
    platform::ui::Button* nowBtn() const { return _nowBtn; }

    void doBtnClick(platform::ui::Button* button);
    void scrollViewDidEndScrollingAnimation(platform::ui::ScrollView* scroll);
    void scrollViewDidEndDecelerating(platform::ui::ScrollView* scroll);
    void goBack();

    // The pages, in bar order.
    const std::vector<ge::RefPtr<platform::ui::ViewController>>& pages() const { return _pages; }
    // The container that holds `page` among its pages, or null.
    static KSPagedTabsVC* containing(const platform::ui::ViewController* page);
    // The navigation controller a page pushes on: its own, else its
    // container's (a page is not in a stack itself).
    static platform::ui::NavigationController* navigationFor(platform::ui::ViewController* page);

    // The bar's top: 85 points, 109 on a screen with a home indicator.
    static double barTop();
    // The tab bar's height below the pages: 49 points, 83 with a home indicator.
    static double tabBarHeight();

protected:
    // The tab's title (navigation title).
    virtual std::string title() const = 0;
    // The bar buttons' titles, one per page.
    virtual std::vector<std::string> pageTitles() const = 0;
    // The bar's x and width in a view `viewWidth` wide (it is centred).
    virtual double barWidth(double viewWidth) const = 0;
    // Adds the pages (addPage) in bar order.
    virtual void addVcs() = 0;
    void addPage(platform::ui::ViewController* page);

private:
    void _initUI();

    ge::RefPtr<platform::ui::View> _topView;
    ge::RefPtr<platform::ui::ScrollView> _scrollView;
    ge::RefPtr<platform::ui::Button> _backBtn;
    platform::ui::Button* _nowBtn = nullptr;  // one of _topView's buttons
    std::vector<ge::RefPtr<platform::ui::ViewController>> _pages;
};

// The page view: page positions, turning on the threshold and a custom one,
// the drag limit at the first page, the out-of-range page message, taking a
// drag over from a child, and cloning. The stage clock steps 1/60 s.
#include <cmath>
#include <string>

#include "UiFixture.h"
#include "core/ObjectFactory.h"
#include "ui/PageView.h"

namespace uitest {
namespace {

using ge::Size;
using ge::Vec2;
using ge::ui::Layout;
using ge::ui::PageView;

class PageViewTest : public UiTest {
protected:
    // A 60 x 40 view at the origin with `pages` pages, laid out, counting turns.
    PageView* view(int pages = 3) {
        PageView* v = PageView::create();
        v->setAnchorPoint(Vec2::ZERO);
        v->setPosition(Vec2::ZERO);
        v->setContentSize(Size(60, 40));
        // The pages are created without a size; the view gives them its own during layout.
        for (int i = 0; i < pages; ++i) v->addPage(Layout::create());
        scene->addChild(v);
        v->addEventListener([this](ge::Ref* sender, PageView::EventType) {
            // The index is read when the event arrives, so the string shows which page was current
            // at that moment.
            events += "turned to " + std::to_string(static_cast<PageView*>(sender)->getCurPageIndex()) + ";";
        });
        stage->frame();
        return v;
    }
    // Rounds each x to a whole point so that small float errors left by scrolling do not break the
    // comparison.
    std::string positions(PageView* v) {
        std::string s;
        for (Layout* page : v->getPages()) s += std::to_string(std::lround(page->getPositionX())) + " ";
        return s;
    }
    // Sends a whole drag between two frames. Any scrolling it starts on release needs frames to go
    // on.
    void drag(float fromX, float toX) {
        touch("began", fromX, 20);
        touch("moved", toX, 20);
        touch("ended", toX, 20);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) stage->frame();
    }
};

TEST_F(PageViewTest, PagesSitSideBySideFromTheCurrentOne) {
    PageView* v = view();
    EXPECT_EQ(positions(v), "0 60 120 ");
    EXPECT_EQ(v->getPage(1)->getContentSize(), Size(60, 40));
    EXPECT_EQ(v->getDescription(), "PageView");
    EXPECT_NE(dynamic_cast<PageView*>(ge::ObjectFactory::getInstance()->createObject("PageView")), nullptr);
    v->scrollToPage(-1);
    v->scrollToPage(3);
    // Both indexes lie just outside the three pages, so neither call starts a scroll.
    EXPECT_FALSE(v->isAutoScrolling());
}

// Without a custom threshold the limit is half of 60, so 40 turns the page and 20 does not. With a
// limit of 20, 25 turns it and 15 does not.
TEST_F(PageViewTest, ReleaseTurnsPastTheThresholdAndReturnsShortOfIt) {
    struct Case {
        float threshold;  // 0: half the width
        float travel;
        int page;
    };
    const Case cases[] = {{0, 40, 1}, {0, 20, 0}, {20, 25, 1}, {20, 15, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.threshold) + " " + std::to_string(c.travel));
        events.clear();
        PageView* v = view();
        if (c.threshold > 0) v->setCustomScrollThreshold(c.threshold);
        drag(50, 50 - c.travel);
        // The index is already the final one at release; the event waits until the page has
        // arrived.
        EXPECT_EQ(v->getCurPageIndex(), c.page);
        frames(11);  // the turn takes 0.2 s
        // 11 frames are about 0.183 s, just short of the end. The two frames after that make about
        // 0.217 s. A return to the same page is reported too.
        EXPECT_EQ(events, "");
        frames(2);
        EXPECT_EQ(events, "turned to " + std::to_string(c.page) + ";");
        EXPECT_EQ(v->getPage(c.page)->getPositionX(), 0);
        // The next case puts a new view in the same place, so this one must leave the scene or
        // both would lie under the touch.
        v->removeFromParent();
    }
}

TEST_F(PageViewTest, TheFirstPageCannotBeDraggedRightAndTheLastSnapsBack) {
    PageView* v = view();
    drag(10, 40);
    // The drag of 30 to the right had no effect, since no page comes before the first.
    EXPECT_EQ(positions(v), "0 60 120 ");
    frames(15);
    v->scrollToPage(2);
    frames(15);
    EXPECT_EQ(positions(v), "-120 -60 0 ");
    drag(50, 10);  // past the threshold from the last page: back at once
    // No frame runs between the release and this check, so the last page is put back without a
    // scroll.
    EXPECT_EQ(positions(v), "-120 -60 0 ");
}

TEST_F(PageViewTest, PagesAddedAndRemoved) {
    ge::test::LogCapture log;
    PageView* v = view(2);
    // Index 5 is past the end, and with the last argument true one page is appended as page 2; the
    // gap is not filled with empty pages. With false, or with a negative index, nothing is added.
    v->addWidgetToPage(ge::ui::Widget::create(), 5, true);
    EXPECT_TRUE(log.contains("pageIdx is 5, it will be added as page id [2]"));
    ASSERT_EQ(v->getPages().size(), 3u);
    EXPECT_EQ(v->getPage(2)->getChildrenCount(), 1);
    v->addWidgetToPage(ge::ui::Widget::create(), 7, false);
    v->addWidgetToPage(ge::ui::Widget::create(), -1, true);
    EXPECT_EQ(v->getPages().size(), 3u);

    Layout* inserted = Layout::create();
    v->insertPage(inserted, 0);
    // A page can be in the view once; the second insert changes neither the count nor the order.
    v->insertPage(inserted, 1);  // already there
    EXPECT_EQ(v->getPage(0), inserted);
    EXPECT_EQ(v->getPages().size(), 4u);
    v->removePageAtIndex(9);
    v->removePageAtIndex(0);
    EXPECT_EQ(v->getPages().size(), 3u);
    // Removing the first page leaves the positions to be worked out again by the next frame.
    stage->frame();
    EXPECT_EQ(positions(v), "0 60 120 ");

    auto* copy = dynamic_cast<PageView*>(v->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getPages().size(), 3u);

    v->removeAllPages();
    EXPECT_TRUE(v->getPages().empty());
    drag(50, 10);  // no pages: nothing to move
    frames(2);
}

// The child keeps the touch while the travel along x from its start is within 5 points, and travel
// along y does not count. Beyond that the view takes over and the child loses its highlight.
TEST_F(PageViewTest, AChildKeepsTheTouchForUpToFivePointsAlongX) {
    PageView* v = view();
    auto* button = ge::ui::Widget::create();
    button->setContentSize(Size(40, 30));
    button->setTouchEnabled(true);
    button->setPosition(Vec2(30, 20));
    v->addWidgetToPage(button, 0, false);
    touch("began", 30, 20);
    touch("moved", 26, 35);  // 4 along x, 15 along y
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(positions(v), "0 60 120 ");
    touch("moved", 20, 35);  // 10 along x
    EXPECT_FALSE(button->isHighlighted());
    // The pages move by the last step, from 26 to 20, and not by the full 10 from the start, so
    // the earlier 4 points do not cause a jump.
    EXPECT_EQ(positions(v), "-6 54 114 ");
    touch("ended", 20, 35);
    frames(15);
    EXPECT_EQ(positions(v), "0 60 120 ");
    EXPECT_EQ(events, "turned to 0;");
}

}  // namespace
}  // namespace uitest

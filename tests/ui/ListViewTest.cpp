// The list view: items and their layout parameters, inner sizes per
// direction, drawing only the items on screen, selection by tap and drag,
// refused indexes and cloning.
#include <string>

#include "UiFixture.h"
#include "core/ObjectFactory.h"
#include "ui/LayoutParameter.h"
#include "ui/ListView.h"

namespace uitest {
namespace {

using ge::Size;
using ge::Vec2;
using ge::ui::ListView;
using ge::ui::Widget;

// A widget that counts the frames it was drawn in.
class CountingWidget : public Widget {
public:
    // The size is set only when creation gave a widget; otherwise the caller gets null.
    static CountingWidget* create(const Size& size) {
        auto* w = ge::createWith<CountingWidget>([](CountingWidget* c) { return c->init(); });
        if (w) w->setContentSize(size);
        return w;
    }
    // Counts without drawing anything or calling the base class. The list skips items that are off
    // screen by not reaching this call, so the counter shows which items it let through.
    void draw(ge::Renderer*, const ge::Mat4&, uint32_t) override { ++draws; }
    int draws = 0;
};

// Shared helpers for the list tests. The scene, the stage and the `events` string come from the
// base fixture, and each list joins the scene so that frames lay it out and touches can reach it.
class ListViewTest : public UiTest {
protected:
    // A view at the origin, reporting selection events into `events`.
    ListView* list(const Size& size = Size(40, 40)) {
        ListView* l = ListView::create();
        l->setAnchorPoint(Vec2::ZERO);
        l->setPosition(Vec2::ZERO);
        l->setContentSize(size);
        scene->addChild(l);
        l->addEventListener([this](ge::Ref*, ListView::EventType type) {
            // Any event type other than the start is recorded as "end;".
            events += type == ListView::EventType::ON_SELECTED_ITEM_START ? "start;" : "end;";
        });
        return l;
    }
    // The anchor is left at its default, the centre, so item positions in these tests are centres
    // and not corners.
    Widget* item(float w, float h) {
        auto* widget = Widget::create();
        widget->setContentSize(Size(w, h));
        return widget;
    }
    // Reads the parameter without a null check, so the widget must already be a list item.
    float topMargin(Widget* w) { return w->getLayoutParameter()->getMargin().top; }
};

// Checks the defaults of a fresh list first, then the inner size: the item heights plus one margin
// between neighbours, 10 + 5 + 20 + 5 + 30 = 70. The width stays that of the view.
TEST_F(ListViewTest, AVerticalListSumsItsItemsAndMargins) {
    ListView* l = list();
    EXPECT_EQ(l->getDirection(), ListView::Direction::VERTICAL);
    EXPECT_EQ(l->getGravity(), ListView::Gravity::CENTER_VERTICAL);
    EXPECT_EQ(l->getItemsMargin(), 0);
    EXPECT_EQ(l->getCurSelectedIndex(), 0);
    EXPECT_EQ(l->getDescription(), "ListView");
    EXPECT_NE(dynamic_cast<ListView*>(ge::ObjectFactory::getInstance()->createObject("ListView")), nullptr);

    l->setItemsMargin(5);
    l->setGravity(ListView::Gravity::RIGHT);
    for (float h : {10.0f, 20.0f, 30.0f}) l->pushBackCustomItem(item(10, h));
    // The frame brings the inner size, margins and gravities up to date after the changes above.
    stage->frame();
    EXPECT_EQ(l->getInnerContainerSize(), Size(40, 70));
    // The first item has no margin above it; the spacing belongs to the item that follows another.
    EXPECT_EQ(topMargin(l->getItem(0)), 0);
    EXPECT_EQ(topMargin(l->getItem(1)), 5);
    EXPECT_EQ(topMargin(l->getItem(2)), 5);
    auto* parameter = dynamic_cast<ge::ui::LinearLayoutParameter*>(l->getItem(2)->getLayoutParameter());
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->getGravity(), ge::ui::LinearLayoutParameter::LinearGravity::RIGHT);
    // Laid out from the top of the content: the first item at the top, right-aligned.
    EXPECT_EQ(l->getItem(0)->getPosition(), Vec2(35, 65));
    // The last item is 30 high and ends at the bottom of the content, so its centre is at 15. Its
    // right edge touches 40, which puts the centre at x = 35.
    EXPECT_EQ(l->getItem(2)->getPosition(), Vec2(35, 15));
}

TEST_F(ListViewTest, ShortListsKeepTheViewsHeightAndSayHowAtEveryRefresh) {
    ge::test::LogCapture log;
    ListView* l = list();
    l->refreshView();
    EXPECT_TRUE(log.contains("Inner height <= scrollview height, it will be force sized!"));
    // Cleared so that the second check can be met only by the refresh after this line.
    log.clear();
    l->pushBackCustomItem(item(10, 10));
    l->refreshView();
    EXPECT_TRUE(log.contains("Inner height <= scrollview height, it will be force sized!"));
    EXPECT_EQ(l->getInnerContainerSize(), Size(40, 40));
}

TEST_F(ListViewTest, DirectionsAndTheSnapGrid) {
    ListView* l = list(Size(100, 100));
    l->setDirection(ListView::Direction::BOTH);
    l->setDirection(ListView::Direction::NONE);
    // Neither BOTH nor NONE is accepted by a list, so the direction it had before stays.
    EXPECT_EQ(l->getDirection(), ListView::Direction::VERTICAL);

    l->setDirection(ListView::Direction::SNAP_VERTICAL);
    EXPECT_EQ(l->getLayoutType(), ge::ui::Layout::Type::SNAP_VERTICAL);
    for (int i = 0; i < 6; ++i) l->pushBackCustomItem(item(40, 40));
    l->refreshView();
    // A column of height 100 holds two items of 40, since a third would need 120. Six items make
    // three columns, 3 x 40 = 120 wide, filled from top to bottom before the next one begins.
    EXPECT_EQ(l->getInnerContainerSize(), Size(120, 100));
    auto cell = [&](int i) {
        auto* p = dynamic_cast<ge::ui::SnapLayoutParameter*>(l->getItem(i)->getLayoutParameter());
        // A missing or different parameter kind gives "none", so the comparison fails with a
        // readable text instead of a crash.
        return p ? std::to_string(p->getRow()) + "," + std::to_string(p->getColumn()) : std::string("none");
    };
    EXPECT_EQ(cell(0), "0,0");
    EXPECT_EQ(cell(1), "1,0");
    EXPECT_EQ(cell(2), "0,1");
    EXPECT_EQ(cell(5), "1,2");

    // Rows of width 100 with a margin of 10: two per row, three rows.
    l->setDirection(ListView::Direction::SNAP_HORIZONTAL);
    l->setItemsMargin(10);
    // The items stay in the list while the direction changes; this refresh gives them new cells
    // and margins. Two per row fit because 40 + 10 + 40 = 90 is within 100.
    l->refreshView();
    EXPECT_EQ(l->getInnerContainerSize(), Size(100, 140));  // 40 + 50 + 50
    EXPECT_EQ(cell(3), "1,1");
    // Item 3 is the second in its row, so the items margin is on its left.
    EXPECT_EQ(l->getItem(3)->getLayoutParameter()->getMargin().left, 10);
}

TEST_F(ListViewTest, ItemsOffScreenAreNotDrawn) {
    ListView* l = list();
    std::vector<CountingWidget*> items;
    for (int i = 0; i < 10; ++i) {
        items.push_back(CountingWidget::create(Size(40, 20)));
        l->pushBackCustomItem(items.back());
    }
    // Resets the counters, runs the frames and gives one digit per item. The digits line up with
    // the items only while each count stays below ten.
    auto drawn = [&](int frameCount) {
        for (CountingWidget* w : items) w->draws = 0;
        for (int i = 0; i < frameCount; ++i) stage->frame();
        std::string s;
        for (CountingWidget* w : items) s += std::to_string(w->draws);
        return s;
    };
    // Two items fill the view; the third touches its bottom edge. Items
    // are drawn from the frame that first lays them out.
    EXPECT_EQ(drawn(2), "2220000000");
    l->jumpToBottom();
    // At the bottom the last two items fill the view and item 7 touches its top edge, so it is
    // drawn as well.
    EXPECT_EQ(drawn(1), "0000000111");
}

// The selected index is set when the touch begins. The end is reported when the touch ends as a
// tap, but not when it has become a drag.
TEST_F(ListViewTest, TapSelectsAndADragReportsOnlyTheStart) {
    ListView* l = list();
    for (int i = 0; i < 4; ++i) {
        auto* button = item(40, 20);
        // Items have to accept touches themselves, or the list would have no item to select.
        button->setTouchEnabled(true);
        l->pushBackCustomItem(button);
    }
    stage->frame();
    // The view is 40 high and y grows upwards, so the first item covers 20 to 40 and the second 0
    // to 20.
    touch("began", 20, 10);  // the second item
    touch("ended", 20, 10);
    EXPECT_EQ(events, "start;end;");
    EXPECT_EQ(l->getCurSelectedIndex(), 1);

    events.clear();
    touch("began", 20, 30);
    touch("moved", 20, 38);  // 8 points: a drag
    touch("ended", 20, 38);
    EXPECT_EQ(events, "start;");
    // The drag still changed the selection from 1 to 0, because its start event came first.
    EXPECT_EQ(l->getCurSelectedIndex(), 0);
}

// Bad indexes leave the list as it was. The second half removes an item from inside the event that
// the item itself caused.
TEST_F(ListViewTest, BadIndexesAreRefusedAndItemsMayGoDuringTheirOwnEvents) {
    ge::test::LogCapture log;
    ListView* l = list();
    l->insertCustomItem(item(10, 10), -1);
    // Index 3 is beyond the end of an empty list. It is refused, not moved to the end.
    l->insertCustomItem(item(10, 10), 3);
    EXPECT_TRUE(l->getItems().empty());
    // A refused item must not be left behind as a child that the item list does not know about.
    EXPECT_EQ(l->getChildrenCount(), 0);
    EXPECT_TRUE(log.contains("outside"));
    l->removeItem(-1);
    l->removeItem(0);
    EXPECT_EQ(l->getItem(-1), nullptr);
    EXPECT_EQ(l->getIndex(nullptr), -1);

    l->setItemModel(nullptr);
    l->pushBackDefaultItem();  // no model: nothing
    EXPECT_TRUE(l->getItems().empty());
    Widget* model = item(40, 20);
    model->setTouchEnabled(true);
    l->setItemModel(model);
    l->pushBackDefaultItem();
    l->insertDefaultItem(0);
    l->pushBackDefaultItem();
    EXPECT_EQ(l->getItems().size(), 3u);
    // Three items and three children: the model serves as a pattern and is not a child itself.
    EXPECT_EQ(l->getChildrenCount(), 3);
    stage->frame();

    // The selected item removes itself when its tap ends.
    l->addEventListener([l](ge::Ref*, ListView::EventType type) {
        // The item goes while its own touch is still being handled, so the list and the event code
        // must cope with it leaving at that moment. The frame below then runs with the two items
        // that remain.
        if (type == ListView::EventType::ON_SELECTED_ITEM_END) l->removeItem(l->getCurSelectedIndex());
    });
    touch("began", 20, 30);
    touch("ended", 20, 30);
    EXPECT_EQ(l->getItems().size(), 2u);
    stage->frame();

    l->removeAllItems();
    EXPECT_TRUE(l->getItems().empty());
    EXPECT_EQ(l->getInnerContainer()->getChildrenCount(), 0);
}

// Items are cloned along with the direction, margin and gravity.
TEST_F(ListViewTest, CloneCopiesItemsAndSettings) {
    ListView* l = list();
    l->setDirection(ListView::Direction::HORIZONTAL);
    l->setItemsMargin(3);
    l->setGravity(ListView::Gravity::TOP);
    l->pushBackCustomItem(item(30, 10));
    l->pushBackCustomItem(item(30, 10));
    auto* copy = dynamic_cast<ListView*>(l->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDirection(), ListView::Direction::HORIZONTAL);
    EXPECT_EQ(copy->getItemsMargin(), 3);
    EXPECT_EQ(copy->getGravity(), ListView::Gravity::TOP);
    ASSERT_EQ(copy->getItems().size(), 2u);
    // The copy is not in the scene, so no frame refreshes it. The refresh gives 30 + 3 + 30 = 63
    // for the width and the view's 40 for the height.
    copy->refreshView();
    EXPECT_EQ(copy->getInnerContainerSize(), Size(63, 40));
}

}  // namespace
}  // namespace uitest

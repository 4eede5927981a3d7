// The menu's touch state machine, its layouts, and the menu items: label
// zoom and colours, sprite images, font defaults and toggles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "WindowStage.h"
#include "core/Log.h"
#include "menus/Menu.h"
#include "menus/MenuItem.h"
#include "platform-linux/GLViewImpl.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListenerTouch.h"
#include "scene/Layer.h"
#include "scene/Scene.h"

namespace ge::test {
namespace {

// An item that writes "A+" when selected, "A-" when unselected and "A!"
// when activated into a journal.
class RecordingItem : public MenuItem {
public:
    // The name, journal and size are set before init, and the callback captures the bare item
    // pointer, so the item holds no reference to itself. Each journal entry ends in a space, which
    // is why expected strings such as "A+ A- A! " end in one too.
    static RecordingItem* create(const std::string& name, std::string* journal, const Size& size) {
        return createWith<RecordingItem>([&](RecordingItem* item) {
            item->_name = name;
            item->_journal = journal;
            item->setContentSize(size);
            return item->initWithCallback([item](Ref*) { *item->_journal += item->_name + "! "; });
        });
    }
    void selected() override {
        // The base call comes first, so the item keeps its ordinary behaviour and the journal only
        // observes it.
        MenuItem::selected();
        *_journal += _name + "+ ";
    }
    void unselected() override {
        MenuItem::unselected();
        *_journal += _name + "- ";
    }

private:
    std::string _name;
    std::string* _journal = nullptr;
};

// Keeps the order of the list, so element 1 of a test's own vector is sub-item 1 of the toggle.
Vector<MenuItem*> items(const std::vector<MenuItem*>& list) {
    Vector<MenuItem*> vector;
    for (MenuItem* item : list) vector.pushBack(item);
    return vector;
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument, 0, keeps a FONTCONFIG_FILE already set in the environment. This runs
        // before the stage is made, since fontconfig reads the variable when it loads its
        // configuration.
        setenv("FONTCONFIG_FILE", (std::string(GE_TEST_FIXTURES) + "/fonts/fonts.conf").c_str(), 0);
        setLogToStdout(false);
        stage = std::make_unique<WindowStage>(64, 64, "menus");
        // A fatal failure here makes GoogleTest skip the test body while TearDown still runs, so
        // the null scene, menu and items are not touched.
        ASSERT_TRUE(stage->ok()) << stage->error();
        scene = stage->runScene();
        if (!scene->isRunning()) stage->frame();
        // Two 20 x 20 items: A over x 6 .. 26, B over 38 .. 58, both y 22 .. 42.
        a = RecordingItem::create("A", &journal, Size(20, 20));
        b = RecordingItem::create("B", &journal, Size(20, 20));
        // Positions are relative to the menu, whose origin is the middle of the 64 x 64 stage: A's
        // centre is 32 - 16 = 16, and half its width either way gives 6 .. 26.
        a->setPosition(Vec2(-16, 0));
        b->setPosition(Vec2(16, 0));
        // The null pointer ends the variable argument list. B comes after A, an order the overlap
        // test relies on.
        menu = Menu::create(a, b, nullptr);
        scene->addChild(menu);
    }
    // Ends the stage while `journal` is still alive. Members are destroyed in reverse order, so
    // left to the destructor the stage would go after the journal, and a menu still tracking a
    // touch would have its item write "A- " into a destroyed string.
    void TearDown() override { stage.reset(); }

    // Touch 1 at GL point (x, y).
    void touch(const std::string& phase, float x, float y) {
        // One fixed id ties the phases of a gesture together. Window y runs downwards, so GL y 42
        // is sent as 22. A phase name that matches none of the four sends nothing.
        intptr_t id = 1;
        float px = x, py = 64.0f - y;
        if (phase == "began") stage->view->handleTouchesBegin(1, &id, &px, &py);
        if (phase == "moved") stage->view->handleTouchesMove(1, &id, &px, &py);
        if (phase == "ended") stage->view->handleTouchesEnd(1, &id, &px, &py);
        if (phase == "cancelled") stage->view->handleTouchesCancel(1, &id, &px, &py);
    }

    std::unique_ptr<WindowStage> stage;
    // These bare pointers own nothing. A test that takes the menu out of the tree and goes on
    // using it has to retain it first.
    Scene* scene = nullptr;
    Menu* menu = nullptr;
    RecordingItem* a = nullptr;
    RecordingItem* b = nullptr;
    std::string journal;
};

TEST_F(MenuTest, TouchStateMachine) {
    struct Step {
        const char* phase;
        float x, y;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* journal;
    };
    // On the stage (16, 32) is A's centre, (48, 32) is B's, (26, 42) is A's top right corner, (32,
    // 60) is above both items and (32, 5) below both. A lift writes "-" before "!", so the item is
    // unselected before its callback runs. In the last case no item was under the first contact,
    // so sliding onto A later does nothing.
    const Case cases[] = {
        {"press and lift on A", {{"began", 16, 32}, {"ended", 16, 32}}, "A+ A- A! "},
        {"edge of A included", {{"began", 26, 42}, {"ended", 26, 42}}, "A+ A- A! "},
        {"slide from A to B", {{"began", 16, 32}, {"moved", 48, 32}, {"ended", 48, 32}}, "A+ A- B+ B- B! "},
        {"slide within A", {{"began", 16, 32}, {"moved", 20, 30}, {"ended", 20, 30}}, "A+ A- A! "},
        {"slide off every item", {{"began", 16, 32}, {"moved", 32, 60}, {"ended", 32, 60}}, "A+ A- "},
        {"slide off and back", {{"began", 48, 32}, {"moved", 32, 60}, {"moved", 40, 30}, {"ended", 40, 30}},
         "B+ B- B+ B- B! "},
        {"cancelled", {{"began", 16, 32}, {"cancelled", 16, 32}}, "A+ A- "},
        {"began outside", {{"began", 32, 5}, {"moved", 16, 32}, {"ended", 16, 32}}, ""},
    };
    // The cases share one menu, so each must end in WAITING; otherwise the next would start in the
    // middle of a touch.
    for (const Case& c : cases) {
        journal.clear();
        for (const Step& s : c.steps) touch(s.phase, s.x, s.y);
        EXPECT_EQ(journal, c.journal) << c.name;
        EXPECT_EQ(menu->getState(), Menu::State::WAITING) << c.name;
    }
}

TEST_F(MenuTest, ATouchOutsideEveryItemReachesLowerListeners) {
    int lower = 0;
    auto* listener = EventListenerTouchOneByOne::create();
    // Returning true claims the touch. Only the start of a touch is counted, so a whole press adds
    // 1.
    listener->onTouchBegan = [&lower](Touch*, Event*) {
        ++lower;
        return true;
    };
    Layer* below = Layer::create();
    // Z-order -1 puts this layer behind the menu, so the menu is offered the touch first.
    scene->addChild(below, -1);
    below->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, below);
    stage->frame();  // listeners are ordered by the last visit
    touch("began", 32, 5);
    touch("ended", 32, 5);
    EXPECT_EQ(lower, 1);
    touch("began", 16, 32);  // on an item: swallowed
    touch("ended", 16, 32);
    EXPECT_EQ(lower, 1);
}

TEST_F(MenuTest, DisabledMenusItemsAndHiddenParents) {
    // A disabled menu keeps the touch it tracks but refuses new ones.
    touch("began", 16, 32);
    menu->setEnabled(false);
    touch("ended", 16, 32);
    EXPECT_EQ(journal, "A+ A- A! ");
    journal.clear();
    touch("began", 16, 32);
    touch("ended", 16, 32);
    EXPECT_EQ(journal, "");
    menu->setEnabled(true);

    // A disabled or hidden item is skipped; a disabled one activates nothing.
    b->setEnabled(false);
    touch("began", 48, 32);
    touch("ended", 48, 32);
    // Called without a touch, so the item's own check of its enabled flag is tested apart from the
    // menu's skipping of disabled items.
    b->activate();
    EXPECT_EQ(journal, "");
    b->setEnabled(true);

    // A hidden ancestor makes the menu refuse touches.
    Node* holder = Node::create();
    scene->addChild(holder);
    // Removal drops the scene's reference, so the menu is held until the holder has taken it, and
    // released right after.
    menu->retain();
    menu->removeFromParent();
    holder->addChild(menu);
    menu->release();
    // Only the holder's flag changes. The menu's own flag still says visible, so the refusal has
    // to come from looking at its ancestors.
    holder->setVisible(false);
    touch("began", 16, 32);
    touch("ended", 16, 32);
    EXPECT_EQ(journal, "");
    holder->setVisible(true);
    touch("began", 16, 32);
    touch("ended", 16, 32);
    EXPECT_EQ(journal, "A+ A- A! ");
}

TEST_F(MenuTest, RemovingTheSelectedItemMidTouchActivatesNothing) {
    touch("began", 16, 32);
    EXPECT_EQ(menu->getSelectedItem(), a);
    // The menu forgets its selected item without calling unselected(), so the journal stays at "A+
    // ". `a` may be freed by this call and must not be dereferenced afterwards.
    menu->removeChild(a, true);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    touch("ended", 16, 32);
    EXPECT_EQ(journal, "A+ ");

    touch("began", 48, 32);
    // The same for all children at once: the later move to (20, 32), where A used to be, finds
    // nothing, and B gets neither "-" nor "!".
    menu->removeAllChildren();
    touch("moved", 20, 32);
    touch("ended", 20, 32);
    EXPECT_EQ(journal, "A+ B+ ");
}

TEST_F(MenuTest, OverlappingItemsTheLaterChildWins) {
    // B's centre moves to 32 - 10 = 22, so it covers x 12 .. 32 and overlaps A's 6 .. 26. The
    // touch at x 20 lies in both, and only B may hear it.
    b->setPosition(Vec2(-10, 0));  // over A's right part
    touch("began", 20, 32);
    touch("ended", 20, 32);
    EXPECT_EQ(journal, "B+ B- B! ");
}

TEST_F(MenuTest, LeavingTheStageWhileTrackingUnselects) {
    touch("began", 16, 32);
    // Keeps the menu alive through its removal, since its state, its description and item A are
    // read afterwards. The tracked item gets "A- " but no "A! ".
    menu->retain();
    menu->removeFromParent();
    EXPECT_EQ(menu->getState(), Menu::State::WAITING);
    EXPECT_EQ(journal, "A+ A- ");
    EXPECT_EQ(menu->getDescription(), "<Menu | Tag = -1>");
    EXPECT_EQ(a->getDescription(), "<MenuItem | tag = -1>");
    menu->release();
}

TEST_F(MenuTest, VerticalAndHorizontalPaddings) {
    // Scaled by 2, the 10 x 30 item counts as 20 x 60 in both layouts.
    RecordingItem* c = RecordingItem::create("C", &journal, Size(10, 30));
    c->setScale(2.0f);
    menu->addChild(c);
    // Heights 20, 20, 60 (scaled): total 100 + 2 x 5 = 110.
    menu->alignItemsVertically();
    // The column starts at 110 / 2 = 55 and goes down: A's centre is 55 - 10 = 45, B's 55 - 25 -
    // 10 = 20, C's 55 - 50 - 30 = -25.
    EXPECT_EQ(a->getPosition(), Vec2(0, 45));
    EXPECT_EQ(b->getPosition(), Vec2(0, 20));
    EXPECT_EQ(c->getPosition(), Vec2(0, -25));
    menu->alignItemsVerticallyWithPadding(0);
    // Without padding the total is 100, so the top is 50 and A's centre 40.
    EXPECT_EQ(a->getPosition(), Vec2(0, 40));
    // Widths 20, 20, 20: total 60 + 2 x 5 = 70.
    menu->alignItemsHorizontally();
    // The row starts at -70 / 2 = -35: A's centre is -35 + 10 = -25, and each next centre is 20 +
    // 5 further right.
    EXPECT_EQ(a->getPosition(), Vec2(-25, 0));
    EXPECT_EQ(b->getPosition(), Vec2(0, 0));
    EXPECT_EQ(c->getPosition(), Vec2(25, 0));
}

TEST_F(MenuTest, GridLayoutsAndCountsThatDoNotFit) {
    RecordingItem* c = RecordingItem::create("C", &journal, Size(10, 30));
    menu->addChild(c);
    // Rows of 2 and 1: heights 20 then 30, total -5 + 25 + 35 = 55, y from 27.
    menu->alignItemsInColumnsWithArray(ValueVector{Value(2), Value(1)});
    // A row of n items splits the stage width into n + 1 parts, so two items stand at 64 / 3 and 2
    // x 64 / 3, less 32 for the menu's origin. Half of 55 loses its fraction: the rows start at
    // 27, and A's centre is 27 - 10 = 17.
    EXPECT_EQ(a->getPosition(), Vec2(64.0f / 3 - 32, 17));
    EXPECT_EQ(b->getPosition(), Vec2(2 * 64.0f / 3 - 32, 17));
    EXPECT_EQ(c->getPosition(), Vec2(0, 27 - 25 - 15));
    // Columns of 1 and 2: widths 20 and 20, total -10 + 30 + 30 = 50.
    menu->alignItemsInRowsWithArray(ValueVector{Value(1), Value(2)});
    // Column heights are -5 + 25 = 20 for A alone and -5 + 25 + 35 = 55 for B and C. C stands 30
    // below B, which is B's height plus 10.
    EXPECT_EQ(a->getPosition(), Vec2(-25 + 10, 20 - 32));
    EXPECT_EQ(b->getPosition(), Vec2(-25 + 25 + 10, 55 - 32));
    EXPECT_EQ(c->getPosition(), Vec2(-25 + 25 + 10, 55 - 30 - 32));

    const Vec2 before = c->getPosition();
    // For three items, the first list places too few and the second too many. The last two add up
    // to 3 but hold a zero and a negative count, so checking the sum alone would let them through.
    for (const ValueVector& counts : {ValueVector{Value(2)}, ValueVector{Value(2), Value(2)},
                                      ValueVector{Value(3), Value(0)}, ValueVector{Value(-1), Value(4)}}) {
        LogCapture log;
        menu->alignItemsInColumnsWithArray(counts);
        menu->alignItemsInRowsWithArray(counts);
        EXPECT_TRUE(log.contains("the items are left where they are"));
        EXPECT_EQ(c->getPosition(), before);
    }
}

TEST_F(MenuTest, ToggleCyclesAndRefusesIndexesPastItsItems) {
    std::vector<MenuItem*> subs;
    for (int i = 0; i < 3; ++i) {
        MenuItem* item = MenuItem::create();
        // The widths 10, 11 and 12 differ, so the toggle's content size shows which sub-item it
        // took it from.
        item->setContentSize(Size(10.0f + i, 8));
        subs.push_back(item);
    }
    // 99 is no valid index, so a callback that never ran would show.
    unsigned int seen = 99;
    MenuItemToggle* toggle = MenuItemToggle::createWithCallback(
        [&seen](Ref* sender) { seen = static_cast<MenuItemToggle*>(sender)->getSelectedIndex(); },
        items(subs));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    // Four activations from index 0 go 1, 2, 0, 1, which passes the wrap at the end of the list
    // once.
    for (int i = 0; i < 4; ++i) toggle->activate();
    EXPECT_EQ(toggle->getSelectedIndex(), 1u);
    EXPECT_EQ(seen, 1u);  // the callback sees the new index
    EXPECT_EQ(toggle->getChildByTag(MenuItemToggle::kCurrentItemTag), subs[1]);
    // The toggle takes the size of its current sub-item, 10 + 1 = 11 by 8, centres it at half of
    // that, and has only that one as a child.
    EXPECT_EQ(toggle->getContentSize(), Size(11, 8));
    EXPECT_EQ(subs[1]->getPosition(), Vec2(5.5f, 4));
    EXPECT_EQ(toggle->getChildrenCount(), 1);

    LogCapture log;
    toggle->setSelectedIndex(3);
    // This value does not fit a signed int, so a comparison made after a conversion to int would
    // see a negative number and let it pass.
    toggle->setSelectedIndex(4000000000u);
    EXPECT_EQ(toggle->getSelectedIndex(), 1u);
    EXPECT_TRUE(log.contains("past the 3 sub-items"));

    // A shorter list keeps the index; nothing reads past the list.
    toggle->setSubItems(items({subs[0]}));
    EXPECT_EQ(toggle->getSelectedItem(), nullptr);
    toggle->selected();
    toggle->activate();
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(toggle->getSelectedItem(), subs[0]);

    MenuItemToggle* empty = MenuItemToggle::create();
    EXPECT_EQ(empty->getSelectedItem(), nullptr);
    // An empty list has no next index: wrapping by a count of zero would be a division by zero.
    empty->activate();
    empty->setSelectedIndex(0);
    empty->addSubItem(subs[2]);
    empty->setSelectedIndex(0);
    EXPECT_EQ(empty->getSelectedItem(), subs[2]);

    // Enabling passes on to every sub-item.
    toggle->setEnabled(false);
    EXPECT_FALSE(subs[0]->isEnabled());
}

TEST_F(MenuTest, LabelItemsZoomAndGetTheirColourBack) {
    // A plain coloured layer serves as the label, so its size is known exactly and no font is
    // needed.
    Layer* text = LayerColor::create(Color4B(255, 255, 255, 255), 20, 10);
    MenuItemLabel* item = MenuItemLabel::create(text);
    scene->addChild(item);
    EXPECT_EQ(item->getContentSize(), Size(20, 10));
    EXPECT_EQ(text->getAnchorPoint(), Vec2::ZERO);

    item->setColor(Color3B(200, 10, 10));
    item->setEnabled(false);
    EXPECT_EQ(item->getColor(), Color3B(126, 126, 126));
    EXPECT_EQ(text->getDisplayedColor(), Color3B(126, 126, 126));
    item->setEnabled(false);  // no change: the backup stays
    // Had the second disabling saved the colour again, the backup would now be the grey 126
    // instead of (200, 10, 10).
    item->setEnabled(true);
    EXPECT_EQ(item->getColor(), Color3B(200, 10, 10));
    EXPECT_EQ(text->getDisplayedColor(), Color3B(200, 10, 10));
    item->setDisabledColor(Color3B(1, 2, 3));
    item->setEnabled(false);
    EXPECT_EQ(item->getColor(), Color3B(1, 2, 3));
    item->setEnabled(true);

    // Selecting zooms to 1.2 times the resting scale in 0.1 s; a quick
    // unselect and select keep the resting scale.
    item->setScale(2.0f);
    item->selected();
    for (int i = 0; i < 3; ++i) stage->frame();
    item->unselected();
    stage->frame();
    // The resting scale must still be 2.0 here, giving 2.0 x 1.2 = 2.4. Taking the scale in the
    // middle of the zoom as the resting one would end elsewhere.
    item->selected();
    for (int i = 0; i < 10; ++i) stage->frame();
    EXPECT_FLOAT_EQ(item->getScale(), 2.4f);
    // Activation returns to the resting scale at once: no frame runs before the check.
    item->activate();
    EXPECT_FLOAT_EQ(item->getScale(), 2.0f);

    // A new label replaces the old child and sizes the item.
    Layer* other = LayerColor::create(Color4B(0, 0, 0, 255), 7, 3);
    item->setLabel(other);
    EXPECT_EQ(item->getChildrenCount(), 1);
    EXPECT_EQ(item->getLabel(), other);
    EXPECT_EQ(item->getContentSize(), Size(7, 3));
}

TEST_F(MenuTest, SpriteItemsShowTheImageOfTheirState) {
    Node* normal = LayerColor::create(Color4B(255, 0, 0, 255), 12, 6);
    Node* disabled = LayerColor::create(Color4B(0, 0, 255, 255), 12, 6);
    MenuItemSprite* item = MenuItemSprite::create(normal, nullptr, disabled);
    EXPECT_EQ(item->getContentSize(), Size(12, 6));
    EXPECT_TRUE(normal->isVisible());
    EXPECT_FALSE(disabled->isVisible());
    item->selected();  // no selected image: the normal one stays
    EXPECT_TRUE(normal->isVisible());
    item->unselected();
    item->setEnabled(false);
    EXPECT_FALSE(normal->isVisible());
    EXPECT_TRUE(disabled->isVisible());
    item->setEnabled(true);

    Node* selected = LayerColor::create(Color4B(0, 255, 0, 255), 12, 6);
    item->setSelectedImage(selected);
    item->selected();
    EXPECT_FALSE(normal->isVisible());
    EXPECT_TRUE(selected->isVisible());
    item->unselected();

    Node* bigger = LayerColor::create(Color4B(255, 255, 0, 255), 30, 16);
    item->setNormalImage(bigger);
    EXPECT_EQ(normal->getParent(), nullptr);
    EXPECT_EQ(item->getNormalImage(), bigger);
    EXPECT_EQ(item->getContentSize(), Size(30, 16));
    EXPECT_EQ(item->getChildByTag(1), bigger);
    // The new normal image, the selected one and the disabled one. A fourth child would mean the
    // old normal image had stayed.
    EXPECT_EQ(item->getChildrenCount(), 3);

    // An item with none of its three images: the calls below pass by not crashing.
    MenuItemImage* empty = MenuItemImage::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getNormalImage(), nullptr);
    empty->selected();
    empty->setEnabled(false);
}

TEST_F(MenuTest, FontItemsTakeTheDefaultsOfTheirCreation) {
    // The defaults are shared by all font items in the process, so this holds only while other
    // tests put back what they change.
    EXPECT_EQ(MenuItemFont::getFontSize(), 32);
    EXPECT_EQ(MenuItemFont::getFontName(), "Marker Felt");
    MenuItemFont* first = MenuItemFont::create("Play");
    ASSERT_NE(first, nullptr);
    EXPECT_GT(first->getContentSize().width, 0.0f);
    MenuItemFont::setFontSize(24);
    MenuItemFont* second = MenuItemFont::create("Play");
    // Puts the default back for later tests, and shows that `second` keeps the 24 it was made
    // with.
    MenuItemFont::setFontSize(32);
    EXPECT_EQ(first->getFontSizeObj(), 32);
    EXPECT_EQ(second->getFontSizeObj(), 24);
    // Both items show the same text, so only the font size can account for the difference in
    // height.
    EXPECT_LT(second->getContentSize().height, first->getContentSize().height);
    const float wide = first->getContentSize().width;
    first->setString("Play again");
    EXPECT_GT(first->getContentSize().width, wide);
    first->setFontSizeObj(12);
    EXPECT_LT(first->getContentSize().height, second->getContentSize().height);
}

}  // namespace
}  // namespace ge::test

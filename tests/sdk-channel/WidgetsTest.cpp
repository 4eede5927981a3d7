// The tab control and the busy indicator.
#include <gtest/gtest.h>

#include "ChannelTestSupport.h"
#include "channel/account/KSTab.h"
#include "channel/core/KSProgressDP.h"
#include "views/Clock.h"
#include "views/ViewDriver.h"
#include "views/Window.h"

using namespace channeltest;
namespace ui = platform::ui;

namespace {

// Clears the shared application and clock before and after each test, so that no window or timer
// passes from one to the next.
class WidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        window = ui::Window::create({0, 0, 375, 667});
        ui::Application::shared().addWindow(window.get());
    }
    void TearDown() override {
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
    }
    ge::RefPtr<ui::Window> window;
};

// Three items share a width of 300, so each button is 100 wide and the separators are centred on
// the inner borders, 100 and 200. There is one separator fewer than items.
TEST_F(WidgetsTest, TabItemsSeparatorsAndSelection) {
    const ui::Color normal = ui::Color::white(1.0), selected = ui::Color::black();
    const ui::Color line{1, 0, 0, 1};
    ge::RefPtr<KSTab> tab = KSTab::create({0, 100, 300, 40}, 2, line);
    window->addSubview(tab.get());
    tab->setItemsWithTitle({"全部", "未用", "已用"}, normal, selected, selected, normal, 14, 0);
    std::vector<ui::Button*> buttons;
    std::vector<ui::View*> separators;
    for (const auto& view : tab->subviews()) {
        // Sorts the subviews by type: whatever is not a button counts as a separator, so a stray
        // view would upset the count below.
        if (auto* button = dynamic_cast<ui::Button*>(view.get())) buttons.push_back(button);
        else separators.push_back(view.get());
    }
    ASSERT_EQ(buttons.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(buttons[i]->frame().x, 100.0 * i);
        EXPECT_EQ(buttons[i]->tag(), 1000 + i);
    }
    ASSERT_EQ(separators.size(), 2u);
    EXPECT_EQ(separators[0]->frame().midX(), 100);
    EXPECT_EQ(separators[1]->frame().midX(), 200);
    // The first item is selected from the start, before any tap.
    EXPECT_EQ(buttons[0]->backgroundColor(), selected);

    std::vector<long> reported;
    tab->didSelectedItemNumber = [&](KSTab*, long index) { reported.push_back(index); };
    ui::ViewDriver driver;
    ASSERT_TRUE(driver.tap(buttons[2]));
    // The callback reports the position, 2, and not the button's tag, 1002.
    EXPECT_EQ(reported, std::vector<long>{2});
    EXPECT_EQ(buttons[2]->backgroundColor(), selected);
    EXPECT_EQ(buttons[0]->backgroundColor(), normal);
    EXPECT_EQ(buttons[1]->backgroundColor(), normal);

    // Selecting from code recolours the buttons but does not call back, so the count of reports
    // stays at one.
    tab->setTabStateIndex(1);
    EXPECT_EQ(buttons[1]->backgroundColor(), selected);
    EXPECT_EQ(reported.size(), 1u);

    // The edge cases: a single item fills the whole width with no separator, and an empty list
    // adds no subviews at all.
    ge::RefPtr<KSTab> one = KSTab::create({0, 0, 300, 40}, 1, line);
    one->setItemsWithTitle({"only"}, normal, selected, selected, normal, 14, 0);
    ASSERT_EQ(one->subviews().size(), 1u);
    EXPECT_EQ(one->subviews()[0]->frame().width, 300);
    ge::RefPtr<KSTab> none = KSTab::create({0, 0, 300, 40}, 1, line);
    none->setItemsWithTitle({}, normal, selected, selected, normal, 14, 0);
    EXPECT_TRUE(none->subviews().empty());
}

TEST_F(WidgetsTest, ProgressCaptionCyclesItsDots) {
    ge::RefPtr<KSProgressDP> progress = KSProgressDP::create({0, 0, 120, 120});
    window->addSubview(progress.get());
    progress->showWithTitle("加载中");
    EXPECT_TRUE(progress->isPulsing());
    EXPECT_EQ(progress->label()->frame().y, progress->replayer()->frame().maxY() + 8);
    // The first caption is read before the clock moves, and four steps of 0.2 add the rest. The
    // first step still shows three dots; then they drop to two, to one, and return to three.
    std::vector<std::string> captions{progress->label()->text()};
    for (int step = 0; step < 4; ++step) {
        ui::Clock::shared().advance(0.2);
        captions.push_back(progress->label()->text());
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"加载中...", "加载中...", "加载中..", "加载中.", "加载中..."}));

    progress->dismiss();
    EXPECT_FALSE(progress->hasTimer());
    EXPECT_FALSE(progress->isPulsing());
    EXPECT_EQ(progress->label()->superview(), nullptr);
    // Showing it again after dismiss must not bring the animation back or leave a timer running,
    // which the live count confirms after a further second.
    progress->show();
    EXPECT_FALSE(progress->isPulsing());  // the ring is gone
    ui::Clock::shared().advance(1);
    EXPECT_EQ(ui::Timer::liveCount(), 0u);
}

}  // namespace

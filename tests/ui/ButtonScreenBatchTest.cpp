// A menu screen of 200 nine-slice buttons with TTF titles (20 x 10, as a
// game's menu lays them out) draws its backgrounds and titles in a few
// batches, and draws the same pixels as when every batch follows the order
// of the commands.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GLCallCounter.h"
#include "NineSliceImages.h"
#include "TestSupport.h"
#include "WindowStage.h"
#include "core/Director.h"
#include "core/Log.h"
#include "renderer/Renderer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "text/Label.h"
#include "ui/Button.h"
#include "ui/Layout.h"

namespace uitest {
namespace {

constexpr int kWidth = 1136;
constexpr int kHeight = 640;

class ButtonScreenBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("FONTCONFIG_FILE", (std::string(GE_TEST_FIXTURES) + "/fonts/fonts.conf").c_str(), 0);
        ge::setLogToStdout(false);
        stage = std::make_unique<ge::test::WindowStage>(kWidth, kHeight);
        ASSERT_TRUE(stage->ok()) << stage->error();
        scene = stage->runScene();
    }
    void TearDown() override { stage.reset(); }

    // 200 buttons of 50 x 28, 6 points apart across and 32 down, each a
    // nine-slice image (16-pixel cells of distinct colours) and a title.
    void buildScreen() {
        const std::string image = writeCells(dir, "button.png", 16);
        const std::string font = std::string(GE_TEST_FIXTURES) + "/fonts/sans.ttf";
        root = ge::ui::Layout::create();
        root->setContentSize(ge::Size(kWidth, kHeight));
        scene->addChild(root);
        for (int i = 0; i < 200; ++i) {
            ge::ui::Button* button = ge::ui::Button::create(image);
            ASSERT_NE(button, nullptr);
            button->setScale9Enabled(true);
            button->setCapInsets(ge::Rect(12, 12, 24, 24));
            button->setContentSize(ge::Size(50, 28));
            button->setTitleFontSize(11);
            button->setTitleFontName(font);
            char title[16];
            std::snprintf(title, sizeof title, "Btn %03d", i);
            button->setTitleText(title);
            button->setPosition(ge::Vec2(11 + (i % 20) * 56 + 25, kHeight - (36 + (i / 20) * 60 + 14)));
            // Some titles tinted through the node colour, one through a text
            // colour whose product with the node colour is not exact (drawn by
            // the label program), and one half transparent.
            if (i % 7 == 0) button->setTitleColor(ge::Color3B(255, 0, 0));
            if (i == 33) {
                button->setTitleColor(ge::Color3B(100, 200, 50));
                button->getTitleRenderer()->setTextColor(ge::Color4B(200, 120, 40, 255));
            }
            if (i == 57) button->setOpacity(128);
            root->addChild(button);
        }
        // A title and an image laid over several buttons, drawn after them.
        ge::Label* banner = ge::Label::createWithTTF("Over the buttons", font, 30);
        banner->setPosition(ge::Vec2(300, 420));
        root->addChild(banner);
        ge::Sprite* badge = ge::Sprite::create(image);
        badge->setPosition(ge::Vec2(600, 330));
        root->addChild(badge);
    }

    // The draw calls of one frame and its pixels (and its clears).
    int drawFrame(std::vector<uint8_t>& pixels, int* clears = nullptr) {
        ge::test::GLCallCounter counter;
        stage->frame();
        pixels = stage->pixels();
        if (clears) *clears = counter.count("glClear");
        return counter.count("glDrawElements") + counter.count("glDrawArrays");
    }

    std::unique_ptr<ge::test::WindowStage> stage;
    ge::Scene* scene = nullptr;
    ge::ui::Layout* root = nullptr;  // the buttons, then the banner and the badge
    ge::test::TempDir dir;
};

TEST_F(ButtonScreenBatchTest, TwoHundredButtonsDrawInAFewBatchesAndTheSamePixels) {
    buildScreen();
    stage->frame();
    ge::Renderer* renderer = stage->director->getRenderer();
    ASSERT_TRUE(renderer->isJoiningEarlierBatches());

    std::vector<uint8_t> joined, inOrder;
    const int joinedDraws = drawFrame(joined);
    renderer->setJoiningEarlierBatches(false);
    const int inOrderDraws = drawFrame(inOrder);
    renderer->setJoiningEarlierBatches(true);
    std::printf("200-button screen: %d draw calls joined, %d in command order\n", joinedDraws, inOrderDraws);

    // Backgrounds and titles of 512 quads a batch; the odd title, the
    // banner and the badge add a few.
    EXPECT_LE(joinedDraws, 20);
    EXPECT_GE(inOrderDraws, 400);
    ASSERT_EQ(joined.size(), inOrder.size());
    size_t differing = 0;
    for (size_t i = 0; i < joined.size(); ++i) differing += joined[i] != inOrder[i];
    EXPECT_EQ(differing, 0u);

    // The picture is the screen: a button's corner cell, a title's ink.
    const ge::test::RGBA corner = stage->pixel(11 + 2, kHeight - 36 - 2);
    EXPECT_TRUE(near(corner, kCells[0])) << show(corner);
}

// A frame that differs from the last in a few places is drawn only there,
// and shows the same pixels as the frame drawn whole: titles changing,
// a button moved, faded and removed, a new title with glyphs the atlas has
// not got yet, nothing changed at all. The areas are painted in the clear
// colour by a quad, not cleared (a scissored clear costs the software
// rasteriser MBs a frame): a colour whose channels round to 8 bits shows
// the two agree.
TEST_F(ButtonScreenBatchTest, DrawingOnlyChangesShowsTheSamePixelsAsWholeFrames) {
    buildScreen();
    glClearColor(0.3f, 0.55f, 0.802f, 0.6f);
    ge::Renderer* renderer = stage->director->getRenderer();
    auto button = [&](int i) { return static_cast<ge::ui::Button*>(root->getChildren().at(i)); };
    // Its title drawn by the label program (a custom command) would have
    // every frame drawn whole.
    button(33)->getTitleRenderer()->setTextColor(ge::Color4B(255, 255, 255, 255));
    int counter = 0;
    auto changeTitles = [&] {
        for (int i = 0; i < 200; i += 10) {
            char text[16];
            std::snprintf(text, sizeof text, "#%05d", ++counter);
            button(i)->setTitleText(text);
        }
    };
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"titles", changeTitles},
        {"titles again", changeTitles},
        {"nothing", [] {}},
        {"a button moved", [&] { button(45)->setPosition(button(45)->getPosition() + ge::Vec2(7, -5)); }},
        {"a button faded", [&] { button(46)->setOpacity(90); }},
        {"a button removed", [&] { button(47)->removeFromParent(); }},
        {"new glyphs", [&] { button(48)->setTitleText("QZ@&"); }},
    };
    for (const auto& [what, change] : changes) {
        renderer->setDrawingOnlyChanges(true);
        stage->frame();  // drawn whole: nothing to compare with yet
        change();
        std::vector<uint8_t> changesOnly, whole;
        int clears = -1;
        const int draws = drawFrame(changesOnly, &clears);
        // Titles of glyphs the atlas holds are drawn by area (new glyphs,
        // and other quad counts, have the frame drawn whole, clear first).
        if (std::string(what) == "titles again") {
            EXPECT_EQ(clears, 0);
        }
        renderer->setDrawingOnlyChanges(false);
        drawFrame(whole);
        ASSERT_EQ(changesOnly.size(), whole.size());
        size_t differing = 0;
        for (size_t i = 0; i < whole.size(); ++i) differing += changesOnly[i] != whole[i];
        EXPECT_EQ(differing, 0u) << what;
        std::printf("%s: %d draw calls\n", what, draws);
        if (std::string(what) == "nothing") {
            EXPECT_EQ(draws, 0);
        }
    }
}

}  // namespace
}  // namespace uitest

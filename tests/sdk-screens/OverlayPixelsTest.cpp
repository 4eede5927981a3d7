// The SDK's window stack drawn by the engine over a known scene, read back
// from a headless surface, and engine touches reaching the SDK first.
#include <cstdlib>

#include "EngineTest.h"
#include "ScreensFixture.h"
#include "SdkViewOverlay.h"
#include "SettingsFolder.h"
#include "WindowStage.h"
#include "foundation/URLSession.h"
#include "operations/usercentre/SDKManagementView.h"
#include "operations/widgets/SdkPresentation.h"
#include "platform-linux/FileUtilsLinux.h"
#include "platform-linux/GLViewImpl.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListenerTouch.h"
#include "scene/Layer.h"
#include "scene/Scene.h"

namespace screentest {
namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 300;

class OverlayPixels : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("FONTCONFIG_FILE", (std::string(GE_TEST_FIXTURES) + "/fonts/fonts.conf").c_str(), 1);
        ge::setLogToStdout(false);
        stage = std::make_unique<ge::test::WindowStage>(kWidth, kHeight, "sdk overlay");
        ASSERT_TRUE(stage->ok()) << stage->error();
        settings = std::make_unique<ge::test::SettingsFolder>(temp.str());
        temp.write("bundle/tk_login_bg.png", solidPng(4, 4, 0, 0, 255));
        static_cast<ge::FileUtilsLinux*>(ge::FileUtils::getInstance())
            ->setResourceRoot((temp.path() / "bundle").string() + "/");
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        platform::SystemApplication::shared().setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
        scene = stage->runScene();
        scene->addChild(ge::LayerColor::create(ge::Color4B(255, 0, 0, 255)));
        overlay = ge::SdkViewOverlay::install();
        ASSERT_NE(overlay, nullptr);
    }
    void TearDown() override {
        platform::URLSession::cancelAllAndWait();
        platform::MainQueue::shared().drain();
        ge::SdkViewOverlay::uninstall();
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        platform::SystemApplication::shared().reset();
        settings.reset();
        stage.reset();
    }
    // A touch at a point of the view (points, top-left origin), down and up.
    void touch(float x, float y) {
        intptr_t id = 3;
        stage->view->handleTouchesBegin(1, &id, &x, &y);
        stage->view->handleTouchesEnd(1, &id, &x, &y);
        stage->frame();
    }
    // The pixel at a point given with a top-left origin.
    ge::test::RGBA at(double x, double y) const { return stage->pixel(int(x), kHeight - 1 - int(y)); }

    ge::test::TempDir temp;
    std::unique_ptr<ge::test::WindowStage> stage;
    std::unique_ptr<ge::test::SettingsFolder> settings;
    ge::Scene* scene = nullptr;
    ge::SdkViewOverlay* overlay = nullptr;
};

TEST_F(OverlayPixels, PanelDrawsOverTheGameAndTakesTouchesFirst) {
    stage->frame();
    EXPECT_EQ(ui::Application::shared().mainScreenBounds(), (ui::Rect{0, 0, kWidth, kHeight}));
    EXPECT_EQ(at(100, 100), (ge::test::RGBA{255, 0, 0, 255})) << "nothing of the SDK yet";
    EXPECT_FALSE(overlay->fontFile().empty());

    auto panel = ui::make<SDKManagementView>();
    ASSERT_TRUE(sdk_screens::presentOverContext(sdk_screens::rootController(), panel.get()));
    panel->manage_userid->setText("玩家一号");
    for (int i = 0; i < 20; ++i) stage->frame();  // past the presentation
    const ui::Rect card = panel->root_view->frame();
    ASSERT_EQ(card, (ui::Rect{0, kHeight - kHeight / 1.4, kWidth, kHeight / 1.4}));

    // The backdrop: the scene's red at half strength.
    ge::test::RGBA backdrop = at(100, card.y / 2);
    EXPECT_NEAR(backdrop[0], 128, 2);
    EXPECT_EQ(backdrop[1], 0);
    EXPECT_EQ(backdrop[2], 0);
    // The card: its background image (blue) over the backdrop, from its top edge.
    EXPECT_EQ(at(5, card.y + 1), (ge::test::RGBA{0, 0, 255, 255}));
    EXPECT_EQ(at(195, card.maxY() - 2), (ge::test::RGBA{0, 0, 255, 255}));
    EXPECT_NE(at(5, card.y - 2), (ge::test::RGBA{0, 0, 255, 255}));
    // The account label: dark glyph pixels inside its frame, none above it.
    ui::Rect label = panel->manage_userid->frameInWindow();
    int dark = 0;
    for (double y = label.y; y < label.maxY(); ++y)
        for (double x = 0; x < kWidth; ++x) {
            ge::test::RGBA p = at(x, y);
            if (p[0] < 60 && p[1] < 60 && p[2] < 160) ++dark;
        }
    EXPECT_GT(dark, 10) << "the label's text is drawn at its frame";
    EXPECT_GE(overlay->cachedLabels(), 1u);

    // A touch on the label stays with the panel; one on the backdrop closes it.
    bool gameTouched = false;
    auto* listener = ge::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](ge::Touch*, ge::Event*) { return gameTouched = true; };
    scene->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, scene);
    touch(float(label.midX()), float(label.midY()));
    EXPECT_TRUE(panel->isOnScreen());
    EXPECT_FALSE(gameTouched) << "the SDK's window took the touch";
    touch(100, float(card.y / 2));
    for (int i = 0; i < 20; ++i) stage->frame();
    EXPECT_FALSE(panel->isOnScreen());
    EXPECT_FALSE(gameTouched);
    EXPECT_EQ(at(100, 100), (ge::test::RGBA{255, 0, 0, 255})) << "the game shows again";
    touch(100, 100);
    EXPECT_TRUE(gameTouched) << "with no SDK screen the game hears touches";
    EXPECT_EQ(overlay->cachedLabels(), 0u);
}

}  // namespace
}  // namespace screentest

namespace screentest {
namespace {

// A prize wheel as the pavilion builds it: eight arms turned about the
// disc's centre, one marked. After the spin that brings the marked slot
// under the pointer, its colour is drawn there and a touch there finds it.
TEST_F(OverlayPixels, ATurnedWheelIsDrawnAndHitWhereItStops) {
    auto screen = ui::make<ui::ViewController>();
    ASSERT_TRUE(sdk_screens::presentOverContext(sdk_screens::rootController(), screen.get()));
    auto disc = ui::View::create({0, 50, 200, 200});
    disc->setBackgroundColor(ui::Color::rgba(0, 0, 1, 1));
    screen->view()->addSubview(disc.get());
    std::vector<ge::RefPtr<ui::View>> arms;
    for (int i = 0; i < 8; ++i) {
        auto arm = ui::View::create({0, 0, 20, 80});
        arm->setAnchorPoint({0.5, 1.0});
        arm->setCenter({100, 100});
        arm->setRotation(i * M_PI / 4);
        arm->setBackgroundColor(i == 3 ? ui::Color::rgba(0, 1, 0, 1) : ui::Color::white(1));
        disc->addSubview(arm.get());
        arms.push_back(arm);
    }
    for (int i = 0; i < 20; ++i) stage->frame();  // past the presentation
    const ge::test::RGBA white{255, 255, 255, 255}, green{0, 255, 0, 255};
    const ui::Point pointer{100, 50 + 40};  // above the centre, inside the arms
    EXPECT_EQ(at(pointer.x, pointer.y), white) << "slot 0 is up before the spin";
    EXPECT_EQ(at(100 + 28, 50 + 100 + 28), green) << "slot 3 stands at 135°";

    ui::View::RotationAnimation spin;
    spin.toValue = float(225 * M_PI / 180 + 8 * M_PI);
    spin.duration = 3.0;
    spin.easeOut = true;
    spin.keepsEndState = true;
    disc->addRotationAnimation("spin", spin);
    ui::Clock::shared().advance(3.0);
    stage->frame();
    EXPECT_EQ(at(pointer.x, pointer.y), green) << "the marked slot is under the pointer";
    EXPECT_EQ(at(100 + 28, 50 + 100 + 28), white);
    ui::Point inDisc = disc->convertPointFrom(pointer, nullptr);
    EXPECT_EQ(disc->hitTest(inDisc), arms[3].get());
    screen->dismissViewController(false);
    stage->frame();
}

}  // namespace
}  // namespace screentest

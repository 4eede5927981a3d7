// The SDK's window stack drawn by the engine over a known scene, read back
// from a headless surface, and engine touches reaching the SDK first.
#include <cmath>
#include <cstdlib>

#include "EngineTest.h"
#include "PavilionFixture.h"
#include "ScreensFixture.h"
#include "SdkViewOverlay.h"
#include "SettingsFolder.h"
#include "WindowStage.h"
#include "foundation/URLSession.h"
#include "operations/giftbag/GiftDialogs.h"
#include "operations/pavilion/ResourcePavilion.h"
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

// The pavilion's own welfare wheel, drawn by the engine: slot 3 carries a
// blue icon, the others green. A draw is asked of the server, whose reply
// names slot 3's prize; when the wheel has stopped (and the reward pop is
// closed) the blue icon stands straight up from the disc's centre, where
// slot 0's green one stood.
class PavilionWheelPixels : public PavilionFixture {
protected:
    void SetUp() override {
        setenv("FONTCONFIG_FILE", (std::string(GE_TEST_FIXTURES) + "/fonts/fonts.conf").c_str(), 1);
        // The stage first: it sets the engine up, whose file access the
        // fixture then points at its bundle.
        stage = std::make_unique<ge::test::WindowStage>(kStageWidth, kStageHeight, "pavilion wheel");
        ASSERT_TRUE(stage->ok()) << stage->error();
        PavilionFixture::SetUp();
        server.reply("/icons/p3.png", {200, "image/png", solidPng(4, 4, 0, 0, 255)});
        ge::Scene* scene = stage->runScene();
        scene->addChild(ge::LayerColor::create(ge::Color4B(255, 0, 0, 255)));
        overlay = ge::SdkViewOverlay::install();
        ASSERT_NE(overlay, nullptr);
    }
    void TearDown() override {
        platform::URLSession::cancelAllAndWait();
        platform::MainQueue::shared().drain();
        pavilion = nullptr;
        ge::SdkViewOverlay::uninstall();
        PavilionFixture::TearDown();
        stage.reset();
    }
    ge::test::RGBA at(const ui::Point& p) const { return stage->pixel(int(p.x), kStageHeight - 1 - int(p.y)); }
    void frames(int count) {
        for (int i = 0; i < count; ++i) stage->frame();
    }

    static constexpr int kStageWidth = 375;
    static constexpr int kStageHeight = 667;
    std::unique_ptr<ge::test::WindowStage> stage;
    ge::SdkViewOverlay* overlay = nullptr;
    ge::RefPtr<pavilion::ResourcePavilion> pavilion;
};

TEST_F(PavilionWheelPixels, TheWheelIsDrawnTurnedToThePrizeTheServerNamed) {
    stage->frame();
    pavilion = ui::make<pavilion::ResourcePavilion>();
    pavilion->seedRandom(7);
    ASSERT_TRUE(sdk_screens::presentOverContext(sdk_screens::rootController(), pavilion.get()));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(driver.tap(pavilion->zyg_flzp.get()));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(runUntil([&] { return ui::ImageLoader::shared().fetchCount() == 8; }));
    ASSERT_TRUE(settle());
    frames(3);

    ui::View* disc = pavilion->flzp.bs_d.get();
    ASSERT_EQ(disc->subviews().size(), 16u);
    const ui::Point centre = disc->convertPoint({disc->bounds().midX(), disc->bounds().midY()}, nullptr);
    ui::View* icon3 = disc->subviews()[7].get();
    const ui::Point slot3 = icon3->convertPoint({icon3->bounds().midX(), icon3->bounds().midY()}, nullptr);
    const double radius = std::hypot(slot3.x - centre.x, slot3.y - centre.y);
    ASSERT_GT(radius, 20);
    const ui::Point up{centre.x, centre.y - radius};
    const ge::test::RGBA blue{0, 0, 255, 255}, green{0, 200, 0, 255};
    EXPECT_EQ(at(slot3), blue) << "slot 3 stands at 135° before the draw";
    EXPECT_EQ(at(up), green) << "slot 0 is up";

    server.reply(kWelfarePlay,
                 json(R"({"code":1,"data":{"goodslist":[{"goods_id":103,"goods_name":"P3","goods_num":2}]}})"));
    ASSERT_TRUE(driver.tap(pavilion->flzp.btn_o.get()));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(pavilion->isAnimation);
    driver.advance(pavilion::ResourcePavilion::kSpinDuration / 2);
    frames(1);
    EXPECT_NE(at(up), blue) << "still turning";
    driver.advance(pavilion::ResourcePavilion::kSpinDuration);
    ASSERT_TRUE(settle());
    ASSERT_FALSE(pavilion->isAnimation);
    // The reward pop covers the wheel; once it is closed the wheel shows
    // where it stopped.
    auto* pop = dynamic_cast<PopDialog*>(sdk_screens::topController());
    ASSERT_NE(pop, nullptr);
    pop->dismissViewController(false);
    ASSERT_TRUE(settle());
    frames(3);
    EXPECT_EQ(at(up), blue) << "the prize's slot is under the pointer";
    EXPECT_EQ(at(slot3), green) << "slot 0 has turned to 135°";
    pavilion->choseImage();
    frames(2);
}

}  // namespace
}  // namespace screentest

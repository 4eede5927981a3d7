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

#include "channel/account/KSLoginForms.h"
#include "views/ViewDriver.h"

namespace screentest {
namespace {

// The forms' text fields drawn by the engine: what is typed (bullets for a
// secure field), the placeholder while empty and the caret while edited.
class FieldPixels : public ::testing::Test {
protected:
    static constexpr int kSide = 320;
    void SetUp() override {
        setenv("FONTCONFIG_FILE", (std::string(GE_TEST_FIXTURES) + "/fonts/fonts.conf").c_str(), 1);
        ge::setLogToStdout(false);
        stage = std::make_unique<ge::test::WindowStage>(kSide, kSide, "sdk fields");
        ASSERT_TRUE(stage->ok()) << stage->error();
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        stage->runScene()->addChild(ge::LayerColor::create(ge::Color4B(255, 0, 0, 255)));
        overlay = ge::SdkViewOverlay::install();
        ASSERT_NE(overlay, nullptr);
        window = ui::Window::create({0, 0, kSide, kSide});
        window->setBackgroundColor(ui::Color::white(1));
        ui::Application::shared().addWindow(window.get());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        platform::URLSession::cancelAllAndWait();
        platform::MainQueue::shared().drain();
        window = nullptr;
        ge::SdkViewOverlay::uninstall();
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        stage.reset();
    }
    void frames(int count = 2) {
        for (int i = 0; i < count; ++i) stage->frame();
    }
    ge::test::RGBA at(double x, double y) const { return stage->pixel(int(x), kSide - 1 - int(y)); }
    // How many pixels of the view's text box pass the test.
    int count(ui::TextField* field, const std::function<bool(const ge::test::RGBA&)>& test) const {
        const ui::Rect box = field->convertRect(field->textRect(), nullptr);
        int found = 0;
        for (double y = box.y; y < box.maxY(); ++y)
            for (double x = box.x; x < box.maxX(); ++x) found += test(at(x, y)) ? 1 : 0;
        return found;
    }
    static bool dark(const ge::test::RGBA& p) { return p[0] < 90 && p[1] < 90 && p[2] < 90; }
    // The placeholder's light grey, not the field's near-white fill.
    static bool lightGrey(const ge::test::RGBA& p) {
        return p[0] > 150 && p[0] < 225 && std::abs(p[0] - p[1]) < 8 && std::abs(p[1] - p[2]) < 8;
    }
    static bool caretBlue(const ge::test::RGBA& p) { return p[2] > 200 && p[0] < 60 && p[1] < 160; }
    // The pixels of the field's text box, row after row.
    std::vector<ge::test::RGBA> pixels(ui::TextField* field) const {
        const ui::Rect box = field->convertRect(field->textRect(), nullptr);
        std::vector<ge::test::RGBA> all;
        for (double y = box.y; y < box.maxY(); ++y)
            for (double x = box.x; x < box.maxX(); ++x) all.push_back(at(x, y));
        return all;
    }

    std::unique_ptr<ge::test::WindowStage> stage;
    ge::SdkViewOverlay* overlay = nullptr;
    ge::RefPtr<ui::Window> window;
    ui::ViewDriver driver;
};

TEST_F(FieldPixels, TheLoginFormsFieldsShowTheirPlaceholderThenWhatIsTyped) {
    auto form = KSPhoneLoginView::create();
    form->setFrame({10, 10, KSLoginForm::kWidth, KSLoginForm::kHeight});
    window->addSubview(form.get());
    frames();
    ASSERT_FALSE(overlay->fontFile().empty());
    ui::TextField* phone = form->phoneF();
    ui::TextField* code = form->codeF();
    EXPECT_GT(count(phone, lightGrey), 20) << "the phone field's placeholder";
    EXPECT_GT(count(code, lightGrey), 20) << "the code field's placeholder";
    EXPECT_EQ(count(phone, dark), 0);
    EXPECT_EQ(count(phone, caretBlue), 0) << "no caret before editing";

    // Tapped: the caret at the start, over the placeholder.
    ASSERT_TRUE(driver.tap(phone));
    frames();
    EXPECT_GT(count(phone, caretBlue), 10) << "the caret while edited";
    EXPECT_GT(count(phone, lightGrey), 20) << "the placeholder stays until something is typed";

    // Eleven digits: dark glyphs, no placeholder; the caret after them.
    ASSERT_TRUE(driver.type(phone, "13800138000"));
    frames();
    EXPECT_EQ(phone->text(), "13800138000");
    EXPECT_GT(count(phone, dark), 40) << "the typed number";
    const ui::Rect box = phone->convertRect(phone->textRect(), nullptr);
    int caretLeft = kSide;
    for (double y = box.y; y < box.maxY(); ++y)
        for (double x = box.x; x < box.maxX(); ++x)
            if (caretBlue(at(x, y))) caretLeft = std::min(caretLeft, int(x));
    EXPECT_GT(caretLeft, box.x + 40) << "the caret follows the digits";

    // Another field takes the keyboard: the number stays, without a caret.
    ASSERT_TRUE(driver.tap(code));
    frames();
    EXPECT_GT(count(phone, dark), 40);
    EXPECT_EQ(count(phone, caretBlue), 0);
    EXPECT_GT(count(code, caretBlue), 10);
    // Drawn as a field of the same look holding the number and no
    // placeholder: the placeholder is gone.
    auto reference = ui::TextField::create({10, 280, phone->frame().width, phone->frame().height});
    reference->setBackgroundColor(phone->backgroundColor());
    reference->setText("13800138000");
    window->addSubview(reference.get());
    frames();
    EXPECT_TRUE(pixels(phone) == pixels(reference.get())) << "the number alone";
}

TEST_F(FieldPixels, ASecureFieldShowsABulletPerCharacterAndALongTextStaysInItsBox) {
    auto secure = ui::TextField::create({10, 10, 200, 30});
    secure->input().setSecureTextEntry(true);
    secure->setText("s3cr😀t");  // one bullet for the pair too
    auto plain = ui::TextField::create({10, 60, 200, 30});
    plain->setText("\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    auto shown = ui::TextField::create({10, 110, 200, 30});
    shown->setText("s3cr😀t");
    for (ui::TextField* f : {secure.get(), plain.get(), shown.get()}) window->addSubview(f);
    frames();
    EXPECT_GT(count(secure.get(), dark), 10);
    EXPECT_TRUE(pixels(secure.get()) == pixels(plain.get())) << "six bullets, not the password";
    EXPECT_TRUE(pixels(secure.get()) != pixels(shown.get()));

    // A text longer than the field is drawn only inside it (the overlay
    // does not clip): nothing right of the box, and its end while edited.
    auto narrow = ui::TextField::create({10, 160, 80, 30});
    window->addSubview(narrow.get());
    ASSERT_TRUE(driver.tap(narrow.get()));
    ASSERT_TRUE(driver.type(narrow.get(), "12345678901234567890"));
    frames();
    EXPECT_GT(count(narrow.get(), dark), 20);
    int outside = 0;
    for (double y = 160; y < 190; ++y)
        for (double x = 92; x < kSide; ++x) outside += dark(at(x, y)) ? 1 : 0;
    EXPECT_EQ(outside, 0) << "the text stays within the field";
}

}  // namespace
}  // namespace screentest

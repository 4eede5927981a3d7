// The interface conventions: hexadecimal colours, named frame edges, emoji
// escapes and the self-measuring label.
#include <gtest/gtest.h>

#include "ChannelServerFixture.h"
#include "channel/core/KSViewHelpers.h"
#include "views/ImageLoader.h"

namespace ui = platform::ui;

namespace {

TEST(Colours, HexTexts) {
    // Each channel is a byte divided by 255, so 0x61 is 97 / 255, about 0.38. The text carries no
    // alpha, which makes the colour opaque.
    ui::Color expected{0x61 / 255.0, 0x37 / 255.0, 0xE7 / 255.0, 1};
    for (const char* text : {"#6137e7", " \n0X6137E7\t", "6137E7"}) EXPECT_EQ(ks_color::colorWithHexString(text), expected) << text;
    // Only six digits are accepted. Short, alpha-carrying and doubly prefixed forms give the clear
    // colour as a whole, never a partly read one.
    for (const char* text : {"#fff", "#12345", "#6137E7FF", "", "0X#6137"}) {
        EXPECT_EQ(ks_color::colorWithHexString(text), ui::Color::clear()) << text;
    }
    // A top byte of zero means opaque, not transparent, so plain six-digit values work. Any other
    // top byte is the alpha: 0x80 gives 128 / 255.
    EXPECT_EQ(ks_color::fromHexValue(0x00FF8000).a, 1.0);
    EXPECT_EQ(ks_color::fromHexValue(0x80FF8000).a, 128 / 255.0);
    EXPECT_EQ(ks_color::fromHexValue(0x80FF8000).r, 1.0);
    // Here each hexadecimal digit is one channel over 15, so the middle digit 8 gives 8 / 15.
    EXPECT_EQ(ks_color::fromShortHexValue(0xF80).g, 8 / 15.0);
}

TEST(FrameEdges, SettersMoveOneValue) {
    ge::RefPtr<ui::View> view = ui::View::create({10, 20, 100, 50});
    // The view moves and keeps its size: right edge 300 less width 100 puts x at 200. In the same
    // way, bottom 100 less height 50 puts y at 50.
    ks_view::setRight(view.get(), 300);
    EXPECT_EQ(view->frame().x, 200);
    ks_view::setBottom(view.get(), 100);
    EXPECT_EQ(view->frame().y, 50);
    EXPECT_EQ(ks_view::right(view.get()), 300);
    // Half the width is subtracted from the centre, so x becomes -50; negative positions are
    // allowed.
    ks_view::setCenterX(view.get(), 0);
    EXPECT_EQ(view->frame().x, -50);
    ks_view::setWidth(view.get(), 10);
    EXPECT_EQ(view->frame().width, 10);
    ks_view::setRight(nullptr, 1);  // nothing to move
}

TEST(Emoji, EscapesRoundTrip) {
    // Escapes are UTF-16 units, not code points. The emoji lies above U+FFFF and therefore becomes
    // the surrogate pair d83d, de00, while ASCII stays as it is.
    EXPECT_EQ(ks_emoji::emojiText("a中😀"), "a\\u4e2d\\ud83d\\ude00");
    EXPECT_EQ(ks_emoji::emojiImage("a\\u4e2d\\ud83d\\ude00"), "a中😀");
    // Fewer than four hexadecimal digits do not make an escape, so the text is kept unchanged.
    EXPECT_EQ(ks_emoji::emojiImage("\\u12"), "\\u12");
    // Half a surrogate pair is no character and has no valid UTF-8 form, so it stays in its
    // escaped form.
    EXPECT_EQ(ks_emoji::emojiImage("\\ud83d alone"), "\\ud83d alone");
}

TEST(ShowLabel, CountsItsRows) {
    ge::RefPtr<KSShowLabel> label = KSShowLabel::create({0, 0, 100, 10});
    label->setFont(ui::Font::system(10));
    double line = ui::measureText("无", label->font(), 0, 1).height;
    double perLine = ui::measureText("w", label->font(), 0, 1).width;
    label->w = 100;
    // Three lines' worth of narrow characters at this width.
    label->applyText(std::string(static_cast<size_t>(100 / perLine) * 3, 'w'));
    // The cast above rounds the characters per line down: at a width of 6 each, 100 / 6 gives 16
    // per line and 48 in all, which fill three rows.
    EXPECT_EQ(label->rows, 3);
    // Rounding comes after the multiplication. A line height of 11.5 would give 35 for three rows,
    // where rounding each line first would give 36.
    EXPECT_EQ(label->maxHeight, static_cast<int32_t>(std::ceil(line * 3)));
    // The frame gets the height of one line, not of the full text; maxHeight holds what all rows
    // need.
    EXPECT_EQ(label->frame().height, line);
}

}  // namespace

namespace {

TEST(Images, ColourAndGradients) {
    ge::RefPtr<ui::Image> dot = imageWithColor({1, 0, 0, 0.5});
    ASSERT_TRUE(dot);
    // One RGBA pixel. Alpha 0.5 is 127.5 and rounds up to 128, and red stays 255 because it is not
    // multiplied by the alpha.
    EXPECT_EQ(dot->pixels(), (std::vector<uint8_t>{255, 0, 0, 128}));

    const std::vector<ui::Color> blackToWhite{ui::Color::black(), ui::Color::white(1.0)};
    // Reads the red byte only, which is enough because greys have equal channels. Rows follow one
    // another: at width 10, pixel (5, 9) starts at byte 95 * 4 = 380.
    auto pixel = [](const ui::Image& image, int x, int y) { return image.pixels()[(y * image.pixelWidth() + x) * 4]; };
    // Each row names a pixel at the dark end and one at the light end: type 0 runs downwards, 1 to
    // the right, 2 from the top left to the bottom right and 3 from the top right to the bottom
    // left. The unknown type 7 behaves like 0.
    struct Case {
        int type;
        int darkX, darkY, lightX, lightY;
    } cases[] = {{0, 5, 0, 5, 9}, {1, 0, 5, 9, 5}, {2, 0, 0, 9, 9}, {3, 9, 0, 0, 9}, {7, 5, 0, 5, 9}};
    for (const Case& c : cases) {
        ge::RefPtr<ui::Image> image = gradientColorImageFromColors(blackToWhite, c.type, {10, 10});
        ASSERT_TRUE(image);
        // The outermost pixels need not hold the pure end colours. Ten steps are about 25 levels
        // each, so the limits leave more than one step of room.
        EXPECT_LT(pixel(*image, c.darkX, c.darkY), 40) << c.type;
        EXPECT_GT(pixel(*image, c.lightX, c.lightY), 215) << c.type;
    }
    // No colours, or an area without width, gives a null image instead of an empty one.
    EXPECT_FALSE(gradientColorImageFromColors({}, 0, {10, 10}));
    EXPECT_FALSE(gradientColorImageFromColors(blackToWhite, 0, {0, 10}));
}

TEST(LabelHeights, GrowWithTheText) {
    ui::Font font = ui::Font::system(12);
    double one = getLabelHeightByWidth(100, "a", font);
    EXPECT_GT(one, 0);
    // The exact row count depends on font measurements, so only clear growth beyond two lines is
    // required.
    EXPECT_GT(getLabelHeightByWidth(100, std::string(200, 'a'), font), one * 2);
}

}  // namespace

namespace {

// A timer that pause holds back until resume (now) or resumeWithTimeInterval.
TEST(Timers, PauseHoldsFiringsUntilResumed) {
    // The clock is shared by the whole process, so it is reset here and at the end to keep timers
    // from leaking between tests.
    ui::Clock::shared().reset();
    int fired = 0;
    ge::RefPtr<ui::Timer> timer = ks_timer::wy_scheduledTimerWithTimeInterval(1, true, [&](ui::Timer*) { ++fired; });
    ui::Clock::shared().advance(1);
    EXPECT_EQ(fired, 1);
    ks_timer::pause(timer.get());
    // Ten intervals pass during the pause. They are not made up later: resuming brings one firing,
    // not ten.
    ui::Clock::shared().advance(10);
    EXPECT_EQ(fired, 1);
    ks_timer::resume(timer.get());
    // Resuming makes the timer due but does not run it. It fires when the clock next moves,
    // however little.
    ui::Clock::shared().advance(0.001);
    EXPECT_EQ(fired, 2) << "at once";
    ui::Clock::shared().advance(1);
    EXPECT_EQ(fired, 3) << "then at its interval";
    ks_timer::pause(timer.get());
    // The given delay replaces the interval of 1 for the next firing: nothing happens at 2.4, and
    // it fires at 2.5.
    ks_timer::resumeWithTimeInterval(timer.get(), 2.5);
    ui::Clock::shared().advance(2.4);
    EXPECT_EQ(fired, 3);
    ui::Clock::shared().advance(0.1);
    EXPECT_EQ(fired, 4);

    timer->invalidate();
    for (auto call : {ks_timer::resume, ks_timer::pause}) call(timer.get());
    // Resuming must not put an invalidated timer back on the clock. The pending count below
    // confirms that, where the firing count alone could miss a timer still waiting.
    ks_timer::resumeWithTimeInterval(timer.get(), 0);
    ks_timer::pause(nullptr);
    ui::Clock::shared().advance(5);
    EXPECT_EQ(fired, 4) << "an invalidated timer stays quiet";
    EXPECT_EQ(ui::Clock::shared().pending(), 0u);
    ui::Clock::shared().reset();
}

// Image 20 × 20 and a title in a 200 × 100 button: where each style puts
// them, with 10 points of space.
TEST(ButtonInsets, EachStylePlacesImageAndTitle) {
    auto image = ui::Image::fromPixels(20, 20, std::vector<uint8_t>(20 * 20 * 4, 255));
    auto button = ui::Button::create({0, 0, 200, 100});
    button->setImage(image.get());
    button->setTitle("支付宝");
    // The title is measured because its size depends on the font; the expected insets are built
    // from it.
    const ui::Size title = button->titleLabel()->intrinsicContentSize();
    ASSERT_GT(title.width, 0);

    ks_view::layoutButtonWithEdgeInsetsStyle(button.get(), 0, 10);
    // Style 0 splits the space of 10 between the two parts. The image goes up by the title's
    // height plus 5, and the title moves by the image's 20 plus 5. The negative side insets take
    // away the room the other part holds, so that both are centred at 100.
    EXPECT_EQ(button->imageEdgeInsets(), (ui::EdgeInsets{-title.height - 5, 0, 0, -title.width}));
    EXPECT_EQ(button->titleEdgeInsets(), (ui::EdgeInsets{0, -20, -25, 0}));
    ui::Rect i = button->imageRect(), t = button->titleRect();
    EXPECT_DOUBLE_EQ(i.midX(), 100);
    EXPECT_DOUBLE_EQ(t.midX(), 100);
    EXPECT_LT(i.maxY(), t.y) << "image above";
    EXPECT_EQ(button->titleLabel()->frame(), t);

    // Style 1 puts the image to the left of the title, 2 below it and 3 to its right.
    struct Case {
        int style;
        bool imageFirst;  // along the axis the style uses
        bool vertical;
    } cases[] = {{1, true, false}, {2, false, true}, {3, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        ks_view::layoutButtonWithEdgeInsetsStyle(button.get(), c.style, 10);
        i = button->imageRect();
        t = button->titleRect();
        if (c.vertical) {
            EXPECT_DOUBLE_EQ(i.midX(), t.midX());
            // The two checks work as a pair: the part named first must end before the other
            // begins, and the reverse must not hold. The strict comparison also rules out touching
            // edges.
            EXPECT_EQ(i.maxY() < t.y, c.imageFirst);
            EXPECT_EQ(t.maxY() < i.y, !c.imageFirst);
        } else {
            EXPECT_DOUBLE_EQ(i.midY(), t.midY());
            EXPECT_EQ(i.maxX() < t.x, c.imageFirst);
            EXPECT_EQ(t.maxX() < i.x, !c.imageFirst);
        }
    }
    // Any other style clears both: the image fills the button again.
    ks_view::layoutButtonWithEdgeInsetsStyle(button.get(), 7, 10);
    EXPECT_TRUE(button->imageEdgeInsets().isZero());
    EXPECT_TRUE(button->titleEdgeInsets().isZero());
    EXPECT_EQ(button->imageRect(), button->bounds());
    ks_view::layoutButtonWithEdgeInsetsStyle(nullptr, 0, 10);

    auto both = ZOQImageTitleBtn::create({0, 0, 80, 80});
    both->setImage(image.get());
    both->setTitle("客服");
    // No nib is loaded in this test, so the call that normally follows loading is made by hand,
    // after image and title are set.
    both->awakeFromNib();
    EXPECT_DOUBLE_EQ(both->imageRect().midX(), 40);
    EXPECT_DOUBLE_EQ(both->titleRect().midX(), 40);
    EXPECT_LT(both->imageRect().maxY(), both->titleRect().y);
}

TEST(Layers, ShadowsCornerMasksAndBackgrounds) {
    auto view = ui::View::create({0, 0, 120, 40});
    // Clipping is turned on first to show that setShadow turns it off; a clipping view would cut
    // away a shadow drawn outside its bounds.
    view->setClipsToBounds(true);
    ks_view::setShadow(view.get());
    const ui::Layer& layer = view->layer();
    EXPECT_EQ(layer.shadowColor, ui::Color::white(230 / 255.0));
    EXPECT_FALSE(view->clipsToBounds());
    EXPECT_EQ(layer.shadowRadius, 3);
    EXPECT_EQ(layer.cornerRadius, 5);
    EXPECT_EQ(layer.shadowOffset, (ui::Size{0, 0}));
    EXPECT_EQ(layer.shadowOpacity, 0.9);
    ks_view::setShadowWithCornerRadius(view.get(), 8, 6, {1, 2});
    EXPECT_EQ(layer.cornerRadius, 8);
    EXPECT_EQ(layer.shadowRadius, 6);
    EXPECT_EQ(layer.shadowOffset, (ui::Size{1, 2}));
    // The single number is the corner radius. The shadow radius does not keep the 6 set before but
    // goes back to 3.
    ks_view::setShadowWithRadius(view.get(), 4);
    EXPECT_EQ(layer.shadowRadius, 3);
    EXPECT_EQ(layer.cornerRadius, 4);

    // The border colour reads back as set, alone or with the width.
    EXPECT_EQ(ks_view::borderUIColor(view.get()), ui::Color::black());
    ks_view::setBorderUIColor(view.get(), ks_color::colorWithHexString("#4988FD"));
    EXPECT_EQ(layer.borderColor, ks_color::colorWithHexString("#4988fd"));
    ks_view::setLayerBorderWidth(view.get(), 1, ks_color::fromHexValue(0x80102030));
    // The top byte 0x80 of the value set above is its alpha, so it equals the six-digit colour
    // with 128 / 255 given separately.
    EXPECT_EQ(ks_view::borderUIColor(view.get()), ks_color::fromHexValue(0x102030, 128 / 255.0));
    ks_view::setBorderUIColor(nullptr, ui::Color::white(1));
    EXPECT_EQ(ks_view::borderUIColor(nullptr), ui::Color::black());

    // The mask keeps the bounds of the call, not later ones.
    ks_view::setCornerRadius(view.get(), 6, ui::corner::kTopLeft | ui::corner::kBottomRight);
    view->setFrame({0, 0, 200, 50});
    // The view is now 200 by 50 but the mask is still 120 by 40, so code that resizes a view has
    // to set its corners again.
    EXPECT_EQ(layer.maskRect, (ui::Rect{0, 0, 120, 40}));
    EXPECT_EQ(layer.maskCorners, ui::corner::kTopLeft | ui::corner::kBottomRight);
    EXPECT_EQ(layer.maskCornerRadius, 6);

    auto button = ui::Button::create({0, 0, 10, 10});
    ks_view::setBackgroundColor(button.get(), {0, 1, 0, 1}, ui::ControlState::Highlighted);
    // The colour belongs to the highlighted state only. The button is in its normal state and has
    // no background there yet.
    EXPECT_EQ(button->currentBackgroundImage(), nullptr);
    ks_view::setBackgroundColor(button.get(), {1, 0, 0, 1}, ui::ControlState::Normal);
    ASSERT_TRUE(button->currentBackgroundImage());
    EXPECT_EQ(button->currentBackgroundImage()->pixels(), (std::vector<uint8_t>{255, 0, 0, 255}));
}

}  // namespace

namespace {

// Serves pictures from a test server. The two pictures differ in width, so the size of the image
// shown tells which one a view ended up with.
class IconTest : public channeltest::ServerFixture {
protected:
    void SetUp() override {
        // The base set-up comes first because writeBundle depends on it. The shared loader is then
        // reset so that no picture from an earlier test is reused.
        ServerFixture::SetUp();
        ui::ImageLoader::shared().reset();
        wide = channeltest::readFile(std::string(GE_TEST_FIXTURES) + "/images/grey2.png");
        narrow = channeltest::readFile(std::string(GE_TEST_FIXTURES) + "/images/grey_alpha.png");
        writeBundle("place.png", narrow);
    }
    void TearDown() override {
        // The order matters: requests are stopped first so that they queue nothing new, then the
        // callbacks already queued are run, and only then are the loader and the fixture taken
        // down.
        platform::URLSession::cancelAllAndWait();
        platform::MainQueue::shared().drain();
        ui::ImageLoader::shared().reset();
        ServerFixture::TearDown();
    }
    std::string wide, narrow;  // 4 × 1 and 2 × 1 pictures
};

TEST_F(IconTest, GameIconsShowThePlaceholderThenTheLatestAddressesPicture) {
    // The delay makes this answer arrive after the later request's. Were it not dropped, the view
    // would end at 2 × 1 instead of 4 × 1.
    server.reply("icons/slow.png", channeltest::ChannelReply::bytes(narrow).after(std::chrono::milliseconds(150)));
    server.reply("icons/game.png", channeltest::ChannelReply::bytes(wide));
    server.reply("icons/broken.png", channeltest::ChannelReply::bytes("not a picture"));
    auto view = ui::ImageView::create();

    // The placeholder at once; the slow address is overtaken by the later one.
    ks_view::setGameIconWithUrlStr(view.get(), server.baseURL() + "icons/slow.png", "place");
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->size(), (ui::Size{2, 1}));
    ks_view::setGameIconWithUrlStr(view.get(), server.baseURL() + "icons/game.png", "");
    // An empty placeholder name clears the earlier image while a valid address loads. With an
    // invalid address, as below, the image stays.
    EXPECT_EQ(view->image(), nullptr) << "no placeholder named";
    ASSERT_TRUE(server.waitForRequests(2));
    channeltest::settle();
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->size(), (ui::Size{4, 1}));

    // Not an address: the placeholder when named, else nothing changes.
    ks_view::setGameIconWithUrlStr(view.get(), "not an address", "");
    EXPECT_EQ(view->image()->size(), (ui::Size{4, 1}));
    ks_view::setGameIconWithUrlStr(view.get(), "", "place");
    EXPECT_EQ(view->image()->size(), (ui::Size{2, 1}));
    // A picture that cannot be had leaves the placeholder.
    ks_view::setGameIconWithUrlStr(view.get(), server.baseURL() + "icons/broken.png", "place");
    ks_view::setGameIconWithUrlStr(nullptr, server.baseURL() + "icons/game.png", "place");
    // The request has to reach the server first; otherwise the size check would pass before the
    // broken picture had a chance to replace the placeholder.
    ASSERT_TRUE(channeltest::drainUntil([&] { return server.received("icons/broken.png").size() == 1u; }));
    channeltest::settle();
    EXPECT_EQ(view->image()->size(), (ui::Size{2, 1}));
}

TEST_F(IconTest, BarItemsTakeTheirImagesSizeAndRunTheirAction) {
    writeBundle("wide.png", wide);
    int taps = 0;
    // A size with a zero side is not used; the button takes the image's own 4 × 1 instead.
    auto item = ks_view::itemWithAction([&] { ++taps; }, "wide", "place", {0, 30});
    auto* button = dynamic_cast<ui::Button*>(item->customView());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame(), (ui::Rect{0, 0, 4, 1}));
    ASSERT_TRUE(button->currentBackgroundImage());
    EXPECT_EQ(button->currentBackgroundImage()->size(), (ui::Size{4, 1}));
    button->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(taps, 1);
    // With neither image nor placeholder to measure, the given size applies.
    auto sized = ks_view::itemWithAction(nullptr, "missing", "", {30, 20});
    EXPECT_EQ(sized->customView()->frame(), (ui::Rect{0, 0, 30, 20}));
    // The item has no action, so the tap has to do nothing rather than call an empty function.
    dynamic_cast<ui::Button*>(sized->customView())->sendActions(ui::ControlEvent::TouchUpInside);
}

}  // namespace

// The floating button's drag and snap rules, the colour routines, the
// vertically aligned label, the progress bar, views drawn into images and
// the product cell.
#include <cmath>

#include "ScreensFixture.h"
#include "operations/widgets/SdkWidgets.h"

namespace screentest {
namespace {

using FloatingButton = ScreensFixture;

// A drag of the shared button from its centre by (dx, dy): the first move
// of 20 points starts the pan, the rest moves the button.
void dragBy(ui::ViewDriver& driver, ui::View* button, double dx, double dy) {
    // The press point is read from the button's present centre, so the helper serves the 70-point
    // button and the 50-point one alike. For a button at (0, 200, 70, 70) and dx = 100 the pointer
    // runs 35, 55, 155, yet the button's centre ends at 135, because the first 20 points are spent
    // on starting the pan.
    ui::Point c = button->center();
    driver.drag({{c.x, c.y}, {c.x + 20, c.y}, {c.x + 20 + dx, c.y + dy}});
}

// Runs each row on a fresh button: show it, drag it, let the snap end, then compare the whole
// frame. In these rows types 0, 1 and 2 end against a side edge whatever the release point, while
// type 3 stays where it is dropped unless an edge is crossed.
TEST_F(FloatingButton, DragAndSnapTable) {
    // The screen is 375 x 667; the button 70 x 70 at (0, 200).
    struct Case {
        unsigned type;
        // How far the button itself moves, not the finger, which travels 20 points more in x.
        double dx, dy;
        // The frame after the snap. Row {3, 50, 420}: the top would be 200 + 420 = 620 and the
        // centre 655, both past 667 - 64 = 603, so the top becomes 667 - 70 = 597. Row {3, 50,
        // -250}: the top would be -50, so the centre goes to 49 and the top to 49 - 35 = 14.
        ui::Rect expected;
    } cases[] = {
        {0, 100, 0, {0, 200, 70, 70}},         // centre 135 < 187.5: left edge
        {0, 152.5, 0, {305, 200, 70, 70}},     // centre exactly W/2: right edge
        {0, 200, 30, {305, 230, 70, 70}},      // right half
        {1, 250, 0, {0, 200, 70, 70}},         // always left
        {2, 20, 0, {305, 200, 70, 70}},        // always right
        {3, 100, 10, {100, 210, 70, 70}},      // stays where released
        {3, 50, -250, {50, 14, 70, 70}},       // top edge <= 0: centre y 49
        {3, 50, 420, {50, 597, 70, 70}},       // past H - 64: bottom edge on the bottom
        {3, -100, 0, {0, 200, 70, 70}},        // left edge below 0: corrected while dragging
        {3, 400, 0, {305, 200, 70, 70}},       // left edge past W: right edge on W
    };
    for (const Case& c : cases) {
        // A shared button that already exists keeps its first type and its last position, so
        // without this the later rows would run with the type of the first and start from wherever
        // the previous drag ended.
        WQSuspendView::destroyShared();
        WQSuspendView::showWithType(c.type, [] {});
        WQSuspendView* button = WQSuspendView::shared();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->frame(), (ui::Rect{0, 200, 70, 70}));
        dragBy(driver, button, c.dx, c.dy);
        // Half a second of driver time lets the snap come to rest before the frame is read.
        driver.advance(0.5);
        EXPECT_EQ(button->frame(), c.expected) << "type " << c.type << " by (" << c.dx << ", " << c.dy << ")";
    }
}

// Shows the shared button twice with different types and actions and uses two counters to see
// whose action a tap runs. The first show wins: the tap raises `first`, and the type remains 0.
TEST_F(FloatingButton, OneButtonKeepsItsFirstActionAndComesBackAfterRemove) {
    int first = 0, second = 0;
    WQSuspendView::showWithType(0, [&] { ++first; });
    WQSuspendView::showWithType(2, [&] { ++second; });
    WQSuspendView* button = WQSuspendView::shared();
    EXPECT_TRUE(driver.tap(button));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(button->type(), 0u);
    ASSERT_NE(button->image(), nullptr);
    // Compares addresses: the layer must draw the very image object the button reports, not an
    // equal copy.
    EXPECT_EQ(button->layer().contents.get(), button->image());

    // The variant without an action reaches the same button: `remove`
    // always takes the one on screen off.
    WQSuspendView::show();
    EXPECT_EQ(WQSuspendView::shared(), button);
    WQSuspendView::remove();
    // Removing takes the button out of its window but does not destroy it; the same pointer is
    // used again just below.
    EXPECT_EQ(button->superview(), nullptr);
    // The frame is changed while the button is off screen. Type 1 would snap to the left edge, so
    // x = 10 after the next show proves that showing neither resets the frame nor snaps.
    button->setFrame({10, 300, 70, 70});
    WQSuspendView::showWithType(1, nullptr);
    EXPECT_EQ(button->superview(), ui::Application::shared().keyWindow());
    EXPECT_EQ(button->frame(), (ui::Rect{10, 300, 70, 70}));
    driver.tap(button);
    // The show with a null action has not cleared the stored one, so this tap raises `first` from
    // 1 to 2.
    EXPECT_EQ(first, 2);

    // The pull image shows until the next drag.
    auto* main = button->image();
    button->run();
    // `main` is compared by address and not read, so it does not matter here whether the earlier
    // image still exists.
    EXPECT_NE(button->image(), main);
    EXPECT_NE(button->image()->path().find("tk_brin_sdk_pull_right"), std::string::npos);
    dragBy(driver, button, 30, 0);
    // The normal image is recognised by its path instead of by the earlier pointer, so a newly
    // loaded image of the same name passes too.
    EXPECT_NE(button->image()->path().find("tk_sdk_fload_main"), std::string::npos);
}

// Showing without a key window creates the shared button but leaves it without a superview;
// repeating the show once a window exists attaches it. The second half checks the 50-point variant
// on that same window.
TEST_F(FloatingButton, WithoutAKeyWindowNothingIsAttachedUntilALaterShow) {
    ui::Application::shared().reset();
    WQSuspendView::showWithType(0, [] {});
    ASSERT_NE(WQSuspendView::shared(), nullptr);
    EXPECT_EQ(WQSuspendView::shared()->superview(), nullptr);
    ui::Application::shared().ensureKeyWindow();
    WQSuspendView::showWithType(0, [] {});
    EXPECT_EQ(WQSuspendView::shared()->superview(), ui::Application::shared().keyWindow());
    // The red variant: its own frames and the same snap.
    SDKFloating::showWithType(2, [] {});
    EXPECT_EQ(SDKFloating::shared()->frame(), (ui::Rect{100, 200, 50, 50}));
    EXPECT_EQ(SDKFloating::shared()->backgroundColor(), ui::Color::red());
    // The centre moves from 125 to 65, deep in the left half, and the button still ends at 375 -
    // 50 = 325: for type 2 the type decides the side, not the release point.
    dragBy(driver, SDKFloating::shared(), -60, 0);
    driver.advance(0.5);
    EXPECT_EQ(SDKFloating::shared()->frame(), (ui::Rect{325, 200, 50, 50}));
}

using SmallViews = ScreensFixture;

// The text routine trims white space, then takes an optional 0X and after it an optional #, in
// either letter case, and accepts exactly six remaining characters. The order of the prefixes
// matters: "0X#12ABEF" leaves 12ABEF, while "#0X12ABEF" leaves eight characters and is rejected.
TEST_F(SmallViews, ColourRoutines) {
    // Dividing by 255.0 keeps the fractions; with an integer 255 all three channels would come out
    // as 0.
    const ui::Color expected = ui::Color::rgba(0x12 / 255.0, 0xAB / 255.0, 0xEF / 255.0, 1);
    struct Case {
        const char* text;
        // True when the text has to be rejected. Rejection shows as the clear colour, so a caller
        // gets a usable colour for malformed text too.
        bool clear;
    } cases[] = {
        {"12ABEF", false}, {"#12abef", false}, {"0X12ABEF", false}, {"0x12abef", false}, {"0X#12ABEF", false},
        {"  \n#12ABEF\t\n", false}, {"#0X12ABEF", true}, {"#FFF", true}, {"12ABEF0", true}, {"", true},
        {"#12AB", true},
    };
    for (const Case& c : cases) {
        ui::Color colour = UIColorAddition::colorWithHexString(c.text);
        EXPECT_EQ(colour, c.clear ? ui::Color::clear() : expected) << '"' << c.text << '"';
    }
    // Unlike a wrong length, a wrong digit does not reject the text: the G pair counts as 0 and
    // the result is opaque black, not clear.
    EXPECT_EQ(UIColorAddition::colorWithHexString("#GG0000"), ui::Color::rgba(0, 0, 0, 1)) << "no digit reads 0";
    EXPECT_EQ(UIColorAddition::colorWithHex(0xFF12ABEF), expected) << "the top 8 bits are ignored";
    EXPECT_EQ(UIColorAddition::colorWithHHex(0x12ABEF), expected);
    EXPECT_EQ(UIColorAddition::colorWithHexAlpha(0x12ABEF, 0.25).a, 0.25);
    EXPECT_EQ(UIColorAddition::colorFromHexValue(0x12ABEF), expected);
    // The arguments are on the 0 to 255 scale, so 51 becomes 51 / 255 = 0.2, and alpha is 1.
    EXPECT_EQ(UIColorAddition::colorWithRedGreenBlue(255, 0, 51), ui::Color::rgba(1, 0, 0.2, 1));
    ui::Color random = UIColorAddition::randomColor();
    EXPECT_EQ(random.a, 1);
    // The red channel has to be a whole number of 255ths, so scaling it back must give an integer.
    EXPECT_EQ(std::round(random.r * 255), random.r * 255);
}

// First checks where the label puts its text inside given bounds, then how the bar turns progress
// and stroke width into the frame of its filled part.
TEST_F(SmallViews, LabelAlignmentAndProgressBar) {
    auto label = JFLabel::create({0, 0, 200, 100});
    label->setText("ab");
    label->setFont(ui::Font::system(20));
    // Measured with the same width and line limit as the call under test, so that both heights
    // agree and the expected y values can be derived from this one.
    const ui::Size text = ui::measureText("ab", label->font(), 200, 1);
    EXPECT_EQ(label->verticalAlignment(), 1);
    struct Case {
        // 0 is top, 1 middle and 2 bottom; the unknown value 5 falls back to middle. With a text
        // height of 24, say, the y values would be 10, 10 + 18 = 28, 10 + 36 = 46 and again 28.
        int alignment;
        double y;
    } cases[] = {{0, 10}, {1, 10 + (60 - text.height) / 2}, {2, 10 + 60 - text.height}, {5, 10 + (60 - text.height) / 2}};
    for (const Case& c : cases) {
        label->setVerticalAlignment(c.alignment);
        // These bounds differ from the label's own frame in origin and height, so a result taken
        // from the frame would not pass.
        ui::Rect r = label->textRectForBounds({5, 10, 200, 60}, 1);
        EXPECT_DOUBLE_EQ(r.y, c.y) << c.alignment;
        EXPECT_EQ(r.x, 5);
        EXPECT_EQ(r.height, text.height);
    }

    auto bar = HWProgressView::create({0, 0, 200, 20});
    EXPECT_EQ(bar->borderView()->frame(), (ui::Rect{0, 0, 200, 20}));
    EXPECT_EQ(bar->borderView()->layer().cornerRadius, 10);
    EXPECT_EQ(bar->borderView()->layer().borderWidth, 2);
    EXPECT_EQ(bar->tView()->layer().cornerRadius, 7);
    struct Progress {
        // The filled part is inset by stroke + 1 on every side, and progress scales the inner
        // width without being clamped. For 0.5 and stroke 3 the inset is 4, the inner width 200 -
        // 8 = 192, the fill 96 and the height 20 - 8 = 12; for 1.5 and stroke 0 the fill is 1.5 *
        // 198 = 297, wider than the bar.
        double progress, stroke;
        ui::Rect frame;
    } progresses[] = {
        {0, 0, {1, 1, 0, 18}}, {1, 0, {1, 1, 198, 18}}, {1.5, 0, {1, 1, 297, 18}},
        {-0.5, 0, {1, 1, -99, 18}}, {0.5, 3, {4, 4, 96, 12}},
    };
    for (const Progress& p : progresses) {
        // Set before the progress, so the frame checked below is worked out from both values of
        // this row.
        bar->setProgerStokeWidth(p.stroke);
        EXPECT_TRUE(bar->setProgress(p.progress));
        EXPECT_EQ(bar->tView()->frame(), p.frame) << p.progress;
    }
    EXPECT_FALSE(bar->setProgress(std::nan(""))) << "NaN is refused";
    // The refused call must leave the last row's value and frame in place, so the bar still shows
    // 0.5 with stroke 3.
    EXPECT_EQ(bar->progress(), 0.5);
    EXPECT_EQ(bar->tView()->frame(), (ui::Rect{4, 4, 96, 12}));
    bar->setProgerssColor(ui::Color::red());
    EXPECT_EQ(bar->tView()->backgroundColor(), ui::Color::red());
}

// Draws a view tree into an image and reads single pixels back, then checks how a product cell
// lays out its four buttons and how a button splits its area.
TEST_F(SmallViews, ViewImagesAndProductCells) {
    ui::Application::shared().setScreenScale(2);
    auto view = ui::View::create({0, 0, 100, 50});
    view->setBackgroundColor(ui::Color::rgba(1, 0, 0, 1));
    auto inner = ui::View::create({10, 10, 20, 20});
    inner->setBackgroundColor(ui::Color::rgba(0, 0, 1, 0.5));
    view->addSubview(inner.get());
    auto image = UIImageExtension::rendImageWithView(view.get());
    ASSERT_NE(image, nullptr);
    // The screen scale is 2, yet the image has one pixel per point of the 100 x 50 view: the
    // screen's scale must not enter the size.
    EXPECT_EQ(image->pixelWidth(), 100);
    EXPECT_EQ(image->pixelHeight(), 50);
    auto pixel = [&](int x, int y) {
        // Pixels lie row by row, four bytes each and 100 to a row; pixel (15, 15) starts at byte
        // (15 * 100 + 15) * 4 = 6060.
        const uint8_t* p = &image->pixels()[(size_t(y) * 100 + size_t(x)) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(5, 5), (std::vector<int>{255, 0, 0, 255}));
    // This point lies inside the inner view, whose blue at alpha 0.5 is blended over opaque red:
    // 255 * 0.5 = 127.5 rounds to 128 in both channels, and alpha stays 255.
    EXPECT_EQ(pixel(15, 15), (std::vector<int>{128, 0, 128, 255}));
    // A view made without a frame gives no image, so callers have to expect null.
    EXPECT_EQ(UIImageExtension::rendImageWithView(ui::View::create().get()), nullptr);

    ProductCell cell("cell");
    cell.resetButtonWithArray(ge::ValueVector{ge::Value(1), ge::Value(2)});
    for (int i = 0; i < 4; ++i) {
        // The cast gives null both for a missing tag and for a view that is not a button, so the
        // next check covers the two failures.
        auto* button = dynamic_cast<ui::Button*>(cell.viewWithTag(1000 + i));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->frame(), (ui::Rect{80.0 * i, 0, 80, 100}));
        // Two records were given: the surplus buttons stay in the cell with their frames and are
        // just hidden, so a later, longer list can reveal them.
        EXPECT_EQ(button->isHidden(), i >= 2) << i;
        if (i < 2) {
            EXPECT_EQ(button->currentTitle(), "ttt");
        }
    }
    ProductButton button({0, 0, 80, 100});
    // Of the 100 points of height the picture takes the upper 70 and the title the lower 30, with
    // no gap or overlap.
    EXPECT_EQ(button.imageRectForContentRect({0, 0, 80, 100}), (ui::Rect{0, 0, 80, 70}));
    EXPECT_EQ(button.titleRectForContentRect({0, 0, 80, 100}), (ui::Rect{0, 70, 80, 30}));
}

}  // namespace
}  // namespace screentest

// The GIF decoder and the view that plays GIFs on the toolkit's clock.
#include <gtest/gtest.h>

#include "GifFixture.h"
#include "TestSupport.h"
#include "views/Clock.h"
#include "views/GifView.h"

namespace {

namespace ui = platform::ui;
using ge::test::GifFrameSpec;
using ge::test::makeGif;

// Decodes GIFs assembled in memory, checks single pixels of the resulting pictures, then plays one
// in a view by moving the shared clock by hand. The pixel helper packs a pixel with red in the top
// byte and alpha in the lowest, so 0xff0000ff is opaque red and 0 is fully transparent. It does no
// range check, so x and y must lie inside the picture. The view test depends on the clock being
// reset first, because it counts the calls still pending there.
uint32_t pixel(const ui::Image* image, int x, int y) {
    const uint8_t* p = &image->pixels()[(size_t(y) * size_t(image->pixelWidth()) + size_t(x)) * 4];
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

TEST(GifDecoder, FramesAreWholePicturesWithTheirDelays) {
    auto animation = ui::decodeGif(ge::test::twoFrameGif());
    ASSERT_TRUE(animation);
    ASSERT_EQ(animation->frames.size(), 2u);
    EXPECT_EQ(animation->delays, (std::vector<double>{0.5, 0.2}));
    EXPECT_EQ(pixel(animation->frames[0].get(), 1, 1), 0xff0000ffu);
    EXPECT_EQ(pixel(animation->frames[1].get(), 0, 0), 0xff0000ffu) << "the first frame shows through";
    EXPECT_EQ(pixel(animation->frames[1].get(), 2, 2), 0x0000ffffu);
}

TEST(GifDecoder, TransparencyDisposalAndInterlace) {
    // Frame 1: green everywhere but a transparent corner, gone afterwards
    // (background); frame 2 draws only its own pixel; frame 3 is restored
    // away (previous); frame 4 sees frame 2's picture.
    std::vector<uint8_t> first(16, 1);
    // Index 0 is the transparent colour of the first frame below, so this one pixel stays undrawn.
    first[0] = 0;
    // A spec gives x, y, width, height, colour indexes, delay in hundredths of a second,
    // transparent index (-1 for none) and what happens to the frame's area afterwards.
    std::vector<GifFrameSpec> frames = {
        {0, 0, 4, 4, first, 10, 0, DISPOSE_BACKGROUND},
        {3, 3, 1, 1, {2}, 10, -1, DISPOSE_DO_NOT},
        {0, 0, 4, 4, std::vector<uint8_t>(16, 1), 10, -1, DISPOSE_PREVIOUS},
        {0, 0, 1, 1, {2}, 1, -1, DISPOSE_DO_NOT},
    };
    auto animation = ui::decodeGif(makeGif(4, 4, {0x000000, 0x00ff00, 0xffffff}, frames));
    ASSERT_TRUE(animation);
    ASSERT_EQ(animation->frames.size(), 4u);
    EXPECT_EQ(pixel(animation->frames[0].get(), 0, 0), 0u) << "transparent";
    EXPECT_EQ(pixel(animation->frames[0].get(), 1, 0), 0x00ff00ffu);
    // The first frame covers the whole picture, so clearing its area leaves nothing but the second
    // frame's pixel at 3, 3.
    EXPECT_EQ(pixel(animation->frames[1].get(), 1, 0), 0u) << "cleared to the background";
    EXPECT_EQ(pixel(animation->frames[1].get(), 3, 3), 0xffffffffu);
    EXPECT_EQ(pixel(animation->frames[2].get(), 1, 0), 0x00ff00ffu);
    // The third frame painted everything green. Transparent here and white at 3, 3 together show
    // that the second frame's picture came back, not an empty one.
    EXPECT_EQ(pixel(animation->frames[3].get(), 1, 0), 0u) << "restored to before frame 3";
    EXPECT_EQ(pixel(animation->frames[3].get(), 3, 3), 0xffffffffu);
    // The last spec asks for 1 hundredth, which is raised to 0.1 s and not merely to the 0.02 s
    // limit.
    EXPECT_EQ(animation->delays[3], 0.1) << "a delay under 0.02 s";

    // Eleven rows, interlaced: each row keeps its own colour.
    std::vector<uint8_t> rows;
    for (int y = 0; y < 11; ++y) rows.insert(rows.end(), 2, uint8_t(y % 2));
    GifFrameSpec interlaced{0, 0, 2, 11, rows};
    // Interlaced rows are stored in the order 0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9. A decoder that
    // kept the stored order would put row 8, black, where row 1 should be white.
    interlaced.interlace = true;
    auto striped = ui::decodeGif(makeGif(2, 11, {0x000000, 0xffffff}, {interlaced}));
    ASSERT_TRUE(striped);
    for (int y = 0; y < 11; ++y) EXPECT_EQ(pixel(striped->frames[0].get(), 1, y), y % 2 ? 0xffffffffu : 0x000000ffu) << y;
}

TEST(GifDecoder, RefusesWhatItCannotShow) {
    // The frame outside the picture starts at 3 and is 2 wide, so it ends at 5 in a picture of 4.
    // The last case has a tiny frame, so it is the picture's declared width that gets it refused.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"a PNG", "\x89PNG\r\n\x1a\n"},
        {"no frame", makeGif(4, 4, {0xff0000}, {})},
        {"a frame outside the picture", makeGif(4, 4, {0xff0000}, {{3, 3, 2, 2, std::vector<uint8_t>(4, 0)}})},
        {"too wide", makeGif(5000, 1, {0xff0000}, {{0, 0, 1, 1, {0}}})},
    };
    for (const Case& c : cases) EXPECT_FALSE(ui::decodeGif(c.bytes)) << c.what;
}

// Every prefix and many single-byte changes of a real GIF decode or are
// refused; nothing is read or written out of bounds (run under ASan).
TEST(GifDecoder, TruncatedAndMutatedBytes) {
    std::vector<uint8_t> rows;
    for (int i = 0; i < 64; ++i) rows.push_back(uint8_t(i % 4));
    // Transparency and two kinds of disposal are used so that changed bytes also reach the code
    // that saves, restores and clears pictures.
    GifFrameSpec first{0, 0, 8, 8, rows, 10, 3, DISPOSE_PREVIOUS};
    GifFrameSpec second{2, 2, 4, 4, std::vector<uint8_t>(16, 1), 10, -1, DISPOSE_BACKGROUND, true};
    const std::string gif = makeGif(8, 8, {0xff0000, 0x00ff00, 0x0000ff, 0xffffff}, {first, second});
    ASSERT_TRUE(ui::decodeGif(gif));
    // Refusal is a valid outcome. Whatever does decode must have at least one frame, one delay per
    // frame and no null picture. A failed assertion leaves just this lambda, so the loops go on.
    auto check = [](const std::optional<ui::GifAnimation>& animation) {
        if (!animation) return;
        ASSERT_FALSE(animation->frames.empty());
        ASSERT_EQ(animation->frames.size(), animation->delays.size());
        for (auto& frame : animation->frames) ASSERT_TRUE(frame);
    };
    for (size_t n = 0; n < gif.size(); ++n) check(ui::decodeGif(gif.substr(0, n)));
    for (size_t i = 0; i < gif.size(); ++i) {
        // Besides three fixed values, the byte gets its lowest bit flipped, a near miss, and 0x40
        // added, which wraps around past 255.
        for (uint8_t value : {uint8_t(0x00), uint8_t(0xff), uint8_t(0x7f), uint8_t(gif[i] ^ 0x01), uint8_t(gif[i] + 0x40)}) {
            std::string mutated = gif;
            mutated[i] = char(value);
            check(ui::decodeGif(mutated));
        }
    }
}

TEST(GifViewTest, PlaysOnTheClockAndStopsWhenGone) {
    ui::Clock::shared().reset();
    {
        auto view = ui::GifView::create();
        ASSERT_TRUE(view->loadData(ge::test::twoFrameGif()));
        EXPECT_EQ(view->frameCount(), 2u);
        ui::Image* first = view->image();
        ASSERT_NE(first, nullptr);
        // The two steps add up to the first frame's 0.5 s: at 0.49 the frame must still stand, and
        // at exactly 0.5 it must change.
        ui::Clock::shared().advance(0.49);
        EXPECT_EQ(view->currentFrame(), 0u);
        ui::Clock::shared().advance(0.01);
        EXPECT_EQ(view->currentFrame(), 1u);
        EXPECT_NE(view->image(), first);
        ui::Clock::shared().advance(0.2);
        EXPECT_EQ(view->currentFrame(), 0u) << "loops";
        // Comparing pointers shows that the loop returns to the same decoded picture instead of
        // decoding it again.
        EXPECT_EQ(view->image(), first);

        // Bytes that are not a GIF leave the view empty and still.
        EXPECT_FALSE(view->loadData("GIF89a"));
        EXPECT_EQ(view->image(), nullptr);
        EXPECT_EQ(view->frameCount(), 0u);
        // The animation loaded before had a frame change waiting on the clock, and a failed load
        // has to cancel that too.
        EXPECT_EQ(ui::Clock::shared().pending(), 0u);
        EXPECT_TRUE(view->loadData(ge::test::twoFrameGif()));
        EXPECT_FALSE(view->loadNamed("no-such-picture.gif"));
    }
    auto view = ui::GifView::create();
    ASSERT_TRUE(view->loadData(ge::test::twoFrameGif()));
    view = nullptr;
    // The clock is not reset after the block above, so a call left by that first view would show
    // up here as well.
    EXPECT_EQ(ui::Clock::shared().pending(), 0u) << "a view let go leaves no call behind";
}

}  // namespace

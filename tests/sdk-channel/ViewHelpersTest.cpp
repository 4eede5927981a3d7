// The interface conventions: hexadecimal colours, named frame edges, emoji
// escapes and the self-measuring label.
#include <gtest/gtest.h>

#include "channel/core/KSViewHelpers.h"

namespace ui = platform::ui;

namespace {

TEST(Colours, HexTexts) {
    ui::Color expected{0x61 / 255.0, 0x37 / 255.0, 0xE7 / 255.0, 1};
    for (const char* text : {"#6137e7", " \n0X6137E7\t", "6137E7"}) EXPECT_EQ(ks_color::colorWithHexString(text), expected) << text;
    for (const char* text : {"#fff", "#12345", "#6137E7FF", "", "0X#6137"}) {
        EXPECT_EQ(ks_color::colorWithHexString(text), ui::Color::clear()) << text;
    }
    EXPECT_EQ(ks_color::fromHexValue(0x00FF8000).a, 1.0);
    EXPECT_EQ(ks_color::fromHexValue(0x80FF8000).a, 128 / 255.0);
    EXPECT_EQ(ks_color::fromHexValue(0x80FF8000).r, 1.0);
    EXPECT_EQ(ks_color::fromShortHexValue(0xF80).g, 8 / 15.0);
}

TEST(FrameEdges, SettersMoveOneValue) {
    ge::RefPtr<ui::View> view = ui::View::create({10, 20, 100, 50});
    ks_view::setRight(view.get(), 300);
    EXPECT_EQ(view->frame().x, 200);
    ks_view::setBottom(view.get(), 100);
    EXPECT_EQ(view->frame().y, 50);
    EXPECT_EQ(ks_view::right(view.get()), 300);
    ks_view::setCenterX(view.get(), 0);
    EXPECT_EQ(view->frame().x, -50);
    ks_view::setWidth(view.get(), 10);
    EXPECT_EQ(view->frame().width, 10);
    ks_view::setRight(nullptr, 1);  // nothing to move
}

TEST(Emoji, EscapesRoundTrip) {
    EXPECT_EQ(ks_emoji::emojiText("a中😀"), "a\\u4e2d\\ud83d\\ude00");
    EXPECT_EQ(ks_emoji::emojiImage("a\\u4e2d\\ud83d\\ude00"), "a中😀");
    EXPECT_EQ(ks_emoji::emojiImage("\\u12"), "\\u12");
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
    EXPECT_EQ(label->rows, 3);
    EXPECT_EQ(label->maxHeight, static_cast<int32_t>(std::ceil(line * 3)));
    EXPECT_EQ(label->frame().height, line);
}

}  // namespace

namespace {

TEST(Images, ColourAndGradients) {
    ge::RefPtr<ui::Image> dot = imageWithColor({1, 0, 0, 0.5});
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->pixels(), (std::vector<uint8_t>{255, 0, 0, 128}));

    const std::vector<ui::Color> blackToWhite{ui::Color::black(), ui::Color::white(1.0)};
    auto pixel = [](const ui::Image& image, int x, int y) { return image.pixels()[(y * image.pixelWidth() + x) * 4]; };
    struct Case {
        int type;
        int darkX, darkY, lightX, lightY;
    } cases[] = {{0, 5, 0, 5, 9}, {1, 0, 5, 9, 5}, {2, 0, 0, 9, 9}, {3, 9, 0, 0, 9}, {7, 5, 0, 5, 9}};
    for (const Case& c : cases) {
        ge::RefPtr<ui::Image> image = gradientColorImageFromColors(blackToWhite, c.type, {10, 10});
        ASSERT_TRUE(image);
        EXPECT_LT(pixel(*image, c.darkX, c.darkY), 40) << c.type;
        EXPECT_GT(pixel(*image, c.lightX, c.lightY), 215) << c.type;
    }
    EXPECT_FALSE(gradientColorImageFromColors({}, 0, {10, 10}));
    EXPECT_FALSE(gradientColorImageFromColors(blackToWhite, 0, {0, 10}));
}

TEST(LabelHeights, GrowWithTheText) {
    ui::Font font = ui::Font::system(12);
    double one = getLabelHeightByWidth(100, "a", font);
    EXPECT_GT(one, 0);
    EXPECT_GT(getLabelHeightByWidth(100, std::string(200, 'a'), font), one * 2);
}

}  // namespace

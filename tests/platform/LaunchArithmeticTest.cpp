/*
 * Checks launch-time calculations without creating a window: the frames of the images beside the
 * design area, the refresh count of a frame interval, and the language for a locale name. Each
 * test passes fixed inputs to free or static functions and compares plain results, so no state is
 * shared and order does not matter. Language choice has two steps, locale to code and code to
 * number, and each is tested alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform-linux/Application.h"
#include "platform-linux/GEDirectorCaller.h"
#include "platform-linux/SideImages.h"

namespace {

using ge::Rect;

void expectRect(const Rect& rect, float x, float y, float width, float height) {
    EXPECT_FLOAT_EQ(rect.origin.x, x);
    EXPECT_FLOAT_EQ(rect.origin.y, y);
    EXPECT_FLOAT_EQ(rect.size.width, width);
    EXPECT_FLOAT_EQ(rect.size.height, height);
}

TEST(SideImages, PortraitTabletGetsBothImages) {
    // C = 576.9, M = 95.5, E = 86.5, B = 95.
    ge::SideImageFrames frames = ge::computeSideImageFrames(768, 1024);
    ASSERT_TRUE(frames.shown);
    expectRect(frames.left, 0, 0, 96, 1024);
    expectRect(frames.right, 671, 0, 95, 1024);
}

TEST(SideImages, MarginsOfTenOrLessGetNone) {
    // 660 wide at the design height: a margin of exactly 10 on each side.
    EXPECT_FALSE(ge::computeSideImageFrames(660, 1136).shown);
    // The design's own shape: no margin at all.
    EXPECT_FALSE(ge::computeSideImageFrames(640, 1136).shown);
    // Half the design size scales the 640 width to 320, so the margin is 0 again.
    EXPECT_FALSE(ge::computeSideImageFrames(320, 568).shown);
    // Narrower than the design: a negative margin.
    EXPECT_FALSE(ge::computeSideImageFrames(600, 1136).shown);
}

TEST(SideImages, MarginOfTenAndAHalfGetsBoth) {
    ge::SideImageFrames frames = ge::computeSideImageFrames(661, 1136);
    ASSERT_TRUE(frames.shown);
    // E = 96 > M = 10.5: the left image starts off screen at ceil(10.5 - 96).
    expectRect(frames.left, -85, 0, 97, 1136);
    expectRect(frames.right, 649, 0, 96, 1136);
}

TEST(SideImages, NarrowMarginsOverhangTheEdges) {
    // 750 x 1136: M = 55, E = 96; B = 96.
    ge::SideImageFrames frames = ge::computeSideImageFrames(750, 1136);
    ASSERT_TRUE(frames.shown);
    // M - E is 55 - 96 = -41, and 97 points of width end at 56, one past the margin.
    expectRect(frames.left, -41, 0, 97, 1136);
    // The right image starts at 694 and is 96 wide: 40 points past the edge.
    expectRect(frames.right, 694, 0, 96, 1136);
    EXPECT_GT(frames.right.origin.x + frames.right.size.width, 750);
}

TEST(FrameInterval, RefreshesAreTheTruncatedSixtiethsOfASecond) {
    struct Case {
        double seconds;
        int refreshes;
    };
    // The product with 60 is cut, not rounded: 0.049 is 2.94 refreshes and gives 2.
    const Case cases[] = {
        {0.25, 15}, {1.0 / 60, 1}, {1.0 / 30, 2}, {0.01, 0}, {0.0, 0}, {1.0, 60}, {0.049, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ge::GEDirectorCaller::refreshesPerFrame(c.seconds), c.refreshes) << c.seconds;
    }
}

TEST(Language, LocaleNamesGiveTheirLanguagePart) {
    struct Case {
        const char* locale;
        const char* code;
    };
    // A code ends at '-', '_', '.' or '@' and comes back in lower case. C and POSIX name no
    // language and give en.
    const Case cases[] = {
        {"zh-Hans-CN", "zh"}, {"pt-BR", "pt"},    {"sv", "sv"},          {"zh_CN.UTF-8", "zh"},
        {"de_DE@euro", "de"}, {"EN_us", "en"},    {"C", "en"},           {"POSIX", "en"},
        {"C.UTF-8", "en"},    {"", "en"},         {"fil-PH", "fil"},
    };
    for (const Case& c : cases) EXPECT_EQ(ge::Application::languageCodeOf(c.locale), c.code) << c.locale;
}

TEST(Language, TableOfValues) {
    struct Case {
        const char* code;
        int value;
    };
    // Codes without an entry share 0 with en. The whole code must match: zho does not count as zh.
    const Case cases[] = {
        {"zh", 1},  {"en", 0},  {"fr", 2},  {"it", 3},  {"de", 4},  {"es", 5},   {"nl", 6},   {"ru", 7},
        {"ko", 8},  {"ja", 9},  {"hu", 10}, {"pt", 11}, {"ar", 12}, {"nb", 13},  {"pl", 14},  {"sv", 0},
        {"no", 0},  {"fil", 0}, {"zho", 0}, {"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(ge::Application::languageTypeOf(c.code)), c.value) << c.code;
    }
}

}  // namespace

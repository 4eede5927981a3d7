// Rich text: one line while ignoring its size; line breaking at a fixed width
// with images and text, splitting an overflowing run, width 0, bad input.
#include <string>

#include "NineSliceImages.h"
#include "UiFixture.h"
#include "text/Label.h"
#include "ui/RichText.h"

namespace uitest {
namespace {

using ge::Color3B;
using ge::Size;
using ge::Vec2;
using ge::ui::RichElementImage;
using ge::ui::RichElementText;
using ge::ui::RichText;

class RichTextTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        image = writeCells(dir, "img.png", 20);  // 60 x 60
    }
    RichElementText* text(const std::string& s, float size = 12) {
        return RichElementText::create(0, Color3B(255, 0, 0), 200, s, font, size);
    }
    // The texts of the label renderers, line by line ("|" between lines, by y).
    std::string lines(RichText* r) {
        std::string out;
        float y = 0;
        bool first = true;
        for (ge::Node* n : r->getElementRenderersContainer()->getChildren()) {
            if (!first && n->getPositionY() != y) out += "|";
            first = false;
            y = n->getPositionY();
            auto* label = dynamic_cast<ge::Label*>(n);
            out += label ? label->getString() : std::string("[img]");
        }
        return out;
    }
    ge::test::TempDir dir;
    std::string image;
    std::string font = std::string(GE_TEST_FIXTURES) + "/fonts/sans.ttf";
};

TEST_F(RichTextTest, IgnoringItsSizeEverythingGoesOnOneLine) {
    RichText* r = RichText::create();
    r->pushBackElement(text("ab", 10));
    r->pushBackElement(text("cde", 20));
    r->pushBackElement(RichElementImage::create(0, Color3B(0, 255, 0), 100, image));
    r->insertElement(text("first"), 0);
    r->formatText();
    const auto& children = r->getElementRenderersContainer()->getChildren();
    ASSERT_EQ(children.size(), 4u);
    float x = 0;
    float height = 0;
    for (ge::Node* n : children) {
        EXPECT_EQ(n->getPosition(), Vec2(x, 0));
        x += n->getContentSize().width;
        height = std::max(height, n->getContentSize().height);
    }
    EXPECT_EQ(lines(r), "firstabcde[img]");
    EXPECT_EQ(r->getContentSize(), Size(x, height));
    EXPECT_EQ(height, 60);
    // Ignoring its size, the element's colour and opacity apply to images too.
    EXPECT_EQ(children.at(3)->getColor(), Color3B(0, 255, 0));
    EXPECT_EQ(children.at(1)->getOpacity(), 200);
    EXPECT_EQ(r->getDescription(), "RichText");
}

TEST_F(RichTextTest, ImagesWrapAtTheWidthAndVerticalSpaceWaitsForAChange) {
    RichText* r = RichText::create();
    r->ignoreContentAdaptWithSize(false);
    r->setContentSize(Size(100, 200));
    r->pushBackElement(RichElementImage::create(0, Color3B(0, 255, 0), 100, image));
    r->pushBackElement(RichElementImage::create(0, Color3B(0, 255, 0), 100, image));
    r->setVerticalSpace(5);
    r->formatText();
    const auto& children = r->getElementRenderersContainer()->getChildren();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children.at(0)->getPosition(), Vec2(0, 135));
    EXPECT_EQ(children.at(1)->getPosition(), Vec2(0, 70));
    EXPECT_EQ(r->getContentSize(), Size(100, 200));

    r->setVerticalSpace(0);
    r->formatText();
    EXPECT_EQ(r->getElementRenderersContainer()->getChildren().at(0)->getPosition(), Vec2(0, 135));
    r->removeElement(1);
    r->formatText();
    EXPECT_EQ(r->getElementRenderersContainer()->getChildren().at(0)->getPosition(), Vec2(0, 140));
}

TEST_F(RichTextTest, OverflowingTextIsSplitAcrossLinesKeepingEveryCharacter) {
    RichText* r = RichText::create();
    r->ignoreContentAdaptWithSize(false);
    r->setContentSize(Size(60, 200));
    const std::string words = "the quick brown fox jumps over";
    r->pushBackElement(text(words));
    r->formatText();
    std::string all = lines(r);
    EXPECT_NE(all.find('|'), std::string::npos) << all;
    std::string joined;
    for (char c : all) {
        if (c != '|') joined += c;
    }
    EXPECT_EQ(joined, words);

    // A run that fits exactly stays on its line.
    RichText* exact = RichText::create();
    auto* probe = ge::Label::createWithTTF("abc", font, 12);
    exact->ignoreContentAdaptWithSize(false);
    exact->setContentSize(Size(probe->getContentSize().width, 100));
    exact->pushBackElement(text("abc"));
    exact->formatText();
    EXPECT_EQ(lines(exact), "abc");
}

// A run far longer than a line (laid out a prefix at a time) keeps every
// character in order, and each line is about the width (the split is in
// proportion to widths, so a line may pass it by a few characters).
TEST_F(RichTextTest, ALongRunIsSplitIntoLinesThatFit) {
    std::string words;
    for (int i = 0; words.size() < 3000; ++i) words += "word" + std::to_string(i % 97) + " ";
    RichText* r = RichText::create();
    r->ignoreContentAdaptWithSize(false);
    r->setContentSize(Size(200, 100));
    r->pushBackElement(text(words));
    r->formatText();
    std::string joined;
    size_t lineCount = 0;
    for (ge::Node* n : r->getElementRenderersContainer()->getChildren()) {
        auto* label = dynamic_cast<ge::Label*>(n);
        ASSERT_NE(label, nullptr);
        joined += label->getString();
        ++lineCount;
        if (label->getStringLength() > 1) {
            EXPECT_LE(label->getContentSize().width, 250.0f) << label->getString();
        }
    }
    EXPECT_EQ(joined, words);
    EXPECT_GT(lineCount, 60u);
}

TEST_F(RichTextTest, WidthZeroEndsWithOneCharacterPerLineAndEmptyElementsAreHarmless) {
    ge::test::LogCapture log;
    RichText* r = RichText::create();
    r->ignoreContentAdaptWithSize(false);
    r->pushBackElement(text("abcd"));
    r->pushBackElement(text(""));
    r->pushBackElement(RichElementImage::create(0, Color3B(), 255, "missing.png"));
    r->pushBackElement(RichElementImage::create(0, Color3B(), 255, image));
    r->pushBackElement(text("ef"));  // after a node wider than the line
    r->formatText();
    EXPECT_EQ(lines(r), "a|b|c|d|[img]|e|f");

    r->insertElement(text("x"), 9);
    r->insertElement(text("x"), -1);
    EXPECT_TRUE(log.contains("outside"));
    r->removeElement(42);
    r->removeElement(static_cast<ge::ui::RichElement*>(nullptr));
    scene->addChild(r);
    stage->frame();
}

}  // namespace
}  // namespace uitest

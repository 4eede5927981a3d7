// Rich text: one line while ignoring its size; line breaking at a fixed width
// with images and text, splitting an overflowing run, width 0, bad input.
#include <string>
#include <vector>

#include "NineSliceImages.h"
#include "UiFixture.h"
#include "core/StringUtils.h"
#include "scene/Sprite.h"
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


// Where lines break, as characters per renderer ("i" an image, "n" a custom
// node; "|" between lines), for mixed texts at several widths: CJK, spaces,
// newlines and control characters, words longer than a line, glyphs the font
// lacks, several elements of different fonts and sizes, images and nodes
// between them, a system font. The positions are those the layout has always
// given; every character stays, in order.
TEST_F(RichTextTest, LineBreaksOfMixedTextsStayWhereTheyWere) {
    const std::string fonts = std::string(GE_TEST_FIXTURES) + "/fonts/";
    std::string longWords;
    for (int i = 0; longWords.size() < 1200; ++i) longWords += "word" + std::to_string(i % 89) + " ";
    std::string cjk;
    for (int i = 0; i < 60; ++i) cjk += (i % 7 == 3) ? "AV Ta, " : "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97";
    struct Element {
        char kind;  // 't' text, 'i' image, 'n' node
        std::string text;
        std::string font;
        float size;
    };
    struct Case {
        const char* name;
        float width;
        std::vector<Element> elements;
        const char* breaks;
    };
    const std::string sans = fonts + "sans.ttf";
    const Case cases[] = {
        {"long run of words", 300, {{'t', longWords, sans, 14}},
         "37|37|36|36|36|36|36|36|36|36|36|36|36|36|36|37|37|37|36|36|36|36|36|36|36|36|36|36|36|36|36|36|37|11"},
        {"lines of hundreds of characters", 1500, {{'t', longWords + longWords, sans, 10}},
         "269|269|269|269|269|269|269|269|258"},
        {"kerned pairs", 90, {{'t', "AVAVAV To Ta Yo WAVE AWAY LTA VATAVA", sans, 17}}, "9|9|9|8|1"},
        {"CJK and latin", 150, {{'t', cjk, fonts + "cjk.ttf", 16}},
         "11|11|11|11|11|11|11|11|11|11|11|11|11|11|11|11|11|12|12|5"},
        {"newlines and controls", 120,
         {{'t', "line one\nline two is longer than a line\n\nend\r\tx\by tab\there", sans, 12}}, "40|18"},
        {"a word longer than the line", 80, {{'t', std::string(150, 'm') + " " + std::string(40, 'i'), sans, 12}},
         "6|6|6|6|6|6|7|7|7|8|8|9|9|9|10|10|11|13|19|26|2"},
        {"glyphs the font lacks", 70,
         {{'t', "abc \xE4\xB8\xAD\xE6\x96\x87 def \xF0\x9F\x98\x80 ghi jkl mno", sans, 12}}, "10|11|3"},
        {"elements of several fonts, images and nodes", 160,
         {{'t', "Small sans text that runs on, ", sans, 10},
          {'t', "MONO BIG ", fonts + "mono.ttf", 20},
          {'i', "", "", 0},
          {'t', "squat words after the image and more of them", fonts + "squat.ttf", 14},
          {'n', "", "", 0},
          {'t', "\xE4\xB8\xAD\xE6\x96\x87 tail", fonts + "cjk.ttf", 16},
          {'t', "", sans, 12},
          {'t', "x", sans, 30}},
         "30 1|8 i|21|20|3 n 7 0 1"},
        {"a system font", 100, {{'t', "system font words wrap like the others do here", "DejaVu Sans", 12}},
         "16|16|14"},
        {"width five", 5, {{'t', "ab cd", sans, 12}}, "1|1|1|1|1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RichText* r = RichText::create();
        r->ignoreContentAdaptWithSize(false);
        r->setContentSize(Size(c.width, 400));
        std::string all;
        for (const Element& e : c.elements) {
            if (e.kind == 't') {
                r->pushBackElement(RichElementText::create(0, Color3B::WHITE, 255, e.text, e.font, e.size));
                all += e.text;
            } else if (e.kind == 'i') {
                r->pushBackElement(RichElementImage::create(0, Color3B::WHITE, 255, image));
            } else {
                auto* node = ge::Node::create();
                node->setContentSize(Size(30, 10));
                r->pushBackElement(ge::ui::RichElementCustomNode::create(0, Color3B::WHITE, 255, node));
            }
        }
        r->formatText();
        std::string breaks;
        std::string joined;
        float y = 0;
        bool first = true;
        for (ge::Node* n : r->getElementRenderersContainer()->getChildren()) {
            if (!first) breaks += n->getPositionY() != y ? "|" : " ";
            first = false;
            y = n->getPositionY();
            if (auto* label = dynamic_cast<ge::Label*>(n)) {
                breaks += std::to_string(label->getStringLength());
                joined += label->getString();
            } else {
                breaks += dynamic_cast<ge::Sprite*>(n) ? "i" : "n";
            }
        }
        EXPECT_EQ(breaks, c.breaks);
        EXPECT_EQ(joined, all);
    }
}


// Texts cut at every byte and with bytes changed (invalid UTF-8, cut
// sequences, zero bytes, control characters): each lays out, and a text that
// is UTF-8 keeps every character in order; one that is not is one label of
// the whole text (shown empty).
TEST_F(RichTextTest, CutAndMutatedTextsLayOutWithoutHarm) {
    const std::string base = "Wrap \xE4\xB8\xAD\xE6\x96\x87 and \xF0\x9F\x98\x80 emoji,\nnew\rline\b AV Ta words";
    std::vector<std::string> texts;
    for (size_t cut = 0; cut <= base.size(); ++cut) texts.push_back(base.substr(0, cut));
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int i = 0; i < 120; ++i) {
        std::string mutated = base;
        for (int k = 0; k < 1 + i % 3; ++k) mutated[next() % mutated.size()] = static_cast<char>(next() & 0xFF);
        texts.push_back(mutated);
    }
    for (const std::string& t : texts) {
        for (float width : {0.0f, 37.0f, 500.0f}) {
            RichText* r = RichText::create();
            r->ignoreContentAdaptWithSize(false);
            r->setContentSize(Size(width, 100));
            r->pushBackElement(text(t, 14));
            r->pushBackElement(text(t.substr(0, t.size() / 2), 9));
            r->formatText();
            std::u32string decoded;
            const bool valid = ge::StringUtils::UTF8ToUTF32(t, decoded);
            std::string joined;
            bool wholeLabel = false;
            for (ge::Node* n : r->getElementRenderersContainer()->getChildren()) {
                auto* label = dynamic_cast<ge::Label*>(n);
                ASSERT_NE(label, nullptr);
                joined += label->getString();
                wholeLabel = wholeLabel || label->getString() == t;
            }
            EXPECT_EQ(joined, t + t.substr(0, t.size() / 2)) << width;
            if (!valid) {
                EXPECT_TRUE(wholeLabel) << width;
            }
        }
    }
}

}  // namespace
}  // namespace uitest

// Widths of stretches of a text measured without labels, against the labels
// of those stretches (TTF and system fonts): equal to the bit, whatever the
// stretch holds.
#include <string>
#include <vector>

#include "TextFixture.h"
#include "core/StringUtils.h"
#include "text/Label.h"
#include "text/TextRunMeasure.h"

namespace ge::test {
namespace {

using ge::Label;
using ge::TextRunMeasure;

class TextRunMeasureTest : public TextTest {
protected:
    // Every stretch of `text` measured against a label made of it.
    void expectLabelWidths(const std::string& font, float size, float spacing, const std::string& text) {
        Label* sample = Label::createWithTTF("", fontFixture(font), size);
        ASSERT_NE(sample, nullptr);
        sample->setAdditionalKerning(spacing);
        std::u32string characters;
        ASSERT_TRUE(ge::StringUtils::UTF8ToUTF32(text, characters));
        TextRunMeasure measure;
        ASSERT_TRUE(measure.init(*sample, characters));
        ASSERT_EQ(measure.size(), characters.size());
        for (size_t begin = 0; begin <= characters.size(); ++begin) {
            for (size_t count = 0; begin + count <= characters.size(); ++count) {
                std::string stretch;
                ASSERT_TRUE(ge::StringUtils::UTF32ToUTF8(characters.substr(begin, count), stretch));
                Label* label = Label::createWithTTF(stretch, fontFixture(font), size);
                ASSERT_NE(label, nullptr);
                label->setAdditionalKerning(spacing);
                ASSERT_EQ(measure.width(begin, count), label->getContentSize().width)
                    << "\"" << stretch << "\" at " << begin << " of \"" << text << "\"";
            }
        }
        // Past the end a stretch is cut to the text.
        EXPECT_EQ(measure.width(1, 1000), measure.width(1, characters.size() - 1));
        EXPECT_EQ(measure.width(characters.size() + 5, 3), 0.0f);
    }
};

TEST_F(TextRunMeasureTest, StretchesMeasureAsTheirLabels) {
    struct Case {
        const char* name;
        const char* font;
        float size;
        float spacing;
        std::string text;
    };
    const Case cases[] = {
        {"kerned pairs", "sans.ttf", 17, 0, "AVAV To, Ta. WAVE LTAYo"},
        {"a second size and extra spacing", "squat.ttf", 11.5f, 1.5f, "AV Ta wave"},
        {"newlines, the longest line counts", "sans.ttf", 14, 0, "short\na much longer line\n\nx\n"},
        {"carriage return, backspace, tab", "sans.ttf", 14, 0, "a\rb\bcd\tef\b"},
        {"glyphs the font lacks", "sans.ttf", 14, 0, "ab \xE4\xB8\xAD\xF0\x9F\x98\x80 cd"},
        {"CJK", "cjk.ttf", 16, 0, "\xE4\xB8\xAD\xE6\x96\x87 AV \xE5\xAD\x97"},
        {"one character", "mono.ttf", 20, 0, "W"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectLabelWidths(c.font, c.size, c.spacing, c.text);
    }
}

// A long text with few distinct letter pairs and one with many: the kerning
// before each character is the font's for that pair either way.
TEST_F(TextRunMeasureTest, LongTextsMeasureAsTheirLabels) {
    std::string repeated;
    for (int i = 0; repeated.size() < 600; ++i) repeated += "AVATAR To Ta " + std::to_string(i % 13) + " ";
    std::u32string varied;
    for (char32_t c = 0x21; c < 0x21 + 300; ++c) varied += (c % 3 == 0) ? U'A' : c;
    std::string variedText;
    ASSERT_TRUE(ge::StringUtils::UTF32ToUTF8(varied, variedText));
    for (const std::string& text : {repeated, variedText}) {
        Label* sample = Label::createWithTTF("", fontFixture("sans.ttf"), 15);
        ASSERT_NE(sample, nullptr);
        std::u32string characters;
        ASSERT_TRUE(ge::StringUtils::UTF8ToUTF32(text, characters));
        TextRunMeasure measure;
        ASSERT_TRUE(measure.init(*sample, characters));
        for (size_t begin : {size_t(0), size_t(1), size_t(77), characters.size() / 2}) {
            for (size_t count : {size_t(2), size_t(45), size_t(128), characters.size()}) {
                std::string stretch;
                ASSERT_TRUE(ge::StringUtils::UTF32ToUTF8(characters.substr(begin, count), stretch));
                Label* label = Label::createWithTTF(stretch, fontFixture("sans.ttf"), 15);
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(measure.width(begin, count), label->getContentSize().width) << begin << "+" << count;
            }
        }
    }
}

// A system-font label's width is that of the bitmap the platform draws: the
// widest line's advances rounded up, nothing for a stretch that draws no
// bitmap (empty, only line breaks, cut at a zero, or wider than a texture).
TEST_F(TextRunMeasureTest, SystemFontStretchesMeasureAsTheirLabels) {
    struct Case {
        const char* name;
        const char* font;
        float size;
        std::u32string text;
    };
    const Case cases[] = {
        {"words", "DejaVu Sans", 12, U"Wrap the words, AV To."},
        {"line breaks of each kind", "DejaVu Sans", 14.7f, U"ab\ncd\r\nlonger line\r\rx\n\r"},
        {"controls, a zero and a fallback font", "DejaVu Sans", 13,
         std::u32string(U"a\tb\bc ") + U'\0' + U"d \u4E2D\u6587 e"},
        {"a name no font has", "No Such Family", 16, U"Some text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Label* sample = Label::createWithSystemFont("", c.font, c.size);
        ASSERT_NE(sample, nullptr);
        TextRunMeasure measure;
        ASSERT_TRUE(measure.init(*sample, c.text));
        for (size_t begin = 0; begin <= c.text.size(); ++begin) {
            for (size_t count = 0; begin + count <= c.text.size(); ++count) {
                std::string stretch;
                ASSERT_TRUE(ge::StringUtils::UTF32ToUTF8(c.text.substr(begin, count), stretch));
                Label* label = Label::createWithSystemFont(stretch, c.font, c.size);
                ASSERT_NE(label, nullptr);
                ASSERT_EQ(measure.width(begin, count), label->getContentSize().width) << begin << "+" << count;
            }
        }
    }
    // A line wider than the largest texture draws nothing.
    const std::u32string wide(3000, U'W');
    Label* sample = Label::createWithSystemFont("", "DejaVu Sans", 12);
    TextRunMeasure measure;
    ASSERT_TRUE(measure.init(*sample, wide));
    const std::string wideText(3000, 'W');
    for (size_t count : {size_t(10), wide.size()}) {
        Label* label = Label::createWithSystemFont(wideText.substr(0, count), "DejaVu Sans", 12);
        EXPECT_EQ(measure.width(0, count), label->getContentSize().width) << count;
    }
    EXPECT_EQ(measure.width(0, wide.size()), 0.0f);
}

TEST_F(TextRunMeasureTest, LabelsWithBoxesOrEffectsAreNotMeasured) {
    TextRunMeasure measure;
    Label* boxed = Label::createWithSystemFont("x", "DejaVu Sans", 12, ge::Size(50, 0));
    ASSERT_NE(boxed, nullptr);
    EXPECT_FALSE(measure.init(*boxed, U"x"));
    EXPECT_EQ(measure.size(), 0u);
    EXPECT_EQ(measure.width(0, 1), 0.0f);
    Label* shadowed = Label::createWithSystemFont("x", "DejaVu Sans", 12);
    shadowed->enableShadow();
    EXPECT_FALSE(measure.init(*shadowed, U"x"));
    Label* tooSmall = Label::createWithSystemFont("x", "DejaVu Sans", 0.5f);
    EXPECT_FALSE(measure.init(*tooSmall, U"x"));
}

}  // namespace
}  // namespace ge::test

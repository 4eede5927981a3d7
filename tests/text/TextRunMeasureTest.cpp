// Widths of stretches of a text measured without labels, against the labels
// of those stretches: equal to the bit, whatever the stretch holds.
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

TEST_F(TextRunMeasureTest, OnlyTtfLabelsAreMeasured) {
    TextRunMeasure measure;
    Label* system = Label::createWithSystemFont("x", "DejaVu Sans", 12);
    ASSERT_NE(system, nullptr);
    EXPECT_FALSE(measure.init(*system, U"x"));
    EXPECT_EQ(measure.size(), 0u);
    EXPECT_EQ(measure.width(0, 1), 0.0f);
    Label* empty = Label::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(measure.init(*empty, U"x"));
}

}  // namespace
}  // namespace ge::test

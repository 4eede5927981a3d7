// Labels: font sources, the deferred rebuild and the layout of their letters.
#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "TextFixture.h"
#include "WindowStage.h"
#include "core/FileUtils.h"
#include "core/StringUtils.h"
#include "scene/Scene.h"
#include "text/FontAtlas.h"
#include "text/FontAtlasCache.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/Sprite.h"
#include "text/Label.h"

namespace ge::test {
namespace {

using ge::FontLetterDefinition;
using ge::Label;
using ge::TextHAlignment;
using ge::TextVAlignment;
using ge::TTFConfig;

// Counts its rebuilds.
class CountingLabel : public Label {
public:
    // The label joins the autorelease pool before its font is set, so when setTTFConfig() fails
    // the pool still frees it and the caller just gets nullptr. The text starts empty; a test sets
    // it later.
    static CountingLabel* create(const std::string& font, float size) {
        auto* label = new CountingLabel;
        label->autorelease();
        return label->setTTFConfig(TTFConfig(font, size)) ? label : nullptr;
    }
    // Being virtual, this counts the rebuilds that a frame triggers as well as direct calls.
    void updateContent() override {
        ++rebuilds;
        Label::updateContent();
    }
    int rebuilds = 0;
};

// Labels in these tests are not put into a scene, so no frame lays them out: a test calls
// updateContent() or relies on the getters.
class LabelLayoutTest : public TextTest {
protected:
    // A null label is reported with EXPECT_NE and still returned, because the ASSERT macros leave
    // with a plain return and cannot stand in a function that has a value to give back.
    Label* ttf(const std::string& text, const std::string& font = "sans.ttf", float size = 20) {
        Label* label = Label::createWithTTF(text, fontFixture(font), size);
        EXPECT_NE(label, nullptr);
        return label;
    }
    // The pen advance of one letter, in points.
    float advance(Label* label, char32_t c) {
        FontLetterDefinition d;
        // A character missing from the label's own text must enter the atlas before it can be
        // looked up. The wrapping cases measure an "m" on a label that holds "aa bb", for
        // instance.
        label->getFontAtlas()->prepareLetterDefinitions(std::u32string(1, c));
        EXPECT_TRUE(label->getFontAtlas()->getLetterDefinitionForChar(c, d));
        return static_cast<float>(d.xAdvance);
    }
    static std::vector<int> lineOf(Label* label) {
        std::vector<int> lines;
        for (const auto& info : label->getLettersInfo()) lines.push_back(info.valid ? info.lineIndex : -1);
        return lines;
    }
};

TEST_F(LabelLayoutTest, LinesBreakAtNewlinesAndWidthsAndHeightsFollowTheFont) {
    Label* label = ttf("a\nb");
    ASSERT_NE(label, nullptr);
    // No updateContent() comes before these getters, so they have to answer for the text as it was
    // just set.
    const float lineHeight = label->getLineHeight();
    EXPECT_GT(lineHeight, 0);
    const ge::Size size = label->getContentSize();
    EXPECT_EQ(label->getStringNumLines(), 2);
    EXPECT_EQ(label->getLinesWidth(), (std::vector<float>{advance(label, U'a'), advance(label, U'b')}));
    EXPECT_FLOAT_EQ(label->getTextDesiredHeight(), 2 * lineHeight);
    EXPECT_FLOAT_EQ(size.height, 2 * lineHeight);
    EXPECT_FLOAT_EQ(size.width, std::max(advance(label, U'a'), advance(label, U'b')));
    EXPECT_EQ(label->getPageQuadCount(0), 2);
}

TEST_F(LabelLayoutTest, WrappingByWordByCharacterAndForCjk) {
    struct Case {
        const char* name;
        const char* font;
        std::string text;
        float width;  // in letters of "m"; 0 = no wrap
        bool breakWithoutSpace;
        std::vector<int> lines;  // line of each letter, -1 for placeholders
    };
    const std::vector<Case> cases = {
        {"no width: one line", "sans.ttf", "aa bb", 0, false, {0, 0, 0, 0, 0}},
        {"by word", "sans.ttf", "mm mm", 3, false, {0, 0, 0, 1, 1}},
        {"a long word breaks inside", "sans.ttf", "mmmmm", 2, false, {0, 0, 1, 1, 2}},
        {"by character", "sans.ttf", "mm mm", 3, true, {0, 0, 0, 1, 1}},
        {"by character mid-word", "sans.ttf", "mmmm", 3, true, {0, 0, 0, 1}},
        {"spaces never wrap", "sans.ttf", "m         ", 2, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"newline", "sans.ttf", "m\nm", 0, false, {0, -1, 1}},
        {"CJK breaks between characters in word mode", "cjk.ttf", "中文字测试", 2.5f, false, {0, 0, 1, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Label* label = ttf(c.text, c.font);
        ASSERT_NE(label, nullptr);
        // The CJK text is measured by its own first character, U+4E2D, so the limit counts in
        // letters of the font in use. Building a std::string makes the font names compare by
        // content, not by pointer.
        const float m = advance(label, c.font == std::string("cjk.ttf") ? 0x4E2D : U'm');
        if (c.width > 0) label->setMaxLineWidth(c.width * m);
        label->setLineBreakWithoutSpace(c.breakWithoutSpace);
        label->updateContent();
        EXPECT_EQ(lineOf(label), c.lines);
        // The row of spaces is left out because spaces at the end of a line count towards its
        // width and can carry it past the limit. The small margin absorbs rounding in the summed
        // advances.
        if (c.width > 0 && std::string(c.name) != "spaces never wrap") {
            for (float w : label->getLinesWidth()) EXPECT_LE(w, c.width * m + 1e-3f);
        }
    }
}

TEST_F(LabelLayoutTest, TrailingSpacesExtendTheLineAndBackspaceAndReturnTakeNoSpace) {
    Label* spaced = ttf("m   ");
    Label* plain = ttf("m");
    // The limit leaves half an "m" of room after the letter, and the three spaces must not start a
    // second line however wide they are.
    spaced->setMaxLineWidth(advance(spaced, U'm') * 1.5f);
    spaced->updateContent();
    plain->updateContent();
    EXPECT_EQ(spaced->getStringNumLines(), 1);
    EXPECT_FLOAT_EQ(spaced->getLinesWidth()[0], plain->getLinesWidth()[0] + 3 * advance(spaced, U' '));

    Label* ab = ttf("ab");
    Label* withReturn = ttf("a\rb");
    ab->updateContent();
    withReturn->updateContent();
    EXPECT_EQ(withReturn->getLinesWidth(), ab->getLinesWidth());
    // The return still fills index 1 of the letter infos, so "b" is letter 2 in one label and
    // letter 1 in the other, at the same x.
    EXPECT_EQ(withReturn->getLettersInfo()[2].positionX, ab->getLettersInfo()[1].positionX);

    // After U+0008 a letter does not move the pen: the next one lands on it.
    Label* overlay = ttf("a\bmn");
    overlay->updateContent();
    const auto& letters = overlay->getLettersInfo();
    FontLetterDefinition m, n;
    overlay->getFontAtlas()->getLetterDefinitionForChar(U'm', m);
    overlay->getFontAtlas()->getLetterDefinitionForChar(U'n', n);
    // A letter's x is the pen position plus the glyph's own offset. Taking the offset off leaves
    // the pen, which must be the same for "m" and "n".
    EXPECT_FLOAT_EQ(letters[2].positionX - m.offsetX, letters[3].positionX - n.offsetX);
    EXPECT_FALSE(letters[1].valid);
}

TEST_F(LabelLayoutTest, AlignmentOffsetsAndDimensions) {
    Label* label = ttf("m\nmmm");
    label->setDimensions(100, 0);
    label->setMaxLineWidth(10);  // no effect while a width is set
    EXPECT_EQ(label->getMaxLineWidth(), 100);
    struct Case {
        TextHAlignment h;
        float (*offset)(float width);
    };
    const Case cases[] = {
        {TextHAlignment::LEFT, [](float) { return 0.0f; }},
        {TextHAlignment::CENTER, [](float w) { return (100 - w) / 2; }},
        {TextHAlignment::RIGHT, [](float w) { return 100 - w; }},
    };
    for (const Case& c : cases) {
        label->setHorizontalAlignment(c.h);
        label->updateContent();
        ASSERT_EQ(label->getLinesOffsetX().size(), 2u);
        for (size_t line = 0; line < 2; ++line) {
            EXPECT_FLOAT_EQ(label->getLinesOffsetX()[line], c.offset(label->getLinesWidth()[line]));
        }
    }
    EXPECT_EQ(label->getContentSize().width, 100);

    Label* wrapped = ttf(std::string(60, 'm'));
    wrapped->setDimensions(200, 0);
    EXPECT_GT(wrapped->getStringNumLines(), 1);
    for (float w : wrapped->getLinesWidth()) EXPECT_LE(w, 200);
}

TEST_F(LabelLayoutTest, AFixedHeightCutsLettersAboveAndBelow) {
    // The newlines hold indices 1 and 3, so the three letters are at 0, 2 and 4.
    Label* label = ttf("m\nm\nm");
    const float lineHeight = label->getLineHeight();
    label->updateContent();
    ASSERT_EQ(label->getPageQuadCount(0), 3);

    // One and a half lines: the first letter whole, the second cut, the
    // third gone.
    label->setDimensions(0, lineHeight * 1.5f);
    label->updateContent();
    EXPECT_EQ(label->getPageQuadCount(0), 2);
    // The reference stays bound while the label is laid out again below, so the later checks read
    // the new layout through it. A copy would still show the old one.
    const auto& letters = label->getLettersInfo();
    EXPECT_GE(letters[0].atlasIndex, 0);
    EXPECT_GE(letters[2].atlasIndex, 0);
    EXPECT_EQ(letters[4].atlasIndex, -1);

    // Bottom alignment in a short box pushes the first line above the top.
    label->setVerticalAlignment(TextVAlignment::BOTTOM);
    label->updateContent();
    // Three lines in a box of one and a half leave one and a half lines above the top: the first
    // letter is gone, the second cut and the third whole.
    EXPECT_EQ(letters[0].atlasIndex, -1);
    EXPECT_GE(letters[4].atlasIndex, 0);
}

// A label added to the stage's scene is laid out by stage.frame(), so these tests can watch the
// deferred rebuild and what the autorelease pool lets go.
class LabelFrameTest : public TextStageTest {};

TEST_F(LabelFrameTest, ManySettersBetweenFramesCostOneRebuild) {
    ge::Scene* scene = stage.runScene();
    CountingLabel* label = CountingLabel::create(fontFixture("sans.ttf"), 16);
    ASSERT_NE(label, nullptr);
    scene->addChild(label);
    label->setString("one");
    stage.frame();
    EXPECT_EQ(label->rebuilds, 1);

    label->setString("two");
    label->setString("three");
    label->setDimensions(50, 0);
    label->setAlignment(TextHAlignment::RIGHT, TextVAlignment::CENTER);
    label->setLineBreakWithoutSpace(true);
    label->setAdditionalKerning(1);
    label->setLineHeight(30);
    label->setWidth(60);
    label->setHeight(40);
    label->setString("four");
    stage.frame();
    // Ten setter calls since the last frame raise the count from 1 to 2.
    EXPECT_EQ(label->rebuilds, 2);
    stage.frame();
    EXPECT_EQ(label->rebuilds, 2) << "a clean label is not rebuilt";

    // The text is already "four", so setting it again must leave the label clean.
    label->setString("four");
    EXPECT_FALSE(label->isContentDirty());
    label->setTag(5);
    label->setString("ab");
    EXPECT_EQ(label->getDescription(), "<Label | Tag = 5, Label = >ab");
}

TEST_F(LabelLayoutTest, SystemFontLabelsDrawOneTextureAndCountTheirLines) {
    Label* label = Label::createWithSystemFont("one\ntwo\n", "DejaVu Sans", 16);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    EXPECT_EQ(label->getStringNumLines(), 2) << "a last newline starts no line";
    ASSERT_NE(label->getTextSprite(), nullptr);
    EXPECT_EQ(label->getContentSize(), label->getTextSprite()->getContentSize());
    EXPECT_GT(label->getContentSize().height, 0);
    EXPECT_EQ(label->getLineHeight(), 0);
    LogCapture log;
    label->setAdditionalKerning(2);
    EXPECT_TRUE(log.contains("Label::setAdditionalKerning not supported on LabelType::STRING_TEXTURE"));
    EXPECT_EQ(label->getAdditionalKerning(), 0);

    // A system font changes a TTF label back into a system-font one.
    Label* ttfLabel = ttf("x");
    ttfLabel->setSystemFontName("DejaVu Sans");
    ttfLabel->updateContent();
    EXPECT_EQ(ttfLabel->getFontAtlas(), nullptr);
    EXPECT_NE(ttfLabel->getTextSprite(), nullptr);
    label->setString("");
    EXPECT_EQ(label->getStringNumLines(), 0);
    EXPECT_EQ(label->getContentSize(), ge::Size::ZERO);
}

TEST_F(LabelLayoutTest, TexturesFromStringsRefuseWhatCannotBeDrawn) {
    struct Case {
        const char* text;
        int vertical;
        bool drawn;
    };
    const Case cases[] = {{"Hi", 0, true}, {"Hi", 2, true}, {"Hi", 7, false}, {"", 0, false}, {nullptr, 0, false}};
    for (const Case& c : cases) {
        ge::FontDefinition definition;
        definition._fontName = "DejaVu Sans";
        definition._fontSize = 16;
        definition._vertAlignment = static_cast<TextVAlignment>(c.vertical);
        auto* texture = new ge::Texture2D;
        EXPECT_EQ(texture->initWithString(c.text, definition), c.drawn) << (c.text ? c.text : "null") << c.vertical;
        if (c.drawn) {
            EXPECT_GT(texture->getPixelsWide(), 0);
        }
        // The texture is not autoreleased. The test owns the reference that came with new and
        // gives it back whether or not the text was drawn.
        texture->release();
    }
    // The simple form: white text in a box, scaled by the content scale factor.
    director->setContentScaleFactor(2.0f);
    auto* texture = new ge::Texture2D;
    ASSERT_TRUE(texture->initWithString("Hi", "DejaVu Sans", 16, ge::Size(60, 30)));
    // The box of 60 by 30 points becomes 120 by 60 pixels at a factor of 2.
    EXPECT_EQ(texture->getPixelsWide(), 120);
    EXPECT_EQ(texture->getPixelsHigh(), 60);
    texture->release();
}

TEST_F(LabelLayoutTest, BadInputGivesNullLabelsOrEmptyTextWithALogLine) {
    TempDir dir;
    const ge::Data data = ge::FileUtils::getInstance()->getDataFromFile(fontFixture("sans.ttf"));
    std::string bytes(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
    // The first 64 bytes are the real ones, so the file opens like a font and then runs into 4000
    // bytes of filler.
    const std::string corrupt = dir.write("corrupt.ttf", bytes.substr(0, 64) + std::string(4000, '\x7f'));
    struct Case {
        std::string file;
        float size;
    };
    for (const Case& c : {Case{fontFixture("missing.ttf"), 20}, Case{corrupt, 20}, Case{fontFixture("sans.ttf"), 0}}) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.size));
        LogCapture log;
        EXPECT_EQ(Label::createWithTTF("text", c.file, c.size), nullptr);
        EXPECT_FALSE(log.lines().empty());
    }

    Label* label = ttf("ok");
    ASSERT_NE(label, nullptr);
    LogCapture log;
    // In UTF-8 the byte C3 opens a two-byte sequence, and 28 is not a valid second byte.
    label->setString(std::string("bad \xC3\x28 text"));
    EXPECT_TRUE(log.contains("not valid UTF-8"));
    EXPECT_EQ(label->getContentSize(), ge::Size::ZERO) << "an unconvertible text shows nothing";
    label->setString("");
    EXPECT_EQ(label->getContentSize(), ge::Size::ZERO);
    EXPECT_EQ(label->getPageQuadCount(0), 0);

    // More letters on one page than 16-bit indices reach: the rest are left
    // out, logged once.
    LogCapture longLog;
    // Repeating one letter keeps every quad on page 0, so that page overflows by exactly 100.
    label->setString(std::string(ge::TextureAtlas::MAX_CAPACITY + 100, 'm'));
    label->updateContent();
    EXPECT_EQ(label->getPageQuadCount(0), ge::TextureAtlas::MAX_CAPACITY);
    const std::vector<std::string> lines = longLog.lines();
    // Counting only the lines about left-out letters allows other log lines, but a message per
    // dropped letter would fail.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("left out") != std::string::npos; }),
              1);
}

TEST_F(LabelFrameTest, AFontFileIsReadOnceAndKeptCachedUntilAPurge) {
    ge::Scene* scene = stage.runScene();
    const std::string file = fontFixture("sans.ttf");
    Label* small = Label::createWithTTF("small", file, 12);
    Label* large = Label::createWithTTF("large", file, 30);
    Label* sameSize = Label::createWithTTF("same", file, 30);
    ASSERT_TRUE(small && large && sameSize);
    // The scene's reference keeps the autoreleased labels alive past the first frame.
    for (Label* label : {small, large, sameSize}) scene->addChild(label);
    stage.frame();
    EXPECT_EQ(large->getFontAtlas(), sameSize->getFontAtlas());
    EXPECT_EQ(ge::FontFreeType::getFontDataUseCount(file), 2u) << "one face per size, one copy of the file";
    EXPECT_EQ(ge::FontAtlasCache::getCachedAtlasCount(), 2u);

    large->removeFromParent();
    // A removed label is freed when the frame drains the pool, so the counts are read after it.
    stage.frame();
    EXPECT_EQ(ge::FontAtlasCache::getCachedAtlasCount(), 2u) << "a label still uses the 30-point atlas";
    small->removeFromParent();
    sameSize->removeFromParent();
    stage.frame();
    EXPECT_EQ(ge::FontAtlasCache::getCachedAtlasCount(), 2u) << "no label holds them, the cache still does";
    EXPECT_EQ(ge::FontFreeType::getFontDataUseCount(file), 2u);

    Label* again = Label::createWithTTF("again", file, 30);
    ASSERT_TRUE(again);
    scene->addChild(again);
    stage.frame();
    EXPECT_EQ(ge::FontAtlasCache::getCachedAtlasCount(), 2u) << "the cached atlas is reused";
    // The last label must go before the purge. One still alive would hold its atlas, and with it
    // the font, past the purge.
    again->removeFromParent();
    stage.frame();

    ge::FontAtlasCache::purgeCachedData();
    EXPECT_EQ(ge::FontAtlasCache::getCachedAtlasCount(), 0u);
    EXPECT_EQ(ge::FontFreeType::getFontDataUseCount(file), 0u) << "the purge frees the fonts and the file's bytes";
}

TEST_F(LabelFrameTest, LabelsRebuildOnNewPagesAfterAPurgeAndFreeTheirAtlasAtTheEnd) {
    ge::Scene* scene = stage.runScene();
    Label* label = Label::createWithTTF("purge", fontFixture("sans.ttf"), 20);
    ASSERT_NE(label, nullptr);
    scene->addChild(label);
    stage.frame();
    ge::FontAtlas* atlas = label->getFontAtlas();
    ge::Texture2D* before = atlas->getTexture(0);
    ASSERT_EQ(label->getPageQuadCount(0), 5);

    stage.director->purgeCachedData();
    // The purge empties the same atlas object instead of replacing it, so the label keeps its
    // atlas but must lay out again.
    EXPECT_TRUE(label->isContentDirty());
    EXPECT_NE(atlas->getTexture(0), before);
    EXPECT_EQ(atlas->getLetterDefinitionCount(), 0u);
    stage.frame();
    EXPECT_FALSE(label->isContentDirty());
    EXPECT_EQ(label->getPageQuadCount(0), 5);
    EXPECT_GT(atlas->getLetterDefinitionCount(), 0u);

    const std::string file = fontFixture("sans.ttf");
    label->removeFromParent();
    stage.frame();  // the pool lets the label go
    EXPECT_EQ(ge::FontFreeType::getFontDataUseCount(file), 0u) << "the purged atlas left with its last label";
}

}  // namespace
}  // namespace ge::test

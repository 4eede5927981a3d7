// Label effects: outline, glow, shadow, bold, italics, underline and
// strike-through, checked on their atlases and programs and by the pixels of
// headless frames.
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "LabelRender.h"
#include "TestSupport.h"
#include "TextFixture.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Texture2D.h"
#include "scene/DrawNode.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "text/FontAtlas.h"
#include "text/FontAtlasCache.h"
#include "text/Label.h"

namespace ge::test {
namespace {

using ge::Color4B;
using ge::Label;
using ge::LabelEffect;
using ge::TTFConfig;

// Returns the cache's own instance, so the tests can compare pointers: a match means the label
// uses that shared program and not merely an equal one.
ge::GLProgram* program(const char* name) { return ge::GLProgramCache::getInstance()->getGLProgram(name); }

std::string bmfont() { return std::string(GE_TEST_FIXTURES) + "/bmfont/sans.fnt"; }

// Every test puts labels on the one running scene, changes an effect and then looks both at the
// label's state and at the colours of a rendered frame. Text, outline, glow and shadow get
// different colours so that a pixel count tells them apart.
class LabelEffectsTest : public TextStageTest {
protected:
    // With the anchor at the lower left corner, the position is the label's corner itself. The
    // margin of 8 and 16 leaves room for what an effect draws left of or below the text.
    Label* place(Label* label) {
        EXPECT_NE(label, nullptr);
        label->setAnchorPoint(ge::Vec2(0, 0));
        label->setPosition(ge::Vec2(8, 16));
        scene->addChild(label);
        return label;
    }
    Label* ttf(const std::string& text = "Hello AV") {
        return place(Label::createWithTTF(text, fontFixture("sans.ttf"), 24));
    }
    // Pixels of the frame (bottom-up, RGBA) that pass the test.
    size_t count(const std::function<bool(const uint8_t*)>& test) {
        // A frame is rendered on each call, so the count reflects every change made to the label
        // up to here. Two counts around a change can therefore be compared directly.
        stage.frame();
        std::vector<uint8_t> pixels = stage.pixels();
        size_t n = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) n += test(&pixels[i]) ? 1 : 0;
        return n;
    }
    // One strong channel and two weak ones are required, so white text (255, 255, 255) and its
    // grey edges never pass, whatever their brightness.
    static bool reddish(const uint8_t* p) { return p[0] > 150 && p[1] < 80 && p[2] < 80; }
    static bool bluish(const uint8_t* p) { return p[2] > 150 && p[0] < 80 && p[1] < 80; }
    // The bound is lower than for red and blue, so dimmer green still counts: (0, 120, 0) passes
    // here, while (0, 0, 120) is not bluish.
    static bool greenish(const uint8_t* p) { return p[1] > 100 && p[0] < 80 && p[2] < 80; }
    // Alpha is left out of the sum, so an opaque black background does not count as lit.
    static bool lit(const uint8_t* p) { return p[0] + p[1] + p[2] > 0; }

    // The initializer may use the stage because the base class is constructed before this member.
    ge::Scene* scene = stage.runScene();
};

TEST_F(LabelEffectsTest, OutlineUsesAnOutlinedAtlasAndDrawsTheOutlineColour) {
    Label* label = ttf();
    ge::FontAtlas* plain = label->getFontAtlas();
    // Size 0 on a label without outline does nothing.
    label->enableOutline(Color4B::BLUE, 0);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
    EXPECT_EQ(count(bluish), 0u);

    label->enableOutline(Color4B::BLUE, 2);
    ge::FontAtlas* outlined = label->getFontAtlas();
    EXPECT_NE(outlined, plain);
    // Spells out the settings the label should have arrived at. Getting the same pointer from the
    // cache shows that the outline size is part of what selects an atlas.
    TTFConfig config(fontFixture("sans.ttf"), 24, ge::GlyphCollection::DYNAMIC, nullptr, false, 2);
    EXPECT_EQ(outlined, ge::FontAtlasCache::getFontAtlasTTF(&config));
    EXPECT_EQ(outlined->getTexture(0)->getPixelFormat(), ge::PixelFormat::AI88);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
    EXPECT_EQ(label->getGLProgram(), program(ge::GLProgram::SHADER_NAME_LABEL_OUTLINE));
    EXPECT_GT(count(bluish), 30u);

    // The same size keeps the atlas; another size takes the atlas keyed with it.
    label->enableOutline(Color4B::RED, 2);
    EXPECT_EQ(label->getFontAtlas(), outlined);
    EXPECT_GT(count(reddish), 30u);
    label->enableOutline(Color4B::RED, 3);
    // Only the outline size changes, so the rest of the lookup stays equal to the one above.
    config.outlineSize = 3;
    EXPECT_EQ(label->getFontAtlas(), ge::FontAtlasCache::getFontAtlasTTF(&config));

    label->disableEffect(LabelEffect::OUTLINE);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
    EXPECT_EQ(label->getTTFConfig().outlineSize, 0);
    EXPECT_EQ(label->getGLProgram(), program(ge::GLProgram::SHADER_NAME_LABEL_NORMAL));
    // Red was the last outline colour, so red is what has to vanish; a blue count would be zero
    // even with the outline still on.
    EXPECT_EQ(count(reddish), 0u);
}

// An outline or size no font may have is refused; the label keeps its text,
// font and effect, and still draws.
TEST_F(LabelEffectsTest, ARefusedOutlineOrSizeKeepsTheLabel) {
    Label* label = ttf();
    // A valid outline comes first, so that there is an atlas, a size and a colour for the refused
    // calls to leave alone.
    label->enableOutline(Color4B::BLUE, 2);
    ge::FontAtlas* atlas = label->getFontAtlas();
    LogCapture log;
    label->enableOutline(Color4B::RED, 300);
    // Starting from the label's current configuration leaves the font size as the only value that
    // is out of range.
    TTFConfig huge = label->getTTFConfig();
    huge.fontSize = 5000;
    EXPECT_FALSE(label->setTTFConfig(huge));
    EXPECT_TRUE(log.contains("out of range"));
    EXPECT_EQ(label->getString(), "Hello AV");
    EXPECT_EQ(label->getFontAtlas(), atlas);
    EXPECT_EQ(label->getTTFConfig().fontFilePath, fontFixture("sans.ttf"));
    EXPECT_EQ(label->getTTFConfig().outlineSize, 2);
    EXPECT_FLOAT_EQ(label->getTTFConfig().fontSize, 24);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
    // Still blue: the refused call must not bring in its colour either.
    EXPECT_GT(count(bluish), 30u);
}

TEST_F(LabelEffectsTest, GlowTakesADistanceFieldAtlasAndDropsTheOutline) {
    Label* label = ttf();
    label->enableOutline(Color4B::BLUE, 2);
    // The outline is still on at this point, so the glow has to replace it: the outline size falls
    // to 0 and the atlas changes to a distance field.
    label->enableGlow(Color4B::GREEN);
    EXPECT_TRUE(label->getTTFConfig().distanceFieldEnabled);
    EXPECT_EQ(label->getTTFConfig().outlineSize, 0);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::GLOW);
    EXPECT_EQ(label->getFontAtlas()->getTexture(0)->getPixelFormat(), ge::PixelFormat::A8);
    EXPECT_EQ(label->getGLProgram(), program(ge::GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW));
    EXPECT_GT(count(greenish), 30u);
    EXPECT_EQ(count(bluish), 0u);

    label->disableEffect(LabelEffect::GLOW);
    // Switching the glow off does not bring back the plain atlas. The label stays on its distance
    // field and only changes to the program that draws one without glow.
    EXPECT_EQ(label->getGLProgram(), program(ge::GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL));
    EXPECT_EQ(count(greenish), 0u);

    // Bitmap-font labels have no glow.
    Label* bitmap = place(Label::createWithBMFont(bmfont(), "AV"));
    bitmap->enableGlow(Color4B::GREEN);
    EXPECT_EQ(bitmap->getLabelEffectType(), LabelEffect::NORMAL);
}

TEST_F(LabelEffectsTest, ShadowsOfEveryKindOfLabelAreDrawnAtTheirOffset) {
    const ge::Size offset(4, -4);
    struct Case {
        const char* name;
        // A function rather than a finished label, so each label is created only when its case
        // runs.
        std::function<Label*()> make;
    };
    const std::vector<Case> cases = {
        {"ttf", [] { return Label::createWithTTF("Hello AV", fontFixture("sans.ttf"), 24); }},
        {"bitmap font", [] { return Label::createWithBMFont(bmfont(), "Hello AV"); }},
        {"system font", [] { return Label::createWithSystemFont("Hello AV", "DejaVu Sans", 24); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Label* label = place(c.make());
        // The baseline of zero ensures that red found later comes from the shadow.
        EXPECT_EQ(count(reddish), 0u);
        label->enableShadow(Color4B::RED, offset);
        EXPECT_TRUE(label->isShadowEnabled());
        const size_t shadowed = count(reddish);
        EXPECT_GT(shadowed, 30u);
        if (label->getLabelType() == Label::LabelType::BMFONT) {
            EXPECT_EQ(label->getGLProgram(), program(ge::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
        }
        // A system font label draws its shadow through a separate sprite, which must be gone again
        // once the effect is disabled.
        if (label->getLabelType() == Label::LabelType::STRING_TEXTURE) {
            EXPECT_NE(label->getShadowSprite(), nullptr);
        }
        // The shadow follows the label's moves.
        label->setPosition(ge::Vec2(60, 16));
        EXPECT_GT(count(reddish), 30u);
        label->disableEffect(LabelEffect::SHADOW);
        EXPECT_EQ(count(reddish), 0u);
        EXPECT_EQ(label->getShadowSprite(), nullptr);
        // Leaves the scene free for the next case, so that one label at a time is in the frame.
        label->removeFromParent();
    }
}

TEST_F(LabelEffectsTest, BoldDrawsASecondCopyAndAddsKerning) {
    Label* label = ttf("lll");
    label->setTextColor(Color4B::WHITE);
    const size_t plain = count(lit);
    const float width = label->getContentSize().width;

    label->enableBold();
    EXPECT_TRUE(label->isBoldEnabled());
    EXPECT_EQ(label->getAdditionalKerning(), 1);
    // Bold is drawn as a shadow shifted 0.9 to the right, which is why disabling bold is checked
    // through the shadow flag below.
    EXPECT_EQ(label->getShadowOffset(), ge::Size(0.9f, 0));
    // One unit of kerning for each of the three letters makes the text 3 wider.
    EXPECT_FLOAT_EQ(label->getContentSize().width, width + 3);
    EXPECT_GT(count(lit), plain);

    // The copy goes at once; the kerning at the next rebuild.
    label->disableEffect(LabelEffect::BOLD);
    EXPECT_FALSE(label->isShadowEnabled());
    EXPECT_EQ(label->getAdditionalKerning(), 0);
    EXPECT_FALSE(label->isContentDirty());
    EXPECT_FLOAT_EQ(label->getContentSize().width, width + 3);
    // Passing through a different text makes the second call a real change, which rebuilds the
    // layout without the kerning.
    label->setString("llll");
    label->setString("lll");
    EXPECT_FLOAT_EQ(label->getContentSize().width, width);
    EXPECT_EQ(count(lit), plain);
}

TEST_F(LabelEffectsTest, StrikeThroughDrawsOneLineAtMidHeightOfEachLine) {
    Label* label = place(Label::createWithTTF("ab\nab\nab", fontFixture("sans.ttf"), 12));
    // An opaque black layer behind the label gives both frames the same known background.
    scene->addChild(ge::LayerColor::create(ge::Color4B(0, 0, 0, 255)), -1);
    label->setPosition(ge::Vec2(8, 4));
    label->setTextColor(Color4B(0, 255, 0, 255));
    stage.frame();
    // The text looks the same in both frames, so comparing them leaves only the added lines.
    const std::vector<uint8_t> before = stage.pixels();

    label->enableStrikethrough();
    ASSERT_NE(label->getUnderlineNode(), nullptr);
    stage.frame();
    const std::vector<uint8_t> after = stage.pixels();
    // Rows (bottom-up) where something was added.
    std::set<int> rows;
    for (size_t i = 0; i < after.size(); i += 4) {
        // Text and lines are green, so that channel is enough. Four bytes a pixel and 160 pixels a
        // row turn the offset into a row: byte 6400 is pixel 1600, in row 10. The margin of 60
        // ignores faint differences.
        if (after[i + 1] > before[i + 1] + 60) rows.insert(static_cast<int>(i / 4 / 160));
    }
    const float lineHeight = label->getTextDesiredHeight() / 3;
    for (int line = 0; line < 3; ++line) {
        const float y = 4 + lineHeight * static_cast<float>(2 - line) + lineHeight / 2;
        // The tolerance allows for rounding to whole rows: for a middle at 39, rows 38 to 40 are
        // accepted.
        bool near = std::any_of(rows.begin(), rows.end(), [y](int row) { return std::abs(row - y) <= 1.5f; });
        EXPECT_TRUE(near) << "line " << line << " at " << y;
    }
    // Underline alone puts them on the lines' feet instead.
    label->disableEffect(LabelEffect::STRIKETHROUGH);
    // Both kinds of line share this node. It goes when neither is enabled, and enabling the
    // underline creates it again.
    EXPECT_EQ(label->getUnderlineNode(), nullptr);
    label->enableUnderline();
    EXPECT_NE(label->getUnderlineNode(), nullptr);
    EXPECT_FALSE(label->isStrikethroughEnabled());
}

TEST_F(LabelEffectsTest, StylesFromTheConfigurationAndDisablingEverything) {
    TTFConfig config(fontFixture("sans.ttf"), 24);
    config.italics = true;
    config.bold = true;
    config.strikethrough = true;
    Label* label = place(Label::createWithTTF(config, "Hello"));
    // Italics are a skew of the whole label by 12 degrees, not another font.
    EXPECT_FLOAT_EQ(label->getRotationSkewX(), 12);
    EXPECT_TRUE(label->isBoldEnabled());
    EXPECT_TRUE(label->isStrikethroughEnabled());
    EXPECT_NE(label->getUnderlineNode(), nullptr);
    label->enableOutline(Color4B::BLUE, 2);
    label->enableShadow();

    // Without an argument every effect is cleared, whether it came from the configuration or from
    // a later call.
    label->disableEffect();
    EXPECT_FLOAT_EQ(label->getRotationSkewX(), 0);
    EXPECT_FALSE(label->isBoldEnabled());
    EXPECT_FALSE(label->isShadowEnabled());
    EXPECT_FALSE(label->isStrikethroughEnabled());
    EXPECT_EQ(label->getUnderlineNode(), nullptr);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
    // No helper node may stay behind among the children.
    EXPECT_EQ(label->getChildrenCount(), 0);
}

TEST_F(LabelEffectsTest, SystemFontOutlineIsAStrokeOfTheRendering) {
    Label* label = place(Label::createWithSystemFont("Hello", "DejaVu Sans", 24));
    EXPECT_EQ(count(bluish), 0u);
    label->enableOutline(Color4B::BLUE, 2);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
    // The outline is held as a stroke in the font definition here, where the TTF labels above
    // record it as an outline size in their configuration.
    EXPECT_TRUE(label->getFontDefinition()._stroke._strokeEnabled);
    EXPECT_GT(count(bluish), 30u);
    label->disableEffect(LabelEffect::OUTLINE);
    EXPECT_EQ(count(bluish), 0u);
}

}  // namespace
}  // namespace ge::test

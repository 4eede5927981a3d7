// The legacy label wrappers LabelBMFont and LabelTTF.
#include <fstream>
#include <iterator>
#include <string>

#include "TestSupport.h"
#include "TextFixture.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "text/Label.h"
#include "text/LabelBMFont.h"
#include "text/LabelTTF.h"

namespace ge::test {
namespace {

using ge::LabelBMFont;
using ge::LabelTTF;

std::string bmfont(const std::string& name = "sans.fnt") {
    return std::string(GE_TEST_FIXTURES) + "/bmfont/" + name;
}

class LegacyLabelTest : public TextStageTest {
protected:
    ge::Scene* scene = stage.runScene();
};

TEST_F(LegacyLabelTest, LabelBMFontWrapsABitmapFontLabel) {
    LogCapture logs;
    EXPECT_EQ(LabelBMFont::create("AV", bmfont("absent.fnt")), nullptr);
    EXPECT_TRUE(logs.contains("LabelBMFont: cannot use the bitmap font"));
    EXPECT_FALSE(LabelBMFont::create()->initWithString("AV", bmfont("absent.fnt")));

    LabelBMFont* label = LabelBMFont::create("Hello AV", bmfont(), 0, ge::TextHAlignment::RIGHT);
    ASSERT_NE(label, nullptr);
    ge::Label* inner = label->getRenderLabel();
    EXPECT_EQ(label->getFntFile(), bmfont());
    EXPECT_EQ(inner->getHorizontalAlignment(), ge::TextHAlignment::RIGHT);
    EXPECT_EQ(label->getAnchorPoint(), ge::Vec2(0.5f, 0.5f));
    EXPECT_EQ(inner->getAnchorPoint(), ge::Vec2(0, 0));
    EXPECT_EQ(label->Node::getContentSize(), inner->getContentSize());
    EXPECT_EQ(label->getDescription(), "<LabelBMFont | Tag = -1, Label = 'Hello AV'>");

    // A tag is a letter index.
    ge::Node* letter = label->getChildByTag(3);
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter, inner->getLetter(3));
    EXPECT_EQ(letter->getParent(), inner);

    label->setString("AV");
    EXPECT_EQ(label->Node::getContentSize(), inner->getContentSize());

    // Another descriptor: the size follows only at the next sized call.
    TempDir dir;
    std::ifstream in(bmfont(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.replace(text.find("lineHeight=24"), 13, "lineHeight=40");
    dir.write("sans.png", [] {
        std::ifstream png(bmfont("sans.png"), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
    }());
    const std::string tall = dir.write("tall.fnt", text);
    const ge::Size before = label->Node::getContentSize();
    label->setFntFile(label->getFntFile());  // the same name: nothing
    label->setFntFile(tall);
    EXPECT_EQ(label->getFntFile(), tall);
    EXPECT_EQ(label->Node::getContentSize(), before);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 40);

    label->setOpacityModifyRGB(!inner->isOpacityModifyRGB());
    EXPECT_EQ(label->isOpacityModifyRGB(), inner->isOpacityModifyRGB());
}

TEST_F(LegacyLabelTest, LabelTTFWrapsASystemFontLabelAndFollowsItsSizeLazily) {
    LabelTTF* label = LabelTTF::create("Hi", "DejaVu Sans", 20);
    ASSERT_NE(label, nullptr);
    ge::Label* inner = label->getRenderLabel();
    scene->addChild(label);
    EXPECT_EQ(inner->getLabelType(), ge::Label::LabelType::STRING_TEXTURE);
    EXPECT_EQ(label->getFontName(), "DejaVu Sans");
    EXPECT_EQ(label->getDescription(), "<LabelTTF | FontName = DejaVu Sans, FontSize = 20.000000, Label = 'Hi'>");
    stage.frame();
    const ge::Size shortSize = label->Node::getContentSize();
    EXPECT_GT(shortSize.width, 0);

    // Stale right after a change, brought up to date by the visit.
    label->setString("Hello there");
    EXPECT_EQ(label->Node::getContentSize(), shortSize);
    stage.frame();
    EXPECT_GT(label->Node::getContentSize().width, shortSize.width);
    // Or by asking.
    label->setFontSize(30);
    EXPECT_EQ(label->getContentSize(), inner->getContentSize());

    // Flipping back leaves scale 1, whatever it was.
    inner->setScaleX(3);
    label->setFlippedX(true);
    EXPECT_EQ(inner->getScaleX(), -1);
    label->setFlippedX(false);
    EXPECT_EQ(inner->getScaleX(), 1);

    label->enableShadow(ge::Size(2, -2), 0.5f, 1.7f);
    EXPECT_TRUE(inner->isShadowEnabled());
    EXPECT_FLOAT_EQ(inner->getShadowColor().a, 127 / 255.0f);
    label->enableStroke(ge::Color3B::BLUE, 2.9f);
    EXPECT_EQ(inner->getLabelEffectType(), ge::LabelEffect::OUTLINE);
    EXPECT_EQ(label->getTextDefinition()._stroke._strokeSize, 2);
    label->disableStroke();
    EXPECT_FALSE(inner->isShadowEnabled());
    EXPECT_EQ(inner->getLabelEffectType(), ge::LabelEffect::NORMAL);

    ge::FontDefinition definition;
    definition._fontName = "DejaVu Sans";
    definition._fontSize = 16;
    definition._fontFillColor = ge::Color3B::RED;
    LabelTTF* fromDefinition = LabelTTF::createWithFontDefinition("Def", definition);
    ASSERT_NE(fromDefinition, nullptr);
    EXPECT_EQ(fromDefinition->getFontSize(), 16);
    EXPECT_EQ(fromDefinition->getTextDefinition()._fontFillColor, ge::Color3B::RED);
    EXPECT_GT(fromDefinition->getContentSize().width, 0);
}

}  // namespace
}  // namespace ge::test

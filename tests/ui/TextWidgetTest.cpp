// The text widgets Text, TextBMFont and TextAtlas.
#include <string>

#include "TestSupport.h"
#include "UiFixture.h"
#include "core/ObjectFactory.h"
#include "text/Label.h"
#include "ui/Text.h"

namespace uitest {
namespace {

using ge::Label;
using ge::Size;
using ge::Vec2;
using ge::ui::Text;
using ge::ui::TextAtlas;
using ge::ui::TextBMFont;

// Builds text widgets from font files in the fixture directory, changes them, and compares what
// the widget reports with the state of the label it draws through. The widget holds the string,
// size and font choice, while the label holds the result, so many checks read both sides. Sizes
// are compared with the label or between widgets where they depend on a font, and with fixed
// numbers only where the cell size is given. Each widget kind is also cloned or made by name
// through the object factory.
std::string fixture(const std::string& name) { return std::string(GE_TEST_FIXTURES) + "/" + name; }

class TextWidgetTest : public UiTest {};

TEST_F(TextWidgetTest, TextChoosesATtfFileOrASystemFontByName) {
    struct Case {
        const char* name;
        std::string font;
        Text::Type type;
        Label::LabelType label;
    };
    const Case cases[] = {
        {"a font file", fixture("fonts/sans.ttf"), Text::Type::TTF, Label::LabelType::TTF},
        {"a font name", "DejaVu Sans", Text::Type::SYSTEM, Label::LabelType::STRING_TEXTURE},
        {"a missing file", fixture("fonts/absent.ttf"), Text::Type::SYSTEM, Label::LabelType::STRING_TEXTURE},
        // A file that is no font: logged, the text kept in the system face.
        {"a corrupt file", fixture("fonts/fonts.conf"), Text::Type::SYSTEM, Label::LabelType::STRING_TEXTURE},
    };
    // Capturing starts before the loop, since the message checked after it is logged while the
    // corrupt file's case runs.
    ge::test::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Text* text = Text::create("Hi", c.font, 18);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->getType(), c.type);
        EXPECT_EQ(text->getLabelRenderer()->getLabelType(), c.label);
        EXPECT_EQ(text->getFontSize(), 18);
        EXPECT_EQ(text->getString(), "Hi");
        // Ignoring its size, the widget takes the label's.
        EXPECT_EQ(text->getContentSize(), text->getLabelRenderer()->getContentSize());
        // Two empty sizes would pass the comparison above, so the width is also required to be
        // real.
        EXPECT_GT(text->getContentSize().width, 0);

        // Outline and glow only on TTF texts.
        text->enableOutline(ge::Color4B::RED, 2);
        // Comparing two booleans tests both directions: a TTF text must get the outline, and a
        // system text must stay without it.
        EXPECT_EQ(text->getLabelRenderer()->getLabelEffectType() == ge::LabelEffect::OUTLINE,
                  c.type == Text::Type::TTF);
        text->disableEffect();
    }

    EXPECT_TRUE(log.contains("ge: Text: the font " + fixture("fonts/fonts.conf") + " cannot be used"));

    // A size no font may have is refused: the text keeps its size and string.
    Text* sized = Text::create("Hi", fixture("fonts/sans.ttf"), 18);
    // The refusal must leave the whole widget as it was: 18 is still reported, and the label is
    // still a TTF one rather than a system font fallback.
    sized->setFontSize(5000);
    EXPECT_EQ(sized->getFontSize(), 18);
    EXPECT_EQ(sized->getString(), "Hi");
    EXPECT_EQ(sized->getLabelRenderer()->getLabelType(), Label::LabelType::TTF);

    // Back from a TTF file to a system font: a refresh, not the stored size again.
    Text* text = Text::create("Hi", fixture("fonts/sans.ttf"), 18);
    text->setFontName("DejaVu Sans");
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
    EXPECT_EQ(text->getLabelRenderer()->getLabelType(), Label::LabelType::STRING_TEXTURE);
    // The text was created at 18, yet the system label reports 12, so the creation size must not
    // be expected to carry over here.
    EXPECT_EQ(text->getLabelRenderer()->getSystemFontSize(), 12);

    auto* made = dynamic_cast<Text*>(ge::ObjectFactory::getInstance()->createObject("Text"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getDescription(), "Text");
}

TEST_F(TextWidgetTest, TextFitsItsLabelToItsSizeAndGrowsWhilePressed) {
    Text* text = Text::create("Hi", fixture("fonts/sans.ttf"), 18);
    scene->addChild(text);
    text->setPosition(Vec2(32, 32));
    const Size natural = text->getLabelRenderer()->getContentSize();
    text->ignoreContentAdaptWithSize(false);
    // Doubling only the width makes the box differ from the natural size. Its centre is then (2 *
    // width / 2, height / 2), which is the label position expected below.
    text->setContentSize(Size(natural.width * 2, natural.height));
    // The fit happens in the frame; the label's dimensions and position are read only after it.
    stage->frame();
    // The label is given the widget's size as its dimensions and centred.
    EXPECT_EQ(text->getLabelRenderer()->getDimensions(), text->getContentSize());
    EXPECT_EQ(text->getLabelRenderer()->getPosition(), Vec2(natural.width, natural.height / 2));

    text->setTouchEnabled(true);
    text->setTouchScaleChangeEnabled(true);
    // The press adds 0.5 to the fitted scale rather than multiplying it, so 1 would become 1.5.
    // The scale from before the press is kept because the release must restore exactly that.
    const float scale = text->getLabelRenderer()->getScaleX();
    touch("began", 32, 32);
    EXPECT_FLOAT_EQ(text->getLabelRenderer()->getScaleX(), scale + 0.5f);
    touch("ended", 32, 32);
    EXPECT_FLOAT_EQ(text->getLabelRenderer()->getScaleX(), scale);

    // The shadow is set on the label, not through the widget, so clone() has to carry over label
    // state as well as the widget's own properties.
    text->getLabelRenderer()->enableShadow();
    auto* copy = dynamic_cast<Text*>(text->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "Hi");
    EXPECT_EQ(copy->getType(), Text::Type::TTF);
    EXPECT_TRUE(copy->getLabelRenderer()->isShadowEnabled());
    EXPECT_EQ(copy->getContentSize(), text->getContentSize());
}

TEST_F(TextWidgetTest, BitmapFontTextShowsItsStringOnceItHasAFont) {
    TextBMFont* text = TextBMFont::create();
    ASSERT_NE(text, nullptr);
    // Without a font the string is kept in the widget only: getString() returns it while the label
    // stays empty and the size is zero. Setting the font file then hands the kept string to the
    // label, so the two calls may come in this order.
    text->setString("AV");
    EXPECT_EQ(text->getString(), "AV");
    EXPECT_EQ(text->getLabelRenderer()->getString(), "");
    EXPECT_EQ(text->getContentSize(), Size::ZERO);

    text->setFntFile(fixture("bmfont/sans.fnt"));
    EXPECT_EQ(text->getLabelRenderer()->getString(), "AV");
    EXPECT_EQ(text->getLabelRenderer()->getLabelType(), Label::LabelType::BMFONT);
    const Size size = text->getContentSize();
    EXPECT_GT(size.width, 0);
    // Another font with the same string leaves the size as it was.
    text->setFntFile(fixture("bmfont/sans-bin.fnt"));
    EXPECT_EQ(text->getContentSize(), size);

    TextBMFont* made = TextBMFont::create("AV", fixture("bmfont/sans.fnt"));
    ASSERT_NE(made, nullptr);
    // Creating with string and font together must give the same size as setting them one after the
    // other.
    EXPECT_EQ(made->getContentSize(), size);
    auto* copy = dynamic_cast<TextBMFont*>(made->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "AV");
    EXPECT_EQ(copy->getContentSize(), size);
    EXPECT_NE(ge::ObjectFactory::getInstance()->createObject("TextBMFont"), nullptr);
}

TEST_F(TextWidgetTest, AtlasTextTakesItsCellsFromTheFirstCharacter) {
    // Each character takes a cell 16 wide and 32 high, counted from "0" as the first one. Four
    // characters give 4 * 16 = 64, and the two left after setString() give 32.
    TextAtlas* text = TextAtlas::create("0123", fixture("bmfont/digits.png"), 16, 32, "0");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getLabelRenderer()->getLabelType(), Label::LabelType::CHARMAP);
    EXPECT_EQ(text->getContentSize(), Size(64, 32));
    EXPECT_EQ(text->getLabelRenderer()->getAnchorPoint(), Vec2(0.5f, 0.5f));
    text->setString("01");
    EXPECT_EQ(text->getString(), "01");
    EXPECT_EQ(text->getContentSize(), Size(32, 32));

    // With ignore-size off, a label of no size keeps scale 1 and its place.
    TextAtlas* empty = TextAtlas::create("", fixture("bmfont/digits.png"), 16, 32, "0");
    empty->ignoreContentAdaptWithSize(false);
    empty->setContentSize(Size(40, 40));
    // The position is set by hand so that a move would show: centring in the 40 x 40 box would
    // give (20, 20). A label of width 0 also has no ratio that could stretch it to 40, which is
    // why the scale must stay 1.
    empty->getLabelRenderer()->setPosition(Vec2(3, 3));
    empty->adaptRenderers();
    EXPECT_EQ(empty->getLabelRenderer()->getScaleX(), 1);
    EXPECT_EQ(empty->getLabelRenderer()->getPosition(), Vec2(3, 3));

    auto* copy = dynamic_cast<TextAtlas*>(text->clone());
    ASSERT_NE(copy, nullptr);
    // The copy is taken after setString(), so it must show "01" and not the string given at
    // creation.
    EXPECT_EQ(copy->getString(), "01");
    EXPECT_EQ(copy->getContentSize(), Size(32, 32));
    EXPECT_NE(ge::ObjectFactory::getInstance()->createObject("TextAtlas"), nullptr);
}

}  // namespace
}  // namespace uitest

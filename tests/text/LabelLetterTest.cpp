// Letters handed out by atlas-based labels: identity, hiding, moving, and
// what becomes of them when the text changes under them.
#include <functional>
#include <string>
#include <vector>

#include "TextFixture.h"
#include "core/RefPtr.h"
#include "renderer/TextureAtlas.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "text/Label.h"
#include "text/LabelLetter.h"

namespace ge::test {
namespace {

using ge::Label;

std::string bmfont() { return std::string(GE_TEST_FIXTURES) + "/bmfont/sans.fnt"; }

class LabelLetterTest : public TextStageTest {
protected:
    // The anchor at the lower left corner puts that corner of a placed label at (8, 16), and the
    // scene's reference keeps the label alive across frames.
    Label* place(Label* label) {
        EXPECT_NE(label, nullptr);
        label->setAnchorPoint(ge::Vec2(0, 0));
        label->setPosition(ge::Vec2(8, 16));
        scene->addChild(label);
        return label;
    }
    // The quad a letter writes, in its label's page 0.
    static const ge::V3F_C4B_T2F_Quad& quadOf(Label* label, ge::Sprite* letter) {
        // Needs a letter that has a slot, which a hidden one keeps. The quads may move in a new
        // layout, so take the reference afresh after one.
        return label->getPageQuads(0)[letter->getAtlasIndex()];
    }
    // Draws a frame and counts the pixels that are not black. Each pixel is four bytes; the
    // fourth, alpha, is left out, so an opaque black background counts as nothing.
    size_t lit() {
        stage.frame();
        std::vector<uint8_t> pixels = stage.pixels();
        size_t n = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) n += pixels[i] + pixels[i + 1] + pixels[i + 2] > 0 ? 1 : 0;
        return n;
    }

    ge::Scene* scene = stage.runScene();
};

TEST_F(LabelLetterTest, LettersAreHandedOutOnceAndOnlyForPlacedCharacters) {
    Label* ttf = place(Label::createWithTTF("Hi AV", fontFixture("sans.ttf"), 20));
    Label* bitmap = place(Label::createWithBMFont(bmfont(), "Hi AV"));
    for (Label* label : {ttf, bitmap}) {
        ge::Sprite* letter = label->getLetter(0);
        ASSERT_NE(letter, nullptr);
        EXPECT_EQ(label->getLetter(0), letter);
        EXPECT_EQ(letter->getParent(), label);
        EXPECT_EQ(letter->getAtlasIndex(), label->getLettersInfo()[0].atlasIndex);
        EXPECT_EQ(label->getLetter(-1), nullptr);
        EXPECT_EQ(label->getLetter(5), nullptr);
        // A space is a letter that draws nothing.
        ge::Sprite* space = label->getLetter(2);
        ASSERT_NE(space, nullptr);
        EXPECT_EQ(space->getTextureAtlas(), nullptr);
    }
    // Such a label draws its text as one texture and has no letters to hand out.
    EXPECT_EQ(place(Label::createWithSystemFont("Hi", "DejaVu Sans", 20))->getLetter(0), nullptr);

    // A letter cut away by a fixed height has no slot.
    Label* clipped = place(Label::createWithTTF("a\nb\nc", fontFixture("sans.ttf"), 20));
    // The height holds one line, so "b" and "c" fall outside. The newlines take indices 1 and 3,
    // which makes "c" letter 4.
    clipped->setDimensions(100, clipped->getLineHeight());
    clipped->updateContent();
    ASSERT_EQ(clipped->getLettersInfo()[4].atlasIndex, -1);
    EXPECT_EQ(clipped->getLetter(4), nullptr);
}

TEST_F(LabelLetterTest, AHiddenLetterKeepsItsTransparentQuadAndAMovedOneMovesIt) {
    Label* label = place(Label::createWithBMFont(bmfont(), "AV"));
    ge::Sprite* letter = label->getLetter(0);
    ASSERT_NE(letter, nullptr);
    const size_t both = lit();

    letter->setVisible(false);
    EXPECT_EQ(label->getPageQuadCount(0), 2);
    EXPECT_EQ(quadOf(label, letter).tl.colors.a, 0);
    // Recolouring the label leaves it hidden.
    label->setOpacity(200);
    EXPECT_EQ(quadOf(label, letter).tl.colors.a, 0);
    EXPECT_EQ(label->getPageQuads(0)[1].tl.colors.a, 200);
    label->setOpacityModifyRGB(!label->isOpacityModifyRGB());
    EXPECT_EQ(quadOf(label, letter).tl.colors.a, 0);
    // The shadow pass recolours every quad and back; a hidden letter casts none.
    label->setOpacity(255);
    // Counts pixels strong in red and weak in green, which picks the red shadow and passes over
    // the letters: a white pixel fails the green test.
    auto reddish = [this] {
        stage.frame();
        std::vector<uint8_t> pixels = stage.pixels();
        size_t n = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) n += pixels[i] > 150 && pixels[i + 1] < 80 ? 1 : 0;
        return n;
    };
    label->enableShadow(ge::Color4B::RED, ge::Size(0, -30));
    const size_t oneShadow = reddish();
    // The frame in reddish() has run the shadow pass, so this shows that the letter's alpha came
    // back as 0, not as the label's opacity.
    EXPECT_EQ(quadOf(label, letter).tl.colors.a, 0);
    letter->setVisible(true);
    EXPECT_GT(reddish(), oneShadow);
    letter->setVisible(false);
    label->disableEffect(ge::LabelEffect::SHADOW);
    label->setOpacity(200);
    const size_t one = lit();
    EXPECT_LT(one, both);
    EXPECT_GT(one, 0u);

    letter->setVisible(true);
    EXPECT_EQ(quadOf(label, letter).tl.colors.a, 200);
    // Copied by value, since the quad is rewritten once the letter moves.
    const ge::Vec3 before = quadOf(label, letter).bl.vertices;
    letter->setPosition(letter->getPosition() + ge::Vec2(3, 5));
    stage.frame();
    const ge::Vec3 after = quadOf(label, letter).bl.vertices;
    EXPECT_FLOAT_EQ(after.x - before.x, 3);
    EXPECT_FLOAT_EQ(after.y - before.y, 5);
}

// Whenever the shadow is turned on and the letter hidden, relative to each
// other, to the first layout and to the first frame, the hidden letter casts
// no shadow.
TEST_F(LabelLetterTest, AHiddenLetterCastsNoShadowWhateverTheOrder) {
    using Step = std::function<void(Label*)>;
    const Step shadow = [](Label* label) { label->enableShadow(ge::Color4B::RED, ge::Size(0, -30)); };
    // getLetter() has to lay the label out first when no frame has done so, or the first order
    // would have no letter to hide.
    const Step hide = [](Label* label) { label->getLetter(0)->setVisible(false); };
    const Step frame = [this](Label*) { stage.frame(); };
    // The first text is laid out at once and the second left for later, so the hidden letter goes
    // through two more layouts and must stay hidden in both.
    const Step relayout = [](Label* label) {
        label->setString("VA");
        label->updateContent();
        label->setString("AV");
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } orders[] = {
        {"shadow, then hidden before the first layout", {shadow, hide}},
        {"hidden, then shadow", {hide, shadow}},
        {"shadow, a frame, then hidden", {shadow, frame, hide}},
        {"hidden, a frame, then shadow", {hide, frame, shadow}},
        {"shadow and hidden, then laid out again", {shadow, hide, relayout}},
    };
    // The label is removed after its pixels are read, so that it adds nothing to the count for the
    // next one.
    auto reddish = [this](Label* label) {
        stage.frame();
        std::vector<uint8_t> pixels = stage.pixels();
        size_t n = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) n += pixels[i] > 150 && pixels[i + 1] < 80 ? 1 : 0;
        label->removeFromParent();
        return n;
    };
    Label* shown = place(Label::createWithBMFont(bmfont(), "AV"));
    shown->enableShadow(ge::Color4B::RED, ge::Size(0, -30));
    ASSERT_NE(shown->getLetter(0), nullptr);
    const size_t bothShadows = reddish(shown);

    size_t oneShadow = 0;
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        Label* label = place(Label::createWithBMFont(bmfont(), "AV"));
        for (const Step& step : order.steps) step(label);
        const size_t n = reddish(label);
        // The first order sets the count and the later ones must match it exactly. The bounds
        // against 0 and bothShadows keep them from agreeing on no shadow at all or on both.
        if (oneShadow == 0) oneShadow = n;
        EXPECT_GT(n, 0u);
        EXPECT_LT(n, bothShadows);
        EXPECT_EQ(n, oneShadow);
    }
}

TEST_F(LabelLetterTest, TextChangesRemoveOrReseatTheLetters) {
    Label* label = place(Label::createWithTTF("Hello", fontFixture("sans.ttf"), 20));
    // RefPtr holds the fifth letter, because the label drops it in the next layout and the test
    // still asks for its parent afterwards.
    ge::RefPtr<ge::Sprite> last(label->getLetter(4));
    ge::Sprite* first = label->getLetter(0);
    ASSERT_TRUE(last && first);

    label->setString("Hi");
    EXPECT_EQ(last->getParent(), label);  // until the next layout
    label->updateContent();
    EXPECT_EQ(last->getParent(), nullptr);
    EXPECT_EQ(label->getChildrenCount(), 1);
    EXPECT_EQ(label->getLetter(0), first);
    EXPECT_EQ(first->getAtlasIndex(), 0);

    // Cut away by a new height, a letter stops writing into the batch.
    label->setString("a\nb\nc");
    ge::Sprite* third = label->getLetter(4);
    ASSERT_NE(third, nullptr);
    label->setDimensions(100, label->getLineHeight());
    label->updateContent();
    EXPECT_EQ(third->getTextureAtlas(), nullptr);
    // Moving a letter that has no slot must leave the batch alone; the frame then still has the
    // single quad of "a".
    third->setPosition(ge::Vec2(1, 1));
    stage.frame();
    EXPECT_EQ(label->getPageQuadCount(0), 1);

    // Removing the letter forgets it; a new one is handed out next time.
    label->removeChild(first);
    // The removed sprite may be freed by now, so the old pointer is not used again.
    EXPECT_NE(label->getLetter(0), nullptr);
    label->removeAllChildren();
    EXPECT_EQ(label->getChildrenCount(), 0);
    // A last frame checks that the label can still be drawn once its letter sprites are gone.
    stage.frame();
}

}  // namespace
}  // namespace ge::test

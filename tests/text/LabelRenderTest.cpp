// Labels drawn headless and compared by pixels with committed references
// (tests/fixtures/text). GE_UPDATE_TEXT_REFERENCES=1 rewrites the references.
#include <cstdlib>
#include <string>
#include <vector>

#include "LabelRender.h"
#include "TextFixture.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "text/Label.h"

namespace ge::test {
namespace {

class LabelRenderTest : public TextStageTest {};

TEST_F(LabelRenderTest, TtfAndSystemFontLabelsMatchTheirReferences) {
    ge::Scene* scene = stage.runScene();
    // A grey ground, so that a black outline shows.
    scene->addChild(ge::LayerColor::create(ge::Color4B(90, 90, 110, 255)), -1);
    struct Case {
        const char* reference;
        ge::Label* (*make)();
    };
    const Case cases[] = {
        {"ttf-label.png",
         [] { return ge::Label::createWithTTF("Hello AV\nwrap me", fontFixture("sans.ttf"), 20); }},
        {"system-label.png", [] { return ge::Label::createWithSystemFont("Hello AV\nwrap me", "DejaVu Sans", 20); }},
        {"outline-label.png",
         [] {
             ge::TTFConfig config(fontFixture("sans.ttf"), 20, ge::GlyphCollection::DYNAMIC, nullptr, false, 2);
             return ge::Label::createWithTTF(config, "Hello AV\nwrap me");
         }},
        {"bmfont-label.png",
         [] {
             return ge::Label::createWithBMFont(std::string(GE_TEST_FIXTURES) + "/bmfont/sans.fnt", "Hello AV\nwrap me");
         }},
        {"charmap-label.png",
         [] { return ge::Label::createWithCharMap(std::string(GE_TEST_FIXTURES) + "/bmfont/digits.plist"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        ge::Label* label = c.make();
        ASSERT_NE(label, nullptr);
        if (label->getLabelType() == ge::Label::LabelType::CHARMAP) label->setString("0123:;<=>?@AB");
        placeForReference(label, ge::Color4B(255, 220, 120, 255));
        scene->addChild(label);
        stage.frame();
        expectMatchesReference(stage, c.reference);
        label->removeFromParent();
    }
}

}  // namespace
}  // namespace ge::test

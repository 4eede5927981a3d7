// Labels drawn headless and compared by pixels with committed references
// (tests/fixtures/text). GE_UPDATE_TEXT_REFERENCES=1 rewrites the references.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "GLCallCounter.h"
#include "LabelRender.h"
#include "TextFixture.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "text/Label.h"

namespace ge::test {
namespace {

class LabelRenderTest : public TextStageTest {};

// A TTF label without effects is drawn as plain quads with its text colour
// in the vertex colours, batched with sprites, where the colours allow it
// exactly; the pixels are those of the label program, which draws a label
// given its own program state of the label program.
TEST_F(LabelRenderTest, TtfTextAsPlainQuadsDrawsTheLabelProgramsPixels) {
    ge::Scene* scene = stage.runScene();
    scene->addChild(ge::LayerColor::create(ge::Color4B(90, 90, 110, 255)), -1);
    struct Case {
        const char* name;
        ge::Color3B node;
        uint8_t opacity;
        ge::Color4B text;
        bool asQuads;
    };
    const Case cases[] = {
        {"white", ge::Color3B::WHITE, 255, ge::Color4B::WHITE, true},
        {"node colour", ge::Color3B(30, 200, 90), 255, ge::Color4B::WHITE, true},
        {"text colour", ge::Color3B::WHITE, 255, ge::Color4B(30, 200, 90, 255), true},
        {"both, exact", ge::Color3B(255, 0, 77), 255, ge::Color4B(40, 255, 255, 255), true},
        {"half opacity", ge::Color3B::WHITE, 128, ge::Color4B(30, 200, 90, 128), false},
        {"both, inexact", ge::Color3B(30, 200, 90), 255, ge::Color4B(200, 100, 50, 255), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ge::Label* label = ge::Label::createWithTTF("Hello AV\nwrap me", fontFixture("sans.ttf"), 20);
        ASSERT_NE(label, nullptr);
        placeForReference(label, c.text);
        label->setColor(c.node);
        label->setOpacity(c.opacity);
        scene->addChild(label);
        stage.frame();

        ge::GLProgram* labelProgram =
            ge::GLProgramCache::getInstance()->getGLProgram(ge::GLProgram::SHADER_NAME_LABEL_NORMAL);
        ASSERT_NE(labelProgram, nullptr);
        const std::string useLabelProgram = "glUseProgram(" + std::to_string(labelProgram->getProgram()) + ")";
        auto usesLabelProgram = [&](const GLCallCounter& counter) {
            const std::vector<std::string> calls = counter.calls();
            return std::find(calls.begin(), calls.end(), useLabelProgram) != calls.end();
        };
        GLCallCounter counter;
        stage.frame();
        EXPECT_NE(usesLabelProgram(counter), c.asQuads);
        const std::vector<uint8_t> quads = stage.pixels();

        label->setGLProgramState(ge::GLProgramState::create(labelProgram));
        counter.reset();
        stage.frame();
        EXPECT_TRUE(usesLabelProgram(counter));
        EXPECT_EQ(stage.pixels(), quads);
        label->removeFromParent();
    }
}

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

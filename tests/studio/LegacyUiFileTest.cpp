// UI files older than version 250 (no "version", or below "0.2.5.0"): the
// fixed class table, the per-kind keys, and damaged documents.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "StudioFixture.h"
#include "core/JsonReader.h"
#include "scene/SpriteFrameCache.h"
#include "studio/WidgetPropertiesReader.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/ScrollView.h"
#include "ui/Scale9Sprite.h"
#include "ui/Text.h"
#include "ui/TextField.h"

namespace studiotest {
namespace {

using ge::Size;
using ge::Vec2;
using ge::ui::Button;
using ge::ui::Widget;

std::string fixture(const std::string& relative) {
    std::ifstream in(std::string(GE_TEST_FIXTURES) + "/studio/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Widget* childNamed(ge::Node* parent, const std::string& name) {
    for (ge::Node* child : parent->getChildren()) {
        if (child->getName() == name) return dynamic_cast<Widget*>(child);
    }
    return nullptr;
}

// A Panel of buttons (merged and plain textures, a child of a button, a
// title only sometimes), a ScrollView storing "clipAble" false, a class the
// table does not know (with a child), a label, a field and an atlas label.
const char* const kLegacy = R"({"designWidth": 64, "designHeight": 48, "widgetTree": {"classname": "Panel",
  "options": {"name": "root", "clipAble": true, "colorType": 1, "bgColorR": 9},
  "children": [
    {"classname": "TextButton", "options": {"name": "merged", "useMergedTexture": true, "normal": "red.png",
      "text": "Go", "textColorG": 7, "x": 5, "y": 6},
     "children": [{"classname": "ImageView", "options": {"name": "badge", "x": 3, "y": 4, "fileName": "a.png"}}]},
    {"classname": "Button", "options": {"name": "plain", "normal": "a.png", "pressed": "", "x": 20}},
    {"classname": "Button", "options": {"name": "notAFrame", "useMergedTexture": true, "normal": "a.png"}},
    {"classname": "ScrollView", "options": {"name": "scroll", "clipAble": false, "innerWidth": 100,
      "innerHeight": 90, "direction": 2.7, "bounceEnable": true}},
    {"classname": "Mystery", "options": {"name": "mystery"},
     "children": [{"classname": "Panel", "options": {"name": "orphan"}}]},
    {"classname": "Label", "options": {"name": "label", "text": "Hi", "fontSize": 12, "hAlignment": 9}},
    {"classname": "TextField", "options": {"name": "field", "text": "secret", "passwordEnable": true,
      "passwordStyleText": "#", "maxLengthEnable": true, "maxLength": 3}},
    {"classname": "LabelAtlas", "options": {"name": "atlas", "stringValue": "12", "charMapFile": "digits.png",
      "itemWidth": 32, "itemHeight": 32, "startCharMap": "0"}},
    {"classname": "LabelAtlas", "options": {"name": "atlasNaN", "stringValue": "12", "charMapFile": "digits.png",
      "itemWidth": -32, "itemHeight": 32, "startCharMap": "0"}}
  ]}})";

class LegacyUiFileTest : public StudioTest {
protected:
    // The legacy document with its images in a temp folder; its root.
    Widget* load(const std::string& text = kLegacy) {
        dir.write("a.png", fixture("ui/main/a.png"));
        dir.write("digits.png", fixture("ui/main/digits.png"));
        const std::string file = dir.write("old.json", text);
        return reader->widgetFromJsonFile(file.c_str());
    }
    ge::test::TempDir dir;
};

TEST_F(LegacyUiFileTest, AFileWithoutVersionBuildsItsTableClasses) {
    ge::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("ui/main/a.plist");
    Widget* root = load();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(dynamic_cast<ge::ui::Layout*>(root), nullptr);
    EXPECT_EQ(root->getName(), "root");
    EXPECT_EQ(root->getContentSize(), Size(64, 48));  // the empty root takes the design size
    EXPECT_TRUE(static_cast<ge::ui::Layout*>(root)->isClippingEnabled());

    auto* merged = dynamic_cast<Button*>(childNamed(root, "merged"));
    ASSERT_NE(merged, nullptr);
    // Merged names are sprite frames, plain names files beside the UI file.
    EXPECT_EQ(merged->getRendererNormal()->getContentSize(), Size(8, 8));
    auto* plain = dynamic_cast<Button*>(childNamed(root, "plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getRendererNormal()->getContentSize(), Size(8, 8));
    EXPECT_EQ(dynamic_cast<Button*>(childNamed(root, "notAFrame"))->getRendererNormal()->getContentSize(), Size::ZERO);
    // A title only where stored; an absent colour component is 255.
    EXPECT_EQ(merged->getTitleText(), "Go");
    EXPECT_EQ(plain->getTitleText(), Button::create()->getTitleText());
    EXPECT_EQ(merged->getTitleColor(), ge::Color3B(255, 7, 255));
    // A child of a button is a plain child at its own position.
    Widget* badge = childNamed(merged, "badge");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->getPosition(), Vec2(3, 4));
    EXPECT_EQ(merged->getPosition(), Vec2(5, 6));

    // A ScrollView keeps its own clipping; its direction is cut to 2.
    auto* scroll = dynamic_cast<ge::ui::ScrollView*>(childNamed(root, "scroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->isClippingEnabled());
    EXPECT_EQ(scroll->getDirection(), ge::ui::ScrollView::Direction::HORIZONTAL);
    EXPECT_EQ(scroll->getInnerContainerSize(), Size(100, 90));
    EXPECT_TRUE(scroll->isBounceEnabled());

    // An unknown class makes no widget and takes its children with it.
    EXPECT_EQ(childNamed(root, "mystery"), nullptr);
    EXPECT_EQ(childNamed(root, "orphan"), nullptr);
    EXPECT_EQ(root->getChildrenCount(), 8);

    auto* label = dynamic_cast<ge::ui::Text*>(childNamed(root, "label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Hi");
    EXPECT_FLOAT_EQ(label->getFontSize(), 12);
    EXPECT_EQ(label->getTextHorizontalAlignment(), ge::ui::Text::create()->getTextHorizontalAlignment());
    auto* field = dynamic_cast<ge::ui::TextField*>(childNamed(root, "field"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getString(), "sec");
    EXPECT_EQ(static_cast<ge::Label*>(field->getVirtualRenderer())->ge::Label::getString(), "###");
    // A negative cell leaves the atlas label as made.
    EXPECT_EQ(dynamic_cast<ge::ui::TextAtlas*>(childNamed(root, "atlasNaN"))->getString(), "");
}

TEST_F(LegacyUiFileTest, AtlasCellsAreDividedByTheContentScale) {
    ge::Director* director = ge::Director::getInstance();
    director->setContentScaleFactor(2.0f);
    Widget* root = load();
    ASSERT_NE(root, nullptr);
    auto* atlas = dynamic_cast<ge::ui::TextAtlas*>(childNamed(root, "atlas"));
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getString(), "12");
    const std::string map = dir.str() + "/digits.png";
    auto* sixteen = ge::ui::TextAtlas::create("12", map, 16, 16, "0");
    auto* thirtyTwo = ge::ui::TextAtlas::create("12", map, 32, 32, "0");
    EXPECT_EQ(atlas->getContentSize(), sixteen->getContentSize());
    EXPECT_NE(atlas->getContentSize(), thirtyTwo->getContentSize());
    director->setContentScaleFactor(1.0f);
}

TEST_F(LegacyUiFileTest, VersionsBelow250AreLegacyAndTheBinaryFormHasNone) {
    std::string text = kLegacy;
    text.insert(1, R"("version": "0.2.4.9", )");
    Widget* root = load(text);
    ASSERT_NE(root, nullptr);
    // The 0300 reader would make a widget for "Mystery"'s factory miss and
    // log; the legacy one just leaves it out.
    EXPECT_EQ(root->getChildrenCount(), 8);
    studio::WidgetPropertiesReader0250 legacy;
    EXPECT_EQ(legacy.createTreeFromBinary(nullptr, nullptr, "x.bin"), nullptr);
    EXPECT_EQ(legacy.widgetFromBinaryNode(nullptr, nullptr), nullptr);
}

// Truncated and mutated documents: each either fails to parse or builds a
// tree, never a crash (the sanitizer build checks the memory).
TEST_F(LegacyUiFileTest, DamagedDocumentsNeverBreakTheReader) {
    ge::test::LogCapture quiet;
    dir.write("a.png", fixture("ui/main/a.png"));
    dir.write("digits.png", fixture("ui/main/digits.png"));
    const std::string folder = dir.str() + "/";
    auto read = [&](const std::string& text) {
        rapidjson::Document document;
        std::string error;
        if (!ge::json::parseDocument(text.data(), text.size(), &document, &error)) return;
        studio::WidgetPropertiesReader0250 legacy;
        legacy.createTreeFromJson(document, folder.c_str(), "old.json");
        ge::PoolManager::getInstance()->getCurrentPool()->clear();
    };
    const std::string good = kLegacy;
    for (size_t length = 0; length < good.size(); length += 7) read(good.substr(0, length));
    const char replacements[] = {'0', '"', '-', '{', 'x', '9'};
    for (size_t at = 0; at < good.size(); at += 3) {
        std::string bytes = good;
        bytes[at] = replacements[at % sizeof(replacements)];
        read(bytes);
    }
    // Wrong kinds for every key kind: strings for numbers, numbers for names.
    read(R"({"widgetTree": {"classname": "Panel", "options": {"width": "w", "colorType": 99, "opacity": 4096},
        "children": [{"classname": "Slider", "options": {"barFileName": 5, "barTextureScale9Enable": true,
        "length": "long", "percent": 1e40}}, {"classname": "LoadingBar", "options": {"direction": -1, "percent": 250}},
        {"classname": "ScrollView", "options": {"direction": 1e30}}, {"classname": "TextArea",
        "options": {"areaWidth": -1, "areaHeight": 3, "vAlignment": -4}}, {"classname": "LabelBMFont",
        "options": {"fileName": "missing.fnt", "text": 7}}, {"classname": "CheckBox", "options": {"selectedState": 1}},
        {"classname": "ImageView", "options": {"scale9Enable": true, "scale9Width": 4}}]}})");
}

}  // namespace
}  // namespace studiotest

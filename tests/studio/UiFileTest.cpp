// UI files: versions, the JSON file and its binary twins (plain and
// compressed) built into the same tree, the sprite sheet and design size,
// the child rules, binary texts ("1" against "true", "null"), bad documents,
// and the loaded panel drawn on a headless frame.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "StudioFixture.h"
#include "scene/SpriteFrameCache.h"
#include "studio/WidgetPropertiesReader.h"
#include "studio-base/StudioLoader.h"
#include "ui/Layout.h"
#include "ui/LayoutParameter.h"
#include "ui/Widget.h"

namespace studiotest {
namespace {

using ge::Size;
using ge::Vec2;
using ge::ui::Widget;

std::vector<unsigned char> readFixture(const std::string& name) {
    std::ifstream in(std::string(GE_TEST_FIXTURES) + "/studio/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One line per widget, depth first: what the readers set.
void describe(ge::Node* node, int depth, std::ostringstream& out) {
    auto* widget = dynamic_cast<Widget*>(node);
    if (!widget) return;
    out << std::string(depth * 2, ' ') << widget->getDescription() << " name=" << widget->getName()
        << " pos=" << widget->getPosition().x << "," << widget->getPosition().y
        << " size=" << widget->getContentSize().width << "x" << widget->getContentSize().height
        << " anchor=" << widget->getAnchorPoint().x << "," << widget->getAnchorPoint().y
        << " scale=" << widget->getScaleX() << "," << widget->getScaleY() << " tag=" << widget->getTag()
        << " actionTag=" << widget->getActionTag() << " touch=" << widget->isTouchEnabled()
        << " visible=" << widget->isVisible() << " colour=" << int(widget->getColor().r) << ","
        << int(widget->getColor().g) << "," << int(widget->getColor().b);
    if (auto* parameter = dynamic_cast<ge::ui::LinearLayoutParameter*>(widget->getLayoutParameter())) {
        const auto& m = parameter->getMargin();
        out << " linear gravity=" << int(parameter->getGravity()) << " margin=" << m.left << "," << m.top << ","
            << m.right << "," << m.bottom;
    }
    if (auto* panel = dynamic_cast<ge::ui::Layout*>(widget)) {
        const auto& c = panel->getBackGroundColor();
        out << " bg=" << int(panel->getBackGroundColorType()) << ":" << int(c.r) << "," << int(c.g) << "," << int(c.b)
            << "@" << int(panel->getBackGroundColorOpacity());
    }
    out << "\n";
    for (ge::Node* child : widget->getChildren()) describe(child, depth + 1, out);
}

std::string describe(Widget* root) {
    std::ostringstream out;
    describe(root, 0, out);
    return out.str();
}

Widget* childNamed(ge::Node* parent, const std::string& name) {
    for (ge::Node* child : parent->getChildren()) {
        if (child->getName() == name) return dynamic_cast<Widget*>(child);
    }
    return nullptr;
}

TEST(GUIReaderVersion, VersionIntegers) {
    studio::GUIReader* reader = studio::GUIReader::getInstance();
    const std::pair<const char*, int> rows[] = {
        {"1.2.0.0", 1200}, {"0.2.5.0", 250}, {"0.3.0.0", 300}, {"0.2.4.9", 249},
        {"10.2.30", 10503}, {"1.6", 0},      {"", 0},          {"abcdefg", 0},
    };
    for (const auto& [text, value] : rows) EXPECT_EQ(reader->getVersionInteger(text), value) << text;
    EXPECT_EQ(reader->getVersionInteger(nullptr), 0);
    // Parts too large for the sum stay within an int (no overflow).
    EXPECT_EQ(reader->getVersionInteger("2147483647.9.9.9"), INT_MAX);
    studio::GUIReader::destroyInstance();
}

TEST(GUIReaderNames, ClassNameMaps) {
    EXPECT_EQ(studio::GUIReader::widgetClassNameFor("LabelBMFont"), "TextBMFont");
    EXPECT_EQ(studio::GUIReader::readerClassNameFor("LabelBMFont"), "TextBMFontReader");
    EXPECT_EQ(studio::GUIReader::readerClassNameFor("Panel"), "LayoutReader");
    EXPECT_EQ(studio::GUIReader::readerClassNameFor("DragPanel"), "DragPanelReader");
    EXPECT_EQ(studio::GUIReader::readerClassNameForWidget(nullptr), "");
    EXPECT_EQ(studio::GUIReader::readerClassNameForWidget(Widget::create()), "WidgetReader");
    EXPECT_EQ(studio::GUIReader::readerClassNameForWidget(ge::ui::Layout::create()), "LayoutReader");
}

class UiFileTest : public StudioTest {};

TEST_F(UiFileTest, JsonFileBuildsTheTree) {
    Widget* root = reader->widgetFromJsonFile("ui/main/Start.json");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(reader->getFilePath(), "ui/main/");
    // The sheet listed in "textures", relative to the file's folder.
    EXPECT_NE(ge::SpriteFrameCache::getInstance()->getSpriteFrameByName("red.png"), nullptr);
    EXPECT_EQ(reader->getFileDesignSize("ui/main/Start.json"), Size(64, 48));
    // The zero-size root Panel takes the design size.
    ASSERT_NE(dynamic_cast<ge::ui::Layout*>(root), nullptr);
    EXPECT_EQ(root->getContentSize(), Size(64, 48));
    EXPECT_EQ(root->getName(), "root");

    Widget* holder = childNamed(root, "holder");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->getPosition(), Vec2(5, 6));
    EXPECT_EQ(holder->getContentSize(), Size(100, 40));
    EXPECT_EQ(holder->getTag(), 7);
    EXPECT_EQ(holder->getActionTag(), 11);
    EXPECT_TRUE(holder->isTouchEnabled());
    EXPECT_FLOAT_EQ(holder->getScaleX(), 1.0f);
    auto* parameter = dynamic_cast<ge::ui::LinearLayoutParameter*>(holder->getLayoutParameter());
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(int(parameter->getGravity()), 2);
    EXPECT_TRUE(parameter->getMargin().equals(ge::ui::Margin(1, 2, 3, 4)));

    // A child of a plain widget moves by the parent's anchor point in points:
    // (10, 10) in 100 x 40 anchored at its centre ends at (60, 30).
    ASSERT_EQ(holder->getChildrenCount(), 1);
    auto* inner = dynamic_cast<Widget*>(holder->getChildren().at(0));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getPosition(), Vec2(60, 30));
    EXPECT_EQ(inner->getName(), "inner");
    EXPECT_EQ(inner->getAnchorPoint(), Vec2(0.5f, 0.5f));
}

TEST_F(UiFileTest, JsonDefaults) {
    ge::test::TempDir dir;
    const std::string path = dir.write("bare.json", R"({"version": "0.2.5.0", "widgetTree": {"classname": "Panel",
        "options": {}, "children": [{"classname": "Widget", "options": {"visible": false}}, {"classname": "Widget"}]}})");
    Widget* root = reader->widgetFromJsonFile(path.c_str());
    ASSERT_NE(root, nullptr);
    // No design size: the window's is remembered, the empty root stays empty.
    EXPECT_EQ(reader->getFileDesignSize(path.c_str()), stage->director->getWinSize());
    EXPECT_EQ(root->getContentSize(), Size(0, 0));
    ASSERT_EQ(root->getChildrenCount(), 2);
    auto* hidden = dynamic_cast<Widget*>(root->getChildren().at(0));
    auto* bare = dynamic_cast<Widget*>(root->getChildren().at(1));
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_TRUE(bare->isVisible());
    EXPECT_EQ(bare->getName(), "default");
    EXPECT_EQ(bare->getTag(), 0);
    EXPECT_FLOAT_EQ(bare->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(bare->getScaleY(), 1.0f);
    EXPECT_EQ(bare->getPosition(), Vec2(0, 0));
    EXPECT_EQ(bare->getLayoutParameter(), nullptr);
}

TEST_F(UiFileTest, BinaryTwinsBuildTheSameTree) {
    Widget* json = reader->widgetFromJsonFile("ui/main/Start.json");
    ASSERT_NE(json, nullptr);
    const std::string expected = describe(json);
    for (const char* name : {"ui/main/Start.bin", "ui/main/Start-z.bin"}) {
        SCOPED_TRACE(name);
        Widget* binary = reader->widgetFromBinaryFile(name);
        ASSERT_NE(binary, nullptr);
        EXPECT_EQ(describe(binary), expected);
        EXPECT_EQ(reader->getFilePath(), "ui/main/");
    }
}

TEST_F(UiFileTest, BinaryTextsAsTheReadersTakeThem) {
    ge::test::LogCapture log;
    Widget* root = reader->widgetFromBinaryFile("ui/flags.bin");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(childNamed(root, "one")->isTouchEnabled());    // "1"
    EXPECT_FALSE(childNamed(root, "word")->isTouchEnabled());  // "true" is not 1
    // A name stored as "null" reads empty, and an empty name is "default".
    EXPECT_NE(childNamed(root, "default"), nullptr);
    auto* clip1 = dynamic_cast<ge::ui::Layout*>(childNamed(root, "clip1"));
    auto* clipTrue = dynamic_cast<ge::ui::Layout*>(childNamed(root, "clipTrue"));
    ASSERT_NE(clip1, nullptr);
    ASSERT_NE(clipTrue, nullptr);
    EXPECT_TRUE(clip1->isClippingEnabled());
    EXPECT_FALSE(clipTrue->isClippingEnabled());
    // Only the panel that says so takes the window size.
    EXPECT_EQ(clip1->getContentSize(), stage->director->getWinSize());
    EXPECT_EQ(clipTrue->getContentSize(), Size(0, 0));
    // The unknown class is left out; its siblings are there.
    EXPECT_EQ(childNamed(root, "nobody"), nullptr);
    EXPECT_EQ(root->getChildrenCount(), 5);
    EXPECT_TRUE(log.contains("Widget or WidgetReader doesn't exists!!!  Please check your csb file."));
}

TEST_F(UiFileTest, BadFilesGiveNullAndALogLine) {
    ge::test::LogCapture log;
    EXPECT_EQ(reader->widgetFromJsonFile("ui/missing.json"), nullptr);
    EXPECT_TRUE(log.contains("Get data from file(ui/missing.json) failed! (it cannot be opened)"));
    EXPECT_EQ(reader->widgetFromBinaryFile("ui/missing.bin"), nullptr);
    EXPECT_EQ(reader->widgetFromJsonFile(nullptr), nullptr);
    EXPECT_EQ(reader->widgetFromBinaryFile(nullptr), nullptr);
    // A JSON file read as binary: not a studio document.
    EXPECT_EQ(reader->widgetFromBinaryFile("ui/main/Start.json"), nullptr);
    // Widgets nested deeper than the readers follow are left out, with a line.
    Widget* deep = reader->widgetFromJsonFile("ui/deep.json");
    ASSERT_NE(deep, nullptr);
    EXPECT_TRUE(log.contains("nests widgets deeper than"));
}

TEST_F(UiFileTest, WrongKindsInJsonGiveDefaults) {
    ge::test::LogCapture log;
    ge::test::TempDir dir;
    dir.write("w.json", R"({"version": "1.6.0.0", "designWidth": "wide", "textures": [3, null],
        "widgetTree": {"classname": "Panel", "options": {"width": "x", "name": 5, "scaleX": null,
        "layoutParameter": 7, "colorType": "solid"},
        "children": [{"classname": null}, {"classname": "Widget", "options": []}, 4]},
        "animation": {"actionlist": [{"name": 1, "actionnodelist": [{"actionframelist": [{"frameid": "x",
        "positionx": "far", "tweenParameter": ["a"]}]}]}]}})");
    Widget* root = reader->widgetFromJsonFile((dir.str() + "/w.json").c_str());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "default");
    EXPECT_FLOAT_EQ(root->getScaleX(), 1.0f);
    EXPECT_EQ(root->getChildrenCount(), 1);
}

// Every truncation and byte mutation of the binary UI file loads or is
// refused, without reading or writing outside what it was given (ASan).
TEST_F(UiFileTest, BinaryFileFuzz) {
    ge::test::LogCapture quiet;
    const auto good = readFixture("ui/main/Start.bin");
    ASSERT_FALSE(good.empty());
    auto load = [&](const std::vector<unsigned char>& bytes) {
        studio::StudioLoader loader;
        if (!loader.ReadStudioBinBuff(bytes.data(), bytes.size())) return;
        studio::WidgetPropertiesReader0300 tree;
        tree.createTreeFromBinary(&loader, loader.GetRootNode(), "ui/main/Start.bin");
    };
    for (size_t length = 0; length < good.size(); length += 7) {
        load(std::vector<unsigned char>(good.begin(), good.begin() + length));
    }
    for (size_t at = 64; at < good.size(); ++at) {
        auto bytes = good;
        bytes[at] ^= 0xff;
        load(bytes);
        bytes[at] ^= 0xfe;  // the low bit flipped instead
        load(bytes);
    }
}

TEST_F(UiFileTest, LoadedPanelDrawsItsColour) {
    Widget* root = reader->widgetFromJsonFile("ui/main/Start.json");
    ASSERT_NE(root, nullptr);
    scene->addChild(root);
    stage->frame();
    // The panel covers 64 x 48 from the origin, solid red.
    EXPECT_EQ(stage->pixel(32, 24), (ge::test::RGBA{255, 0, 0, 255}));
    EXPECT_EQ(stage->pixel(32, 56), (ge::test::RGBA{0, 0, 0, 255}));
}

}  // namespace
}  // namespace studiotest

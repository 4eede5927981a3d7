// Per-class widget readers, one table per reader with a column per stored
// form: the JSON UI file, its binary twin (tests/fixtures/studio/ui/
// readers.json and .bin) and an editor XML object written as its option
// table and read back.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "StudioFixture.h"
#include "core/FileUtils.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "studio/ButtonReader.h"
#include "studio/CheckBoxReader.h"
#include "studio/ImageViewReader.h"
#include "studio/LayoutReader.h"
#include "studio/ListViewReader.h"
#include "studio/LoadingBarReader.h"
#include "studio/PageViewReader.h"
#include "studio/ScrollViewReader.h"
#include "studio/SliderReader.h"
#include "studio/TextAtlasReader.h"
#include "studio/TextBMFontReader.h"
#include "studio/TextFieldReader.h"
#include "studio/TextReader.h"
#include "studio-nodes/CSLoader.h"
#include "studio/StudioXmlConverter.h"
#include "studio/WidgetPropertiesReader.h"
#include "studio-base/CsbDocument_generated.h"
#include "studio-base/CsbVerifier.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/Scale9Sprite.h"
#include "ui/Slider.h"
#include "text/Label.h"
#include "ui/Text.h"
#include "ui/TextField.h"

namespace studiotest {
namespace {

using ge::Rect;
using ge::Size;
using ge::ui::Button;
using ge::ui::CheckBox;
using ge::ui::ListView;
using ge::ui::LoadingBar;
using ge::ui::ScrollView;
using ge::ui::Slider;
using ge::ui::Widget;

class WidgetReadersTest : public StudioTest {
protected:
    void SetUp() override {
        StudioTest::SetUp();
        json = reader->widgetFromJsonFile("ui/readers.json");
        binary = reader->widgetFromBinaryFile("ui/readers.bin");
        ASSERT_NE(json, nullptr);
        ASSERT_NE(binary, nullptr);
    }
    template <class T>
    T* named(Widget* root, const std::string& name) {
        for (ge::Node* child : root->getChildren()) {
            if (child->getName() == name) return dynamic_cast<T*>(child);
        }
        return nullptr;
    }
    // An editor XML object through the reader's option table to a new widget.
    template <class T>
    T* fromXml(studio::WidgetReader* widgetReader, const char* className, const char* xml) {
        tinyxml2::XMLDocument document;
        EXPECT_EQ(document.Parse(xml), tinyxml2::XML_SUCCESS);
        builder.Clear();
        builder.Finish(widgetReader->createOptionsFromXml(document.FirstChildElement(), &builder));
        const auto* table = flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer());
        flatbuffers::Verifier verifier(builder.GetBufferPointer(), builder.GetSize());
        EXPECT_TRUE(studio::csb::verifyOptions(verifier, className, table));
        return dynamic_cast<T*>(widgetReader->createNodeFromFlatBuffers(table));
    }

    // The option table of an editor XML object, verified as its class's type.
    const flatbuffers::Table* tableFromXml(studio::WidgetReader* widgetReader, const char* className, const char* xml) {
        tinyxml2::XMLDocument document;
        EXPECT_EQ(document.Parse(xml), tinyxml2::XML_SUCCESS);
        builder.Clear();
        builder.Finish(widgetReader->createOptionsFromXml(document.FirstChildElement(), &builder));
        const auto* table = flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer());
        flatbuffers::Verifier verifier(builder.GetBufferPointer(), builder.GetSize());
        EXPECT_TRUE(studio::csb::verifyOptions(verifier, className, table));
        return table;
    }

    Widget* json = nullptr;
    Widget* binary = nullptr;
    flatbuffers::FlatBufferBuilder builder;
};

TEST_F(WidgetReadersTest, LoadingBar) {
    struct Row {
        const char* name;
        float jsonPercent;
        float binaryPercent;
        LoadingBar::Direction direction;
    };
    // JSON reads an absent percent as 100; the binary form keeps the bar's
    // own (100 for a new bar); out-of-range values are clamped or logged.
    const Row rows[] = {
        {"plain", 100, 100, LoadingBar::Direction::LEFT},
        {"half", 50, 50, LoadingBar::Direction::RIGHT},
        {"wild", 0, 0, LoadingBar::Direction::LEFT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* fromJson = named<LoadingBar>(json, row.name);
        auto* fromBinary = named<LoadingBar>(binary, row.name);
        ASSERT_NE(fromJson, nullptr);
        ASSERT_NE(fromBinary, nullptr);
        EXPECT_FLOAT_EQ(fromJson->getPercent(), row.jsonPercent);
        EXPECT_FLOAT_EQ(fromBinary->getPercent(), row.binaryPercent);
        EXPECT_EQ(fromJson->getDirection(), row.direction);
        EXPECT_EQ(fromBinary->getDirection(), row.direction);
    }
    // The local texture loads in both forms (8 x 8).
    EXPECT_EQ(named<LoadingBar>(json, "half")->getVirtualRendererSize(), ge::Size(8, 8));
    EXPECT_EQ(named<LoadingBar>(binary, "half")->getVirtualRendererSize(), ge::Size(8, 8));
    // Nine-slice without insets: (0, 0, 1, 1) from JSON, zero from binary.
    EXPECT_EQ(named<LoadingBar>(json, "nine")->getCapInsets(), Rect(0, 0, 1, 1));
    EXPECT_EQ(named<LoadingBar>(binary, "nine")->getCapInsets(), Rect(0, 0, 0, 0));

    // Editor XML: no "ProgressInfo" is 80; any "ProgressType" but
    // "Left_To_Right" is 1; a local image stays a file.
    auto* fromXml = this->fromXml<LoadingBar>(studio::LoadingBarReader::getInstance(), "LoadingBar",
        R"(<O Name="bar" ProgressType="Right_To_Left"><ImageFileData Type="Normal" Path="ui/main/a.png" Plist=""/></O>)");
    ASSERT_NE(fromXml, nullptr);
    EXPECT_FLOAT_EQ(fromXml->getPercent(), 80);
    EXPECT_EQ(fromXml->getDirection(), LoadingBar::Direction::RIGHT);
    EXPECT_EQ(fromXml->getVirtualRendererSize(), ge::Size(8, 8));
    auto* full = this->fromXml<LoadingBar>(studio::LoadingBarReader::getInstance(), "LoadingBar",
        R"(<O ProgressType="Left_To_Right" ProgressInfo="100"/>)");
    ASSERT_NE(full, nullptr);
    EXPECT_FLOAT_EQ(full->getPercent(), 100);
    EXPECT_EQ(full->getDirection(), LoadingBar::Direction::LEFT);
}

TEST_F(WidgetReadersTest, ImageView) {
    using ge::ui::ImageView;
    for (Widget* root : {json, binary}) {
        auto* image = named<ImageView>(root, "image");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getVirtualRendererSize(), ge::Size(8, 8));
    }
    // Nine-slice with no keys: JSON gives 80 x 80 and insets (0, 0, 1, 1).
    auto* nine = named<ImageView>(json, "image9");
    ASSERT_NE(nine, nullptr);
    EXPECT_TRUE(nine->isScale9Enabled());
    EXPECT_EQ(nine->getContentSize(), ge::Size(80, 80));
    EXPECT_EQ(nine->getCapInsets(), Rect(0, 0, 1, 1));
    EXPECT_TRUE(named<ImageView>(binary, "image9")->isScale9Enabled());
    // A binary resource node without its type (one child): no texture, no
    // read past the node.
    EXPECT_EQ(named<ImageView>(json, "short")->getVirtualRendererSize(), ge::Size(8, 8));
    EXPECT_EQ(named<ImageView>(binary, "short")->getVirtualRendererSize(), ge::Size(0, 0));
    // JSON sizes a nine-slice image from both keys, 80 for a missing one.
    EXPECT_EQ(named<ImageView>(json, "width9")->getContentSize(), ge::Size(30, 80));
    EXPECT_EQ(named<ImageView>(json, "size9")->getContentSize(), ge::Size(30, 20));

    // Editor XML: nine-slice size only with "Scale9Enable" "True"; a local
    // image stays a file.
    auto* fromXml = this->fromXml<ImageView>(studio::ImageViewReader::getInstance(), "ImageView",
        R"(<O Scale9Enable="True" Scale9OriginX="1" Scale9OriginY="1" Scale9Width="2" Scale9Height="2">
             <Size X="30" Y="20"/><FileData Type="Normal" Path="ui/main/a.png" Plist=""/></O>)");
    ASSERT_NE(fromXml, nullptr);
    EXPECT_EQ(fromXml->getVirtualRendererSize(), ge::Size(8, 8));
    EXPECT_TRUE(fromXml->isScale9Enabled());
    EXPECT_EQ(fromXml->getContentSize(), ge::Size(30, 20));
    EXPECT_EQ(fromXml->getCapInsets(), Rect(1, 1, 2, 2));
    auto* plain = this->fromXml<ImageView>(studio::ImageViewReader::getInstance(), "ImageView",
        R"(<O Scale9Enable="False"><Size X="30" Y="20"/></O>)");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->isScale9Enabled());
}

TEST_F(WidgetReadersTest, LoadingBarAtHalfFillsTheLeftHalf) {
    ge::test::TempDir dir;
    // A sprite frame of the loaded sheet: "red.png" of ui/main/a.plist.
    ge::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("ui/main/a.plist");
    const std::string framed = dir.write("framed.json", R"({"version": "1.6.0.0", "widgetTree": {"classname": "LoadingBar",
        "options": {"percent": 50, "scaleX": 4, "scaleY": 4, "anchorPointX": 0, "anchorPointY": 0,
        "textureData": {"path": "red.png", "resourceType": 1}}}})");
    Widget* bar = reader->widgetFromJsonFile(framed.c_str());
    ASSERT_NE(bar, nullptr);
    scene->addChild(bar);
    stage->frame();
    // 8 x 8 scaled by 4 from the origin: red over x 0..16, nothing from 16.
    EXPECT_EQ(stage->pixel(8, 16), (ge::test::RGBA{255, 0, 0, 255}));
    EXPECT_EQ(stage->pixel(24, 16), (ge::test::RGBA{0, 0, 0, 255}));
}

bool hasTexture(ge::Sprite* sprite) { return sprite && sprite->getContentSize() != Size::ZERO; }

TEST_F(WidgetReadersTest, Button) {
    for (Widget* root : {json, binary}) {
        SCOPED_TRACE(root == json ? "json" : "binary");
        // Nine-slice off: the stored insets and size are not applied.
        auto* button = named<Button>(root, "button");
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isScale9Enabled());
        EXPECT_EQ(button->getCapInsetsNormalRenderer(), Rect::ZERO);
        EXPECT_EQ(button->getVirtualRendererSize(), Size(8, 8));
        EXPECT_EQ(button->getTitleText(), "OK");
        EXPECT_EQ(button->getTitleColor(), ge::Color3B(10, 255, 255));
        // Nine-slice with only a width: insets are set (zero by default).
        auto* nine = named<Button>(root, "button9");
        ASSERT_NE(nine, nullptr);
        EXPECT_TRUE(nine->isScale9Enabled());
        EXPECT_EQ(nine->getCapInsetsNormalRenderer(), Rect::ZERO);
        EXPECT_FLOAT_EQ(nine->getTitleFontSize(), 20);
        EXPECT_EQ(named<Button>(root, "buttonTrue")->getTitleColor(), ge::Color3B::WHITE);
    }
    // JSON: no "fontSize" is 14, a size needs both keys; binary: a lone
    // width is applied with a height of 0, the font size is left alone.
    EXPECT_FLOAT_EQ(named<Button>(json, "button")->getTitleFontSize(), 14);
    EXPECT_FLOAT_EQ(named<Button>(binary, "button")->getTitleFontSize(), Button::create()->getTitleFontSize());
    EXPECT_EQ(named<Button>(json, "button9")->getContentSize(), Size(11, 12));
    EXPECT_EQ(named<Button>(binary, "button9")->getContentSize(), Size(30, 0));
    // Binary booleans: only "1" is true.
    EXPECT_TRUE(named<Button>(binary, "buttonOne")->isScale9Enabled());
    EXPECT_FALSE(named<Button>(binary, "buttonTrue")->isScale9Enabled());

    // Editor XML: no "FontSize" stores 14; "DisplayState" "False" is not
    // bright and disabled; a local image stays a file.
    auto* reader = studio::ButtonReader::getInstance();
    const auto* table = tableFromXml(reader, "Button", R"(<O ButtonText="Go" DisplayState="False">
        <TextColor R="1" G="2" B="3"/><NormalFileData Type="Normal" Path="ui/main/a.png" Plist=""/></O>)");
    EXPECT_EQ(reinterpret_cast<const studio::csb::ButtonOptions*>(table)->fontSize(), 14);
    auto* fromXml = dynamic_cast<Button*>(reader->createNodeFromFlatBuffers(table));
    ASSERT_NE(fromXml, nullptr);
    EXPECT_FLOAT_EQ(fromXml->getTitleFontSize(), 14);
    EXPECT_EQ(fromXml->getTitleText(), "Go");
    EXPECT_EQ(fromXml->getTitleColor(), ge::Color3B(1, 2, 3));
    EXPECT_FALSE(fromXml->isBright());
    EXPECT_FALSE(fromXml->isEnabled());
    EXPECT_EQ(fromXml->getRendererNormal()->getContentSize(), Size(8, 8));
    // Scale9 off: the "Size" is not the nine-slice size; shown by default.
    table = tableFromXml(reader, "Button", R"(<O Scale9OriginX="2"><Size X="30" Y="20"/></O>)");
    const auto* options = reinterpret_cast<const studio::csb::ButtonOptions*>(table);
    EXPECT_EQ(options->scale9Size()->width(), 0);
    EXPECT_FALSE(options->scale9Enabled());
    auto* plain = dynamic_cast<Button*>(reader->createNodeFromFlatBuffers(table));
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->isBright());
    EXPECT_TRUE(plain->isEnabled());
    EXPECT_EQ(plain->getCapInsetsNormalRenderer(), Rect::ZERO);
    auto* nine = dynamic_cast<Button*>(reader->createNodeFromFlatBuffers(tableFromXml(reader, "Button",
        R"(<O Scale9Enable="True" Scale9OriginX="1" Scale9OriginY="1" Scale9Width="2" Scale9Height="2">
             <Size X="30" Y="20"/><NormalFileData Type="Normal" Path="ui/main/a.png" Plist=""/></O>)")));
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(nine->getContentSize(), Size(30, 20));
    EXPECT_EQ(nine->getCapInsetsNormalRenderer(), Rect(1, 1, 2, 2));

    // A sheet is recorded for a sprite-frame image, never for the font.
    studio::StudioXmlConverter* converter = studio::StudioXmlConverter::getInstance();
    tableFromXml(reader, "Button", R"(<O><FontResource Type="PlistSubImage" Path="f.ttf" Plist="x.plist"/></O>)");
    EXPECT_TRUE(converter->_spriteSheets.empty());
    tableFromXml(reader, "Button", R"(<O><NormalFileData Type="PlistSubImage" Path="red.png" Plist="x.plist"/></O>)");
    EXPECT_EQ(converter->_spriteSheets.size(), 1u);
    studio::StudioXmlConverter::destroyInstance();
}

TEST_F(WidgetReadersTest, CheckBox) {
    for (Widget* root : {json, binary}) {
        SCOPED_TRACE(root == json ? "json" : "binary");
        auto* box = named<CheckBox>(root, "check");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(hasTexture(box->getRendererBackground()));
        // Resource type 7 names nothing.
        EXPECT_FALSE(hasTexture(box->getRendererFrontCrossDisabled()));
        // Only the option table holds the checked state.
        EXPECT_EQ(box->isSelected(), CheckBox::create()->isSelected());
    }
    // A 2-character binary path is no image.
    EXPECT_FALSE(hasTexture(named<CheckBox>(binary, "check")->getRendererFrontCross()));

    auto* reader = studio::CheckBoxReader::getInstance();
    studio::StudioXmlConverter* converter = studio::StudioXmlConverter::getInstance();
    struct Row {
        const char* xml;
        bool selected;
        bool enabled;
    };
    // No "CheckedState" is unchecked; "MarkedSubImage" is a file (type 0)
    // whether or not the conversion is for direct loading.
    const Row rows[] = {
        {R"(<O><NormalBackFileData Type="MarkedSubImage" Path="ui/main/a.png" Plist="x.plist"/></O>)", false, true},
        {R"(<O CheckedState="True" DisplayState="False"/>)", true, false},
    };
    for (bool simulator : {false, true}) {
        converter->_simulatorMode = simulator;
        for (const Row& row : rows) {
            SCOPED_TRACE(row.xml);
            const auto* table = tableFromXml(reader, "CheckBox", row.xml);
            EXPECT_EQ(reinterpret_cast<const studio::csb::CheckBoxOptions*>(table)->backGroundBoxData()->resourceType(), 0);
            auto* box = dynamic_cast<CheckBox*>(reader->createNodeFromFlatBuffers(table));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->isSelected(), row.selected);
            EXPECT_EQ(box->isEnabled(), row.enabled);
            EXPECT_EQ(box->isBright(), row.enabled);
        }
    }
    EXPECT_TRUE(converter->_spriteSheets.empty());
    studio::StudioXmlConverter::destroyInstance();
}

TEST_F(WidgetReadersTest, Slider) {
    // Nine-slice without a length: 290 wide from JSON, 0 from binary.
    EXPECT_FLOAT_EQ(named<Slider>(json, "slider9")->getContentSize().width, 290);
    EXPECT_FLOAT_EQ(named<Slider>(binary, "slider9")->getContentSize().width, 0);
    for (Widget* root : {json, binary}) {
        SCOPED_TRACE(root == json ? "json" : "binary");
        EXPECT_EQ(named<Slider>(root, "slider9")->getPercent(), 30);
        // A length without nine-slice changes nothing: the bar's own width.
        auto* plain = named<Slider>(root, "sliderLength");
        ASSERT_NE(plain, nullptr);
        EXPECT_FLOAT_EQ(plain->getContentSize().width, 8);
    }
    EXPECT_EQ(named<Slider>(json, "sliderLength")->getPercent(), 0);

    auto* reader = studio::SliderReader::getInstance();
    // No "PercentInfo" stores 0, read back as 0; "DisplayState" "False" is
    // not bright and disabled.
    auto* fromXml = dynamic_cast<Slider*>(reader->createNodeFromFlatBuffers(tableFromXml(reader, "Slider",
        R"(<O DisplayState="False"><BackGroundData Type="Normal" Path="ui/main/a.png" Plist=""/></O>)")));
    ASSERT_NE(fromXml, nullptr);
    EXPECT_EQ(fromXml->getPercent(), 0);
    EXPECT_FALSE(fromXml->isBright());
    EXPECT_FALSE(fromXml->isEnabled());
    EXPECT_EQ(fromXml->getVirtualRendererSize(), Size(8, 8));
    // A table without a percent reads 50.
    builder.Clear();
    builder.Finish(studio::csb::CreateSliderOptions(builder));
    auto* bare = dynamic_cast<Slider*>(
        reader->createNodeFromFlatBuffers(flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer())));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getPercent(), 50);
    EXPECT_TRUE(bare->isEnabled());
}

TEST_F(WidgetReadersTest, ScrollView) {
    struct Row {
        const char* name;
        ScrollView::Direction jsonDirection;
        ScrollView::Direction binaryDirection;
        Size jsonInner;
        bool bounce;
    };
    // JSON defaults are 200 x 200 and vertical; the binary form leaves what
    // it does not store. 2.9 is 2; bad codes and sizes are kept out.
    const Row rows[] = {
        {"scroll", ScrollView::Direction::VERTICAL, ScrollView::Direction::VERTICAL, Size(200, 200), false},
        {"scroll29", ScrollView::Direction::HORIZONTAL, ScrollView::Direction::HORIZONTAL, Size(300, 250), true},
        {"scrollWild", ScrollView::Direction::VERTICAL, ScrollView::Direction::VERTICAL, Size(200, 200), false},
    };
    const Size fresh = ScrollView::create()->getInnerContainerSize();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* fromJson = named<ScrollView>(json, row.name);
        auto* fromBinary = named<ScrollView>(binary, row.name);
        ASSERT_NE(fromJson, nullptr);
        ASSERT_NE(fromBinary, nullptr);
        EXPECT_EQ(fromJson->getDirection(), row.jsonDirection);
        EXPECT_EQ(fromBinary->getDirection(), row.binaryDirection);
        EXPECT_EQ(fromJson->getInnerContainerSize(), row.jsonInner);
        EXPECT_EQ(fromJson->isBounceEnabled(), row.bounce);
        EXPECT_EQ(fromBinary->isBounceEnabled(), row.bounce);
    }
    EXPECT_EQ(named<ScrollView>(binary, "scroll29")->getInnerContainerSize(), Size(300, 250));
    EXPECT_EQ(named<ScrollView>(binary, "scrollWild")->getInnerContainerSize(), fresh);

    // Editor XML: no "InnerNodeSize" is 200 x 300, no direction is none;
    // "Vertical_Horizontal" is both.
    auto* reader = studio::ScrollViewReader::getInstance();
    const auto* table = tableFromXml(reader, "ScrollView", "<O/>");
    const auto* options = reinterpret_cast<const studio::csb::ScrollViewOptions*>(table);
    EXPECT_EQ(options->innerSize()->width(), 200);
    EXPECT_EQ(options->innerSize()->height(), 300);
    auto* view = dynamic_cast<ScrollView*>(reader->createNodeFromFlatBuffers(table));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getDirection(), ScrollView::Direction::NONE);
    EXPECT_EQ(view->getInnerContainerSize(), Size(200, 300));
    view = dynamic_cast<ScrollView*>(reader->createNodeFromFlatBuffers(tableFromXml(reader, "ScrollView",
        R"(<O ScrollDirectionType="Vertical_Horizontal" IsBounceEnabled="True"><InnerNodeSize Width="50" Height="60"/></O>)")));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getDirection(), ScrollView::Direction::BOTH);
    EXPECT_TRUE(view->isBounceEnabled());
    EXPECT_EQ(view->getInnerContainerSize(), Size(50, 60));
}

TEST_F(WidgetReadersTest, ListView) {
    for (Widget* root : {json, binary}) {
        SCOPED_TRACE(root == json ? "json" : "binary");
        // Direction 3 and gravity 7 are ignored: the list's own remain.
        auto* odd = named<ListView>(root, "list3");
        ASSERT_NE(odd, nullptr);
        EXPECT_EQ(odd->getDirection(), ScrollView::Direction::VERTICAL);
        EXPECT_EQ(odd->getGravity(), ListView::Gravity::CENTER_VERTICAL);
        auto* items = named<ListView>(root, "items");
        ASSERT_NE(items, nullptr);
        EXPECT_EQ(items->getDirection(), ScrollView::Direction::VERTICAL);
        EXPECT_EQ(items->getGravity(), ListView::Gravity::CENTER_HORIZONTAL);
        EXPECT_FLOAT_EQ(items->getItemsMargin(), 12.5f);
    }
    // JSON without list keys: horizontal with gravity 3 (top).
    auto* plain = named<ListView>(json, "list");
    EXPECT_EQ(plain->getDirection(), ScrollView::Direction::HORIZONTAL);
    EXPECT_EQ(plain->getLayoutType(), ge::ui::Layout::Type::HORIZONTAL);
    EXPECT_EQ(plain->getGravity(), ListView::Gravity::TOP);
    EXPECT_FLOAT_EQ(plain->getItemsMargin(), 0);

    // Option tables: direction and gravity from their texts.
    auto* reader = studio::ListViewReader::getInstance();
    struct Row {
        const char* xml;
        ScrollView::Direction direction;
        ListView::Gravity gravity;
        float margin;
    };
    const Row rows[] = {
        {R"(<O VerticalType="Align_Bottom" ScrollDirectionType="Vertical"/>)", ScrollView::Direction::HORIZONTAL,
         ListView::Gravity::BOTTOM, 0},
        {R"(<O DirectionType="Vertical" ItemMargin="12.5"/>)", ScrollView::Direction::VERTICAL, ListView::Gravity::LEFT, 12},
        {R"(<O DirectionType="Horizontal" HorizontalType="Align_Right"/>)", ScrollView::Direction::VERTICAL,
         ListView::Gravity::CENTER_VERTICAL, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xml);
        const auto* table = tableFromXml(reader, "ListView", row.xml);
        EXPECT_EQ(reinterpret_cast<const studio::csb::ListViewOptions*>(table)->direction(), 0);
        auto* list = dynamic_cast<ListView*>(reader->createNodeFromFlatBuffers(table));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->getDirection(), row.direction);
        EXPECT_EQ(list->getGravity(), row.gravity);
        EXPECT_FLOAT_EQ(list->getItemsMargin(), row.margin);
    }
}

TEST_F(WidgetReadersTest, ListViewItemsLayOutAsInCode) {
    // The same list built with the same setters in code.
    ListView* coded = ListView::create();
    coded->ignoreContentAdaptWithSize(false);
    coded->setContentSize(Size(40, 60));
    coded->setDirection(ScrollView::Direction::VERTICAL);
    coded->setGravity(ListView::Gravity::CENTER_HORIZONTAL);
    coded->setItemsMargin(12.5f);
    for (int i = 0; i < 3; ++i) {
        Widget* item = Widget::create();
        item->ignoreContentAdaptWithSize(false);
        item->setContentSize(Size(10.0f + 2.0f * static_cast<float>(i), 8));
        coded->pushBackCustomItem(item);
    }
    // The file's list is vertical, the list's own direction, and stores no
    // layout type: it still lays its items out in a column.
    scene->addChild(coded);
    scene->addChild(json);
    scene->addChild(binary);
    stage->frame();
    for (Widget* root : {json, binary}) {
        SCOPED_TRACE(root == json ? "json" : "binary");
        auto* loaded = named<ListView>(root, "items");
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(loaded->getItems().size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(loaded->getItems().at(i)->getPosition(), coded->getItems().at(i)->getPosition()) << i;
        }
        EXPECT_EQ(loaded->getInnerContainerSize(), coded->getInnerContainerSize());
    }
    // Not all at one place: the margin and gravity took part.
    EXPECT_NE(coded->getItems().at(0)->getPosition(), coded->getItems().at(1)->getPosition());
}

TEST_F(WidgetReadersTest, PageView) {
    using ge::ui::PageView;
    for (Widget* root : {json, binary}) ASSERT_NE(named<PageView>(root, "pages"), nullptr);
    auto* pages = named<PageView>(json, "pages");
    EXPECT_EQ(pages->getBackGroundColorType(), ge::ui::Layout::BackGroundColorType::SOLID);
    EXPECT_EQ(pages->getBackGroundColor(), ge::Color3B(150, 150, 100));
    EXPECT_EQ(pages->getBackGroundEndColor(), ge::Color3B(255, 150, 100));
    EXPECT_EQ(pages->getBackGroundColorOpacity(), 100);

    // One editor object as a page table and as a panel table: the same
    // properties, only the node class differs.
    const char* xml = R"(<O ClipAble="True" ComboBoxIndex="1" BackColorAlpha="90"><Size X="30" Y="20"/>
        <SingleColor R="1" G="2" B="3"/></O>)";
    auto* page = dynamic_cast<PageView*>(studio::PageViewReader::getInstance()->createNodeFromFlatBuffers(
        tableFromXml(studio::PageViewReader::getInstance(), "PageView", xml)));
    auto* panel = dynamic_cast<ge::ui::Layout*>(studio::LayoutReader::getInstance()->createNodeFromFlatBuffers(
        tableFromXml(studio::LayoutReader::getInstance(), "Panel", xml)));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(panel, nullptr);
    for (ge::ui::Layout* each : {static_cast<ge::ui::Layout*>(page), panel}) {
        EXPECT_TRUE(each->isClippingEnabled());
        EXPECT_EQ(each->getBackGroundColor(), ge::Color3B(1, 2, 3));
        EXPECT_EQ(each->getBackGroundColorOpacity(), 90);
        EXPECT_EQ(each->getContentSize(), Size(30, 20));
    }
}

TEST_F(WidgetReadersTest, ButtonFromAnEditorFileIsRedAtItsCentre) {
    // An editor XML file converted to a studio document and loaded: the
    // local red image is read as a file, not as a sprite frame.
    ge::test::TempDir dir;
    ge::FileUtils::getInstance()->addSearchPath(dir.str(), true);
    dir.write("button.csd", R"(<GameFile><Content ctype="GameProjectContent"><Content>
      <ObjectData Name="root"><Size X="64" Y="64"/><Children>
        <AbstractNodeData Name="button" ctype="ButtonObjectData">
          <Position X="32" Y="32"/><Scale ScaleX="4" ScaleY="4"/><AnchorPoint ScaleX="0.5" ScaleY="0.5"/>
          <NormalFileData Type="Normal" Path="ui/main/a.png" Plist=""/>
        </AbstractNodeData>
      </Children></ObjectData></Content></Content></GameFile>)");
    ge::Node* root = ge::CSLoader::getInstance()->createNodeWithFlatBuffersForSimulator("button.csd");
    ASSERT_NE(root, nullptr);
    auto* button = dynamic_cast<Button*>(root->getChildByName("button"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isBright());
    scene->addChild(root);
    stage->frame();
    EXPECT_EQ(stage->pixel(32, 32), (ge::test::RGBA{255, 0, 0, 255}));
    // 8 x 8 scaled by 4 around the centre: nothing beyond 16 pixels out.
    EXPECT_EQ(stage->pixel(4, 32), (ge::test::RGBA{0, 0, 0, 255}));
    root->removeFromParent();
    ge::CSLoader::destroyInstance();
    studio::StudioXmlConverter::destroyInstance();
}

TEST_F(WidgetReadersTest, Text) {
    using ge::ui::Text;
    const Size fresh = Text::create()->getTextAreaSize();
    // No keys: JSON sets 20 and "Text Label"; the binary form sets nothing.
    auto* plain = named<Text>(json, "text");
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(plain->getFontSize(), 20);
    EXPECT_EQ(plain->getString(), "Text Label");
    EXPECT_EQ(plain->getTextAreaSize(), fresh);
    EXPECT_EQ(named<Text>(binary, "text")->getString(), Text::create()->getString());
    // One area side: JSON leaves the area, binary sets that side. Touch
    // scaling stored as 1: only the JSON literal true is on, binary "1" is.
    auto* oneSide = named<Text>(json, "textArea");
    EXPECT_EQ(oneSide->getTextAreaSize(), fresh);
    EXPECT_FALSE(oneSide->isTouchScaleChangeEnabled());
    EXPECT_EQ(named<Text>(binary, "textArea")->getTextAreaSize(), Size(120, fresh.height));
    EXPECT_TRUE(named<Text>(binary, "textArea")->isTouchScaleChangeEnabled());
    // Alignment 7 and a negative area side are kept out.
    for (Widget* root : {json, binary}) {
        auto* aligned = named<Text>(root, "textAlign");
        ASSERT_NE(aligned, nullptr);
        EXPECT_EQ(aligned->getTextHorizontalAlignment(), ge::TextHAlignment::RIGHT);
        EXPECT_EQ(aligned->getTextVerticalAlignment(), Text::create()->getTextVerticalAlignment());
    }
    EXPECT_EQ(named<Text>(json, "textAlign")->getTextAreaSize(), fresh);
    EXPECT_EQ(named<Text>(binary, "textAlign")->getTextAreaSize(), Size(50, fresh.height));

    // A font beside the UI file is used from there; another name is a
    // system font's.
    ge::test::TempDir dir;
    std::ifstream font(std::string(GE_TEST_FIXTURES) + "/fonts/mono.ttf", std::ios::binary);
    dir.write("f.ttf", std::string(std::istreambuf_iterator<char>(font), std::istreambuf_iterator<char>()));
    const std::string file = dir.write("fonts.json", R"({"version": "1.6.0.0", "widgetTree": {"classname": "Panel",
        "options": {}, "children": [{"classname": "Label", "options": {"name": "here", "fontName": "f.ttf"}, "children": []},
        {"classname": "Label", "options": {"name": "system", "fontName": "g.ttf"}, "children": []}]}})");
    Widget* fonts = reader->widgetFromJsonFile(file.c_str());
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(named<Text>(fonts, "here")->getFontName(), dir.str() + "/f.ttf");
    EXPECT_EQ(named<Text>(fonts, "system")->getFontName(), "g.ttf");

    auto* textReader = studio::TextReader::getInstance();
    struct Row {
        const char* xml;
        int storedFontSize;
        ge::TextHAlignment horizontal;
        Size area;
        bool ignoresSize;
        Size size;
    };
    // No "FontSize" stores 20; "HT_Justify" is left; area 0 x 0 leaves the
    // widget's, 100 x 0 is set; a custom size takes the stored size.
    const Row rows[] = {
        {R"(<O HorizontalAlignmentType="HT_Justify"><Size X="30" Y="9"/></O>)", 20, ge::TextHAlignment::LEFT, fresh, true,
         Size::ZERO},
        {R"(<O FontSize="12" HorizontalAlignmentType="HT_Right" AreaWidth="100" IsCustomSize="True"><Size X="30" Y="9"/></O>)",
         12, ge::TextHAlignment::RIGHT, Size(100, 0), false, Size(30, 9)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xml);
        const auto* table = tableFromXml(textReader, "Text", row.xml);
        EXPECT_EQ(reinterpret_cast<const studio::csb::TextOptions*>(table)->fontSize(), row.storedFontSize);
        auto* text = dynamic_cast<Text*>(textReader->createNodeFromFlatBuffers(table));
        ASSERT_NE(text, nullptr);
        EXPECT_FLOAT_EQ(text->getFontSize(), static_cast<float>(row.storedFontSize));
        EXPECT_EQ(text->getString(), "Text Label");
        EXPECT_EQ(text->getTextHorizontalAlignment(), row.horizontal);
        EXPECT_EQ(text->getTextAreaSize(), row.area);
        EXPECT_EQ(text->isIgnoreContentAdaptWithSize(), row.ignoresSize);
        if (!row.ignoresSize) {
            EXPECT_EQ(text->getContentSize(), row.size);
        }
    }
    // A table without a font size sets 0.
    builder.Clear();
    builder.Finish(studio::csb::CreateTextOptions(builder));
    auto* bare = dynamic_cast<Text*>(
        textReader->createNodeFromFlatBuffers(flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer())));
    ASSERT_NE(bare, nullptr);
    EXPECT_FLOAT_EQ(bare->getFontSize(), 0);
}

TEST_F(WidgetReadersTest, TextAtlas) {
    using ge::ui::TextAtlas;
    // JSON defaults: "12345678" in 24 x 32 cells; binary: no text.
    auto* defaults = named<TextAtlas>(json, "atlas");
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->getString(), "12345678");
    EXPECT_EQ(defaults->getContentSize(), Size(8 * 24, 32));
    EXPECT_EQ(named<TextAtlas>(binary, "atlas")->getString(), "");
    // A binary cell width of "24.9" is 24 (JSON reads that text as absent: 24).
    for (Widget* root : {json, binary}) {
        SCOPED_TRACE(root == json ? "json" : "binary");
        EXPECT_EQ(named<TextAtlas>(root, "atlas249")->getContentSize(), Size(2 * 24, 32));
        // A sprite-frame char map and a negative cell leave the label as made.
        EXPECT_EQ(named<TextAtlas>(root, "atlasSheet")->getString(), "");
        EXPECT_EQ(named<TextAtlas>(root, "atlasBad")->getString(), "");
    }
    // Only the JSON form names the refused char map in the log.
    {
        ge::test::LogCapture log;
        ge::test::TempDir dir;
        const std::string file = dir.write("sheet.json", R"({"version": "1.6.0.0", "widgetTree": {"classname": "LabelAtlas",
            "options": {"charMapFileData": {"path": "d.png", "resourceType": 1}}}})");
        ASSERT_NE(reader->widgetFromJsonFile(file.c_str()), nullptr);
        EXPECT_TRUE(log.contains("Wrong res type of LabelAtlas!"));
    }

    auto* atlasReader = studio::TextAtlasReader::getInstance();
    // No "LabelText" writes "0123456789"; no cell attributes write nothing.
    const auto* table = tableFromXml(atlasReader, "TextAtlas", R"(<O StartChar="0"><LabelAtlasFileImage_CNB
        Type="Normal" Path="ui/main/digits.png"/></O>)");
    const auto* options = reinterpret_cast<const studio::csb::TextAtlasOptions*>(table);
    EXPECT_EQ(options->stringValue()->str(), "0123456789");
    EXPECT_EQ(options->itemWidth(), 0);
    auto* fromXml = dynamic_cast<TextAtlas*>(atlasReader->createNodeFromFlatBuffers(tableFromXml(atlasReader, "TextAtlas",
        R"(<O LabelText="123" StartChar="0" CharWidth="24" CharHeight="32"><LabelAtlasFileImage_CNB Type="Normal"
             Path="ui/main/digits.png"/></O>)")));
    ASSERT_NE(fromXml, nullptr);
    EXPECT_EQ(fromXml->getString(), "123");
    EXPECT_EQ(fromXml->getContentSize(), Size(3 * 24, 32));
}

TEST_F(WidgetReadersTest, TextBMFont) {
    using ge::ui::TextBMFont;
    auto shows = [](TextBMFont* label) { return label->getVirtualRendererSize().width > 0; };
    // Text stored before the font is shown in it, in both forms.
    for (Widget* root : {json, binary}) {
        SCOPED_TRACE(root == json ? "json" : "binary");
        auto* label = named<TextBMFont>(root, "bm");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getString(), "01");
        EXPECT_TRUE(shows(label));
    }
    // A font of resource type 1: JSON takes the path anyway; binary takes
    // no font and holds the text.
    EXPECT_TRUE(shows(named<TextBMFont>(json, "bmSheet")));
    EXPECT_FALSE(shows(named<TextBMFont>(binary, "bmSheet")));
    EXPECT_EQ(named<TextBMFont>(binary, "bmSheet")->getString(), "01");
    // No text: JSON shows "Text Label"; binary sets none.
    EXPECT_EQ(named<TextBMFont>(json, "bmNoText")->getString(), "Text Label");
    EXPECT_EQ(named<TextBMFont>(binary, "bmNoText")->getString(), TextBMFont::create()->getString());

    auto* fontReader = studio::TextBMFontReader::getInstance();
    const auto* table = tableFromXml(fontReader, "TextBMFont",
                                     R"(<O><LabelBMFontFile_CNB Type="Normal" Path="ui/main/sans.fnt" Plist=""/></O>)");
    EXPECT_EQ(reinterpret_cast<const studio::csb::TextBMFontOptions*>(table)->text()->str(), "Fnt Text Label");
    auto* fromXml = dynamic_cast<TextBMFont*>(fontReader->createNodeFromFlatBuffers(
        tableFromXml(fontReader, "TextBMFont", R"(<O LabelText="10"><LabelBMFontFile_CNB Path="ui/main/sans.fnt"/></O>)")));
    ASSERT_NE(fromXml, nullptr);
    EXPECT_EQ(fromXml->getString(), "10");
    EXPECT_TRUE(shows(fromXml));
}

TEST_F(WidgetReadersTest, TextField) {
    using ge::ui::TextField;
    // What the field draws: the text, its mask, or the place-holder.
    auto shown = [](TextField* field) {
        return static_cast<ge::Label*>(field->getVirtualRenderer())->ge::Label::getString();
    };
    const TextField* fresh = TextField::create();
    // No keys: JSON sets "Text Tield" at 20 with both flags off; binary
    // sets nothing.
    auto* plain = named<TextField>(json, "field");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getString(), "Text Tield");
    EXPECT_EQ(plain->getFontSize(), 20);
    EXPECT_EQ(plain->getPlaceHolder(), fresh->getPlaceHolder());
    EXPECT_FALSE(plain->isMaxLengthEnabled());
    EXPECT_FALSE(plain->isPasswordEnabled());
    EXPECT_EQ(named<TextField>(binary, "field")->getString(), fresh->getString());
    EXPECT_EQ(named<TextField>(binary, "field")->getFontSize(), fresh->getFontSize());
    // A null place-holder is JSON's "input words here".
    EXPECT_EQ(named<TextField>(json, "fieldNullHolder")->getPlaceHolder(), "input words here");

    for (Widget* root : {json, binary}) {
        SCOPED_TRACE(root == json ? "json" : "binary");
        // Four characters of accented text (five bytes), masked with "#".
        auto* limits = named<TextField>(root, "fieldLimits");
        ASSERT_NE(limits, nullptr);
        EXPECT_EQ(limits->getPlaceHolder(), "name");
        EXPECT_EQ(limits->getString(), "h\xC3\xA9ll");
        EXPECT_EQ(shown(limits), "####");
        EXPECT_EQ(limits->getFontSize(), 14);
        EXPECT_EQ(limits->getFontName(), "Arial");
        EXPECT_EQ(limits->getTouchSize(), Size(30, 20));
        EXPECT_TRUE(limits->isMaxLengthEnabled());
        EXPECT_EQ(limits->getMaxLength(), 4);
        EXPECT_STREQ(limits->getPasswordStyleText(), "#");
        // Flags off: the text stays whole and unmasked.
        auto* off = named<TextField>(root, "fieldOff");
        EXPECT_EQ(off->getString(), "abcdef");
        EXPECT_EQ(shown(off), "abcdef");
        EXPECT_FALSE(off->isPasswordEnabled());
        // A negative limit leaves no text and nothing broken.
        EXPECT_EQ(named<TextField>(root, "fieldNegative")->getString(), "");
    }
    // The limit and the style: JSON reads them only under their flags,
    // binary whenever stored.
    EXPECT_EQ(named<TextField>(json, "fieldOff")->getMaxLength(), fresh->getMaxLength());
    EXPECT_STREQ(named<TextField>(json, "fieldOff")->getPasswordStyleText(), fresh->getPasswordStyleText());
    EXPECT_EQ(named<TextField>(binary, "fieldOff")->getMaxLength(), 2);
    EXPECT_STREQ(named<TextField>(binary, "fieldOff")->getPasswordStyleText(), "#");

    // Text that is not UTF-8: a field without that text, no crash.
    ge::test::TempDir dir;
    const std::string file = dir.write("bad.json", "{\"version\": \"1.6.0.0\", \"widgetTree\": {\"classname\": \"TextField\","
                                                   " \"options\": {\"text\": \"\xC3\xA9\xFF\xC3\", \"maxLengthEnable\": true,"
                                                   " \"maxLength\": 1}}}");
    auto* bad = dynamic_cast<TextField*>(reader->widgetFromJsonFile(file.c_str()));
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->getString(), "");

    auto* fieldReader = studio::TextFieldReader::getInstance();
    struct Row {
        const char* xml;
        const char* placeHolder;
        int fontSize;
        int maxLength;
        bool password;
        const char* fontName;
    };
    // Defaults "Text Field", 20 and a limit of 10; "True" exactly turns a
    // flag on; the font resource's path replaces the font name.
    const Row rows[] = {
        {R"(<O><Size X="40" Y="12"/></O>)", "Text Field", 20, 10, false, ""},
        {R"(<O PlaceHolderText="who" FontSize="9" FontName="Sans" MaxLengthEnable="True" MaxLengthText="3"
             PasswordEnable="true" IsCustomSize="True"><Size X="40" Y="12"/><FontResource Path="a.ttf"/>
             <FontResource Type="Normal" Path="fonts/b.ttf"/></O>)",
         "who", 9, 3, false, "fonts/b.ttf"},
        {R"(<O PasswordEnable="True" PasswordStyleText="%"><Size X="40" Y="12"/></O>)", "Text Field", 20, 10, true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xml);
        const auto* table = tableFromXml(fieldReader, "TextField", row.xml);
        const auto* options = reinterpret_cast<const studio::csb::TextFieldOptions*>(table);
        EXPECT_EQ(options->placeHolder()->str(), row.placeHolder);
        EXPECT_EQ(options->fontSize(), row.fontSize);
        EXPECT_EQ(options->maxLength(), row.maxLength);
        EXPECT_EQ(options->passwordEnabled(), row.password);
        EXPECT_EQ(options->areaWidth(), 0);
        auto* field = dynamic_cast<TextField*>(fieldReader->createNodeFromFlatBuffers(table));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->getPlaceHolder(), row.placeHolder);
        EXPECT_EQ(field->getFontSize(), row.fontSize);
        EXPECT_EQ(field->isPasswordEnabled(), row.password);
        if (row.fontName[0] != '\0') {
            EXPECT_EQ(field->getFontName(), row.fontName);
        }
        // The stored size holds whatever "IsCustomSize" says.
        EXPECT_FALSE(field->isIgnoreContentAdaptWithSize());
        EXPECT_EQ(field->getContentSize(), Size(40, 12));
    }
    // A password style from the table is used only with the flag on.
    auto* masked = fromXml<TextField>(fieldReader, "TextField",
                                      R"(<O LabelText="ab" PasswordEnable="True" PasswordStyleText="%"/>)");
    ASSERT_NE(masked, nullptr);
    EXPECT_EQ(shown(masked), "%%");
    auto* unmasked = fromXml<TextField>(fieldReader, "TextField", R"(<O LabelText="ab" PasswordStyleText="%"/>)");
    EXPECT_STREQ(unmasked->getPasswordStyleText(), fresh->getPasswordStyleText());
}

TEST_F(WidgetReadersTest, TextWidgetsDrawInsideTheirBoxes) {
    ge::test::TempDir dir;
    auto copy = [&](const std::string& from, const char* to) {
        std::ifstream in(std::string(GE_TEST_FIXTURES) + from, std::ios::binary);
        dir.write(to, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    };
    copy("/fonts/mono.ttf", "f.ttf");
    copy("/studio/ui/main/digits.png", "digits.png");
    copy("/studio/ui/main/sans.fnt", "sans.fnt");
    copy("/studio/ui/main/sans.png", "sans.png");
    const std::string file = dir.write("texts.json", R"({"version": "1.6.0.0", "widgetTree": {"classname": "Panel",
        "options": {"width": 64, "height": 64, "colorType": 0}, "children": [
        {"classname": "Label", "options": {"name": "text", "text": "A", "fontName": "f.ttf", "fontSize": 12,
            "x": 2, "y": 40, "anchorPointX": 0, "anchorPointY": 0}, "children": []},
        {"classname": "LabelAtlas", "options": {"name": "atlas", "stringValue": "1", "startCharMap": "0",
            "itemWidth": 24, "itemHeight": 32, "charMapFileData": {"path": "digits.png", "resourceType": 0},
            "x": 0, "y": 0, "anchorPointX": 0, "anchorPointY": 0}, "children": []},
        {"classname": "LabelBMFont", "options": {"name": "bm", "text": "01", "fileNameData": {"path": "sans.fnt"},
            "x": 32, "y": 4, "anchorPointX": 0, "anchorPointY": 0}, "children": []}]}})");
    Widget* root = reader->widgetFromJsonFile(file.c_str());
    ASSERT_NE(root, nullptr);
    scene->addChild(root);
    stage->frame();
    std::vector<ge::Rect> boxes;
    for (const char* name : {"text", "atlas", "bm"}) {
        ge::Node* widget = root->getChildByName(name);
        ASSERT_NE(widget, nullptr) << name;
        boxes.push_back(widget->getBoundingBox());
        EXPECT_GT(boxes.back().size.width, 0) << name;
    }
    const std::vector<uint8_t> pixels = stage->pixels();
    std::vector<int> litInBox(boxes.size(), 0);
    int litOutside = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const uint8_t* p = &pixels[static_cast<size_t>((y * 64 + x) * 4)];
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
            bool inside = false;
            for (size_t i = 0; i < boxes.size(); ++i) {
                if (boxes[i].containsPoint(ge::Vec2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f))) {
                    ++litInBox[i];
                    inside = true;
                }
            }
            if (!inside) ++litOutside;
        }
    }
    EXPECT_EQ(litOutside, 0);
    for (size_t i = 0; i < boxes.size(); ++i) EXPECT_GT(litInBox[i], 0) << i;
}

// Every truncation and byte mutation of the readers' binary file, and of
// each reader's option table, loads or is refused without reading or
// writing outside the bytes given (ASan).
TEST_F(WidgetReadersTest, DamagedFilesAndTables) {
    ge::test::LogCapture quiet;
    json = binary = nullptr;  // released with the first damaged tree
    std::ifstream in(std::string(GE_TEST_FIXTURES) + "/studio/ui/readers.bin", std::ios::binary);
    const std::vector<unsigned char> good{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(good.size(), 88u);
    auto load = [](const std::vector<unsigned char>& bytes) {
        studio::StudioLoader loader;
        if (!loader.ReadStudioBinBuff(bytes.data(), bytes.size())) return;
        studio::WidgetPropertiesReader0300 tree;
        tree.createTreeFromBinary(&loader, loader.GetRootNode(), "ui/readers.bin");
        ge::PoolManager::getInstance()->getCurrentPool()->clear();  // each tree goes before the next
    };
    // Strided: each load builds some thirty widgets.
    for (size_t length = 0; length < good.size(); length += 41) {
        load(std::vector<unsigned char>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)));
    }
    for (size_t at = 88; at < good.size(); at += 11) {
        auto bytes = good;
        bytes[at] ^= (at % 2 == 0) ? 0xff : 0x01;
        load(bytes);
    }

    struct Form {
        studio::WidgetReader* reader;
        const char* className;
        const char* xml;
    };
    const Form forms[] = {
        {studio::ButtonReader::getInstance(), "Button",
         R"(<O ButtonText="Go" FontSize="9"><TextColor R="1"/><NormalFileData Type="Normal" Path="ui/main/a.png"/>
              <FontResource Type="Normal" Path="f.ttf"/></O>)"},
        {studio::CheckBoxReader::getInstance(), "CheckBox",
         R"(<O CheckedState="True"><NormalBackFileData Type="Normal" Path="ui/main/a.png"/></O>)"},
        {studio::SliderReader::getInstance(), "Slider",
         R"(<O PercentInfo="20"><BackGroundData Type="Normal" Path="ui/main/a.png"/></O>)"},
        {studio::ScrollViewReader::getInstance(), "ScrollView",
         R"(<O ScrollDirectionType="Vertical"><InnerNodeSize Width="5" Height="6"/></O>)"},
        {studio::ListViewReader::getInstance(), "ListView", R"(<O DirectionType="Vertical" HorizontalType="x"/>)"},
        {studio::PageViewReader::getInstance(), "PageView", R"(<O><FileData Type="Normal" Path="ui/main/bg.png"/></O>)"},
        {studio::TextAtlasReader::getInstance(), "TextAtlas",
         R"(<O LabelText="42" StartChar="0" CharWidth="24" CharHeight="32"><LabelAtlasFileImage_CNB Path="ui/main/digits.png"/></O>)"},
        {studio::TextBMFontReader::getInstance(), "TextBMFont",
         R"(<O LabelText="01"><LabelBMFontFile_CNB Path="ui/main/sans.fnt"/></O>)"},
        {studio::TextReader::getInstance(), "Text",
         R"(<O LabelText="Hi" AreaWidth="40" AreaHeight="20" VerticalAlignmentType="VT_Bottom"><FontResource Path="x.ttf"/></O>)"},
        {studio::TextFieldReader::getInstance(), "TextField",
         R"(<O LabelText="hÃ©llo" MaxLengthEnable="True" MaxLengthText="3" PasswordEnable="True"><Size X="9" Y="9"/>
              <FontResource Path="x.ttf"/></O>)"},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.className);
        tableFromXml(form.reader, form.className, form.xml);
        const std::vector<uint8_t> table(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
        auto apply = [&](const std::vector<uint8_t>& bytes) {
            if (bytes.size() < sizeof(flatbuffers::uoffset_t)) return;
            flatbuffers::Verifier verifier(bytes.data(), bytes.size());
            const auto* root = flatbuffers::GetRoot<flatbuffers::Table>(bytes.data());
            if (!studio::csb::verifyOptions(verifier, form.className, root)) return;
            form.reader->createNodeFromFlatBuffers(root);
            ge::PoolManager::getInstance()->getCurrentPool()->clear();
        };
        for (size_t length = 0; length < table.size(); ++length) {
            apply(std::vector<uint8_t>(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(length)));
        }
        const uint8_t flips[] = {0x01, 0x80, 0xff};
        for (size_t at = 0; at < table.size(); ++at) {
            auto bytes = table;
            bytes[at] ^= flips[at % 3];
            apply(bytes);
        }
    }
}

}  // namespace
}  // namespace studiotest

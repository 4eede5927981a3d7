// Per-class widget readers, one table per reader with a column per stored
// form: the JSON UI file, its binary twin (tests/fixtures/studio/ui/
// readers.json and .bin) and an editor XML object written as its option
// table and read back.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include "StudioFixture.h"
#include "scene/SpriteFrameCache.h"
#include "studio/ImageViewReader.h"
#include "studio/LoadingBarReader.h"
#include "studio/base/CsbDocument_generated.h"
#include "studio/base/CsbVerifier.h"
#include "ui/ImageView.h"
#include "ui/LoadingBar.h"

namespace studiotest {
namespace {

using ge::Rect;
using ge::ui::LoadingBar;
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

}  // namespace
}  // namespace studiotest

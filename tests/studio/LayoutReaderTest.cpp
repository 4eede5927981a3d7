// The panel reader: JSON defaults by widget class, nine-slice insets, and an
// editor XML panel written as a LayoutOptions table and read back: a local
// background image stays a file (resource type 0), checked by flatc too.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "StudioFixture.h"
#include "studio/LayoutReader.h"
#include "studio/StudioXmlConverter.h"
#include "studio-base/CsbDocument_generated.h"
#include "studio-base/CsbVerifier.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"

namespace studiotest {
namespace {

using ge::Color3B;
using ge::Vec2;
using ge::ui::Layout;

// Parse errors are not reported here, so the texts passed in must be valid JSON.
rapidjson::Document parse(const char* text) {
    rapidjson::Document document;
    document.Parse(text);
    return document;
}

class LayoutReaderTest : public StudioTest {
protected:
    studio::LayoutReader* layoutReader = studio::LayoutReader::getInstance();
};

// An empty object gives the reader no member at all, so the values checked are its own defaults.
// The solid colour and the end colour depend on the class of the widget; the rest are the same for
// the four classes.
TEST_F(LayoutReaderTest, JsonDefaultsByClass) {
    struct Row {
        const char* what;
        Layout* panel;
        Color3B single;
        Color3B end;
    };
    // PageView is the row whose two colours differ, in red: 150 for the solid colour, 255 for the
    // end colour. It would show the two being mixed up.
    const Row rows[] = {
        {"Panel", Layout::create(), Color3B(150, 200, 255), Color3B(150, 200, 255)},
        {"PageView", ge::ui::PageView::create(), Color3B(150, 150, 100), Color3B(255, 150, 100)},
        {"ScrollView", ge::ui::ScrollView::create(), Color3B(255, 150, 100), Color3B(255, 150, 100)},
        {"ListView", ge::ui::ListView::create(), Color3B(150, 150, 255), Color3B(150, 150, 255)},
    };
    const auto empty = parse("{}");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NE(row.panel, nullptr);
        layoutReader->setPropsFromJson(row.panel, empty);
        EXPECT_EQ(row.panel->getBackGroundColorType(), Layout::BackGroundColorType::SOLID);
        EXPECT_EQ(row.panel->getBackGroundColor(), row.single);
        EXPECT_EQ(row.panel->getBackGroundStartColor(), Color3B(255, 255, 255));
        EXPECT_EQ(row.panel->getBackGroundEndColor(), row.end);
        EXPECT_EQ(row.panel->getBackGroundColorOpacity(), 100);
        EXPECT_EQ(row.panel->getBackGroundColorVector(), Vec2(0, -0.5f));
        EXPECT_FALSE(row.panel->isClippingEnabled());
        EXPECT_FALSE(row.panel->isBackGroundImageScale9Enabled());
        EXPECT_EQ(row.panel->getLayoutType(), Layout::Type::ABSOLUTE);
        EXPECT_EQ(row.panel->getBackGroundImageColor(), Color3B(255, 255, 255));
        EXPECT_EQ(row.panel->getBackGroundImageOpacity(), 255);
        EXPECT_EQ(row.panel->getColor(), Color3B(255, 255, 255));
    }
}

TEST_F(LayoutReaderTest, JsonCapInsetsOnlyWithNineSlice) {
    // Insets without backGroundScale9Enable are ignored, so the rectangle stays zero even though x
    // and width are given.
    Layout* off = Layout::create();
    layoutReader->setPropsFromJson(off, parse(R"({"capInsetsX": 3, "capInsetsWidth": 9})"));
    EXPECT_EQ(off->getBackGroundImageCapInsets(), ge::Rect::ZERO);
    Layout* on = Layout::create();
    layoutReader->setPropsFromJson(on, parse(R"({"backGroundScale9Enable": true})"));
    // With nine-slice on and no insets given, the default is a 1 by 1 rectangle at the origin.
    EXPECT_EQ(on->getBackGroundImageCapInsets(), ge::Rect(0, 0, 1, 1));
    // Only colorR given: the widget's colour is (10, 255, 255), 8 bits kept.
    Layout* tinted = Layout::create();
    // 266 is 256 + 10, so its low 8 bits are 10. The lone anchorPointY is enough to set the
    // anchor, with x taken as 0.
    layoutReader->setPropsFromJson(tinted, parse(R"({"colorR": 266, "anchorPointY": 0.25})"));
    EXPECT_EQ(tinted->getColor(), Color3B(10, 255, 255));
    EXPECT_EQ(tinted->getAnchorPoint(), Vec2(0, 0.25f));
}

// The panel passes through each stage in turn: XML to table, verifier, direct field reads, a
// widget made from the table, and last flatc as a reader that shares no code with the engine.
TEST_F(LayoutReaderTest, EditorXmlPanelKeepsALocalBackgroundAsAFile) {
    const char* xml = R"(<AbstractNodeData Name="Panel_1" ActionTag="5" Tag="3" ClipAble="True" ComboBoxIndex="1"
        BackColorAlpha="200" Scale9Enable="False">
      <Size X="40" Y="30"/>
      <Position X="4" Y="6"/>
      <Scale ScaleX="1" ScaleY="1"/>
      <AnchorPoint ScaleX="0" ScaleY="0"/>
      <CColor A="255" R="255" G="255" B="255"/>
      <FileData Type="Normal" Path="ui/main/bg.png" Plist=""/>
      <SingleColor A="255" R="0" G="0" B="255"/>
      <Children><AbstractNodeData Name="later"/></Children>
    </AbstractNodeData>)";
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse(xml), tinyxml2::XML_SUCCESS);
    flatbuffers::FlatBufferBuilder builder;
    const auto options = layoutReader->createOptionsFromXml(document.FirstChildElement(), &builder);
    // The options table itself becomes the root of the buffer, with no CsbDocument around it. The
    // schema given to flatc below is changed to suit.
    builder.Finish(options);
    // The table pointers taken from here on point into the builder's memory, so the builder must
    // stay alive and unchanged while they are used.
    const uint8_t* bytes = builder.GetBufferPointer();
    const auto* table = flatbuffers::GetRoot<flatbuffers::Table>(bytes);
    flatbuffers::Verifier verifier(bytes, builder.GetSize());
    // The generic table carries no type; the class name tells the verifier which layout to check.
    // A failure stops the test before any field is read.
    ASSERT_TRUE(studio::csb::verifyOptions(verifier, "Panel", table));
    // An image with an empty Plist must not register a sprite sheet with the converter.
    EXPECT_TRUE(studio::StudioXmlConverter::getInstance()->_spriteSheets.empty());

    // The cast is valid because generated table classes add no data to flatbuffers::Table.
    const auto* layout = reinterpret_cast<const studio::csb::LayoutOptions*>(table);
    ASSERT_NE(layout->backGroundImageData(), nullptr);
    // An absent field would read as 1, so 0 can only come from a stored value.
    EXPECT_EQ(layout->backGroundImageData()->resourceType(), 0);
    EXPECT_TRUE(layout->clipEnabled());
    EXPECT_EQ(layout->bgColorOpacity(), 200);

    auto* panel = dynamic_cast<Layout*>(layoutReader->createNodeFromFlatBuffers(table));
    ASSERT_NE(panel, nullptr);
    // The image was read as a file: its texture is there.
    EXPECT_EQ(panel->getBackGroundImageTextureSize(), ge::Size(8, 8));
    EXPECT_EQ(panel->getContentSize(), ge::Size(40, 30));
    EXPECT_EQ(panel->getPosition(), Vec2(4, 6));
    EXPECT_EQ(panel->getActionTag(), 5);
    EXPECT_EQ(panel->getTag(), 3);
    EXPECT_TRUE(panel->isClippingEnabled());
    // The background takes SingleColor, while the widget's own colour below comes from CColor.
    EXPECT_EQ(panel->getBackGroundColor(), Color3B(0, 0, 255));
    EXPECT_EQ(panel->getColor(), Color3B(255, 255, 255));

    // flatc reads the same table independently: resourceType 0 is stored.
    ge::test::TempDir dir;
    std::ifstream in(std::string(GE_SOURCE_DIR) + "/frameworks/engine/studio-base/CsbDocument.fbs");
    std::stringstream schema;
    schema << in.rdbuf();
    std::string text = schema.str();
    // The text replaced is 22 characters long, semicolon included. Should the schema no longer
    // contain it, find() gives npos and replace() throws, which fails the test.
    text.replace(text.find("root_type CsbDocument;"), 22, "root_type LayoutOptions;");
    dir.write("layout.fbs", text);
    dir.write("panel.bin", std::string(reinterpret_cast<const char*>(bytes), builder.GetSize()));
    // The command changes into the temp folder first, so panel.json is written there. The buffer
    // has no file identifier, hence --raw-binary, and --strict-json puts the quotes around field
    // names that the search below relies on. The timeout keeps a hanging flatc from blocking the
    // run.
    const std::string command =
        "cd '" + dir.str() + "' && timeout 20 flatc --json --raw-binary --strict-json layout.fbs -- panel.bin 2>&1";
    // A status other than 0 also covers a flatc that is not installed, so the tool is required for
    // this test.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream json(dir.str() + "/panel.json");
    std::stringstream dump;
    dump << json.rdbuf();
    // By default flatc prints only fields that are stored, so finding this text proves that the 0
    // is in the bytes.
    EXPECT_NE(dump.str().find("\"resourceType\": 0"), std::string::npos) << dump.str();
}

TEST_F(LayoutReaderTest, SpriteSheetImagesNameTheirSheet) {
    tinyxml2::XMLDocument document;
    // Only the image is given; the reader has to cope without size, position or colours.
    ASSERT_EQ(document.Parse(R"(<P><FileData Type="PlistSubImage" Path="red.png" Plist="ui/main/a.plist"/></P>)"),
              tinyxml2::XML_SUCCESS);
    studio::StudioXmlConverter* converter = studio::StudioXmlConverter::getInstance();
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(layoutReader->createOptionsFromXml(document.FirstChildElement(), &builder));
    const auto* layout = flatbuffers::GetRoot<studio::csb::LayoutOptions>(builder.GetBufferPointer());
    EXPECT_EQ(layout->backGroundImageData()->resourceType(), 1);
    // Converting the options also records the sheet in the shared converter, once for the single
    // image.
    EXPECT_EQ(converter->_spriteSheets.size(), 1u);
    converter->_spriteSheets.clear();
    // "MarkedSubImage" is a file only when converting for direct loading.
    EXPECT_EQ(layoutReader->resourceTypeFromText("MarkedSubImage"), 1);
    // The mode belongs to the converter, yet it changes the answer of the layout reader: the same
    // text gives 1 before and 0 after.
    converter->_simulatorMode = true;
    EXPECT_EQ(layoutReader->resourceTypeFromText("MarkedSubImage"), 0);
    // Destroying the singleton drops the changed mode, so it cannot reach later tests. The
    // converter pointer must not be used after this.
    studio::StudioXmlConverter::destroyInstance();
}

}  // namespace
}  // namespace studiotest

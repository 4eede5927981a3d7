// Editor XML documents converted in memory (the same tree and timeline as
// the studio document they were exported to), JSON node files, and the
// audio component on the real audio engine (null output).
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstring>
#include <string>

#include "CsbWriter.h"
#include "StudioFixture.h"
#include "audio/SimpleAudioEngine.h"
#include "scene/Sprite.h"
#include "studio/StudioXmlConverter.h"
#include "studio-base/CsbVerifier.h"
#include "studio-nodes/ActionTimelineCache.h"
#include "studio-nodes/CSLoader.h"
#include "studio-nodes/ComAudio.h"
#include "studio-nodes/ComponentDescription.h"
#include "studio-nodes/NodeReaders.h"
#include "studio-timeline/ActionTimeline.h"
#include "tilemaps/TMXTiledMap.h"
#include "ui/ImageView.h"

namespace {

using studiotest::CommonFields;
using studiotest::CsbWriter;
using studio::timeline::ActionTimeline;

// Gives each test its own temporary directory as a search path, so a test writes the documents it
// needs there and loads them by plain file name.
class NodeXmlTest : public studiotest::StudioTest {
protected:
    // The base set-up runs first, since it builds the stage. The temporary directory is added
    // after the studio fixtures and with the same flag, so a file a test writes is found ahead of
    // a fixture of the same name.
    void SetUp() override {
        StudioTest::SetUp();
        ge::FileUtils::getInstance()->addSearchPath(dir.str(), true);
    }
    // The node loader, the converter and the audio engine are dropped while the stage still
    // exists; the base class resets the stage last. The loader and converter keep state between
    // calls (search the tests for `_simulatorMode` and `getJsonPath`), so dropping them here keeps
    // one test from affecting the next.
    void TearDown() override {
        ge::CSLoader::destroyInstance();
        studio::StudioXmlConverter::destroyInstance();
        simpleaudio::SimpleAudioEngine::end();
        StudioTest::TearDown();
    }
    std::string write(const std::string& name, const std::string& bytes) { return dir.write(name, bytes); }

    ge::test::TempDir dir;
};

// A root with a sprite (tag 5) and a plain child without "ctype", and a
// position timeline of the sprite.
const char* kScene = R"(<GameFile>
  <PropertyGroup Name="scene" Type="Node"/>
  <Content ctype="GameProjectContent">
    <Content>
      <Animation Duration="20" Speed="1.0000">
        <Timeline ActionTag="5" FrameType="PositionFrame">
          <PointFrame FrameIndex="0" X="0.0000" Y="0.0000"/>
          <PointFrame FrameIndex="20" X="40.0000" Y="8.0000"/>
        </Timeline>
        <Timeline ActionTag="5" FrameType="VisibleFrame">
          <BoolFrame FrameIndex="0" Tween="False" Value="True"/>
          <BoolFrame FrameIndex="10" Value="False"/>
        </Timeline>
      </Animation>
      <ObjectData Name="root" Tag="1">
        <Size X="64.0000" Y="64.0000"/>
        <Children>
          <AbstractNodeData Name="sprite" ActionTag="5" Tag="5" ctype="SpriteObjectData">
            <Position X="10.0000" Y="12.0000"/>
            <Scale ScaleX="2.0000" ScaleY="2.0000"/>
            <AnchorPoint ScaleX="0.5000" ScaleY="0.5000"/>
            <FileData Type="Normal" Path="ui/main/bg.png" Plist=""/>
          </AbstractNodeData>
          <AbstractNodeData Name="plain" Tag="6"/>
        </Children>
      </ObjectData>
    </Content>
  </Content>
</GameFile>)";

// The same scene as a studio document.
std::string sceneDocument() {
    // The values repeat those of kScene by hand, so a change to one must be made in the other.
    // Only the visibility timeline is left out here; the twin test reads that one from the XML
    // side alone.
    CsbWriter w;
    CommonFields root;
    root.name = "root";
    root.tag = 1;
    root.width = root.height = 64;
    CommonFields sprite;
    sprite.name = "sprite";
    sprite.actionTag = 5;
    sprite.tag = 5;
    sprite.x = 10;
    sprite.y = 12;
    sprite.scaleX = sprite.scaleY = 2;
    sprite.anchorX = sprite.anchorY = 0.5f;
    CommonFields plain;
    plain.name = "plain";
    plain.tag = 6;
    // The children stand in the order of the XML, sprite before plain, because the trees are
    // compared index by index.
    const auto tree = w.node(root, {w.sprite(sprite, "ui/main/bg.png", 0), w.node(plain)});
    // Twenty frames at speed 1, with position keys at frame 0 (x 0) and frame 20 (x 40), for the
    // sprite's action tag 5.
    return w.finish(tree, w.action(20, 1.0f, {w.positionTimeline(5, {{0, 0}, {20, 40}})}));
}

// Walks both trees in step, depth first, and adds each child's name to the path so that a failure
// tells which node differs. A fatal check returns only from the current call: the subtree under
// that node is skipped, while its siblings and the calling test go on.
void expectSameTree(ge::Node* a, ge::Node* b, const std::string& path) {
    ASSERT_NE(a, nullptr) << path;
    ASSERT_NE(b, nullptr) << path;
    EXPECT_EQ(a->getName(), b->getName()) << path;
    EXPECT_EQ(a->getTag(), b->getTag()) << path;
    EXPECT_EQ(a->getPosition(), b->getPosition()) << path;
    EXPECT_EQ(a->getScaleX(), b->getScaleX()) << path;
    EXPECT_EQ(a->getAnchorPoint(), b->getAnchorPoint()) << path;
    EXPECT_EQ(a->getContentSize(), b->getContentSize()) << path;
    // typeid of the dereferenced pointers compares the classes the readers really created, not the
    // static type Node.
    EXPECT_EQ(typeid(*a), typeid(*b)) << path;
    // Must stay fatal, because the loop below indexes both child lists with the count of the
    // first.
    ASSERT_EQ(a->getChildren().size(), b->getChildren().size()) << path;
    for (size_t i = 0; i < a->getChildren().size(); ++i) {
        expectSameTree(a->getChildren().at(i), b->getChildren().at(i), path + "/" + a->getChildren().at(i)->getName());
    }
}

TEST_F(NodeXmlTest, XmlTwinGivesTheSameTreeAndTimeline) {
    write("scene.csd", kScene);
    write("scene.csb", sceneDocument());
    ge::Node* fromXml = ge::CSLoader::getInstance()->createNodeWithFlatBuffersForSimulator("scene.csd");
    ge::Node* fromCsb = ge::CSLoader::createNode("scene.csb");
    expectSameTree(fromXml, fromCsb, "root");
    EXPECT_NE(dynamic_cast<ge::ui::Widget*>(fromXml->getChildByName("plain")), nullptr) << "no ctype: a Node entry";

    auto* cache = studio::timeline::ActionTimelineCache::getInstance();
    // The reference is held for the whole test, as this timeline is run on the tree further down;
    // the binary one is only read.
    ge::RefPtr<ActionTimeline> xmlAction = cache->createActionWithFlatBuffersForSimulator("scene.csd");
    ActionTimeline* csbAction = cache->createActionWithFlatBuffersFile("scene.csb");
    ASSERT_TRUE(xmlAction && csbAction);
    EXPECT_EQ(xmlAction->getDuration(), csbAction->getDuration());
    EXPECT_EQ(xmlAction->getTimeSpeed(), csbAction->getTimeSpeed());
    // The XML has two timelines, position at 0 and visibility at 1. The binary document has only
    // the first, so the counts are not compared with each other.
    ASSERT_EQ(xmlAction->getTimelines().size(), 2u);
    // The cast is unchecked and relies on timeline 0 being the position timeline in both forms.
    // Frame 1 is the second key, at index 20 with x 40.
    auto* xmlFrame = static_cast<studio::timeline::PositionFrame*>(xmlAction->getTimelines().at(0)->getFrames().at(1));
    auto* csbFrame = static_cast<studio::timeline::PositionFrame*>(csbAction->getTimelines().at(0)->getFrames().at(1));
    EXPECT_EQ(xmlFrame->getFrameIndex(), csbFrame->getFrameIndex());
    EXPECT_EQ(xmlFrame->getX(), csbFrame->getX());
    EXPECT_TRUE(xmlFrame->isTween()) << "no Tween attribute: tweens";
    const auto& visible = xmlAction->getTimelines().at(1)->getFrames();
    EXPECT_FALSE(visible.at(0)->isTween()) << "Tween=\"False\"";
    EXPECT_TRUE(visible.at(1)->isTween());

    // The timeline plays on the converted tree.
    fromXml->runAction(xmlAction.get());
    // Frame 10 lies halfway between the keys at 0 and 20, so x is 0 + 40 * 10 / 20 = 20, replacing
    // the 10 the sprite was loaded with. The visibility key at frame 10 takes effect on that same
    // frame and hides it.
    xmlAction->gotoFrameAndPause(10);
    EXPECT_FLOAT_EQ(fromXml->getChildByName("sprite")->getPosition().x, 20.0f);
    EXPECT_FALSE(fromXml->getChildByName("sprite")->isVisible());
}

TEST_F(NodeXmlTest, ResourceTypesAndSheetsFromXml) {
    studio::StudioXmlConverter* converter = studio::StudioXmlConverter::getInstance();
    // In the stored column, 0 is a plain file and 1 an image inside a sprite sheet. MarkedSubImage
    // is the one type listed in both modes: it is stored as 1 normally and as 0 for the simulator.
    const struct {
        const char* type;
        bool simulator;
        int stored;
    } cases[] = {{"Normal", false, 0},        {"Default", false, 0}, {"MarkedSubImage", false, 1},
                 {"MarkedSubImage", true, 0}, {"PlistSubImage", false, 1}};
    for (const auto& c : cases) {
        // The converter is a shared instance, so the mode is set and the sheet list emptied for
        // every row; otherwise sheets noted by an earlier row would be counted again.
        converter->_simulatorMode = c.simulator;
        converter->_spriteSheets.clear();
        const std::string xml = std::string("<S><FileData Type=\"") + c.type + "\" Path=\"p.png\" Plist=\"s.plist\"/></S>";
        tinyxml2::XMLDocument doc;
        ASSERT_EQ(doc.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
        flatbuffers::FlatBufferBuilder b;
        b.Finish(studio::SpriteReader::getInstance()->createOptionsFromXml(doc.FirstChildElement(), &b));
        // The options point into the builder's own buffer, so they are valid only while the
        // builder lives.
        const auto* options = flatbuffers::GetRoot<studio::csb::SpriteOptions>(b.GetBufferPointer());
        EXPECT_EQ(options->fileNameData()->resourceType(), c.stored) << c.type << " simulator " << c.simulator;
        // A sheet is noted only when the image is stored as part of one, even though every row
        // names s.plist.
        EXPECT_EQ(converter->_spriteSheets.size(), c.stored == 1 ? 1u : 0u) << c.type;
    }
    converter->_spriteSheets.clear();
    // Project nodes store the ".csb" twin of the editor path.
    for (const auto& [path, stored] : {std::pair<const char*, const char*>{"ui/sub.csd", "ui/sub.csb"},
                                       {"noextension", "noextension.csb"}}) {
        // An editor extension is replaced, while a path without one gets ".csb" appended.
        const std::string xml = std::string("<P><FileData Path=\"") + path + "\"/></P>";
        tinyxml2::XMLDocument doc;
        ASSERT_EQ(doc.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
        flatbuffers::FlatBufferBuilder b;
        b.Finish(studio::ProjectNodeReader::getInstance()->createOptionsFromXml(doc.FirstChildElement(), &b));
        EXPECT_EQ(flatbuffers::GetRoot<studio::csb::ProjectNodeOptions>(b.GetBufferPointer())->fileName()->str(), stored);
    }
}

TEST_F(NodeXmlTest, XmlWithoutContentOrObjectData) {
    // Captures from before the first load, since the messages are checked once, after all rows
    // have run.
    ge::test::LogCapture log;
    const struct {
        const char* name;
        const char* xml;
        bool node;
    } cases[] = {
        {"nocontent.csd", "<GameFile><Content ctype=\"x\"><Other/></Content></GameFile>", false},
        {"noparse.csd", "<GameFile><Content>", false},
        {"empty.csd", "", false},
        {"noobject.csd", "<GameFile><Content ctype=\"x\"><Content><Animation Duration=\"3\"/></Content></Content></GameFile>",
         false},
    };
    // No row may yield a node: content without an inner Content, XML that does not parse, an empty
    // file, and an animation without an object tree.
    for (const auto& c : cases) {
        write(c.name, c.xml);
        EXPECT_EQ(ge::CSLoader::getInstance()->createNodeWithFlatBuffersForSimulator(c.name) != nullptr, c.node) << c.name;
    }
    EXPECT_TRUE(log.contains("has no Content"));
    EXPECT_TRUE(log.contains("noobject.csd has no ObjectData a reader converts; no document"));
}

// One element of an unknown class leaves out its subtree, as the same entry
// of a binary document does; its siblings load in both forms.
TEST_F(NodeXmlTest, UnknownClassDropsOnlyItsSubtreeAsInTheBinaryForm) {
    // The unknown element A has a child B of its own, and C follows as a known sibling.
    write("unknown.csd",
          "<GameFile><Content ctype=\"x\"><Content><ObjectData><Children>"
          "<A ctype=\"NoSuchObjectData\"><Children><B/></Children></A><C Name=\"sibling\"/>"
          "</Children></ObjectData></Content></Content></GameFile>");
    ge::test::LogCapture log;
    ge::Node* root = ge::CSLoader::getInstance()->createNodeWithFlatBuffersForSimulator("unknown.csd");
    ASSERT_NE(root, nullptr);
    // The count of 1 shows both that A is gone and that B was not moved up to the root in its
    // place.
    ASSERT_EQ(root->getChildrenCount(), 1);
    EXPECT_EQ(root->getChildren().at(0)->getName(), "sibling");
    // The class name is the ctype without its "ObjectData" ending, and the reader name adds
    // "Reader" to that: NoSuchObjectData gives NoSuch, then NoSuchReader.
    EXPECT_TRUE(log.contains("no reader NoSuchReader for the editor class NoSuch; the element and its children are left out"));
}

TEST_F(NodeXmlTest, JsonNodeFiles) {
    write("j/scene.json", R"({"nodeTree":{"classname":"Node","options":{"visible":true,"opacity":256,"colorB":511,
        "actionTag":3},
      "children":[
        {"classname":"Node","options":{}},
        {"classname":"TMXTiledMap","options":{"tmxFile":"tilemaps/ortho-csv.tmx","x":10,"visible":true}},
        {"classname":"NoSuch","options":{}},
        {"classname":"Sprite","options":{"fileName":"missing.png","visible":true,
          "components":[{"componentType":"ComAudio","componentName":"sfx","comAudioFilePath":"a.ogg"}]}}]}})");
    // The base class adds only the studio subdirectory of the fixtures; the map is found under
    // "tilemaps/", so their root is needed too.
    ge::FileUtils::getInstance()->addSearchPath(GE_TEST_FIXTURES, false);
    ge::test::LogCapture log;
    ge::Node* root = ge::CSLoader::createNode("j/scene.json");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->isVisible());
    // 256 is 0x100, whose low byte is 0; 511 is 0x1ff, whose low byte is 255.
    EXPECT_EQ(root->getOpacity(), 0) << "256 taken as a byte";
    EXPECT_EQ(root->getColor(), ge::Color3B(255, 255, 255)) << "511 as a byte is 255";
    // Four entries give three children, so the entries after the unsupported one move up: the
    // sprite, fourth in the file, is child 2 below.
    ASSERT_EQ(root->getChildren().size(), 3u) << "the unsupported class is left out";
    EXPECT_FALSE(root->getChildren().at(0)->isVisible()) << "no \"visible\": hidden";
    ge::Node* map = root->getChildren().at(1);
    ASSERT_NE(dynamic_cast<ge::TMXTiledMap*>(map), nullptr);
    EXPECT_EQ(map->getPosition(), ge::Vec2(0, 0)) << "a map's \"x\" is ignored";
    EXPECT_TRUE(log.contains("Not supported NodeType: NoSuch"));
    // The sprite's image does not exist, yet the sprite is still created, without a texture, and
    // carries its component.
    EXPECT_TRUE(log.contains("filePath is empty. Create a sprite with no texture"));
    auto* audio = dynamic_cast<studio::ComAudio*>(root->getChildren().at(2)->getComponent("sfx"));
    ASSERT_NE(audio, nullptr);
    EXPECT_FALSE(audio->isEnabled()) << "no \"componentEnabled\": disabled";
    EXPECT_STREQ(audio->getFile(), "a.ogg");
    EXPECT_EQ(ge::CSLoader::getInstance()->getJsonPath(), "") << "given back after the load";
}

// Each one-number option lands on its own property, in the order the loader
// sets them (the rotation first, then the skews of the rotation); with none
// given the node keeps its defaults.
TEST_F(NodeXmlTest, JsonNodeNumberOptionsLandOnTheirProperties) {
    ge::CSLoader* loader = ge::CSLoader::getInstance();
    // The rotation sets both rotation skews to 10, then rotationSkewX replaces the X one with 20
    // and leaves Y at 10. In the opposite order the rotation would overwrite the 20.
    ge::Node* set = loader->loadNodeWithContent(R"({"nodeTree":{"classname":"Node","options":{"scaleX":2,
        "scaleY":3,"rotation":10,"rotationSkewX":20,"skewX":5,"skewY":6,"visible":true}}})");
    ASSERT_NE(set, nullptr);
    const struct {
        const char* what;
        float value;
        float expected;
    } cases[] = {
        {"scaleX", set->getScaleX(), 2},
        {"scaleY", set->getScaleY(), 3},
        {"rotationSkewX", set->getRotationSkewX(), 20},
        {"rotationSkewY (the rotation's)", set->getRotationSkewY(), 10},
        {"skewX", set->getSkewX(), 5},
        {"skewY", set->getSkewY(), 6},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.what;

    // Here rotationSkewY comes without a rotation, so X must stay 0 while Y becomes 7.
    ge::Node* unset = loader->loadNodeWithContent(R"({"nodeTree":{"classname":"Node","options":{"rotationSkewY":7,
        "scaleX":"x","visible":true}}})");
    ASSERT_NE(unset, nullptr);
    EXPECT_EQ(unset->getScaleX(), 1.0f) << "a value that is not a number reads as the default";
    EXPECT_EQ(unset->getScaleY(), 1.0f);
    EXPECT_EQ(unset->getRotationSkewX(), 0.0f);
    EXPECT_EQ(unset->getRotationSkewY(), 7.0f);
    EXPECT_EQ(unset->getSkewX(), 0.0f);
}

TEST_F(NodeXmlTest, JsonWidgetChildShiftByVersion) {
    // A document without its braces, so that each row can put its own version entry in front.
    const char* tree = R"("nodeTree":{"classname":"ImageView","options":{"classname":"ImageView","width":100,
        "height":40,"anchorPointX":0.5,"anchorPointY":0.5,"ignoreSize":false},
      "children":[{"classname":"Widget","options":{"classname":"Widget","x":1,"y":2}}]})";
    // With version 3.x the child keeps its position (1, 2). With 2.1, or no version at all, it is
    // shifted by the parent's anchor point in its size: (100 * 0.5, 40 * 0.5) = (50, 20), giving
    // (51, 22).
    const struct {
        const char* version;
        ge::Vec2 position;
    } cases[] = {{R"("geVersion":"3.x",)", {1, 2}}, {R"("geVersion":"2.1",)", {51, 22}}, {"", {51, 22}}};
    for (const auto& c : cases) {
        // The version text brings its own trailing comma, so an empty one still leaves valid JSON.
        ge::Node* root = ge::CSLoader::getInstance()->loadNodeWithContent(std::string("{") + c.version + tree + "}");
        ASSERT_NE(root, nullptr) << c.version;
        ASSERT_EQ(root->getChildren().size(), 1u);
        EXPECT_EQ(root->getChildren().at(0)->getPosition(), c.position) << c.version;
    }
}

// A short silent WAVE file.
std::string silence() {
    // At 22050 samples a second this lasts a tenth of a second, so the tests loop it wherever they
    // expect it to be still playing.
    const uint32_t samples = 2205;
    std::string w = "RIFF";
    // The file's numbers are little-endian; writing them byte by byte gives the same file on any
    // machine.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w.push_back(static_cast<char>(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) w.push_back(static_cast<char>(v >> (8 * i))); };
    // The size counts what follows this field: 36 more header bytes and 2205 * 2 = 4410 bytes of
    // samples, 4446 in all.
    u32(36 + samples * 2);
    w += "WAVEfmt ";
    u32(16);
    // Uncompressed samples in one channel. The fields after it must agree with each other: 16 bits
    // make 2 bytes a sample, and 22050 * 2 = 44100 bytes a second.
    u16(1);
    u16(1);
    u32(22050);
    u32(44100);
    u16(2);
    u16(16);
    w += "data";
    u32(samples * 2);
    // Zero is the silent level of signed 16-bit samples.
    w.append(samples * 2, '\0');
    return w;
}

TEST_F(NodeXmlTest, AudioComponentOnTheAudioEngine) {
    write("music.wav", silence());
    ge::Node* node = ge::Node::create();
    studio::ComAudio* own = studio::ComAudio::create();
    own->setName("own");
    studio::ComAudio* other = studio::ComAudio::create();
    other->setName("other");
    node->addComponent(own);
    node->addComponent(other);
    // The play call below takes no path, so it plays the file named here. The loop is set before
    // playing, as the short file would otherwise soon end by itself.
    own->preloadBackgroundMusic("music.wav");
    own->setLoop(true);
    own->playBackgroundMusic();
    EXPECT_TRUE(own->isBackgroundMusicPlaying());
    node->removeComponent("other");
    EXPECT_TRUE(own->isBackgroundMusicPlaying()) << "a component stops only its own sounds";
    node->removeComponent("own");
    // The engine is asked directly, since the component has left the node by now.
    EXPECT_FALSE(simpleaudio::SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());

    // Music that replaced the component's own (another component's, the
    // game's) is not the component's to stop when it leaves.
    write("other.wav", silence());
    // In both rounds music.wav is started by the first component and then replaced by other.wav;
    // only who starts the replacement differs.
    for (const bool byScript : {false, true}) {
        SCOPED_TRACE(byScript ? "replaced by the game" : "replaced by another component");
        studio::ComAudio* first = studio::ComAudio::create();
        first->setName("first");
        node->addComponent(first);
        first->playBackgroundMusic("music.wav", true);
        studio::ComAudio* second = studio::ComAudio::create();
        second->setName("second");
        node->addComponent(second);
        if (byScript) {
            simpleaudio::SimpleAudioEngine::getInstance()->playBackgroundMusic("other.wav", true);
        } else {
            second->playBackgroundMusic("other.wav", true);
        }
        node->removeComponent("first");
        // The music playing now is other.wav, so removing the component that started music.wav
        // must leave it alone.
        EXPECT_TRUE(simpleaudio::SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());
        node->removeComponent("second");
        // The second component stops the music only when it started it. In the game's round it
        // never played anything, so the music goes on.
        EXPECT_EQ(simpleaudio::SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying(), byScript);
        // Silences the game's music, so the next round or check does not start with music still
        // playing.
        simpleaudio::SimpleAudioEngine::getInstance()->stopBackgroundMusic();
    }

    // Descriptions with an empty path: JSON refuses, binary accepts.
    rapidjson::Document json;
    json.Parse(R"({"classname":"GEComAudio","fileData":{"path":"","resourceType":0}})");
    studio::ComponentDescription fromJson;
    // The description holds a pointer to the document, so parsing new text into the same document
    // below also changes what the description refers to.
    fromJson.jsonValue = &json;
    EXPECT_FALSE(studio::ComAudio::create()->serialize(&fromJson));
    json.Parse(R"({"classname":"GEComAudio","fileData":{"path":"music.wav"}})");
    // This description has a path but lacks the type, so it is refused for another reason than the
    // one before.
    EXPECT_FALSE(studio::ComAudio::create()->serialize(&fromJson)) << "no resourceType";
    EXPECT_FALSE(studio::ComAudio::create()->serialize(nullptr));
}

}  // namespace

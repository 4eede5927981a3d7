// Node files from studio documents: the base options every reader shares
// (from an editor element through the table to the node), sprites showing
// their image or sheet frame, nested project files, unknown classes,
// callbacks bound to a handler, audio entries, and documents that are
// truncated, mutated, mistyped or embed themselves.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>

#include "CsbWriter.h"
#include "StudioFixture.h"
#include "core/Data.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "core/ObjectFactory.h"
#include "studio/NodeReader.h"
#include "studio/WidgetReader.h"
#include "studio/StudioXmlConverter.h"
#include "studio-base/CsbVerifier.h"
#include "studio-nodes/ActionTimelineCache.h"
#include "studio-nodes/CSLoader.h"
#include "studio-nodes/ComAudio.h"
#include "studio-nodes/NodeReaders.h"
#include "studio-timeline/ActionTimeline.h"
#include "ui/Button.h"

namespace {

using studiotest::CommonFields;
using studiotest::CsbWriter;

class NodeFileTest : public studiotest::StudioTest {
protected:
    // The base set-up runs first, then the temporary directory joins the search paths, so a name
    // given to write() can be passed to the loader unchanged.
    void SetUp() override {
        StudioTest::SetUp();
        ge::FileUtils::getInstance()->addSearchPath(dir.str(), true);
    }
    // The loader and the converter are singletons; destroying them here makes the next test start
    // with fresh ones, and it happens before the base class takes the rest down.
    void TearDown() override {
        ge::CSLoader::destroyInstance();
        studio::StudioXmlConverter::destroyInstance();
        StudioTest::TearDown();
    }
    std::string write(const std::string& name, const std::string& bytes) { return dir.write(name, bytes); }

    ge::test::TempDir dir;
};

// The common table an editor element gives, read back.
struct ElementCase {
    const char* xml;
    const char* what;
};

// The returned pointer looks into the buffer of b, so b must outlive it and must not be built on
// again. The XML document may die on return because the options have been written into the
// builder. The parse check is an EXPECT because ASSERT cannot be used in a function that returns a
// value.
const studio::csb::CommonNodeOptions* commonOf(flatbuffers::FlatBufferBuilder& b, const char* xml) {
    tinyxml2::XMLDocument doc;
    EXPECT_EQ(doc.Parse(xml), tinyxml2::XML_SUCCESS);
    const auto table = studio::NodeReader::getInstance()->createOptionsFromXml(doc.FirstChildElement(), &b);
    b.Finish(table);
    return flatbuffers::GetRoot<studio::csb::CommonNodeOptions>(b.GetBufferPointer());
}

TEST_F(NodeFileTest, BaseOptionsFromAnEditorElement) {
    {
        flatbuffers::FlatBufferBuilder b;
        // 300 is 256 + 44, which is where the 44 comes from. Visible="True" stands after
        // VisibleForFrame="False" and still does not turn the node visible again.
        const auto* o = commonOf(b, R"(<AbstractNodeData Alpha="300" FlipX="true" VisibleForFrame="False" Visible="True"/>)");
        EXPECT_EQ(o->alpha(), 44) << "low 8 bits of 300";
        EXPECT_FALSE(o->flipX()) << "only \"True\" is true";
        EXPECT_FALSE(o->visible());
        EXPECT_EQ(o->anchorPoint()->x(), 0.0f) << "no AnchorPoint element: 0, 0";
        EXPECT_EQ(o->callBackName(), nullptr) << "plain nodes keep no callbacks";
    }
    {
        flatbuffers::FlatBufferBuilder b;
        // Position comes after Children here, so its 5 and 6 are never read, while the attributes
        // of the element itself still are.
        const auto* o = commonOf(b, R"(<N Name="n" ActionTag="-7"><Children/><Position X="5" Y="6"/></N>)");
        EXPECT_EQ(o->position()->x(), 0.0f) << "the scan stops at Children";
        EXPECT_EQ(o->actionTag(), -7);
        EXPECT_EQ(o->name()->str(), "n");
    }
    {
        flatbuffers::FlatBufferBuilder b;
        // The colour has A="0", yet the node ends with opacity 255: for a plain node the alpha of
        // CColor does not reach the opacity. SpriteColourAlphaReplacesOpacity shows the other
        // behaviour.
        const auto* o = commonOf(b, R"(<N><Position X="5" Y="6"/><CColor A="0" R="255" G="255" B="255"/>
                                        <Size X="100" Y="50"/></N>)");
        // Applied: the anchor 0, 0 is set, white colour leaves colour alone,
        // cascading opacity is on; a "Node" entry is a widget.
        ge::Node* node = studio::NodeReader::getInstance()->createNodeFromFlatBuffers(
            reinterpret_cast<const flatbuffers::Table*>(o));
        ASSERT_NE(dynamic_cast<ge::ui::Widget*>(node), nullptr);
        EXPECT_EQ(node->getAnchorPoint(), ge::Vec2(0, 0));
        EXPECT_EQ(node->getPosition(), ge::Vec2(5, 6));
        EXPECT_EQ(node->getContentSize(), ge::Size(100, 50));
        EXPECT_EQ(node->getColor(), ge::Color3B(255, 255, 255));
        EXPECT_FALSE(node->isCascadeColorEnabled());
        EXPECT_TRUE(node->isCascadeOpacityEnabled());
        EXPECT_EQ(node->getOpacity(), 255);
    }
}

TEST_F(NodeFileTest, SpriteShowsItsImageOrSheetFrame) {
    CsbWriter w;
    CommonFields f;
    // With the anchor in the middle, a 64 x 64 sprite at 32, 32 spans 0 to 64 both ways, so the
    // pixel read below lies in its centre.
    f.x = 32;
    f.y = 32;
    f.scaleX = f.scaleY = 8;  // 8 x 8 image to 64 x 64
    f.anchorX = f.anchorY = 0.5f;
    write("image.csb", w.finish(w.sprite(f, "ui/main/bg.png", 0)));
    ge::Node* sprite = ge::CSLoader::createNode("image.csb");
    ASSERT_NE(dynamic_cast<ge::Sprite*>(sprite), nullptr);
    scene->addChild(sprite);
    stage->frame();
    EXPECT_EQ(stage->pixel(32, 32), (ge::test::RGBA{0, 0, 255, 255})) << "bg.png is blue";
    // The second sprite goes to the same place, so the blue one has to leave first or the next
    // pixel might still come from it.
    sprite->removeFromParent();

    // No resourceType: a sheet frame.
    ge::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("ui/main/a.plist");
    CsbWriter v;
    // The fields are those of the first sprite, so the position and the pixel to read stay the
    // same and just the source of the picture differs. The sheet is loaded above, before the node
    // that looks up its red.png frame.
    write("frame.csb", v.finish(v.sprite(f, "red.png", -1, "ui/main/a.plist")));
    ge::Node* framed = ge::CSLoader::createNode("frame.csb");
    ASSERT_NE(framed, nullptr);
    scene->addChild(framed);
    stage->frame();
    EXPECT_EQ(stage->pixel(32, 32), (ge::test::RGBA{255, 0, 0, 255})) << "the sheet's red.png frame";
}

TEST_F(NodeFileTest, SpriteColourAlphaReplacesOpacity) {
    CsbWriter w;
    CommonFields f;
    // ColorData takes alpha first: this is alpha 128 with white, not red 128.
    f.color = studio::csb::ColorData(128, 255, 255, 255);
    write("alpha.csb", w.finish(w.sprite(f, "ui/main/bg.png", 0)));
    ge::Node* sprite = ge::CSLoader::createNode("alpha.csb");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getOpacity(), 128);
}

TEST_F(NodeFileTest, ProjectNodeLoadsTheNestedFileUnderThePrefix) {
    {
        CsbWriter w;
        CommonFields inner;
        inner.actionTag = 9;
        // The timeline names action tag 9, the tag given to the inner root, and that match is what
        // lets it move this node. It runs over 40 frames and takes the position from 0 to 40.
        write("res/sub/part.csb", w.finish(w.singleNode(inner), w.action(40, 1.0f, {w.positionTimeline(9, {{0, 0}, {40, 40}})})));
    }
    CsbWriter w;
    CommonFields project;
    project.x = 7;
    project.scaleX = 2;
    // The outer root is a default node; x = 7 and scaleX = 2 sit on the project entry, so finding
    // them on the nested node shows which options won.
    write("outer.csb", w.finish(w.singleNode({}, {w.project(project, "sub/part.csb")})));
    // The prefix is put before the nested path, giving res/sub/part.csb, and not before the outer
    // name: outer.csb itself lies outside res/.
    ge::Node* root = ge::CSLoader::createNode("outer.csb", "res/");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildren().size(), 1u);
    ge::Node* nested = root->getChildren().at(0);
    EXPECT_EQ(nested->getScaleX(), 2.0f) << "the entry's options land on the nested root";
    EXPECT_EQ(nested->getPosition().x, 7.0f) << "before the nested timeline plays";
    scene->addChild(root);
    for (int i = 0; i < 10; ++i) stage->frame();
    EXPECT_GT(nested->getPosition().x, 5.0f) << "the nested timeline runs from frame 0";
    EXPECT_EQ(ge::CSLoader::getInstance()->getPathPrefix(), "") << "the prefix holds for that load only";
}

TEST_F(NodeFileTest, UnknownClassDropsOnlyItsSubtree) {
    CsbWriter w;
    // The unknown entry has a child of its own, so the test also shows that the child is not moved
    // up to the root: one child remains, the sibling.
    const auto unknown = w.entry("NoSuchThing", studio::csb::CreateSingleNodeOptions(w.b, w.common()),
                                 {w.singleNode()});
    CommonFields sibling;
    sibling.name = "sibling";
    write("mixed.csb", w.finish(w.singleNode({}, {unknown, w.singleNode(sibling)})));
    ge::test::LogCapture log;
    ge::Node* root = ge::CSLoader::createNode("mixed.csb");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildren().size(), 1u);
    EXPECT_EQ(root->getChildren().at(0)->getName(), "sibling");
    EXPECT_TRUE(log.contains("NoSuchThing"));
}

TEST_F(NodeFileTest, FileSuffixes) {
    CsbWriter w;
    const std::string bytes = w.finish(w.singleNode());
    // All four files hold the same bytes, so a difference in the results below can come from the
    // name alone.
    for (const char* name : {"ui/main.csb", "ui/main.CSB", "ui/main.txt", "csb"}) write(name, bytes);
    const struct {
        const char* name;
        // The suffix is compared with its case, so .CSB fails. A bare "csb" without a dot loads.
        bool loads;
    } cases[] = {{"ui/main.csb", true}, {"ui/main.CSB", false}, {"ui/main.txt", false}, {"csb", true},
                 {"missing.csb", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(ge::CSLoader::createNode(c.name) != nullptr, c.loads) << c.name;
    }
    // The capture starts after the loop, so the message checked here belongs to the load that
    // follows.
    ge::test::LogCapture log;
    EXPECT_EQ(ge::CSLoader::createNode("missing.csb"), nullptr);
    EXPECT_TRUE(log.contains("missing.csb: studio: no such file"));
}

// A root that hands out click callbacks by name.
class Handler : public ge::ui::Widget, public studio::WidgetCallBackHandlerProtocol {
public:
    static ge::Ref* createInstance() {
        auto* h = new Handler();
        h->autorelease();
        return h;
    }
    // Touch and event lookups return nothing and leave no trace; located records click lookups
    // alone.
    ge::ui::Widget::ccWidgetTouchCallback locateTouchCallback(const std::string&) override { return nullptr; }
    // A name enters located when the loader binds the callback, and clicked when the callback
    // runs. The lambda copies the name, because the reference ends with the call, but holds a bare
    // pointer to the handler and so must not outlive it.
    ge::ui::Widget::ccWidgetClickCallback locateClickCallback(const std::string& name) override {
        located.push_back(name);
        return [this, name](ge::Ref*) { clicked.push_back(name); };
    }
    ge::ui::Widget::ccWidgetEventCallback locateEventCallback(const std::string&) override { return nullptr; }
    std::vector<std::string> located;
    std::vector<std::string> clicked;
};

class HandlerReader : public ge::Ref, public studio::NodeReaderProtocol {
public:
    // One static object serves all calls, so unlike Handler::createInstance it must not be put in
    // the autorelease pool, which would release an object it cannot delete.
    static ge::Ref* createInstance() {
        static HandlerReader reader;
        return &reader;
    }
    // A zero offset stands for no table. The tests that use this reader load binary documents, so
    // the XML side is not needed.
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(const tinyxml2::XMLElement*,
                                                                 flatbuffers::FlatBufferBuilder*) override {
        return 0;
    }
    // The shared widget reader does the work, so a Handler takes the same common options as a
    // Widget entry.
    void setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* options) override {
        studio::WidgetReader::getInstance()->setPropsFromFlatBuffers(node, options);
    }
    ge::Node* createNodeFromFlatBuffers(const flatbuffers::Table* options) override {
        auto* handler = static_cast<Handler*>(Handler::createInstance());
        setPropsFromFlatBuffers(handler, options);
        return handler;
    }
    // The loader checks an entry's options against the type named here before this reader gets
    // them.
    std::string optionsType() const override { return "CommonNodeOptions"; }
};

// A custom reader that does not say which table it reads.
class TypelessReader : public HandlerReader {
public:
    // The inherited version would return the static HandlerReader, and with it the other
    // optionsType, so this class needs its own.
    static ge::Ref* createInstance() {
        static TypelessReader reader;
        return &reader;
    }
    std::string optionsType() const override { return "MyOwnOptions"; }
};

TEST_F(NodeFileTest, CallbacksBindToTheCustomClassHandler) {
    // The reader is found under the custom class name with "Reader" added: an entry with the class
    // MyHandler leads to MyHandlerReader.
    ge::ObjectFactory::getInstance()->registerType(ge::ObjectFactory::TInfo("MyHandlerReader", &HandlerReader::createInstance));
    CsbWriter w;
    CommonFields a;
    a.callBackType = "Click";
    a.callBackName = "onA";
    CommonFields b = a;
    b.callBackName = "onB";
    CommonFields root = a;
    root.callBackName = "onRoot";
    // The handler is the root, through its custom class, and the two Widget entries below it ask
    // it for their callbacks. The root carries a callback name too, to show that it is left out.
    const auto rootEntry = w.entry("Node", w.common(root), {w.entry("Widget", w.common(a)), w.entry("Widget", w.common(b))},
                                   "MyHandler");
    write("handler.csb", w.finish(rootEntry));
    ge::Node* node = ge::CSLoader::createNode("handler.csb");
    auto* handler = dynamic_cast<Handler*>(node);
    ASSERT_NE(handler, nullptr);
    // The comparison covers order as well as content: the names are looked up in document order.
    EXPECT_EQ(handler->located, (std::vector<std::string>{"onA", "onB"})) << "the root's own callback is not bound";
    // A plain "Node" root binds nothing.
    CsbWriter p;
    write("plain.csb", p.finish(p.node(root, {p.entry("Widget", p.common(a))})));
    ASSERT_NE(ge::CSLoader::createNode("plain.csb"), nullptr);
    // The handler has no parent and lives through its autorelease, so clearing the pool or running
    // a frame before this line could leave the pointer dangling.
    EXPECT_EQ(handler->located.size(), 2u);
}

// A table whose first field is an integer where a common-options table
// holds its name's offset: read as common options it points far outside
// the file.
flatbuffers::Offset<flatbuffers::Table> foreignTable(flatbuffers::FlatBufferBuilder& b) {
    // Offset 4 in the vtable is the first field of a table. AddElement leaves out a value equal to
    // its default, so the default 0 has to differ from the stored number for the field to exist at
    // all.
    const auto start = b.StartTable();
    b.AddElement<int32_t>(4, 0x7ffffff0, 0);
    return flatbuffers::Offset<flatbuffers::Table>(b.EndTable(start));
}

TEST_F(NodeFileTest, OptionTablesAreVerifiedAsTheirReaderReadsThem) {
    ge::ObjectFactory::getInstance()->registerType(ge::ObjectFactory::TInfo("MyHandlerReader", &HandlerReader::createInstance));
    // The cases differ in what decides the table type: the class name, the custom class, or the
    // optionsType of a custom reader.
    struct Case {
        const char* what;
        const char* className;
        const char* customClass;
    } cases[] = {
        {"a Widget entry", "Widget", ""},
        {"a custom class of a class without a table", "NoTableClass", "Widget"},
        {"a custom reader's own type", "Button", "MyHandler"},
    };
    for (const Case& c : cases) {
        CsbWriter w;
        CommonFields sibling;
        sibling.name = "sibling";
        // The bad entry has a valid child, which must disappear with it; the sibling must stay.
        const auto bad = w.entry(c.className, foreignTable(w.b), {w.singleNode()}, c.customClass);
        write("foreign.csb", w.finish(w.singleNode({}, {bad, w.singleNode(sibling)})));
        ge::test::LogCapture log;
        ge::Node* root = ge::CSLoader::createNode("foreign.csb");
        ASSERT_NE(root, nullptr) << c.what;
        ASSERT_EQ(root->getChildren().size(), 1u) << c.what;
        EXPECT_EQ(root->getChildren().at(0)->getName(), "sibling") << c.what;
        // The third case names Button, yet the message still says CommonNodeOptions, because the
        // custom reader's answer takes the place of the class's own table type.
        EXPECT_TRUE(log.contains("are not a CommonNodeOptions table")) << c.what;
    }
    // A reader that names no type it knows gets no table.
    CsbWriter w;
    // The options here are a well-formed common table, so the refusal comes from the type name
    // MyOwnOptions and not from the data.
    write("typeless.csb", w.finish(w.singleNode({}, {w.entry("Node", w.common(), {}, "MyTypeless")})));
    ge::ObjectFactory::getInstance()->registerType(ge::ObjectFactory::TInfo("MyTypelessReader", &TypelessReader::createInstance));
    ge::test::LogCapture log;
    ASSERT_NE(ge::CSLoader::createNode("typeless.csb"), nullptr);
    EXPECT_EQ(ge::CSLoader::createNode("typeless.csb")->getChildrenCount(), 0);
    EXPECT_TRUE(log.contains("the options of a MyTypeless entry are not a MyOwnOptions table"));
}

TEST_F(NodeFileTest, TreesKeepTwoHundredLevels) {
    // The tree is built from the innermost entry outwards, since a child must be written before
    // its parent. The loop starts at 1 because the first entry is already a level: chain(3) wraps
    // twice.
    auto chain = [](int levels) {
        CsbWriter w;
        auto entry = w.singleNode();
        for (int i = 1; i < levels; ++i) entry = w.singleNode({}, {entry});
        return w.finish(entry);
    };
    // Follows the first child down, which is enough for a chain. A null root counts as 0 levels,
    // so a failed load shows up as a wrong number and not a crash.
    auto levelsOf = [](ge::Node* node) {
        int levels = 0;
        for (; node; node = node->getChildrenCount() ? node->getChildren().at(0) : nullptr) ++levels;
        return levels;
    };
    write("150.csb", chain(150));
    write("250.csb", chain(250));
    ge::test::LogCapture log;
    EXPECT_EQ(levelsOf(ge::CSLoader::createNode("150.csb")), 150);
    // Both loads share one capture, so the silence of the 150-level load has to be checked before
    // the deeper one logs its message.
    EXPECT_TRUE(log.lines().empty());
    // Of 250 levels the top 200 stay and the lowest 50 are cut; the load itself still succeeds.
    EXPECT_EQ(levelsOf(ge::CSLoader::createNode("250.csb")), 200);
    EXPECT_TRUE(log.contains("node tree deeper than 200 levels; the entries below that level are left out"));
}

TEST_F(NodeFileTest, AudioEntryCarriesItsComponent) {
    CsbWriter w;
    // The two entries differ in the stored resource type: 0 for the first, and -1 to leave the
    // type out for the second.
    write("audio.csb", w.finish(w.singleNode({}, {w.audio("music", "sound/loop.ogg", 0, true),
                                                  w.audio("frame", "sound/x.ogg", -1, false)})));
    ge::Node* root = ge::CSLoader::createNode("audio.csb");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildren().size(), 2u);
    // The component is found on the entry's own node, under the name given to the entry.
    auto* audio = dynamic_cast<studio::ComAudio*>(root->getChildren().at(0)->getComponent("music"));
    ASSERT_NE(audio, nullptr);
    EXPECT_STREQ(audio->getFile(), "sound/loop.ogg");
    EXPECT_TRUE(audio->isLoop());
    EXPECT_TRUE(audio->isEnabled()) << "the table's enabled flag is not applied";
    auto* framed = dynamic_cast<studio::ComAudio*>(root->getChildren().at(1)->getComponent("frame"));
    ASSERT_NE(framed, nullptr);
    EXPECT_STREQ(framed->getFile(), "") << "no plain file without a stored type 0";
}

TEST_F(NodeFileTest, AFileEmbeddingItselfIsRefused) {
    CsbWriter w;
    // A project entry holds just a path, so a can name b before b is written. Loading a then opens
    // b, which asks for a again while a is still being loaded.
    write("loop/a.csb", w.finish(w.singleNode({}, {w.project({}, "loop/b.csb")})));
    CsbWriter v;
    write("loop/b.csb", v.finish(v.singleNode({}, {v.project({}, "loop/a.csb")})));
    ge::test::LogCapture log;
    ge::Node* root = ge::CSLoader::createNode("loop/a.csb");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildren().size(), 1u) << "b loads";
    EXPECT_TRUE(root->getChildren().at(0)->getChildren().empty()) << "a inside b is refused";
    EXPECT_TRUE(log.contains("embeds itself"));
    // And the loader is usable again afterwards.
    EXPECT_NE(ge::CSLoader::createNode("loop/b.csb"), nullptr);
}

TEST_F(NodeFileTest, DamagedDocumentsAreRefused) {
    CsbWriter w;
    CommonFields f;
    f.name = "root";
    // The document has a sprite, an audio entry and a timeline, so the damage below reaches the
    // node tree and the action data.
    const std::string good = w.finish(w.singleNode(f, {w.sprite(f, "ui/main/bg.png", 0), w.audio("a", "x.ogg", 0, false)}),
                                      w.action(10, 1.0f, {w.positionTimeline(0, {{0, 0}, {10, 10}})}));
    // A sprite entry whose table is of another type (its first field a
    // number where a sprite keeps its common options).
    CsbWriter m;
    // The mistyped entry is the root itself, so there is no parent left to return and the whole
    // load gives null.
    const std::string mistyped = m.finish(m.entry("Sprite", studio::csb::CreateIntFrameData(m.b, 1000000)));
    write("mistyped.csb", mistyped);
    ge::test::LogCapture log;
    EXPECT_EQ(ge::CSLoader::createNode("mistyped.csb"), nullptr);
    EXPECT_TRUE(log.contains("the options of a Sprite entry are not a SpriteOptions table"));

    // Every truncation and every single-byte change: refused or loaded,
    // never a read outside the buffer (ASan watches).
    for (size_t size = 0; size < good.size(); ++size) {
        write("cut.csb", good.substr(0, size));
        ge::CSLoader::createNode("cut.csb");
        // Each round uses the same file name, so without the purge the cache could answer with an
        // action from an earlier round.
        studio::timeline::ActionTimelineCache::getInstance()->purge();
        EXPECT_EQ(studio::timeline::ActionTimelineCache::getInstance()->createActionWithFlatBuffersFile("cut.csb"),
                  nullptr);
    }
    for (size_t at = 0; at < good.size(); ++at) {
        // The masks change the lowest bit, the highest bit and all bits: 0x05 becomes 0x04, 0x85
        // and 0xfa. None is zero, so the byte always differs from the good one.
        for (unsigned char flip : {0x01u, 0x80u, 0xffu}) {
            std::string bad = good;
            bad[at] = static_cast<char>(static_cast<unsigned char>(bad[at]) ^ flip);
            write("bad.csb", bad);
            // No result is checked, because a changed byte can still leave a valid document, for
            // example one with another coordinate.
            ge::CSLoader::createNode("bad.csb");
            studio::timeline::ActionTimelineCache::getInstance()->purge();
            studio::timeline::ActionTimelineCache::getInstance()->createActionWithFlatBuffersFile("bad.csb");
        }
    }
    // The loads above leave many autoreleased objects behind. Clearing the pool destroys them
    // inside the test, before TearDown removes the loader, so errors in their destruction show up
    // here too.
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace

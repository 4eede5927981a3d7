// The XML form of armature files: units, version-2 names, parent-relative
// frames, closing frames, colour transforms, pivots, and damaged documents.
#include <gtest/gtest.h>

#include <string>

#include "ArmatureTestSupport.h"
#include "EngineTest.h"

namespace ge::test {
namespace {

using studio::FrameData;
using studio::MovementBoneData;

class ArmatureXmlTest : public EngineTest {
protected:
    // The data manager is a singleton that outlives a test. Destroying it here keeps the records
    // of one document out of the next test.
    void TearDown() override {
        studio::ArmatureDataManager::destroyInstance();
        EngineTest::TearDown();
    }

    // A document with armature "a" (bones "body" and "arm", arm's parent
    // body), whose movement "m" holds the given bone tracks.
    static std::string withTracks(const std::string& tracks, const std::string& rootAttributes = "") {
        // The root attributes are pasted in as text, so a version can be set without another
        // template. The "arm" bone gets one sprite and one nested armature as displays.
        return "<skeleton " + rootAttributes + R"(><armatures><armature name="a">
            <b name="body"/><b name="arm" parent="body" z="3"><d name="arm.png"/><d name="inner" isArmature="1"/></b>
            </armature></armatures><animations><animation name="a"><mov name="m" dr="12">)" +
               tracks + "</mov></animation></animations></skeleton>";
    }
    // Looks the track up afresh on each call, because reading another document under the same
    // names may replace the records. Null means that the animation, the movement or the track is
    // absent.
    static MovementBoneData* track(const std::string& bone) {
        studio::AnimationData* animation = manager()->getAnimationData("a");
        if (!animation || !animation->getMovement("m")) return nullptr;
        return animation->getMovement("m")->getMovementBoneData(bone);
    }
    // Null when the track is absent; otherwise the index goes on to getFrameData as it is. Tests
    // that dereference the result directly count on the frame being there.
    static FrameData* frame(const std::string& bone, int index) {
        MovementBoneData* t = track(bone);
        return t ? t->getFrameData(index) : nullptr;
    }
};

// One track carries nearly every frame attribute. The first frame sets them all at once, and the
// other four vary the blend code, the easing and the colour.
TEST_F(ArmatureXmlTest, FrameAttributesTakeTheirUnits) {
    ASSERT_TRUE(readXml(withTracks(R"(<b name="body" sc="2" dl="1.5">
        <f x="4" y="10" kX="90" kY="90" cX="2" cY="3" dr="4" dI="1" z="2" twR="1" evt="e" mov="sub" sd="s" sdE="se"
           tweenFrame="false" twE="NaN"/>
        <f dr="6" bd="8" twE="2"><colorTransform a="0" aM="100" r="10" rM="50" g="0" gM="0" b="0" bM="0"/></f>
        <f dr="2" bd="3" twE="1"/>
        <f dr="1" bd="5" twE="x"/>
        <f dr="1" bd="0"/></b>)")));
    const MovementBoneData* body = track("body");
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->scale, 2.0f);
    // A dl of 1.5 arrives as 0.5; the table in the next test has the values that are kept as they
    // are.
    EXPECT_FLOAT_EQ(body->delay, 0.5f);

    const FrameData* first = frame("body", 0);
    EXPECT_FLOAT_EQ(first->x, 4.0f);
    // The document's y axis points the other way from the engine's, so y = 10 is stored as -10.
    EXPECT_FLOAT_EQ(first->y, -10.0f);
    // Angles are written in degrees and kept in radians, 90 becoming 1.5707963. skewY also changes
    // sign, as y does.
    EXPECT_FLOAT_EQ(first->skewX, 1.5707963f);
    EXPECT_FLOAT_EQ(first->skewY, -1.5707963f);
    EXPECT_FLOAT_EQ(first->scaleX, 2.0f);
    EXPECT_FLOAT_EQ(first->scaleY, 3.0f);
    EXPECT_EQ(first->displayIndex, 1);
    EXPECT_EQ(first->zOrder, 2);
    EXPECT_FLOAT_EQ(first->tweenRotation, 1.0f);
    EXPECT_EQ(first->eventName, "e");
    EXPECT_EQ(first->movementName, "sub");
    EXPECT_EQ(first->soundName, "s");
    EXPECT_EQ(first->soundEffectName, "se");
    EXPECT_FALSE(first->tweened);
    // "NaN" as the easing stands for no easing and gives 0. The "x" of the fourth frame ends up
    // the same way.
    EXPECT_EQ(first->easing, 0);
    EXPECT_FALSE(first->hasColor);

    struct Expected {
        int easing;
        studio::ArmatureBlendFunc blend;
    };
    // The rows follow the frames in order. Easing 2 is stored as 3 and 1 stays 1; an easing that
    // is absent or unreadable gives 0. The first and last rows share a blend pair, so leaving out
    // bd equals writing bd="0".
    const Expected expected[] = {{0, {1, 0x303}}, {3, {0x302, 1}}, {1, {0x306, 0x303}}, {0, {1, 0x301}}, {0, {1, 0x303}}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frame("body", i)->easing, expected[i].easing);
        EXPECT_EQ(frame("body", i)->blendFunc, expected[i].blend);
    }
    // 2.55 x 100 in double precision lies just below 255.
    const FrameData* coloured = frame("body", 1);
    EXPECT_TRUE(coloured->hasColor);
    EXPECT_EQ(coloured->a, 254);
    // A channel is its offset plus 2.55 times its percentage, with the fraction dropped: 10 + 2.55
    // x 50 = 137.5 gives 137.
    EXPECT_EQ(coloured->r, 137);
    EXPECT_EQ(coloured->g, 0);
    EXPECT_EQ(coloured->b, 0);
}

TEST_F(ArmatureXmlTest, DelaysAndEasingsTable) {
    struct Case {
        const char* attributes;
        float delay;
        int easing;
    };
    // The same text goes into the bone tag and the frame tag; the delay is then read from the bone
    // and the easing from the frame. A delay of 0 or -0.5 is kept, and one that is no number
    // counts as 0. Easing 2 becomes 3, while 1 and 7 pass unchanged.
    const Case cases[] = {
        {R"(dl="1.5" twE="2")", 0.5f, 3},
        {R"(dl="0" twE="1")", 0.0f, 1},
        {R"(dl="-0.5" twE="NaN")", -0.5f, 0},
        {R"(dl="no" twE="7")", 0.0f, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        ASSERT_TRUE(readXml(withTracks(std::string(R"(<b name="body" )") + c.attributes + R"(><f )" + c.attributes +
                                       " dr=\"1\"/></b>")));
        EXPECT_FLOAT_EQ(track("body")->delay, c.delay);
        EXPECT_EQ(frame("body", 0)->easing, c.easing);
    }
}

TEST_F(ArmatureXmlTest, TracksCountFramesUnwrapAndClose) {
    ASSERT_TRUE(readXml(withTracks(R"(<b name="body">
        <f dr="4" kX="171.887"/><f dr="6" kX="-171.887"/><f dr="2" kX="171.887" x="3"/></b>)")));
    const MovementBoneData* body = track("body");
    // Three frames are written and a fourth is added to close the track.
    ASSERT_EQ(body->frames.size(), 4u);
    EXPECT_FLOAT_EQ(body->duration, 12.0f);
    // A frame starts where the durations before it end: 0, then 4, then 4 + 6 = 10. The closing
    // frame sits at the full length, 12.
    const int indices[] = {0, 4, 10, 12};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(frame("body", i)->frameIndex, indices[i]) << i;
    // 3.0, -3.0, 3.0 radians unwrap to 3.0, 3.2831852, 3.0.
    EXPECT_NEAR(frame("body", 0)->skewX, 3.0f, 1e-4);
    // 171.887 degrees are 3.0 radians. The step from 3.0 to -3.0 is more than half a turn, so the
    // middle frame gets a full turn added: -3.0 + 6.2831853. A tween between neighbours then takes
    // the short way round.
    EXPECT_NEAR(frame("body", 1)->skewX, 3.2831852f, 1e-4);
    EXPECT_NEAR(frame("body", 2)->skewX, 3.0f, 1e-4);
    // The closing frame has the last frame's values.
    EXPECT_FLOAT_EQ(frame("body", 3)->x, 3.0f);
    EXPECT_NEAR(frame("body", 3)->skewX, 3.0f, 1e-4);
    // The closing frame takes over the last frame's duration too, but this 2 is not counted again:
    // the track stays 12 long.
    EXPECT_EQ(frame("body", 3)->duration, 2);
}

// A child's frame is stored as its offset from the parent frame that covers its start time. The
// "arm" track stands before the "body" track here, so the result must not depend on their order in
// the document.
TEST_F(ArmatureXmlTest, ChildFramesAreRelativeToTheParentFrameOfTheirTime) {
    ASSERT_TRUE(readXml(withTracks(R"(
        <b name="arm"><f dr="5" x="12" y="-1"/><f dr="5" x="25" y="-2"/><f dr="5" x="33" y="0"/></b>
        <b name="body"><f dr="5" x="10"/><f dr="5" x="20"/></b>
        <b name="arm"><f dr="1" x="999"/></b>)")));
    // At time 0 the parent is at x = 10, so 12 becomes 2; y is flipped from -1 to 1. At time 5 the
    // parent is at 20, so 25 becomes 5.
    EXPECT_FLOAT_EQ(frame("arm", 0)->x, 2.0f);
    EXPECT_FLOAT_EQ(frame("arm", 0)->y, 1.0f);
    EXPECT_FLOAT_EQ(frame("arm", 1)->x, 5.0f);
    EXPECT_FLOAT_EQ(frame("arm", 1)->y, 2.0f);
    // Past the parent's last frame the last one stays chosen.
    EXPECT_FLOAT_EQ(frame("arm", 2)->x, 13.0f);
    // The second track of "arm" is skipped.
    EXPECT_EQ(track("arm")->frames.size(), 4u);
    // The parent itself is untouched.
    EXPECT_FLOAT_EQ(frame("body", 1)->x, 20.0f);
}

TEST_F(ArmatureXmlTest, VersionTwoReadsItsOwnNames) {
    // Both sets of names stand side by side with different values, so the numbers read back reveal
    // which set the reader took.
    const std::string tracks = R"(<b name="body"><f dr="1" x="1" ge="2" y="3" ge_y="4"/></b>)";
    const std::string atlas = R"(<TextureAtlas><SubTexture name="t" width="64" height="64" pX="32" pY="16"
        ge_pX="16" ge_pY="32"/></TextureAtlas>)";
    struct Case {
        const char* version;
        float x, y, pivotX, pivotY;
    };
    // Pivots become fractions of the size, with y counted from the other edge. Version 2 gives 16
    // / 64 = 0.25 and (64 - 32) / 64 = 0.5; the older names give 32 / 64 = 0.5 and (64 - 16) / 64
    // = 0.75. No version at all counts as old.
    const Case cases[] = {{"version=\"2.0\"", 2, -4, 0.25f, 0.5f}, {"version=\"1.8\"", 1, -3, 0.5f, 0.75f}, {"", 1, -3, 0.5f, 0.75f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        std::string document = withTracks(tracks, c.version);
        document.insert(document.rfind("</skeleton>"), atlas);
        // The rounds share one data manager, so reading the same names again has to replace the
        // records of the round before.
        ASSERT_TRUE(readXml(document));
        EXPECT_FLOAT_EQ(frame("body", 0)->x, c.x);
        EXPECT_FLOAT_EQ(frame("body", 0)->y, c.y);
        const studio::TextureData* texture = manager()->getTextureData("t");
        ASSERT_NE(texture, nullptr);
        EXPECT_FLOAT_EQ(texture->pivotX, c.pivotX);
        EXPECT_FLOAT_EQ(texture->pivotY, c.pivotY);
        EXPECT_FLOAT_EQ(texture->width, 0.0f);  // not stored in this form
    }
}

TEST_F(ArmatureXmlTest, BonesDisplaysAndContours) {
    std::string document = withTracks("");
    // The second vertex has no y and the second contour has no vertices, to show what the reader
    // fills in and what it keeps.
    document.insert(document.rfind("</skeleton>"), R"(<TextureAtlas><SubTexture name="t" width="10" height="10">
        <con><con_vt x="1" y="2"/><con_vt x="3"/></con><con/></SubTexture></TextureAtlas>)");
    ASSERT_TRUE(readXml(document));
    const studio::ArmatureData* armature = manager()->getArmatureData("a");
    ASSERT_NE(armature, nullptr);
    const studio::BoneData* arm = armature->getBoneData("arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->parentName, "body");
    EXPECT_EQ(arm->zOrder, 3);
    EXPECT_FLOAT_EQ(arm->scaleX, 1.0f);  // bones carry no transform in this form
    ASSERT_EQ(arm->displays.size(), 2u);
    EXPECT_EQ(arm->getDisplayData(0)->displayType, studio::SPRITE_DISPLAY);
    EXPECT_EQ(arm->getDisplayData(0)->displayName, "arm.png");
    EXPECT_EQ(arm->getDisplayData(1)->displayType, studio::ARMATURE_DISPLAY);

    const studio::TextureData* texture = manager()->getTextureData("t");
    ASSERT_EQ(texture->contours.size(), 2u);
    // Contour points have their y flipped like frames, and a missing coordinate counts as 0.
    EXPECT_EQ(texture->getContourData(0)->vertices, (std::vector<Vec2>{Vec2(1, -2), Vec2(3, 0)}));
    // An empty contour keeps its place, so the index of a contour matches its position in the
    // document.
    EXPECT_TRUE(texture->getContourData(1)->vertices.empty());
    // No pivot attributes: the centre.
    EXPECT_FLOAT_EQ(texture->pivotX, 0.5f);
    EXPECT_FLOAT_EQ(texture->pivotY, 0.5f);
}

TEST_F(ArmatureXmlTest, DamagedDocumentsAreLoggedAndKeepWhatIsSound) {
    struct Case {
        const char* name;
        std::string document;
        bool parses;
        const char* logged;
    };
    // Only text that is not well-formed XML makes the read fail, as in the first three rows.
    // Elsewhere the faulty element is logged and the call still returns true.
    const Case cases[] = {
        {"empty", "", false, "test.xml: studio: the armature XML does not parse"},
        {"not XML", "{\"a\": 1}", false, "test.xml: studio: the armature XML"},
        {"unclosed", "<skeleton><armatures>", false, "test.xml: studio: the armature XML"},
        {"animation of no armature",
         R"(<s><animations><animation name="ghost"><mov name="m"/></animation></animations></s>)", true,
         "animation ghost has no armature of its name"},
        {"track of no bone", withTracks(R"(<b name="leg"><f dr="1"/></b>)"), true,
         "movement m animates bone leg, which armature a lacks"},
        {"track without frames", withTracks(R"(<b name="body"/>)"), true, "the track of bone body has no frames"},
        {"track without name", withTracks(R"(<b><f dr="1"/></b>)"), true, "has a bone track without a name"},
        {"parent missing", R"(<s><armatures><armature name="a"><b name="arm" parent="body"/></armature></armatures></s>)",
         true, "bone arm names a parent body that the armature lacks"},
        {"no width", R"(<s><TextureAtlas><SubTexture name="t" pX="3" pY="4" height="8"/></TextureAtlas></s>)", true,
         "SubTexture t has no width"},
        {"bone without name", R"(<s><armatures><armature name="a"><b/></armature></armatures></s>)", true,
         "a bone without a name is skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture in each round keeps a line logged for an earlier row from satisfying this
        // one.
        LogCapture capture;
        EXPECT_EQ(readXml(c.document), c.parses);
        bool found = false;
        for (const std::string& line : capture.lines()) found = found || line.find(c.logged) != std::string::npos;
        EXPECT_TRUE(found) << c.logged;
        // Armature "a" occurs in several rows. Without this, records left by one row could hide
        // the missing parent or bone of another.
        studio::ArmatureDataManager::destroyInstance();
    }
    // A track without frames stays, empty and unclosed.
    ASSERT_TRUE(readXml(withTracks(R"(<b name="body"/>)")));
    ASSERT_NE(track("body"), nullptr);
    EXPECT_TRUE(track("body")->frames.empty());
}

TEST_F(ArmatureXmlTest, CutAndMutatedFixtureNeverBreaksTheReader) {
    const std::string document = readFixture("armature/hero.xml");
    // A fixture that cannot be opened reads as an empty string, and both loops below would then
    // pass without testing anything.
    ASSERT_FALSE(document.empty());
    ge::setLogToStdout(false);
    // The cuts start at 0, the empty document, and fall inside tags, names and values alike. The
    // results are ignored: the test asks only that the reader survives.
    for (size_t cut = 0; cut < document.size(); cut += 7) {
        readXml(document.substr(0, cut));
        studio::ArmatureDataManager::destroyInstance();
    }
    // Numbers replaced by extremes and attributes by garbage.
    const char* replacements[] = {"99999999999", "-2147483648", "nan", "inf", "-1e39", "\"", ""};
    for (const char* replacement : replacements) {
        // Positions come from the untouched document, so each round damages a single place. The
        // search moves on by at least 40 characters to keep the number of reads down, and it may
        // stop at an opening or a closing quote. The text replaced is thus either a value or the
        // markup between two values.
        for (size_t at = document.find('"'); at != std::string::npos; at = document.find('"', at + 40)) {
            std::string mutated = document;
            const size_t end = mutated.find('"', at + 1);
            if (end == std::string::npos) break;
            // Both quotes stay and only the text between them changes. The replacement that is
            // itself a quote therefore leaves an odd one behind and breaks the markup.
            mutated.replace(at + 1, end - at - 1, replacement);
            readXml(mutated);
            studio::ArmatureDataManager::destroyInstance();
        }
    }
}

}  // namespace
}  // namespace ge::test

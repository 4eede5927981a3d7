// The JSON and studio binary forms of armature files: one armature in the
// three forms gives the same records but for the documented differences;
// each form's own rules; damaged documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "ArmatureTestSupport.h"
#include "EngineTest.h"

namespace ge::test {
namespace {

using studio::DataReaderHelper;

// Numbers as text with four decimals (-0 and rounding noise read as 0).
std::string num(double value) {
    // Half a unit of the fourth decimal is the limit, so -0.00003 becomes 0 and prints as
    // "0.0000". Without this it would print as "-0.0000" and two equal dumps would differ as text.
    if (std::fabs(value) < 5e-5) value = 0.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// Appends the values that bones, skins and frames share through BaseData. The colour is printed
// only when hasColor is set, so a record without a colour and one with an explicit colour of
// 255,255,255,255 give different text.
void dumpValues(std::ostream& out, const studio::BaseData& v) {
    out << " x=" << num(v.x) << " y=" << num(v.y) << " z=" << v.zOrder << " k=" << num(v.skewX) << "," << num(v.skewY)
        << " c=" << num(v.scaleX) << "," << num(v.scaleY) << " twR=" << num(v.tweenRotation);
    if (v.hasColor) out << " argb=" << v.a << "," << v.r << "," << v.g << "," << v.b;
}

// Sorting makes the dump independent of the order in which the map returns its keys, so dumps of
// two separate loads can be compared as plain strings.
template <class Record>
std::vector<std::string> sortedKeys(const Map<std::string, Record*>& map) {
    std::vector<std::string> keys = map.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Each flag set to false drops a field that the XML form cannot supply. Callers fill it by
// position, so dumpManager({false, false}) means no armature version and no texture size.
struct DumpOptions {
    bool armatureVersion = true;
    bool textureSize = true;
};

// Every record the manager holds, as text, in a stable order.
std::string dumpManager(DumpOptions options = {}) {
    std::ostringstream out;
    for (const std::string& name : sortedKeys(manager()->getArmatureDatas())) {
        const studio::ArmatureData* armature = manager()->getArmatureData(name);
        // Both the key and the record's own name are printed, so a record stored under the wrong
        // id shows up as a difference.
        out << "armature " << name << " name=" << armature->name;
        if (options.armatureVersion) out << " version=" << num(armature->version);
        out << "\n";
        for (const std::string& boneName : sortedKeys(armature->bones)) {
            const studio::BoneData* bone = armature->getBoneData(boneName);
            out << "  bone " << boneName << " name=" << bone->name << " parent=" << bone->parentName;
            dumpValues(out, *bone);
            out << "\n";
            // Displays are printed in stored order, not sorted, because getDisplayData finds them
            // by position and a changed order is a real difference.
            for (const studio::DisplayData* display : bone->displays) {
                out << "    display " << display->displayType << " " << display->displayName;
                // A skin exists only on sprite displays. For other kinds the cast gives null and
                // the line ends after the type and name.
                if (auto* sprite = dynamic_cast<const studio::SpriteDisplayData*>(display)) dumpValues(out, sprite->skin);
                out << "\n";
            }
        }
    }
    for (const std::string& name : sortedKeys(manager()->getAnimationDatas())) {
        const studio::AnimationData* animation = manager()->getAnimationData(name);
        out << "animation " << name << " name=" << animation->name << " movements=" << animation->movementNames.size()
            << "\n";
        // Movements follow movementNames instead of sorted keys, so their order is compared too.
        // Each listed name must resolve to a movement, as the pointer is used without a check.
        for (const std::string& movementName : animation->movementNames) {
            const studio::MovementData* m = animation->getMovement(movementName);
            out << "  movement " << m->name << " dr=" << m->duration << " sc=" << num(m->scale) << " to="
                << m->transitionFrames << " drTW=" << m->tweenFrames << " lp=" << m->loop << " twE=" << m->easing << "\n";
            for (const std::string& trackName : sortedKeys(m->boneMovements)) {
                const studio::MovementBoneData* t = m->getMovementBoneData(trackName);
                out << "    track " << t->name << " dl=" << num(t->delay) << " sc=" << num(t->scale)
                    << " dr=" << num(t->duration) << "\n";
                for (const studio::FrameData* f : t->frames) {
                    out << "      frame fi=" << f->frameIndex << " dr=" << f->duration << " twE=" << f->easing
                        << " dI=" << f->displayIndex << " bd=" << f->blendFunc.src << "," << f->blendFunc.dst
                        << " tween=" << f->tweened << " evt=" << f->eventName << " params=" << f->easingParamCount;
                    // Only the first easingParamCount entries are printed; what easingParams holds
                    // beyond the count takes no part in the comparison.
                    for (int p = 0; p < f->easingParamCount; ++p) out << "," << num(f->easingParams[p]);
                    dumpValues(out, *f);
                    out << "\n";
                }
            }
        }
    }
    for (const std::string& name : sortedKeys(manager()->getTextureDatas())) {
        const studio::TextureData* texture = manager()->getTextureData(name);
        out << "texture " << name << " name=" << texture->name;
        if (options.textureSize) out << " size=" << num(texture->width) << "x" << num(texture->height);
        out << " pivot=" << num(texture->pivotX) << "," << num(texture->pivotY) << "\n";
        for (const studio::ContourData* contour : texture->contours) {
            out << "  contour";
            for (const Vec2& point : contour->vertices) out << " (" << num(point.x) << "," << num(point.y) << ")";
            out << "\n";
        }
    }
    return out.str();
}

// Reads from memory, with no file behind it. The path names the document in log lines and gives
// the folder that plist names are joined to: with "effects/hero.ExportJson", "fire.plist" becomes
// "effects/fire.plist". The context is not put in background mode, and the tests then find the
// records in the manager.
bool readJson(const std::string& text, const std::string& path = "test.json") {
    DataReaderHelper::ReadContext context;
    context.filePath = path;
    context.basePath = DataReaderHelper::basePathOf(path);
    return DataReaderHelper::readJsonDocument(text, &context);
}

// The binary counterpart of readJson, with the same use of the path. The length is passed along
// with the pointer because the bytes may contain zeros, so no terminator could mark the end.
bool readBinary(const std::string& bytes, const std::string& path = "test.csb") {
    DataReaderHelper::ReadContext context;
    context.filePath = path;
    context.basePath = DataReaderHelper::basePathOf(path);
    return DataReaderHelper::readBinaryDocument(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                                &context);
}

// The records live in a singleton manager, so each test here starts clean only because the one
// before it destroyed that instance.
class ArmatureFormsTest : public EngineTest {
protected:
    // The manager goes first, while the engine that EngineTest set up still exists; the base
    // teardown must stay last.
    void TearDown() override {
        studio::ArmatureDataManager::destroyInstance();
        EngineTest::TearDown();
    }
    // Drops the records between two reads in one test, so that the second dump shows nothing left
    // over from the first. Record pointers fetched earlier must be fetched again afterwards.
    static void reset() { studio::ArmatureDataManager::destroyInstance(); }
    // Walks animation, movement, track and frame, and returns null as soon as one link is missing,
    // so a test can assert on the result instead of crashing halfway.
    static const studio::FrameData* frame(const std::string& animation, const std::string& movement,
                                          const std::string& bone, int index) {
        const studio::AnimationData* a = manager()->getAnimationData(animation);
        const studio::MovementData* m = a ? a->getMovement(movement) : nullptr;
        const studio::MovementBoneData* t = m ? m->getMovementBoneData(bone) : nullptr;
        return t ? t->getFrameData(index) : nullptr;
    }
};

TEST_F(ArmatureFormsTest, OneArmatureInThreeFormsGivesTheSameRecords) {
    ASSERT_TRUE(readJson(readFixture("armature/hero.ExportJson")));
    // The JSON load is the reference. It is dumped twice, in full for the binary files and without
    // two fields for the XML file, because the records are gone after reset().
    const std::string json = dumpManager();
    const std::string jsonWithoutXmlDifferences = dumpManager({false, false});
    // Guards against a comparison that passes because the dumps are equal but hold no frames.
    ASSERT_NE(json.find("frame fi=10"), std::string::npos) << json;  // the closing frames
    reset();

    // Both binary files must match the full JSON dump, version and texture size included.
    for (const char* name : {"armature/hero.csb", "armature/hero-z.csb"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(readBinary(readFixture(name)));
        EXPECT_EQ(dumpManager(), json);
        reset();
    }

    // The XML form holds no armature version and stores no texture size.
    ASSERT_TRUE(readXml(readFixture("armature/hero.xml")));
    EXPECT_EQ(dumpManager({false, false}), jsonWithoutXmlDifferences);
    // With no version in the file the armature reads 0.1, the same value the JSON form gives for
    // an unusable version.
    EXPECT_FLOAT_EQ(manager()->getArmatureData("hero")->version, 0.1f);
    EXPECT_FLOAT_EQ(manager()->getTextureData("body")->width, 0.0f);
}

// A JSON armature of the given version with one track of three frames.
std::string versionedJson(const char* version, const char* extra = "") {
    // The version is pasted in unquoted, so it must be a valid JSON number. The extra text lands
    // just before the closing brace and must therefore start with a comma, as in ',
    // "content_scale": 0.5'.
    return std::string(R"({"armature_data": [{"name": "a", "version": )") + version +
           R"(, "bone_data": [{"name": "b", "x": 2, "y": 4, "display_data": [
                {"name": "s.png", "displayType": 0, "skin_data": [{"x": 6, "y": 8, "cX": 2}]},
                {"displayType": 2, "plist": "fire.plist"}, {"displayType": 7, "name": "odd"}]}]}],
        "animation_data": [{"name": "a", "mov_data": [
            {"name": "m", "dr": 18, "to": 3, "mov_bone_data": [{"name": "b", "dl": 0.5, "frame_data": [
                {"dr": 10, "fi": 1, "kX": 3.0, "color": {"a": 9, "r": 8}},
                {"dr": 5, "fi": 6, "kX": -3.0, "twEP": [0.1, null, 0.3], "twE": -1},
                {"dr": 3, "fi": 9, "kX": 3.0, "x": 7, "evt": "e", "tweenFrame": false}]}]},
            {"name": "scaled", "sc": 2}]}],
        "texture_data": [{"name": "t", "width": 64, "height": 32,
            "contour_data": [{"vertex": [{"x": 0, "y": 0}, {"x": 10, "y": 0}, {"x": 10, "y": 10}]}]}])" +
           extra + "}";
}

TEST_F(ArmatureFormsTest, JsonVersionsDecideFramesUnwrappingAndColour) {
    ASSERT_TRUE(readJson(versionedJson("0.2"), "effects/hero.ExportJson"));
    const studio::MovementBoneData* track =
        manager()->getAnimationData("a")->getMovement("m")->getMovementBoneData("b");
    // Version 0.2 follows the older rules: the three frames of the document are stored with a
    // fourth, closing frame behind them.
    ASSERT_EQ(track->frames.size(), 4u);
    // The track's length is the sum of its frame lengths, 10 + 5 + 3 = 18.
    EXPECT_FLOAT_EQ(track->duration, 18.0f);
    EXPECT_FLOAT_EQ(track->delay, 0.5f);
    // Under the older rules "fi" (1, 6, 9) is ignored and each index is the sum of the "dr" values
    // before it: 0, then 10, then 10 + 5 = 15, and the closing frame at 15 + 3 = 18.
    const int oldIndices[] = {0, 10, 15, 18};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(track->getFrameData(i)->frameIndex, oldIndices[i]) << i;
    // The skew goes from 3.0 to -3.0, a step of 6 and so more than pi. Adding 2 pi to -3.0 gives
    // 3.2831853, which lies close to the neighbouring 3.0 and avoids nearly a full turn between
    // the frames.
    EXPECT_NEAR(track->getFrameData(1)->skewX, 3.2831852f, 1e-5);  // unwrapped
    // The closing frame carries the values of the last real frame, whose x is 7.
    EXPECT_FLOAT_EQ(track->getFrameData(3)->x, 7.0f);              // the closing frame
    EXPECT_FALSE(track->getFrameData(0)->hasColor);                // objects carry no colour below 1.1
    // The null inside "twEP" keeps its place and reads as 0. If it were dropped, the count would
    // be 2 and 0.3 would move to index 1.
    const studio::FrameData* curved = track->getFrameData(1);
    ASSERT_EQ(curved->easingParamCount, 3);
    EXPECT_FLOAT_EQ(curved->easingParams[1], 0.0f);
    EXPECT_FLOAT_EQ(curved->easingParams[2], 0.3f);
    EXPECT_EQ(track->getFrameData(2)->eventName, "e");
    EXPECT_FALSE(track->getFrameData(2)->tweened);
    // The movement "scaled" gives a scale of 2 but no length, and the scale is then left at 1.
    EXPECT_FLOAT_EQ(manager()->getAnimationData("a")->getMovement("scaled")->scale, 1.0f);  // "sc" without "dr"

    const studio::BoneData* bone = manager()->getArmatureData("a")->getBoneData("b");
    const auto* skin = static_cast<const studio::SpriteDisplayData*>(bone->getDisplayData(0));
    EXPECT_FLOAT_EQ(skin->skin.skewX, 1.0f);  // skin skews default to 1 in this form
    EXPECT_FLOAT_EQ(skin->skin.scaleX, 2.0f);
    // The plist name is joined to the folder of the path given to readJson above, "effects/".
    EXPECT_EQ(bone->getDisplayData(1)->displayName, "effects/fire.plist");
    // A display type with no special handling is kept with its number, so the positions of the
    // other displays do not shift.
    EXPECT_EQ(bone->getDisplayData(2)->displayType, 7);
    const studio::TextureData* texture = manager()->getTextureData("t");
    EXPECT_FLOAT_EQ(texture->pivotX, 0.0f);  // no "pX": 0 here
    // Contour points are stored in reverse: the document lists (0,0), (10,0), (10,10) and the
    // record starts with (10,10).
    EXPECT_EQ(texture->getContourData(0)->vertices, (std::vector<Vec2>{Vec2(10, 10), Vec2(10, 0), Vec2(0, 0)}));
    reset();

    // The same document under version 1.2 shows what the version alone changes. The track pointer
    // has to be fetched again after the reset.
    ASSERT_TRUE(readJson(versionedJson("1.2")));
    track = manager()->getAnimationData("a")->getMovement("m")->getMovementBoneData("b");
    // No closing frame is added now, and the track's duration stays 0 because frame lengths are
    // not summed.
    ASSERT_EQ(track->frames.size(), 3u);
    EXPECT_FLOAT_EQ(track->duration, 0.0f);
    // The indices come straight from "fi" in this version.
    const int newIndices[] = {1, 6, 9};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(track->getFrameData(i)->frameIndex, newIndices[i]) << i;
    EXPECT_EQ(track->getFrameData(0)->duration, 1);         // "dr" not read
    EXPECT_NEAR(track->getFrameData(1)->skewX, -3.0f, 1e-6);  // not unwrapped
    const studio::FrameData* coloured = track->getFrameData(0);
    // The colour object is read from this version on the list of frames. Its missing members
    // default to 255, so {"a": 9, "r": 8} gives g = 255.
    EXPECT_TRUE(coloured->hasColor);
    EXPECT_EQ(coloured->a, 9);
    EXPECT_EQ(coloured->g, 255);
}

TEST_F(ArmatureFormsTest, JsonContentScaleAndByteOrderMark) {
    // A content scale of 0.5 halves positions: the bone's (2, 4) becomes (1, 2), the skin's (6, 8)
    // becomes (3, 4), and the last frame's x of 7 becomes 3.5.
    ASSERT_TRUE(readJson(versionedJson("1.2", R"(, "content_scale": 0.5)")));
    const std::string scaled = dumpManager();
    const studio::BoneData* bone = manager()->getArmatureData("a")->getBoneData("b");
    EXPECT_FLOAT_EQ(bone->x, 1.0f);
    EXPECT_FLOAT_EQ(bone->y, 2.0f);
    const auto* skin = static_cast<const studio::SpriteDisplayData*>(bone->getDisplayData(0));
    EXPECT_FLOAT_EQ(skin->skin.x, 3.0f);
    EXPECT_FLOAT_EQ(skin->skin.y, 4.0f);
    // Index 2 is the third frame of the document, since version 1.2 adds no closing frame.
    EXPECT_FLOAT_EQ(frame("a", "m", "b", 2)->x, 3.5f);
    const studio::TextureData* texture = manager()->getTextureData("t");
    // Texture sizes and contour points are not scaled: the width stays 64 and the first stored
    // point stays (10, 10).
    EXPECT_FLOAT_EQ(texture->width, 64.0f);
    EXPECT_EQ(texture->getContourData(0)->vertices[0], Vec2(10, 10));
    reset();

    // One leading UTF-8 byte order mark is skipped. Comparing with the earlier dump shows that
    // nothing else in the result depends on it.
    ASSERT_TRUE(readJson("\xEF\xBB\xBF" + versionedJson("1.2", R"(, "content_scale": 0.5)")));
    EXPECT_EQ(dumpManager(), scaled);
    reset();
    // A second mark is not JSON.
    EXPECT_FALSE(readJson("\xEF\xBB\xBF\xEF\xBB\xBF" + versionedJson("1.2", "")));
}

TEST_F(ArmatureFormsTest, JsonMembersOfTheWrongTypeReadAsDefaults) {
    LogCapture capture;
    // The document parses, so the read succeeds, and the damage stays with the single members. The
    // stray 7 is skipped with a log line, the numeric name reads as an empty string, the quoted
    // version as the default, and a bone list that is an object gives no bones.
    ASSERT_TRUE(readJson(R"({"content_scale": "big", "armature_data": [7, {"name": 5, "version": "1.2",
        "bone_data": {"name": "b"}}], "animation_data": [{"name": "a", "mov_data": [{"name": "m", "lp": 1,
        "dr": "ten", "mov_bone_data": [{"name": "b", "frame_data": [{"fi": "3", "twEP": 4, "dI": [1], "x": {}}]}]}]}],
        "texture_data": "none", "config_file_path": [3]})"));
    EXPECT_TRUE(capture.contains("element 0 of \"armature_data\" is not an object"));
    // The armature whose "name" was the number 5 is stored under the empty id.
    const studio::ArmatureData* armature = manager()->getArmatureData("");
    ASSERT_NE(armature, nullptr);
    EXPECT_FLOAT_EQ(armature->version, 0.1f);
    EXPECT_TRUE(armature->bones.empty());
    const studio::MovementData* movement = manager()->getAnimationData("a")->getMovement("m");
    EXPECT_FALSE(movement->loop);  // present and not the literal true
    EXPECT_EQ(movement->duration, 0);
    EXPECT_TRUE(manager()->getTextureDatas().empty());

    // These texts fail in the parser itself. The last one, 100000 opening brackets, has to end in
    // a parse error and must not use up the stack through nested calls.
    const std::string parseErrors[] = {"", "{", "[1, 2", "{\"a\": }", std::string(100000, '[')};
    for (const std::string& text : parseErrors) {
        LogCapture errors;
        EXPECT_FALSE(readJson(text));
        EXPECT_TRUE(errors.contains("test.json: studio: the armature JSON does not parse: ")) << text.substr(0, 10);
    }
    // This text is valid JSON, but its top level is an array and not an object. It stands outside
    // the loop because it is refused without a claim about the parse message.
    EXPECT_FALSE(readJson("[1, 2]"));
}

TEST_F(ArmatureFormsTest, BinaryOrderAndDefaults) {
    ASSERT_TRUE(readBinary(readFixture("armature/order.csb")));
    // Animations before the armature: data version 0, the older frames.
    const studio::MovementBoneData* early =
        manager()->getAnimationData("early")->getMovement("m")->getMovementBoneData("b");
    // As in the JSON form below its newer versions, the track gets a closing frame after the
    // stored ones, here at index 18 with the x of 2.
    ASSERT_EQ(early->frames.size(), 4u);
    EXPECT_EQ(early->getFrameData(0)->frameIndex, 0);  // "fi" ignored
    EXPECT_EQ(early->getFrameData(2)->frameIndex, 15);
    EXPECT_EQ(early->getFrameData(3)->frameIndex, 18);
    EXPECT_FLOAT_EQ(early->getFrameData(3)->x, 2.0f);
    // A content scale met after the armature does not scale it.
    EXPECT_FLOAT_EQ(manager()->getArmatureData("a")->getBoneData("b")->x, 4.0f);
    reset();

    LogCapture capture;
    // The "fx/" folder in this path is what the plist display further down is expected to start
    // with.
    ASSERT_TRUE(readBinary(readFixture("armature/edges.csb"), "fx/edges.csb"));
    EXPECT_TRUE(capture.contains("a display without \"displayType\" in second place is skipped"));
    const studio::ArmatureData* armature = manager()->getArmatureData("edges");
    ASSERT_NE(armature, nullptr);
    const studio::BoneData* coloured = armature->getBoneData("coloured");
    EXPECT_TRUE(coloured->hasColor);
    EXPECT_EQ(coloured->getColor(), Color4B(20, 30, 40, 10));
    const studio::BoneData* three = armature->getBoneData("three");
    EXPECT_TRUE(three->hasColor);
    EXPECT_EQ(three->a, 255);
    ASSERT_EQ(coloured->displays.size(), 3u);
    const auto* skin = static_cast<const studio::SpriteDisplayData*>(coloured->getDisplayData(0));
    // The two forms differ in this default, so code shared between the readers must not settle on
    // one value for both.
    EXPECT_FLOAT_EQ(skin->skin.skewX, 0.0f);  // the JSON form gives 1
    EXPECT_FLOAT_EQ(skin->skin.x, 2.0f);
    EXPECT_FLOAT_EQ(skin->skin.scaleY, 3.0f);
    EXPECT_EQ(coloured->getDisplayData(1)->displayName, "nested");
    EXPECT_EQ(coloured->getDisplayData(2)->displayName, "fx/fire.plist");

    const studio::AnimationData* animation = manager()->getAnimationData("edges");
    EXPECT_FALSE(animation->getMovement("zero")->loop);
    EXPECT_FALSE(animation->getMovement("word")->loop);
    EXPECT_TRUE(animation->getMovement("one")->loop);
    EXPECT_TRUE(animation->getMovement("none")->loop);
    EXPECT_FLOAT_EQ(animation->getMovement("none")->scale, 2.0f);
    const studio::FrameData* f = frame("edges", "none", "coloured", 0);
    // frame() returns null when one of the four names or indices does not match, so this check has
    // to come before the fields are read.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->frameIndex, 3);
    EXPECT_EQ(f->duration, 1);
    EXPECT_EQ(f->easing, -1);
    ASSERT_EQ(f->easingParamCount, 2);
    EXPECT_FLOAT_EQ(f->easingParams[1], 0.5f);
    EXPECT_EQ(f->blendFunc, (studio::ArmatureBlendFunc{770, 1}));
    EXPECT_FALSE(f->tweened);
    EXPECT_EQ(f->eventName, "hit");
    EXPECT_EQ(f->displayIndex, -1);
    EXPECT_FLOAT_EQ(manager()->getTextureData("plain")->pivotX, 0.5f);  // the JSON form gives 0
}

// The results of these reads are ignored on purpose: a damaged document may be refused or partly
// read, and the test asks only that the reader returns from each one.
TEST_F(ArmatureFormsTest, BinaryDocumentsCutAtEveryByteAreRefusedOrReadSafely) {
    setLogToStdout(false);
    for (const char* name : {"armature/hero.csb", "armature/hero-z.csb"}) {
        const std::string whole = readFixture(name);
        ASSERT_FALSE(whole.empty());
        // Cuts run from zero bytes to one byte short of the whole, so the complete document is not
        // among them.
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            readBinary(whole.substr(0, cut));
            // A damaged document may have stored some records before the reader stopped; clearing
            // them keeps one case from affecting the next.
            reset();
        }
        // Bytes changed one at a time (header sizes and offsets included).
        for (size_t at = 0; at < whole.size(); ++at) {
            // The masks flip the lowest bit, the highest bit and all eight. A byte of 0x10 becomes
            // 0x11, 0x90 and 0xEF, so a size or offset is changed slightly and also by a large
            // amount.
            for (unsigned char flip : {0x01, 0x80, 0xFF}) {
                std::string mutated = whole;
                mutated[at] = static_cast<char>(mutated[at] ^ flip);
                readBinary(mutated);
                reset();
            }
        }
    }
    LogCapture capture;
    // An empty document is the one cut whose outcome is fixed: it is refused, with a log line that
    // names the path.
    EXPECT_FALSE(readBinary(""));
    EXPECT_TRUE(capture.contains("test.csb: studio: the armature binary cannot be read"));
}

TEST_F(ArmatureFormsTest, JsonDocumentsCutOrMutatedNeverBreakTheReader) {
    setLogToStdout(false);
    const std::string whole = readFixture("armature/hero.ExportJson");
    // Every third length is tried, starting with the empty text.
    for (size_t cut = 0; cut < whole.size(); cut += 3) {
        readJson(whole.substr(0, cut));
        reset();
    }
    // Wrong types and extreme numbers: 2147483648 is one more than a 32-bit signed int can hold,
    // and -1e300 is far beyond the range of a float.
    const char* replacements[] = {"null", "\"text\"", "[]", "{}", "-1e300", "2147483648", "-9", "true"};
    for (const char* replacement : replacements) {
        // A colon and a space mark the start of a member's value. The search runs over the
        // untouched text and each change goes into a new copy, so every document tried differs
        // from the fixture in one place.
        for (size_t at = whole.find(": "); at != std::string::npos; at = whole.find(": ", at + 1)) {
            std::string mutated = whole;
            // The value ends at the next comma, closing brace or line end, so '"x": 2,' becomes
            // '"x": null,'. Where an object or array opens at the line's end, only its bracket is
            // replaced, which leaves a text that no longer parses.
            const size_t end = mutated.find_first_of(",}\n", at + 2);
            if (end == std::string::npos) break;
            mutated.replace(at + 2, end - at - 2, replacement);
            readJson(mutated);
            reset();
        }
    }
}

TEST_F(ArmatureFormsTest, SpriteSheetListsLoadFromTheFilesFolder) {
    // The expected plists are full paths after joining with the file's folder; logged tells
    // whether the list is expected to end with an error line.
    struct Case {
        const char* list;
        std::vector<std::string> plists;
        bool logged;
    };
    // Only the last suffix is cut, so "a.b.png" gives "a.b" and "c" stays as it is. An empty or
    // null entry ends the list with a log line: "one" before it is kept, "two.png" after it is not
    // queued.
    const Case cases[] = {
        {R"(["hero0.png"])", {"anim/hero/hero0.plist"}, false},
        {R"(["sheets/a.b.png", "c"])", {"anim/hero/sheets/a.b.plist", "anim/hero/c.plist"}, false},
        {R"(["one.png", "", "two.png"])", {"anim/hero/one.plist"}, true},
        {R"(["one.png", null])", {"anim/hero/one.plist"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        DataReaderHelper::ReadContext context;
        context.background = true;  // sheets are queued, not loaded
        context.autoLoadSpriteFile = true;
        context.filePath = "anim/hero/hero.json";
        context.basePath = DataReaderHelper::basePathOf(context.filePath);
        LogCapture capture;
        ASSERT_TRUE(DataReaderHelper::readJsonDocument(std::string(R"({"config_file_path": )") + c.list + "}", &context));
        std::vector<std::string> plists;
        // The queue holds names relative to the file's folder and without a suffix. The loop
        // empties it, rebuilding the plist path for each name in queue order.
        for (; !context.spriteSheetQueue.empty(); context.spriteSheetQueue.pop()) {
            plists.push_back(context.basePath + context.spriteSheetQueue.front() + ".plist");
        }
        EXPECT_EQ(plists, c.plists);
        EXPECT_EQ(capture.contains("load CONFIG_FILE_PATH error."), c.logged);
    }
    // Without the flag the list is not read.
    DataReaderHelper::ReadContext context;
    // Only autoLoadSpriteFile is missing compared with the cases above, so an empty queue can be
    // put down to that flag.
    context.background = true;
    ASSERT_TRUE(DataReaderHelper::readJsonDocument(R"({"config_file_path": ["a.png"]})", &context));
    EXPECT_TRUE(context.spriteSheetQueue.empty());
}

TEST(ArmatureForms, SheetsStayInsideTheFilesFolder) {
    DataReaderHelper::ReadContext context;
    context.background = true;
    context.autoLoadSpriteFile = true;
    context.filePath = "anim/hero/hero.json";
    context.basePath = DataReaderHelper::basePathOf(context.filePath);
    LogCapture capture;
    // A name is refused if it is absolute, starts with a drive letter or has ".." as a whole path
    // part, even after a real folder as in "ok/../../b.png". Two dots inside a name, as in
    // "x..y.png", are fine.
    ASSERT_TRUE(DataReaderHelper::readJsonDocument(
        R"({"config_file_path": ["../../etc/a.png", "/abs.png", "ok/../../b.png", "..", "c:/d.png", "sheets.v2/hero",
                                 "sheets.v2/hero.png", "x..y.png"]})",
        &context));
    std::vector<std::string> names;
    for (; !context.spriteSheetQueue.empty(); context.spriteSheetQueue.pop()) names.push_back(context.spriteSheetQueue.front());
    // Refused names are passed over and the rest of the list is still read, unlike after an empty
    // entry. The suffix is looked for in the last path part, so the dot in "sheets.v2/hero" cuts
    // nothing, and the repeated name is queued twice.
    EXPECT_EQ(names, (std::vector<std::string>{"sheets.v2/hero", "sheets.v2/hero", "x..y"}));
    EXPECT_TRUE(capture.contains("sprite sheet ../../etc/a.png of anim/hero/hero.json is outside the file's folder"));
}

TEST(ArmatureForms, BoneAndFrameValuesBeyondAFloatAreRefused) {
    // The first three lie beyond the largest float, about 3.4e38. The last one, 2e9, fits a float
    // easily but exceeds the reader's own limit of 1e9.
    const char* const values[] = {"1e39", "-1e39", "1e300", "2e9"};
    for (const char* value : values) {
        SCOPED_TRACE(value);
        // The same value is tried in two places, as a bone's x and as a frame's cX, because
        // armatures and animations are separate records.
        const std::string bone = std::string(R"({"armature_data": [{"name": "a", "bone_data": [{"name": "b", "x": )") +
                                 value + R"(, "display_data": []}]}]})";
        const std::string frame = std::string(R"({"animation_data": [{"name": "a", "mov_data": [{"name": "m", "mov_bone_data": [)"
                                              R"({"name": "b", "frame_data": [{"dI": 0, "cX": )") + value + "}]}]}]}]}";
        for (const std::string& text : {bone, frame}) {
            DataReaderHelper::ReadContext context;
            context.background = true;
            context.filePath = "bad.json";
            LogCapture capture;
            // The document as a whole still counts as read; it is the armature or animation
            // holding the bad number that is left out, not just the bone or frame.
            ASSERT_TRUE(DataReaderHelper::readJsonDocument(text, &context));
            EXPECT_TRUE(context.armatures.empty() && context.animations.empty());
            EXPECT_TRUE(capture.contains("that is not a number within +-1e9; it is not added"));
        }
    }
    // Large but sound values are kept.
    DataReaderHelper::ReadContext context;
    // 1e8 and -5e8 are both within the limit of 1e9, so the armature reaches the context.
    context.background = true;
    ASSERT_TRUE(DataReaderHelper::readJsonDocument(
        R"({"armature_data": [{"name": "a", "bone_data": [{"name": "b", "x": 1e8, "cX": -5e8, "display_data": []}]}]})",
        &context));
    EXPECT_EQ(context.armatures.size(), 1u);
}

}  // namespace
}  // namespace ge::test

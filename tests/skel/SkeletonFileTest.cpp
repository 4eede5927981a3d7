// Skel JSON skeleton files: the hero fixture read whole, scaling, colours,
// draw orders, every error, and hostile files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SkelFixture.h"

namespace skel::test {
namespace {

// A small valid skeleton to change one member at a time.
std::string skeletonWith(const std::string& extra, const std::string& slots = R"([{"name": "s", "bone": "root"}])") {
    // The pieces are joined as text, so `extra` has to start with a comma and bring whole members,
    // and `slots` has to be a complete array. With both left at their defaults the result is two
    // bones, root and child, and one slot named s with no attachment. Many error cases rely on
    // those exact names.
    return R"({"bones": [{"name": "root"}, {"name": "child", "parent": "root", "x": 3, "length": 4}], "slots": )" +
           slots + extra + "}";
}

// Checks counts and a few sample values across the whole fixture. The ASSERT lines guard each
// pointer before it is used, so a failed lookup ends the test with a message and not a crash.
TEST_F(SkelTest, ReadsTheHeroSkeleton) {
    std::string error;
    skSkeletonData* data = readHero(&error);
    ASSERT_TRUE(data) << error;
    // `readHero` turns a null `reader->error` into an empty string, so this line states that a
    // good read leaves no error behind.
    EXPECT_EQ(error, "");
    EXPECT_STREQ(data->hash, "h1");
    EXPECT_STREQ(data->version, "2.1");
    EXPECT_EQ(data->bonesCount, 5);
    EXPECT_EQ(data->slotsCount, 5);
    EXPECT_EQ(data->skinsCount, 2);
    ASSERT_TRUE(data->defaultSkin);
    EXPECT_STREQ(data->defaultSkin->name, "default");
    EXPECT_EQ(data->eventsCount, 2);
    EXPECT_EQ(data->animationsCount, 3);
    EXPECT_EQ(data->ikConstraintsCount, 1);
    EXPECT_EQ(data->ikConstraints[0]->bendDirection, -1);
    EXPECT_EQ(data->ikConstraints[0]->bonesCount, 2);
    EXPECT_TRUE(data->slots[3]->additiveBlending);
    EXPECT_EQ(skSkeletonData_findSlotIndex(data, "Glow"), -1);  // lookups keep letter case
    EXPECT_EQ(skSkeletonData_findSlotIndex(data, "glow"), 3);

    // The lookup goes by slot index, then attachment name, and returns the base struct. The cast
    // works because that base is the leading `super` part of the mesh struct, and the type check
    // below confirms that the cast was the right one.
    auto* arm = reinterpret_cast<skMeshAttachment*>(skSkin_getAttachment(data->defaultSkin, 1, "arm"));
    ASSERT_TRUE(arm);
    EXPECT_EQ(arm->super.type, SK_ATTACHMENT_MESH);
    EXPECT_EQ(arm->verticesCount, 8);
    EXPECT_EQ(arm->hullLength, 4);
    EXPECT_FLOAT_EQ(arm->uvs[1], 1.0f);  // the white region ends at v 1
    auto* hand = reinterpret_cast<skSkinnedMeshAttachment*>(skSkin_getAttachment(data->defaultSkin, 2, "hand"));
    ASSERT_TRUE(hand);
    EXPECT_EQ(hand->bonesCount, 9);  // 1+1, 1+1, 1+2, 1+1
    // The nine ints above are, for each vertex, a bone count followed by that many bone indexes.
    // That makes 1 + 1 + 2 + 1 = 5 influences, and each one stores x, y and a weight, so 5 * 3 =
    // 15 floats.
    EXPECT_EQ(hand->weightsCount, 15);
    auto* red = reinterpret_cast<skRegionAttachment*>(skSkin_getAttachment(data->defaultSkin, 0, "red"));
    ASSERT_TRUE(red);
    // Corners are stored as x, y pairs relative to the bone. Index 0 is the first corner's x and
    // index 5 the third corner's y, so a 16 by 16 region centred on its bone gives -8 and 8.
    EXPECT_FLOAT_EQ(red->offset[0], -8);
    EXPECT_FLOAT_EQ(red->offset[5], 8);

    skAnimation* walk = skSkeletonData_findAnimation(data, "walk");
    ASSERT_TRUE(walk);
    EXPECT_FLOAT_EQ(walk->duration, 1);
    EXPECT_EQ(walk->timelinesCount, 3);
    skAnimation* jump = skSkeletonData_findAnimation(data, "jump");
    ASSERT_TRUE(jump);
    EXPECT_EQ(jump->timelinesCount, 4);
    EXPECT_FLOAT_EQ(skSkeletonData_findAnimation(data, "idle")->duration, 2);
}

// Key lookup ignores letter case at several depths: top-level lists, bone and slot members, and
// attachment members. The width of 10 shows that the capital key was really matched, since a
// missed key would have fallen back to a default, as the absent height does.
TEST_F(SkelTest, CapitalKeysReadLikeLowerCaseOnes) {
    std::string error;
    skSkeletonData* data = read(R"({"BONES": [{"NAME": "root", "X": 2}], "Slots": [{"Name": "s", "Bone": "root",
        "Attachment": "red"}], "SKINS": {"default": {"s": {"red": {"Width": 10}}}}})", &error);
    ASSERT_TRUE(data) << error;
    EXPECT_FLOAT_EQ(data->bones[0]->x, 2);
    auto* region = reinterpret_cast<skRegionAttachment*>(skSkin_getAttachment(data->defaultSkin, 0, "red"));
    ASSERT_TRUE(region);
    EXPECT_FLOAT_EQ(region->width, 10);
    EXPECT_FLOAT_EQ(region->height, 32);  // the default
    // Values are compared exactly: a type written in capitals is unknown.
    EXPECT_FALSE(read(skeletonWith(R"(, "skins": {"default": {"s": {"red": {"type": "Region"}}}})"), &error));
    // The message repeats the type as the file spells it, which shows that the value was not
    // folded to lower case before the comparison.
    EXPECT_EQ(error, "Unknown attachment type: Region");
}

// Reads the same file twice and compares the two results, so most checks hold whatever numbers the
// fixture contains. Lengths and positions must double, while angles, texture coordinates, weights
// and scale factors must stay equal. A new field has to be put in one of these two groups.
TEST_F(SkelTest, ScaleTwoDoublesLengthsAndPositionsOnly) {
    std::string error;
    skSkeletonData* one = readHero(&error, 1);
    skSkeletonData* two = readHero(&error, 2);
    ASSERT_TRUE(one && two) << error;
    EXPECT_FLOAT_EQ(two->bones[2]->y, 2 * one->bones[2]->y);
    EXPECT_FLOAT_EQ(two->bones[2]->length, 2 * one->bones[2]->length);
    EXPECT_FLOAT_EQ(two->bones[2]->rotation, one->bones[2]->rotation);
    EXPECT_FLOAT_EQ(two->width, one->width);  // the skeleton's size is not scaled
    auto* regionOne = reinterpret_cast<skRegionAttachment*>(skSkin_getAttachment(one->defaultSkin, 0, "red"));
    auto* regionTwo = reinterpret_cast<skRegionAttachment*>(skSkin_getAttachment(two->defaultSkin, 0, "red"));
    EXPECT_FLOAT_EQ(regionTwo->width, 2 * regionOne->width);
    auto* meshOne = reinterpret_cast<skMeshAttachment*>(skSkin_getAttachment(one->defaultSkin, 1, "arm"));
    auto* meshTwo = reinterpret_cast<skMeshAttachment*>(skSkin_getAttachment(two->defaultSkin, 1, "arm"));
    EXPECT_FLOAT_EQ(meshTwo->vertices[2], 2 * meshOne->vertices[2]);
    EXPECT_FLOAT_EQ(meshTwo->regionUVs[2], meshOne->regionUVs[2]);
    auto* skinnedOne = reinterpret_cast<skSkinnedMeshAttachment*>(skSkin_getAttachment(one->defaultSkin, 2, "hand"));
    auto* skinnedTwo = reinterpret_cast<skSkinnedMeshAttachment*>(skSkin_getAttachment(two->defaultSkin, 2, "hand"));
    // The first vertex hangs on one bone, so its x, y and weight fill indexes 0 to 2 and the
    // second vertex starts at index 3. Scaling a weight along with the positions would pull the
    // mesh out of shape, hence the check on index 2.
    EXPECT_FLOAT_EQ(skinnedTwo->weights[3], 2 * skinnedOne->weights[3]);  // x of the second vertex
    EXPECT_FLOAT_EQ(skinnedTwo->weights[2], skinnedOne->weights[2]);      // a weight
    // Translate frames double, scale frames do not.
    auto* translateOne = reinterpret_cast<skBoneTimeline*>(skSkeletonData_findAnimation(one, "walk")->timelines[1]);
    auto* translateTwo = reinterpret_cast<skBoneTimeline*>(skSkeletonData_findAnimation(two, "walk")->timelines[1]);
    // Timelines are picked by position, so the type is asserted before the frames are compared. If
    // the reader built them in another order, the cast would still compile but the numbers would
    // mean something else.
    ASSERT_EQ(translateOne->super.super.type, SK_TIMELINE_TRANSLATE);
    // Index 4 has to be a coordinate of the second frame and not a time, since frame times do not
    // follow the reader's scale.
    EXPECT_FLOAT_EQ(translateTwo->super.frames[4], 2 * translateOne->super.frames[4]);
    auto* scaleTwo = reinterpret_cast<skBoneTimeline*>(skSkeletonData_findAnimation(two, "idle")->timelines[0]);
    // The value is still 2 although the data was read at scale 2. Had the reader multiplied it as
    // it does a translation, it would be 4.
    EXPECT_FLOAT_EQ(scaleTwo->super.frames[4], 2);
}

// A colour text needs exactly eight hex digits, two for each channel. A wrong length, such as 3 or
// 9 digits, gives -1 in all four channels, while a bad pair spoils just its own: in zz00ff00 red
// becomes -1 and the rest read as 0, 1 and 0. None of these texts makes the read fail, so code
// that uses the colours has to cope with -1.
TEST_F(SkelTest, ColoursAndTheirOddTexts) {
    struct Case {
        const char* text;
        float r, g, b, a;
    } cases[] = {{"ff000080", 1, 0, 0, 128 / 255.0f},
                 {"fff", -1, -1, -1, -1},
                 {"zz00ff00", -1, 0, 1, 0},
                 {"ff00ff001", -1, -1, -1, -1}};
    for (const Case& c : cases) {
        std::string error;
        skSkeletonData* data = read(skeletonWith("", std::string(R"([{"name": "s", "bone": "root", "color": ")") +
                                                        c.text + "\"}]"),
                                    &error);
        ASSERT_TRUE(data) << c.text << error;
        const skSlotData* slot = data->slots[0];
        EXPECT_FLOAT_EQ(slot->r, c.r) << c.text;
        EXPECT_FLOAT_EQ(slot->g, c.g) << c.text;
        EXPECT_FLOAT_EQ(slot->b, c.b) << c.text;
        EXPECT_FLOAT_EQ(slot->a, c.a) << c.text;
    }
}

// A listed slot moves to its setup index plus the offset, and the unlisted slots fill the free
// places in setup order. In the third case b goes to 1 + 1 = 2 and d to 3 - 3 = 0, which leaves
// places 1 and 3 for a and c. The result is d, a, b, c, or 3, 0, 1, 2 as setup indexes.
TEST_F(SkelTest, DrawOrderOffsets) {
    const std::string slots = R"([{"name": "a", "bone": "root"}, {"name": "b", "bone": "root"},
        {"name": "c", "bone": "root"}, {"name": "d", "bone": "root"}])";
    struct Case {
        const char* offsets;
        std::vector<int> order;
    } cases[] = {{R"([{"slot": "c", "offset": -2}])", {2, 0, 1, 3}},
                 {R"([{"slot": "a", "offset": 3}])", {1, 2, 3, 0}},
                 {R"([{"slot": "b", "offset": 1}, {"slot": "d", "offset": -3}])", {3, 0, 1, 2}}};
    for (const Case& c : cases) {
        std::string error;
        skSkeletonData* data = read(skeletonWith(std::string(R"(, "animations": {"o": {"draworder": [{"offsets": )") +
                                                     c.offsets + "}]}}",
                                                 slots),
                                    &error);
        ASSERT_TRUE(data) << error;
        // A rejected draw order still returns data, just without the animation, so the count must
        // be checked before `animations[0]` is touched.
        ASSERT_EQ(data->animationsCount, 1) << c.offsets << error;
        auto* timeline = reinterpret_cast<skDrawOrderTimeline*>(data->animations[0]->timelines[0]);
        // `drawOrders` holds one array for each key frame, with one entry for each slot, hence the
        // fixed 4 for the four slots above. Each entry is the setup index of the slot drawn at
        // that place.
        std::vector<int> order(timeline->drawOrders[0], timeline->drawOrders[0] + 4);
        EXPECT_EQ(order, c.order) << c.offsets;
    }
    // Offsets that would write outside the list, twice to one place or out
    // of setup order leave the animation out.
    for (const char* offsets : {R"([{"slot": "a", "offset": -1}])", R"([{"slot": "d", "offset": 1}])",
                                R"([{"slot": "a", "offset": 1}, {"slot": "b", "offset": 0}])",
                                R"([{"slot": "c", "offset": 0}, {"slot": "a", "offset": 0}])"}) {
        // In numbers, the first two cases aim at places 0 - 1 = -1 and 3 + 1 = 4 in a list that
        // runs from 0 to 3. In the third both a (0 + 1) and b (1 + 0) want place 1. In the last, c
        // is listed before a, though its offsets alone would be harmless.
        std::string error;
        skSkeletonData* data = read(
            skeletonWith(std::string(R"(, "animations": {"o": {"draworder": [{"offsets": )") + offsets + "}]}}", slots),
            &error);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->animationsCount, 0) << offsets;
        EXPECT_NE(error, "") << offsets;
    }
}

// Errors fall into two groups. A fault in bones, slots, skins or constraints gives no data at all,
// because the rest of the skeleton refers to them by index. A fault inside an animation drops that
// animation and returns the rest, with the error text still set. So a caller cannot take a
// non-null result to mean that there was no error.
TEST_F(SkelTest, EveryReaderError) {
    struct Case {
        std::string json;
        const char* error;
        bool data;  // true: the data comes back without the failing animation
    } cases[] = {
        {"{\"bones\": [", "Invalid skeleton JSON: ", false},
        {R"({"bones": [{"name": "a", "parent": "b"}, {"name": "b"}]})", "Parent bone not found: b", false},
        {skeletonWith(R"(, "ik": [{"name": "k", "bones": ["root", "nope"], "target": "child"}])"), "IK bone not found: nope", false},
        {skeletonWith(R"(, "ik": [{"name": "k", "bones": ["root"], "target": "far"}])"), "Target bone not found: far", false},
        {skeletonWith("", R"([{"name": "s", "bone": "ghost"}])"), "Slot bone not found: ghost", false},
        {skeletonWith(R"(, "skins": {"default": {"s": {"r": {"type": "cube"}}}})"), "Unknown attachment type: cube", false},
        {skeletonWith(R"(, "skins": {"default": {"s": {"r": {"path": "nothing"}}}})"), "Region not found: nothing", false},
        {skeletonWith(R"(, "animations": {"a": {"slots": {"zz": {}}}})"), "Slot not found: zz", true},
        {skeletonWith(R"(, "animations": {"a": {"slots": {"s": {"Color": []}}}})"), "Invalid timeline type for a slot: Color", true},
        {skeletonWith(R"(, "animations": {"a": {"bones": {"zz": {}}}})"), "Bone not found: zz", true},
        {skeletonWith(R"(, "animations": {"a": {"bones": {"root": {"spin": []}}}})"), "Invalid timeline type for a bone: spin", true},
        {skeletonWith(R"(, "skins": {"default": {}}, "animations": {"a": {"ffd": {"default": {"s": {"m": []}}}}})"), "Attachment not found: m", true},
        {skeletonWith(R"(, "animations": {"a": {"events": [{"name": "boom"}]}})"), "Event not found: boom", true},
        // Required members the format leaves unchecked.
        {R"({"slots": []})", "Missing required member: bones", false},
        {R"({"bones": [{"x": 1}]})", "Missing required member: name", false},
        {skeletonWith(R"(, "skins": {"default": {"s": {"m": {"type": "mesh", "path": "white"}}}})"), "Missing required member: vertices", false},
        {skeletonWith(R"(, "animations": {"a": {"slots": {"s": {"color": [{"time": 0}]}}}})"), "Missing required member: color", true},
        {skeletonWith(R"(, "animations": {"a": {"slots": {"s": {"attachment": [{"time": 0}]}}}})"), "Missing required member: name", true},
        {skeletonWith(R"(, "skins": {"default": {"nowhere": {}}})"), "Slot not found: nowhere", false},
        {skeletonWith(R"(, "animations": {"a": {"ik": {"none": []}}})"), "IK constraint not found: none", true},
        {skeletonWith(R"(, "animations": {"a": {"ffd": {"other": {}}}})"), "Skin not found: other", true},
    };
    for (const Case& c : cases) {
        std::string error;
        skSkeletonData* data = read(c.json, &error);
        // `rfind` with position 0 can match at the start alone, which makes this a prefix test.
        // The full text is not compared because the JSON error carries the unparsed remainder
        // after the message.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.json << "\n got: " << error;
        EXPECT_EQ(data != nullptr, c.data) << c.json;
        if (data) {
            // Each case that returns data defines a single animation, so a count of 0 means that
            // the failing one was left out.
            EXPECT_EQ(data->animationsCount, 0) << c.json;
        }
    }
    // The text at the failing position follows the message.
    std::string error;
    // After the 1 the parser expects a comma or a closing bracket. It skips the blank, stops at
    // the 2, and the error quotes everything from there on.
    EXPECT_FALSE(read(R"({"bones": [1 2]})", &error));
    EXPECT_EQ(error, "Invalid skeleton JSON: 2]}");
}

// A file that cannot be opened is reported like empty JSON, with nothing after the colon, while a
// null path gets a message of its own. The same reader serves both calls and its error is replaced
// by the second one. The text belongs to the reader, so it is checked before the dispose.
TEST_F(SkelTest, FilesThatCannotBeRead) {
    skSkeletonJson* reader = skSkeletonJson_create(heroAtlas());
    EXPECT_FALSE(skSkeletonJson_readSkeletonDataFile(reader, "missing.json"));
    EXPECT_STREQ(reader->error, "Invalid skeleton JSON: ");
    EXPECT_FALSE(skSkeletonJson_readSkeletonDataFile(reader, nullptr));
    EXPECT_STREQ(reader->error, "Unable to read skeleton file: ");
    skSkeletonJson_dispose(reader);
    std::string error;
    // The brackets balance, so the text is well formed and the refusal has to come from its
    // nesting depth. A parser that calls itself for each level would otherwise need 10000 levels
    // of stack. The unparsed rest is thousands of characters long, which also puts the cut of the
    // message to the test.
    std::string deep = "{\"bones\": " + std::string(10000, '[') + std::string(10000, ']') + "}";
    EXPECT_FALSE(read(deep, &error));
    EXPECT_EQ(error.rfind("Invalid skeleton JSON: ", 0), 0u);
    EXPECT_LE(error.size(), 255u);  // messages are cut to 255 characters
}

// The first key names the event and nothing more, so it takes 4, 2.5 and "s" from the definition.
// The second gives its own int and string, which win over the defaults for that key alone.
TEST_F(SkelTest, EventsTakeTheirDefaults) {
    std::string error;
    skSkeletonData* data = read(skeletonWith(R"(, "events": {"e": {"int": 4, "float": 2.5, "string": "s"}},
        "animations": {"a": {"events": [{"time": 0.5, "name": "e"}, {"time": 1, "name": "e", "int": 9, "string": "t"}]}})"),
                                &error);
    ASSERT_TRUE(data) << error;
    // Events are the sole content of this animation, so its first timeline is the event timeline.
    auto* timeline = reinterpret_cast<skEventTimeline*>(data->animations[0]->timelines[0]);
    EXPECT_EQ(timeline->events[0]->intValue, 4);
    EXPECT_FLOAT_EQ(timeline->events[0]->floatValue, 2.5f);
    EXPECT_STREQ(timeline->events[0]->stringValue, "s");
    EXPECT_EQ(timeline->events[1]->intValue, 9);
    EXPECT_STREQ(timeline->events[1]->stringValue, "t");
}

// Bounds a file controls: meshes past the renderer's buffers, triangles
// naming missing vertices, skinned vertex groups past their array or naming
// missing bones, deformations past the mesh.
TEST_F(SkelTest, RefusesWhatWouldOverrunTheBuffers) {
    // 1002 is an even number, so this mesh is refused for its size and not for an odd coordinate
    // count, although both share one message.
    std::string bigVertices = "[";
    for (int i = 0; i < 1002; ++i) bigVertices += (i ? ",0" : "0");
    bigVertices += "]";
    struct Case {
        std::string skin;
        const char* error;
    } cases[] = {
        {R"("m": {"type": "mesh", "path": "white", "vertices": )" + bigVertices + R"(, "triangles": [0,1,2], "uvs": []})",
         "Mesh too large or odd vertex count: m"},
        {R"("m": {"type": "mesh", "path": "white", "vertices": [0,0,1,0,1,1], "triangles": [0,1,3], "uvs": [0,0,1,0,1,1]})",
         "Mesh triangles out of range: m"},
        {R"("m": {"type": "skinnedmesh", "path": "white", "uvs": [0,0,1,0], "vertices": [1, 0,0,0,1, 5, 0,0,0,1], "triangles": [0,1,1]})",
         "Skinned mesh vertices do not match its uvs: m"},
        {R"("m": {"type": "skinnedmesh", "path": "white", "uvs": [0,0,1,0], "vertices": [1, 7,0,0,1, 1, 0,0,0,1], "triangles": [0,1,1]})",
         "Skinned mesh vertices do not match its uvs: m"},
        {R"("m": {"type": "skinnedmesh", "path": "white", "uvs": [0,0], "vertices": [-3, 0,0,0,1], "triangles": [0,0,0]})",
         "Skinned mesh vertices do not match its uvs: m"},
    };
    // The plain mesh has three vertices, 0 to 2, and a triangle that names 3. The skinned ones are
    // a group that claims 5 bones but brings values for one, a bone index 7 in a skeleton of two
    // bones, and a negative bone count. All three skinned faults are caught while the groups are
    // walked and share one message.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(read(skeletonWith(R"(, "skins": {"default": {"s": {)" + c.skin + "}}}"), &error)) << c.skin;
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    // Three vertices make 6 floats. The key starts at float 4 and brings 3 values, so it would end
    // at 7, one past the mesh. As with other animation faults, the skeleton itself is still
    // returned.
    skSkeletonData* data = read(skeletonWith(
        R"(, "skins": {"default": {"s": {"m": {"type": "mesh", "path": "white", "vertices": [0,0,1,0,1,1],
           "triangles": [0,1,2], "uvs": [0,0,1,0,1,1]}}}},
           "animations": {"a": {"ffd": {"default": {"s": {"m": [{"offset": 4, "vertices": [1, 2, 3]}]}}}}})"),
                                &error);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->animationsCount, 0);
    EXPECT_EQ(error, "Attachment vertices out of range: m");
}

// Feeds the reader cut and altered copies of the hero file and uses whatever it accepts. No result
// is compared: the test passes if it gets to the end without a crash, and it is most telling when
// run under a memory checker.
TEST_F(SkelTest, SkeletonFileTruncationAndMutationSweep) {
    std::string text;
    {
        FILE* file = std::fopen((skelFixtures() + "/hero.json").c_str(), "rb");
        ASSERT_TRUE(file);
        char buffer[8192];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
        std::fclose(file);
    }
    skSkeletonJson* reader = skSkeletonJson_create(heroAtlas());
    // The bytes come in a vector sized to fit and without a closing zero, so a reader that ignores
    // the size runs off the allocation. A `std::string` would hide that behind its terminator.
    // Data made here is disposed here and must not go into `datas`, or `TearDown` would free it
    // again.
    auto tryRead = [&](const std::vector<char>& bytes) {
        skSkeletonData* data = skSkeletonJson_readSkeletonData(reader, bytes.data(), bytes.size());
        if (!data) return;
        // What reads must also pose, animate and draw its world vertices.
        if (skSkeleton* skeleton = skSkeleton_create(data)) {
            skSkeleton_setToSetupPose(skeleton);
            skEvent* events[kMaxEventsPerApply];
            for (int a = 0; a < data->animationsCount; ++a) {
                // The count starts again at 0 for each animation, so each one has the whole event
                // buffer to itself.
                int count = 0;
                skAnimation_apply(data->animations[a], skeleton, 0, 0.6f, 1, events, &count);
            }
            // World vertices are computed from the bones' world transforms, so this has to follow
            // the animations, which change the local pose, and come before the loop below.
            skSkeleton_updateWorldTransform(skeleton);
            // The compute calls are given no size for this array. The reader's refusal of
            // oversized meshes is what keeps their output inside it.
            float world[kMaxAttachmentFloats];
            for (int i = 0; i < skeleton->slotsCount; ++i) {
                skSlot* slot = skeleton->slots[i];
                if (!slot->attachment) continue;
                if (slot->attachment->type == SK_ATTACHMENT_MESH)
                    skMeshAttachment_computeWorldVertices(reinterpret_cast<skMeshAttachment*>(slot->attachment), slot, world);
                if (slot->attachment->type == SK_ATTACHMENT_SKINNED_MESH)
                    skSkinnedMeshAttachment_computeWorldVertices(
                        reinterpret_cast<skSkinnedMeshAttachment*>(slot->attachment), slot, world);
            }
            // The skeleton points into its data, for instance through each slot's `data`, so it
            // has to go first.
            skSkeleton_dispose(skeleton);
        }
        skSkeletonData_dispose(data);
    };
    // Tries prefixes of 0, 7, 14 and so on bytes. The empty one matters too, because `data()` of
    // an empty vector may be null.
    for (size_t length = 0; length <= text.size(); length += 7)
        tryRead(std::vector<char>(text.begin(), text.begin() + static_cast<long>(length)));
    // Characters likely to change the structure or a number: a digit, a sign, a quote, two closing
    // brackets, a comma and a zero byte in mid-text.
    const char replacements[] = {'9', '-', '"', ']', '}', ',', 0};
    for (size_t i = 0; i < text.size(); i += 5) {
        for (char c : replacements) {
            // Each attempt starts from a fresh copy, so it differs from the fixture in at most one
            // byte and a crash can be traced to one position and one character.
            std::vector<char> copy(text.begin(), text.end());
            copy[i] = c;
            tryRead(copy);
        }
    }
    skSkeletonJson_dispose(reader);
    SUCCEED();
}

}  // namespace
}  // namespace skel::test

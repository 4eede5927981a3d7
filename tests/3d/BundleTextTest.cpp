// Text bundles: the version choices, the lookups by id and documents with
// missing keys or values of the wrong JSON type.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "3d/Bundle3D.h"
#include "ResourceRoot.h"
#include "TestSupport.h"

namespace ge::test {
namespace {

// Checks how Bundle3D reads JSON bundles: layouts chosen by version, lookups by id, defaults for
// absent keys, and refusal of values of the wrong type or range. Each test passes a document to
// load(), which writes it to a new file in a temporary folder and opens it with a new reader kept
// in _reader; the test then asks that reader for sections. load() must come before any use of
// _reader, which is null until then. The tables of bad documents separate what fails at load from
// what fails later, in one section.
class BundleText : public ::testing::Test {
protected:
    BundleText() { setenv("GE_WRITABLE_PATH", (_dir.str() + "/writable").c_str(), 1); }
    // A fresh reader per document, loaded from a file of that text.
    bool load(const std::string& json) {
        // Replacing the reader discards the previous document, so a test may call load() many
        // times without one result leaking into the next.
        _reader = std::make_unique<Bundle3D>();
        // The counter gives each document its own file name, doc1.c3t, doc2.c3t and so on.
        return _reader->load(_dir.write("doc" + std::to_string(++_count) + ".c3t", json));
    }
    // Declared ahead of _root, whose path comes from it.
    TempDir _dir;
    ResourceRoot _root{_dir.str()};
    std::unique_ptr<Bundle3D> _reader;
    int _count = 0;
};

// A fragment without outer braces, to be joined into a larger document. Its first element lists
// the skin bones and its second is the root of the bone tree; "top" is in the tree but not among
// the skin bones.
const char* const kSkin =
    R"("skin":[{"bones":[{"node":"s0"},{"node":"s1"}]},{"id":"top","children":[{"id":"s0"}]}])";

TEST_F(BundleText, AnArrayVersionReadsTheOldLayouts) {
    // The declared sizes are larger than the data on purpose: 6 vertex values with 3 given, and 3
    // indices with 1 given.
    ASSERT_TRUE(load(std::string(R"({"version":[0,1],
        "mesh":[{"attributes":[{"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"}],
                 "body":[{"vertexsize":6,"vertices":[1,2,3],"indexnum":3,"indices":[1]}]}],
        "material":[{"base":[{"filename":"a.png"}]}],
        "animation":[{"id":"x","length":1.5,"bones":[{"boneId":"s0","keyframes":[{"keytime":0.5,"rotation":[0,0,0,1]}]}]}],)") +
                     kSkin + "}"));
    // An array is not turned into text digit by digit: [0,1] is reported as "1.2", and the layouts
    // follow from that.
    EXPECT_EQ(_reader->getVersion(), "1.2");
    MeshDataList meshes;
    ASSERT_TRUE(_reader->loadMeshes(meshes));
    ASSERT_EQ(meshes.meshes.size(), 1u);
    // Sized from the declared counts, the rest zero.
    EXPECT_EQ(meshes.meshes[0]->vertices, (std::vector<float>{1, 2, 3, 0, 0, 0}));
    // One index was given and three declared, so 1 is followed by two zeros.
    EXPECT_EQ(meshes.meshes[0]->partIndices, (std::vector<MeshData::IndexArray>{{1, 0, 0}}));
    // The indices are there, yet the old layout counts no parts.
    EXPECT_EQ(meshes.meshes[0]->partCount, 0);
    MaterialDataList materials;
    ASSERT_TRUE(_reader->loadMaterials(materials));
    ASSERT_EQ(materials.materials.size(), 1u);
    EXPECT_EQ(materials.materials[0].textures[0].filename, _reader->getModelPath() + "a.png");
    // The document names no wrap mode, so the texture gets GL_CLAMP_TO_EDGE.
    EXPECT_EQ(materials.materials[0].textures[0].wrapModeU, 33071u);
    NodeDataList nodes;
    ASSERT_TRUE(_reader->loadNodes(nodes));
    // The root "top" is not a skin bone: node bone 0, index 2.
    ASSERT_EQ(nodes.skeleton.size(), 1u);
    EXPECT_EQ(nodes.skeleton[0]->id, "top");
    ASSERT_EQ(nodes.skeleton[0]->children.size(), 1u);
    EXPECT_EQ(nodes.skeleton[0]->children[0]->id, "s0");
    SkinData skin;
    ASSERT_TRUE(_reader->loadSkin("", &skin));
    // Skin bones come first in the numbering: "s0" is 0, "s1" is 1, and the first node bone,
    // "top", follows with 2.
    EXPECT_EQ(skin.rootBoneIndex, 2);
    AnimationData animation;
    ASSERT_TRUE(_reader->loadAnimation("", &animation));
    EXPECT_EQ(animation.totalTime, 1.5f);
    // A keyframe with only a rotation adds nothing to the other lists.
    EXPECT_EQ(animation.rotationKeys["s0"].size(), 1u);
    // Indexing a map adds an empty list for a missing bone, so this holds whether the bone was
    // left out or stored without keys.
    EXPECT_TRUE(animation.translationKeys["s0"].empty());
    EXPECT_TRUE(animation.scaleKeys["s0"].empty());
}

TEST_F(BundleText, LookupsAndDefaults) {
    // The four nodes cover the skeleton flag as false, absent, true and a string. The id "w"
    // occurs twice, with different lengths to tell the two apart.
    ASSERT_TRUE(load(R"({"version":"0.5",
        "materials":[],
        "nodes":[{"id":"a","skeleton":false},{"id":"b"},{"id":"c","skeleton":true},{"id":"d","skeleton":"yes"}],
        "animations":[{"id":"w","length":1},{"id":"r","length":2},{"id":"w","length":3}]})"));
    MeshDataList meshes;
    EXPECT_TRUE(_reader->loadMeshes(meshes));  // no "meshes": an empty list
    EXPECT_TRUE(meshes.meshes.empty());
    NodeDataList nodes;
    EXPECT_TRUE(_reader->loadNodes(nodes));
    ASSERT_EQ(nodes.skeleton.size(), 1u);
    EXPECT_EQ(nodes.skeleton[0]->id, "c");
    // "d" is among these three: a string is not taken for true, and it does not make the node
    // invalid either.
    EXPECT_EQ(nodes.nodes.size(), 3u);
    AnimationData animation;
    ASSERT_TRUE(_reader->loadAnimation("w", &animation));
    EXPECT_EQ(animation.totalTime, 3.0f);  // the last with that id
    ASSERT_TRUE(_reader->loadAnimation("", &animation));
    EXPECT_EQ(animation.totalTime, 1.0f);  // the first
    // An unknown id fails; it does not fall back to the first animation.
    EXPECT_FALSE(_reader->loadAnimation("jump", &animation));
    SkinData skin;
    // Without a "skin" key the request fails, whereas missing meshes count as an empty list.
    EXPECT_FALSE(_reader->loadSkin("", &skin));

    ASSERT_TRUE(load(R"({"version":"0.2","material":[]})"));
    MaterialDataList materials;
    ASSERT_TRUE(_reader->loadMaterials(materials));
    // The old layout always yields one material, here without textures, so callers must not take a
    // material to mean that there is a texture.
    ASSERT_EQ(materials.materials.size(), 1u);
    EXPECT_TRUE(materials.materials[0].textures.empty());
}

TEST_F(BundleText, MissingKeysAndWrongTypesFailTheOperation) {
    // What each document should give, operation by operation. Where loads is false the remaining
    // columns are not looked at.
    struct Case {
        const char* name;
        const char* json;
        bool loads;
        bool meshes;
        bool materials;
        bool skin;
        bool animation;
    };
    // A missing "meshes" key reads as an empty list, so meshes is true in many rows that test
    // something else, while a missing "materials", "skin" or "animations" is a failure. The
    // declared vertexsize of 2000000000 would need 8 GB of floats. In the last row the malformed
    // arrays do not fail the animation as a whole.
    const Case cases[] = {
        {"not JSON", "{\"version\":", false, false, false, false, false},
        {"empty file", "", false, false, false, false, false},
        {"version a number", R"({"version":5})", false, false, false, false, false},
        {"no materials key", R"({"version":"0.5","meshes":[]})", true, true, false, false, false},
        {"attribute type a number",
         R"({"version":"0.5","meshes":[{"attributes":[{"size":3,"type":5126,"attribute":"VERTEX_ATTRIB_POSITION"}]}]})",
         true, false, false, false, false},
        {"part id missing", R"({"version":"0.5","meshes":[{"parts":[{"indices":[0]}]}]})", true, false, false, false,
         false},
        {"texture filename a number",
         R"({"version":"0.5","materials":[{"id":"m","textures":[{"filename":1,"type":"DIFFUSE","wrapModeU":"REPEAT","wrapModeV":"REPEAT"}]}]})",
         true, true, false, false, false},
        {"materials an object", R"({"version":"0.5","materials":{}})", true, true, false, false, false},
        {"skin of one element", R"({"version":"0.5","skin":[{"bones":[]}]})", true, true, false, false, false},
        {"bone id a number", R"({"version":"0.5","skin":[{"bones":[{"node":"a"}]},{"id":7}]})", true, true, false,
         false, false},
        {"boneId missing", R"({"version":"0.5","animations":[{"id":"w","bones":[{"keyframes":[]}]}]})", true, true,
         false, false, false},
        // A declared size far beyond what the file could hold is not allocated.
        {"huge vertexsize",
         R"({"version":"0.2","mesh":[{"body":[{"vertexsize":2000000000,"indexnum":0}]}]})", true, false, false,
         false, false},
        {"wrong keyframe arrays",
         R"({"version":"0.5","animations":[{"id":"w","bones":[{"boneId":"b","keyframes":[{"keytime":1,"translation":[1,2],"scale":"x"}]}]}]})",
         true, true, false, false, true},
    };
    for (const Case& c : cases) {
        LogCapture capture;
        // An ASSERT, because the sections below may be asked for only if the load went as
        // expected.
        ASSERT_EQ(load(c.json), c.loads) << c.name;
        if (!c.loads) {
            continue;
        }
        MeshDataList meshes;
        MaterialDataList materials;
        SkinData skin;
        AnimationData animation;
        EXPECT_EQ(_reader->loadMeshes(meshes), c.meshes) << c.name;
        EXPECT_EQ(_reader->loadMaterials(materials), c.materials) << c.name;
        EXPECT_EQ(_reader->loadSkin("", &skin), c.skin) << c.name;
        EXPECT_EQ(_reader->loadAnimation("", &animation), c.animation) << c.name;
        NodeDataList nodes;
        // Holds for each document that loads, including those without a "nodes" key.
        EXPECT_TRUE(_reader->loadNodes(nodes)) << c.name;
    }
}

TEST_F(BundleText, BadNodesAreLeftOutWithTheirMessages) {
    // Node "a" has a part without a material, "b" a bone without a node id, and the last node no
    // id at all. In "c" just one of two children is bad, which shows how far the damage spreads.
    ASSERT_TRUE(load(R"({"version":"0.5","nodes":[
        {"id":"a","parts":[{"meshpartid":"p"}]},
        {"id":"b","parts":[{"meshpartid":"p","materialid":"m","bones":[{"transform":[]}]}]},
        {"id":"c","children":[{"id":"bad","parts":[{"materialid":"m"}]},{"id":"good"}]},
        {"transform":[]}]})"));
    LogCapture capture;
    NodeDataList nodes;
    // Bad nodes are left out and logged, but the operation still succeeds.
    EXPECT_TRUE(_reader->loadNodes(nodes));
    ASSERT_EQ(nodes.nodes.size(), 1u);
    EXPECT_EQ(nodes.nodes[0]->id, "c");
    // The bad child is dropped without taking its parent or its sibling along.
    ASSERT_EQ(nodes.nodes[0]->children.size(), 1u);
    EXPECT_EQ(nodes.nodes[0]->children[0]->id, "good");
    EXPECT_TRUE(capture.contains("warning: Node a part is missing meshPartId or materialId"));
    EXPECT_TRUE(capture.contains("warning: Bone node ID missing"));
    EXPECT_TRUE(capture.contains("warning: Node bad part is missing meshPartId or materialId"));
}

// Values the file cannot have been written with are refused, never wrapped
// or read as 0: indices past 16 bits, vertex values that are not numbers,
// attribute sizes and types GL does not take.
TEST_F(BundleText, BadMeshValuesAreRefused) {
    // The arguments are pasted into the JSON as they are, so a caller can pass a quoted number or
    // a word where a number belongs.
    auto meshDocument = [](const std::string& size, const std::string& vertices, const std::string& indices,
                           const std::string& type = "GL_FLOAT") {
        return R"({"version":"0.5","meshes":[{"attributes":[{"size":)" + size + R"(,"type":")" + type +
               R"(","attribute":"VERTEX_ATTRIB_POSITION"}],"vertices":[)" + vertices +
               R"(],"parts":[{"id":"p","indices":[)" + indices + "]}]}]}";
    };
    // The sound document comes first: as it loads, the refusals below are due to the value changed
    // and not to the template.
    ASSERT_TRUE(load(meshDocument("3", "0,0,0, 1,0,0, 1,1,0", "0,1,2")));
    MeshDataList good;
    ASSERT_TRUE(_reader->loadMeshes(good));
    ASSERT_EQ(good.meshes.size(), 1u);

    // An index of 65536 would wrap to 0 in 16 bits and -1 to 65535, both of which look valid. GL
    // takes 1 to 4 components, so 0 and 5 lie just outside. 1073741824 components of 4 bytes make
    // 2 to the power of 32, which is 0 in 32 bits. An empty message means that any failure will
    // do.
    const std::pair<std::string, std::string> cases[] = {
        {meshDocument("3", "0,0,0, 1,0,0, 1,1,0", "0,1,65536"), "an index that is not from 0 to 65535"},
        {meshDocument("3", "0,0,0, 1,0,0, 1,1,0", "0,1,-1"), "an index that is not from 0 to 65535"},
        {meshDocument("3", "0,0,0, 1,0,0, 1,1,0", "0,1,\"2\""), "an index that is not from 0 to 65535"},
        {meshDocument("3", "0,0,0, 1,\"x\",0, 1,1,0", "0,1,2"), "a vertex value that is not a number"},
        {meshDocument("0", "0,0,0", "0"), "an attribute of 0 components"},
        {meshDocument("5", "0,0,0,0,0", "0"), "an attribute of 5 components"},
        {meshDocument("1073741824", "0,0,0", "0"), "an attribute of 1073741824 components"},
        {meshDocument("\"3\"", "0,0,0", "0"), ""},
        // Types GL refuses for vertices: unknown, a wrap mode's name, one GL ES 2 lacks.
        {meshDocument("3", "0,0,0", "0", "GL_FLOAX"), "an attribute of type 'GL_FLOAX'"},
        {meshDocument("3", "0,0,0", "0", "REPEAT"), "an attribute of type 'REPEAT'"},
        {meshDocument("3", "0,0,0", "0", "GL_INT"), "an attribute of type 'GL_INT'"},
    };
    for (const auto& [document, message] : cases) {
        SCOPED_TRACE(document);
        // All of these are well-formed JSON with a valid version, so the load succeeds and the
        // refusal has to come from loadMeshes().
        ASSERT_TRUE(load(document));
        LogCapture log;
        MeshDataList meshes;
        EXPECT_FALSE(_reader->loadMeshes(meshes));
        if (!message.empty()) {
            EXPECT_TRUE(log.contains(message));
        }
    }
}

}  // namespace
}  // namespace ge::test

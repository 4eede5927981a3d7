/*
 * Checks the plain data structures a model bundle is read into, without reading any bundle. Each
 * test fills a structure by hand, then looks at what is derived from it (boxes, strides, vertex
 * counts, bone numbers, lookups) or at what is left after a reset. Node trees are built from
 * counting subclasses whose global counters show how many nodes and parts are alive, so ownership
 * can be checked after a reset and after the owning list is destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "3d/Bundle3D.h"
#include "3d/Bundle3DData.h"

namespace ge::test {
namespace {

// Exact comparison is fine here because box corners are copied from the input floats and never
// computed.
void expectBox(const AABB& box, const Vec3& min, const Vec3& max, const char* name) {
    EXPECT_EQ(box._min, min) << name;
    EXPECT_EQ(box._max, max) << name;
}

// A stride of 20 bytes is five floats, so vertex i starts at float 5 * i and the last two floats
// of each vertex must not affect the box.
TEST(Bundle3DData, PartBoxUsesTheFirstThreeFloatsOfEachIndexedVertex) {
    // Three vertices of position + texture coordinate (stride 20 bytes).
    const std::vector<float> vertices = {
        1, 2, 3, 100, 100,  //
        -4, 5, 0, -100, -100,  //
        7, -8, 9, 50, 50,
    };
    // The reset box is inverted, with min above max, so the first point added replaces both
    // corners.
    const Vec3 empty(99999, 99999, 99999);
    const Vec3 emptyMax(-99999, -99999, -99999);
    struct Case {
        const char* name;
        MeshData::IndexArray indices;
        Vec3 min;
        Vec3 max;
    };
    // In the second case vertices 1 and 0 are (-4, 5, 0) and (1, 2, 3), giving (-4, 2, 0) to (1,
    // 5, 3); the repeated index changes nothing. Index 3 would start at float 15, just past the 15
    // floats present, and is skipped.
    const Case cases[] = {
        {"all vertices", {0, 1, 2}, Vec3(-4, -8, 0), Vec3(7, 5, 9)},
        {"only the named ones", {1, 1, 0}, Vec3(-4, 2, 0), Vec3(1, 5, 3)},
        {"no indices: the reset box", {}, empty, emptyMax},
        {"an index past the vertices names nothing", {0, 3, 60000}, Vec3(1, 2, 3), Vec3(1, 2, 3)},
    };
    for (const Case& c : cases) {
        expectBox(Bundle3D::computePartAABB(vertices, 20, c.indices), c.min, c.max, c.name);
    }
    // A last vertex with fewer than three floats left is not read past the end.
    expectBox(Bundle3D::computePartAABB({1, 2, 3, 4, 5}, 8, {0, 1, 2}), Vec3(1, 2, 3), Vec3(3, 4, 5),
              "short last vertex");
    expectBox(Bundle3D::computePartAABB(vertices, 0, {0}), empty, emptyMax, "no stride");
}

TEST(Bundle3DData, MeshSizesComeFromTheListsNotTheDeclaredCounts) {
    MeshData mesh;
    // As the oldest binary layout leaves it: counts 0, lists filled.
    mesh.attributes = {{3, 0x1406, 0, 12}, {3, 0x1406, 6, 12}, {2, 0x1406, 2, 8}};
    mesh.vertices.assign(16 * 2, 0.5f);
    mesh.partIndices = {{0, 1}};
    EXPECT_EQ(mesh.attribCount, 0);
    EXPECT_EQ(mesh.partCount, 0);
    // The attributes add up to 3 + 3 + 2 = 8 floats, or 32 bytes, and 32 floats of data make 4
    // vertices.
    EXPECT_EQ(mesh.getVertexStrideInBytes(), 32);
    EXPECT_EQ(mesh.getFloatsPerVertex(), 8);
    EXPECT_EQ(mesh.getVertexCount(), 4u);
    mesh.reset();
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_TRUE(mesh.attributes.empty());
    // With no attributes the stride is 0, so the count must come out as 0 without dividing by it.
    EXPECT_EQ(mesh.getVertexCount(), 0u);
}

int gLiveNodes = 0;
int gLiveParts = 0;

// Deleting through a NodeData pointer still reaches this destructor because the base destructor is
// virtual, so the counter follows every release.
struct CountedNode : NodeData {
    CountedNode() { ++gLiveNodes; }
    ~CountedNode() override { --gLiveNodes; }
};

struct CountedPart : ModelData {
    CountedPart() { ++gLiveParts; }
    ~CountedPart() override { --gLiveParts; }
};

// Builds a full binary tree with two parts on each node. Depth d gives 2^(d+1) - 1 nodes: 7 for
// depth 2 and 3 for depth 1.
std::unique_ptr<NodeData> tree(const std::string& id, int depth) {
    auto node = std::make_unique<CountedNode>();
    node->id = id;
    node->parts.push_back(std::make_unique<CountedPart>());
    node->parts.push_back(std::make_unique<CountedPart>());
    if (depth > 0) {
        node->children.push_back(tree(id + "/a", depth - 1));
        node->children.push_back(tree(id + "/b", depth - 1));
    }
    return node;
}

// Every node and part is released exactly once (AddressSanitizer catches a
// second delete; the counters a missed one).
TEST(Bundle3DData, ResettingNodesReleasesEveryNodeAndPartOnce) {
    gLiveNodes = gLiveParts = 0;
    {
        NodeDataList list;
        list.skeleton.push_back(tree("bones", 2));
        list.nodes.push_back(tree("model", 1));
        EXPECT_EQ(gLiveNodes, 7 + 3);
        EXPECT_EQ(gLiveParts, 2 * 10);
        list.reset();
        EXPECT_EQ(gLiveNodes, 0);
        EXPECT_EQ(gLiveParts, 0);
        EXPECT_TRUE(list.skeleton.empty());
        EXPECT_TRUE(list.nodes.empty());
        // Filled again and left for the list's destructor, so release without a reset is covered
        // too.
        list.nodes.push_back(tree("again", 1));
    }
    EXPECT_EQ(gLiveNodes, 0);
    EXPECT_EQ(gLiveParts, 0);

    std::unique_ptr<NodeData> node = tree("n", 1);
    Mat4 moved;
    moved.m[12] = 5;
    node->transform = moved;
    node->reset();
    EXPECT_TRUE(node->id.empty());
    EXPECT_EQ(node->transform, Mat4::IDENTITY);
    EXPECT_TRUE(node->children.empty());
    EXPECT_TRUE(node->parts.empty());
    // Only the node itself is left of three; its children and all six parts are gone.
    EXPECT_EQ(gLiveNodes, 1);
    EXPECT_EQ(gLiveParts, 0);
}

// Unlike a node, which loses its id on reset, a part drops only its bones and bind poses.
TEST(Bundle3DData, ModelResetKeepsItsIds) {
    ModelData part;
    part.meshPartId = "body";
    part.materialId = "skin";
    part.bones = {"root", "arm"};
    part.invBindPoses = {Mat4::IDENTITY, Mat4::IDENTITY};
    part.reset();
    EXPECT_EQ(part.meshPartId, "body");
    EXPECT_EQ(part.materialId, "skin");
    EXPECT_TRUE(part.bones.empty());
    EXPECT_TRUE(part.invBindPoses.empty());
}

// The repeated "s2" is ignored, so skin bones take 0 to 4 and node bones follow from 5, which puts
// "n2" at 5 + 2 = 7. Adding a name to either list can therefore shift the numbers of node bones,
// but not those of skin bones already added.
TEST(Bundle3DData, SkinNumbersSkinBonesBeforeNodeBones) {
    SkinData skin;
    for (const char* name : {"s0", "s1", "s2", "s3", "s4", "s2"}) {
        skin.addSkinBoneName(name);
    }
    for (const char* name : {"n0", "n1", "n2", "n0", "s1"}) {
        skin.addNodeBoneName(name);
    }
    EXPECT_EQ(skin.skinBoneNames.size(), 5u);
    EXPECT_EQ(skin.boneIndexOf("n2"), 7);
    EXPECT_EQ(skin.boneIndexOf("s3"), 3);
    // A name in both lists counts as a skin bone.
    EXPECT_EQ(skin.boneIndexOf("s1"), 1);
    EXPECT_EQ(skin.skinBoneIndexOf("n0"), -1);
    EXPECT_EQ(skin.boneIndexOf("S0"), -1);
    EXPECT_EQ(skin.boneIndexOf(""), -1);
    skin.rootBoneIndex = 2;
    skin.boneChildren[2] = {0, 1};
    skin.reset();
    EXPECT_EQ(skin.rootBoneIndex, -1);
    EXPECT_TRUE(skin.boneChildren.empty());
    EXPECT_EQ(skin.boneIndexOf("s0"), -1);
}

TEST(Bundle3DData, LookupsReturnTheFirstMatchOrNone) {
    MaterialDataList list;
    MaterialData first;
    first.id = "m";
    first.textures = {{"", "a.png", TextureUsage::NORMAL, 0, 0}, {"", "b.png", TextureUsage::DIFFUSE, 0, 0},
                      {"", "c.png", TextureUsage::DIFFUSE, 0, 0}};
    MaterialData second;
    second.id = "m";
    list.materials = {first, second};
    const MaterialData* found = list.getMaterialData("m");
    // The lookup returns a pointer into the list's own vector, so it holds only until that vector
    // is changed.
    ASSERT_EQ(found, &list.materials[0]);
    ASSERT_NE(found->getTextureData(TextureUsage::DIFFUSE), nullptr);
    EXPECT_EQ(found->getTextureData(TextureUsage::DIFFUSE)->filename, "b.png");
    EXPECT_EQ(found->getTextureData(TextureUsage::SPECULAR), nullptr);
    EXPECT_EQ(list.getMaterialData("M"), nullptr);
}

}  // namespace
}  // namespace ge::test

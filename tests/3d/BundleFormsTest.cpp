// One model described once, written as a text and as a binary bundle (by
// tools/fixtures/make_bundle_fixtures.py): both load into the same records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "3d/Bundle3D.h"
#include "BundleFixtures.h"
#include "ResourceRoot.h"
#include "TestSupport.h"

namespace ge::test {
namespace {

// The model of tools/fixtures/make_bundle_fixtures.py, written in both forms.
bool isOld(const std::string& v) { return v == "0.2"; }

// The suffix picks the form, for example "forms/v0.5/model.c3t". A missing file is recorded as a
// failure and comes back as empty bytes.
std::string fixture(const std::string& v, const char* suffix) {
    const std::string bytes = bundleFixture("forms/v" + v + "/model" + suffix);
    EXPECT_FALSE(bytes.empty()) << "missing fixture " << v << suffix;
    return bytes;
}

// ---- comparison ----
void expectSameNodes(const NodeData& a, const NodeData& b) {
    EXPECT_EQ(a.id, b.id);
    // Matrices are compared exactly, without a tolerance, so both forms must yield the same floats
    // bit for bit apart from the sign of zero, if Mat4 compares its elements plainly.
    EXPECT_EQ(a.transform, b.transform) << a.id;
    ASSERT_EQ(a.parts.size(), b.parts.size()) << a.id;
    for (size_t i = 0; i < a.parts.size(); ++i) {
        EXPECT_EQ(a.parts[i]->meshPartId, b.parts[i]->meshPartId);
        EXPECT_EQ(a.parts[i]->materialId, b.parts[i]->materialId);
        EXPECT_EQ(a.parts[i]->bones, b.parts[i]->bones);
        EXPECT_EQ(a.parts[i]->invBindPoses, b.parts[i]->invBindPoses);
    }
    ASSERT_EQ(a.children.size(), b.children.size()) << a.id;
    for (size_t i = 0; i < a.children.size(); ++i) expectSameNodes(*a.children[i], *b.children[i]);
}

// Serves translation, rotation and scale alike; a key type needs no more than a time and a
// comparable value.
template <typename K>
void expectSameKeys(const std::map<std::string, std::vector<K>>& a, const std::map<std::string, std::vector<K>>& b) {
    // Equal sizes, together with each bone of a being found in b, mean that the bone sets are the
    // same, so b needs no loop of its own.
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [bone, keys] : a) {
        // Checked before at(), which would throw on a missing bone and end the test without naming
        // it.
        ASSERT_EQ(b.count(bone), 1u) << bone;
        const auto& other = b.at(bone);
        ASSERT_EQ(keys.size(), other.size()) << bone;
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(keys[i].time, other[i].time);
            EXPECT_EQ(keys[i].value, other[i].value);
        }
    }
}

// One set per form. The records outlive the reader that filled them, so they can be compared after
// both files are closed.
struct Records {
    MeshDataList meshes;
    MaterialDataList materials;
    NodeDataList nodes;
    SkinData skin;
    AnimationData animation;
};

// Fills its argument instead of returning it, because ASSERT needs a void function. If the load
// fails, r stays empty and the size checks in the test stop it.
void loadAll(const std::string& path, Records& r) {
    Bundle3D reader;
    ASSERT_TRUE(reader.load(path)) << path;
    // EXPECT lets the remaining sections be tried after one fails, so a single run shows all that
    // are broken.
    EXPECT_TRUE(reader.loadMeshes(r.meshes));
    EXPECT_TRUE(reader.loadMaterials(r.materials));
    EXPECT_TRUE(reader.loadNodes(r.nodes));
    EXPECT_TRUE(reader.loadSkin("", &r.skin));
    EXPECT_TRUE(reader.loadAnimation("walk", &r.animation));
}

class BundleForms : public ::testing::Test {
protected:
    // Runs after _dir exists, and the 1 replaces whatever an earlier test had set.
    BundleForms() { setenv("GE_WRITABLE_PATH", (_dir.str() + "/writable").c_str(), 1); }
    // Declared before _root, which takes its path from here.
    TempDir _dir;
    ResourceRoot _root{_dir.str()};
};

TEST_F(BundleForms, TextAndBinaryLoadTheSameRecords) {
    // Versions "0.1" and "1.2" are left to the binary tests.
    for (const std::string v : {"0.2", "0.3", "0.4", "0.5"}) {
        SCOPED_TRACE(v);
        Records bin;
        Records txt;
        // Both files lie in the same folder and differ in suffix alone. Texture names are prefixed
        // with that folder, so they can be compared as they are.
        loadAll(_dir.write("v" + v + "/model.c3b", fixture(v, ".c3b")), bin);
        loadAll(_dir.write("v" + v + "/model.c3t", fixture(v, ".c3t")), txt);

        // These two checks guard the use of element 0 below.
        ASSERT_EQ(bin.meshes.meshes.size(), 1u);
        ASSERT_EQ(txt.meshes.meshes.size(), 1u);
        const MeshData& a = *bin.meshes.meshes[0];
        const MeshData& b = *txt.meshes.meshes[0];
        EXPECT_EQ(a.vertices, b.vertices);
        EXPECT_EQ(a.vertexSizeInFloat, b.vertexSizeInFloat);
        EXPECT_EQ(a.partIndices, b.partIndices);
        EXPECT_EQ(a.partIds, b.partIds);
        EXPECT_EQ(a.partCount, b.partCount);
        // Boxes are computed or read per form, so equal vertices alone would not prove them equal.
        ASSERT_EQ(a.partAABBs.size(), b.partAABBs.size());
        for (size_t i = 0; i < a.partAABBs.size(); ++i) {
            EXPECT_EQ(a.partAABBs[i]._min, b.partAABBs[i]._min);
            EXPECT_EQ(a.partAABBs[i]._max, b.partAABBs[i]._max);
        }
        // The lists are compared by their own length, which holds for the old layout as well,
        // where the separate count does not.
        ASSERT_EQ(a.attributes.size(), b.attributes.size());
        for (size_t i = 0; i < a.attributes.size(); ++i) {
            EXPECT_EQ(a.attributes[i].size, b.attributes[i].size);
            EXPECT_EQ(a.attributes[i].type, b.attributes[i].type);
            EXPECT_EQ(a.attributes[i].vertexAttrib, b.attributes[i].vertexAttrib);
            EXPECT_EQ(a.attributes[i].sizeInBytes, b.attributes[i].sizeInBytes);
        }
        // The old binary layout leaves the attribute count unset; the text form counts.
        if (!isOld(v)) {
            EXPECT_EQ(a.attribCount, b.attribCount);
        }

        ASSERT_EQ(bin.materials.materials.size(), txt.materials.materials.size());
        for (size_t i = 0; i < bin.materials.materials.size(); ++i) {
            const MaterialData& ma = bin.materials.materials[i];
            const MaterialData& mb = txt.materials.materials[i];
            EXPECT_EQ(ma.id, mb.id);
            ASSERT_EQ(ma.textures.size(), mb.textures.size());
            for (size_t t = 0; t < ma.textures.size(); ++t) {
                // Texture ids exist in the binary form only.
                EXPECT_EQ(ma.textures[t].filename, mb.textures[t].filename);
                EXPECT_EQ(ma.textures[t].type, mb.textures[t].type);
                EXPECT_EQ(ma.textures[t].wrapModeU, mb.textures[t].wrapModeU);
                EXPECT_EQ(ma.textures[t].wrapModeV, mb.textures[t].wrapModeV);
            }
        }

        // The two lists are checked apart: a node put among the ordinary ones in one form and
        // among the skeletons in the other would fail here.
        ASSERT_EQ(bin.nodes.skeleton.size(), txt.nodes.skeleton.size());
        ASSERT_EQ(bin.nodes.nodes.size(), txt.nodes.nodes.size());
        for (size_t i = 0; i < bin.nodes.skeleton.size(); ++i) expectSameNodes(*bin.nodes.skeleton[i], *txt.nodes.skeleton[i]);
        for (size_t i = 0; i < bin.nodes.nodes.size(); ++i) expectSameNodes(*bin.nodes.nodes[i], *txt.nodes.nodes[i]);

        EXPECT_EQ(bin.skin.skinBoneNames, txt.skin.skinBoneNames);
        EXPECT_EQ(bin.skin.nodeBoneNames, txt.skin.nodeBoneNames);
        // Matrices and names are separate lists matched by index, so both contents and order have
        // to agree.
        EXPECT_EQ(bin.skin.inverseBindPoses, txt.skin.inverseBindPoses);
        EXPECT_EQ(bin.skin.skinBoneOriginMatrices, txt.skin.skinBoneOriginMatrices);
        EXPECT_EQ(bin.skin.nodeBoneOriginMatrices, txt.skin.nodeBoneOriginMatrices);
        EXPECT_EQ(bin.skin.boneChildren, txt.skin.boneChildren);
        EXPECT_EQ(bin.skin.rootBoneIndex, txt.skin.rootBoneIndex);

        EXPECT_EQ(bin.animation.totalTime, txt.animation.totalTime);
        // Time and value of each key are compared exactly, bone by bone.
        expectSameKeys(bin.animation.translationKeys, txt.animation.translationKeys);
        expectSameKeys(bin.animation.rotationKeys, txt.animation.rotationKeys);
        expectSameKeys(bin.animation.scaleKeys, txt.animation.scaleKeys);
        // Equal, and the model itself: not two equally empty reads.
        EXPECT_EQ(bin.animation.translationKeys["b0"].size(), 2u);
        EXPECT_EQ(a.vertices.size(), 15u);
        // This counts index arrays, one per part, and not indices: the old layout has a single
        // one, the others two.
        EXPECT_EQ(a.partIndices.size(), isOld(v) ? 1u : 2u);
        ASSERT_EQ(bin.materials.materials.size(), 1u);
        EXPECT_EQ(bin.materials.materials[0].textures.size(), isOld(v) ? 1u : 2u);
        // The second texture is the transparency one, which the old layout's single texture leaves
        // no room for.
        if (!isOld(v)) {
            EXPECT_NE(bin.materials.materials[0].getTextureData(TextureUsage::TRANSPARENCY), nullptr);
        }
        ASSERT_EQ(bin.nodes.skeleton.size(), 1u);
        // The old layout builds its tree from the skin, so the root is the bone "b0"; the others
        // have a node "rig" that holds the skeleton.
        EXPECT_EQ(bin.nodes.skeleton[0]->id, isOld(v) ? "b0" : "rig");
        EXPECT_EQ(bin.skin.skinBoneNames, (std::vector<std::string>{"b0", "b1"}));
    }
}

}  // namespace
}  // namespace ge::test

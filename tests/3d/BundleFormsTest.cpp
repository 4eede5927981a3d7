// One model described once, written as a text and as a binary bundle: both
// load into the same records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "3d/Bundle3D.h"
#include "ResourceRoot.h"
#include "TestSupport.h"

namespace ge::test {
namespace {

// The model.
struct Bone {
    std::string name;
    float x;  // translation of its matrix
};
const std::vector<float> kVertices = {0, 0, 0, 0, 0, 4, -1, 2, 1, 0, -3, 5, 1, 0, 1};
const std::vector<std::vector<uint16_t>> kParts = {{0, 1, 2}, {2}};
const std::vector<std::string> kPartIds = {"body", "hat"};
const std::vector<Bone> kSkinBones = {{"b0", 10}, {"b1", 11}};
// Bone tree: b0 (1) > b1 (2) > n0 (3).
struct Key {
    float time;
    int flags;  // 1 rotation, 2 scale, 4 translation
    float q[4];
    float s[3];
    float t[3];
};
const std::vector<Key> kKeys = {{0, 7, {0, 0, 0, 1}, {1, 1, 1}, {0, 0, 0}}, {1, 4, {}, {}, {9, 8, 7}}};

bool isOld(const std::string& v) { return v == "0.2"; }
bool hasFlags(const std::string& v) { return v != "0.2" && v != "0.3"; }
bool counted(const std::string& v) { return v == "0.3" || v == "0.4"; }

// ---- binary ----
struct Bin {
    std::string b;
    Bin& u8(uint8_t v) { b.append(reinterpret_cast<const char*>(&v), 1); return *this; }
    Bin& u16(uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); return *this; }
    Bin& u32(uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); return *this; }
    Bin& f(float v) { b.append(reinterpret_cast<const char*>(&v), 4); return *this; }
    Bin& s(const std::string& t) { u32(static_cast<uint32_t>(t.size())); b += t; return *this; }
    Bin& m(float x) { for (int i = 0; i < 16; ++i) f(i % 5 == 0 ? 1.0f : (i == 12 ? x : 0.0f)); return *this; }
};

std::string binary(const std::string& v) {
    const bool old = isOld(v);
    const bool oldKeys = !hasFlags(v);
    Bin mesh;
    if (old) {
        mesh.u32(2).u32(0).u32(3).u32(2).u32(2).u32(15);
        for (float x : kVertices) mesh.f(x);
        mesh.u32(3);
        for (uint16_t i : kParts[0]) mesh.u16(i);
    } else {
        mesh.u32(1).u32(2).u32(3).s("GL_FLOAT").s("VERTEX_ATTRIB_POSITION").u32(2).s("GL_FLOAT").s("VERTEX_ATTRIB_TEX_COORD");
        mesh.u32(15);
        for (float x : kVertices) mesh.f(x);
        mesh.u32(2);
        for (size_t p = 0; p < kParts.size(); ++p) {
            mesh.s(kPartIds[p]).u32(static_cast<uint32_t>(kParts[p].size()));
            for (uint16_t i : kParts[p]) mesh.u16(i);
        }
    }
    Bin material;
    if (old) {
        material.u32(1).s("skin.png");
    } else {
        material.u32(1).s("mat");
        for (int i = 0; i < 14; ++i) material.f(0);
        material.u32(1).s("t0").s("skin.png").f(0).f(0).f(1).f(1).s("DIFFUSE").s("REPEAT").s("CLAMP");
    }
    Bin skin;
    skin.s("skin").m(0).u32(2);
    for (const Bone& bone : kSkinBones) skin.s(bone.name).m(bone.x);
    skin.s("b0").m(1).u32(2).s("b1").s("b0").m(2).s("n0").s("b1").m(3);
    Bin nodes;
    nodes.u32(2);
    nodes.s("rig").u8(1).m(5).u32(1).s("body").s("mat").u32(1).s("b0").m(10).u32(0);
    nodes.u32(1).s("c").u8(0).m(0).u32(0).u32(0);
    nodes.s("model").u8(0).m(6).u32(1).s("hat").s("mat").u32(0).u32(0).u32(0);
    Bin anim;
    if (counted(v)) anim.u32(1);
    anim.s("walk").f(2).u32(1).s("b0").u32(static_cast<uint32_t>(kKeys.size()));
    for (const Key& k : kKeys) {
        anim.f(k.time);
        if (!oldKeys) anim.u8(static_cast<uint8_t>(k.flags));
        const int flags = oldKeys ? 7 : k.flags;
        if (flags & 1) for (float x : k.q) anim.f(x);
        if (flags & 2) for (float x : k.s) anim.f(x);
        if (flags & 4) for (float x : k.t) anim.f(x);
    }
    struct Sec { std::string id; uint32_t type; std::string bytes; };
    std::vector<Sec> secs = {{"m", 34, mesh.b}, {"t", 16, material.b}, {"s", 36, skin.b},
                             {hasFlags(v) && !counted(v) ? "walkanimation" : "a", 3, anim.b}};
    if (!old) secs.push_back({"n", 2, nodes.b});
    size_t offset = 10;
    for (const Sec& s : secs) offset += 4 + s.id.size() + 8;
    Bin out;
    out.b.append("C3B\0", 4);
    out.u8(static_cast<uint8_t>(v[0] - '0')).u8(static_cast<uint8_t>(v[2] - '0')).u32(static_cast<uint32_t>(secs.size()));
    for (const Sec& s : secs) { out.s(s.id).u32(s.type).u32(static_cast<uint32_t>(offset)); offset += s.bytes.size(); }
    for (const Sec& s : secs) out.b += s.bytes;
    return out.b;
}

// ---- text ----
std::string num(float x) { std::ostringstream o; o << x; return o.str(); }
std::string mat(float x) {
    std::string out = "[";
    for (int i = 0; i < 16; ++i) out += (i ? "," : "") + num(i % 5 == 0 ? 1.0f : (i == 12 ? x : 0.0f));
    return out + "]";
}
template <typename T>
std::string list(const std::vector<T>& values) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + num(static_cast<float>(values[i]));
    return out + "]";
}

std::string text(const std::string& v) {
    const bool old = isOld(v);
    std::string j = "{\"version\":\"" + v + "\",";
    const std::string attributes =
        "\"attributes\":[{\"size\":3,\"type\":\"GL_FLOAT\",\"attribute\":\"VERTEX_ATTRIB_POSITION\"},"
        "{\"size\":2,\"type\":\"GL_FLOAT\",\"attribute\":\"VERTEX_ATTRIB_TEX_COORD\"}]";
    if (old) {
        j += "\"mesh\":[{" + attributes + ",\"body\":[{\"vertexsize\":15,\"vertices\":" + list(kVertices) +
             ",\"indexnum\":3,\"indices\":" + list(kParts[0]) + "}]}],";
        j += "\"material\":[{\"textures\":\"skin.png\"}],";
    } else {
        j += "\"meshes\":[{" + attributes + ",\"vertices\":" + list(kVertices) + ",\"parts\":[";
        for (size_t p = 0; p < kParts.size(); ++p) {
            j += std::string(p ? "," : "") + "{\"id\":\"" + kPartIds[p] + "\",\"indices\":" + list(kParts[p]) + "}";
        }
        j += "]}],";
        j += "\"materials\":[{\"id\":\"mat\",\"textures\":[{\"filename\":\"skin.png\",\"type\":\"DIFFUSE\","
             "\"wrapModeU\":\"REPEAT\",\"wrapModeV\":\"CLAMP\"}]}],";
        j += "\"nodes\":[{\"id\":\"rig\",\"skeleton\":true,\"transform\":" + mat(5) +
             ",\"parts\":[{\"meshpartid\":\"body\",\"materialid\":\"mat\",\"bones\":[{\"node\":\"b0\",\"transform\":" +
             mat(10) + "}]}],\"children\":[{\"id\":\"c\",\"transform\":" + mat(0) + "}]},";
        j += "{\"id\":\"model\",\"skeleton\":false,\"transform\":" + mat(6) +
             ",\"parts\":[{\"meshpartid\":\"hat\",\"materialid\":\"mat\"}]}],";
    }
    j += "\"skin\":[{\"bones\":[";
    for (size_t i = 0; i < kSkinBones.size(); ++i) {
        j += std::string(i ? "," : "") + "{\"node\":\"" + kSkinBones[i].name + "\",\"bindshape\":" + mat(kSkinBones[i].x) + "}";
    }
    j += "]},{\"id\":\"b0\",\"tansform\":" + mat(1) + ",\"children\":[{\"id\":\"b1\",\"tansform\":" + mat(2) +
         ",\"children\":[{\"id\":\"n0\",\"tansform\":" + mat(3) + "}]}]}],";
    j += std::string(old ? "\"animation\"" : "\"animations\"") + ":[{\"id\":\"walk\",\"length\":2,\"bones\":[{\"boneId\":\"b0\",\"keyframes\":[";
    for (size_t k = 0; k < kKeys.size(); ++k) {
        const Key& key = kKeys[k];
        const int flags = hasFlags(v) ? key.flags : 7;
        j += std::string(k ? "," : "") + "{\"keytime\":" + num(key.time);
        if (flags & 1) j += ",\"rotation\":" + list(std::vector<float>(key.q, key.q + 4));
        if (flags & 2) j += ",\"scale\":" + list(std::vector<float>(key.s, key.s + 3));
        if (flags & 4) j += ",\"translation\":" + list(std::vector<float>(key.t, key.t + 3));
        j += "}";
    }
    j += "]}]}]}";
    return j;
}

// ---- comparison ----
void expectSameNodes(const NodeData& a, const NodeData& b) {
    EXPECT_EQ(a.id, b.id);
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

template <typename K>
void expectSameKeys(const std::map<std::string, std::vector<K>>& a, const std::map<std::string, std::vector<K>>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [bone, keys] : a) {
        ASSERT_EQ(b.count(bone), 1u) << bone;
        const auto& other = b.at(bone);
        ASSERT_EQ(keys.size(), other.size()) << bone;
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(keys[i].time, other[i].time);
            EXPECT_EQ(keys[i].value, other[i].value);
        }
    }
}

struct Records {
    MeshDataList meshes;
    MaterialDataList materials;
    NodeDataList nodes;
    SkinData skin;
    AnimationData animation;
};

void loadAll(const std::string& path, Records& r) {
    Bundle3D reader;
    ASSERT_TRUE(reader.load(path)) << path;
    EXPECT_TRUE(reader.loadMeshes(r.meshes));
    EXPECT_TRUE(reader.loadMaterials(r.materials));
    EXPECT_TRUE(reader.loadNodes(r.nodes));
    EXPECT_TRUE(reader.loadSkin("", &r.skin));
    EXPECT_TRUE(reader.loadAnimation("walk", &r.animation));
}

class BundleForms : public ::testing::Test {
protected:
    BundleForms() { setenv("GE_WRITABLE_PATH", (_dir.str() + "/writable").c_str(), 1); }
    TempDir _dir;
    ResourceRoot _root{_dir.str()};
};

TEST_F(BundleForms, TextAndBinaryLoadTheSameRecords) {
    for (const std::string v : {"0.2", "0.3", "0.4", "0.5"}) {
        SCOPED_TRACE(v);
        Records bin;
        Records txt;
        loadAll(_dir.write("v" + v + "/model.c3b", binary(v)), bin);
        loadAll(_dir.write("v" + v + "/model.c3t", text(v)), txt);

        ASSERT_EQ(bin.meshes.meshes.size(), 1u);
        ASSERT_EQ(txt.meshes.meshes.size(), 1u);
        const MeshData& a = *bin.meshes.meshes[0];
        const MeshData& b = *txt.meshes.meshes[0];
        EXPECT_EQ(a.vertices, b.vertices);
        EXPECT_EQ(a.vertexSizeInFloat, b.vertexSizeInFloat);
        EXPECT_EQ(a.partIndices, b.partIndices);
        EXPECT_EQ(a.partIds, b.partIds);
        EXPECT_EQ(a.partCount, b.partCount);
        ASSERT_EQ(a.partAABBs.size(), b.partAABBs.size());
        for (size_t i = 0; i < a.partAABBs.size(); ++i) {
            EXPECT_EQ(a.partAABBs[i]._min, b.partAABBs[i]._min);
            EXPECT_EQ(a.partAABBs[i]._max, b.partAABBs[i]._max);
        }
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

        ASSERT_EQ(bin.nodes.skeleton.size(), txt.nodes.skeleton.size());
        ASSERT_EQ(bin.nodes.nodes.size(), txt.nodes.nodes.size());
        for (size_t i = 0; i < bin.nodes.skeleton.size(); ++i) expectSameNodes(*bin.nodes.skeleton[i], *txt.nodes.skeleton[i]);
        for (size_t i = 0; i < bin.nodes.nodes.size(); ++i) expectSameNodes(*bin.nodes.nodes[i], *txt.nodes.nodes[i]);

        EXPECT_EQ(bin.skin.skinBoneNames, txt.skin.skinBoneNames);
        EXPECT_EQ(bin.skin.nodeBoneNames, txt.skin.nodeBoneNames);
        EXPECT_EQ(bin.skin.inverseBindPoses, txt.skin.inverseBindPoses);
        EXPECT_EQ(bin.skin.skinBoneOriginMatrices, txt.skin.skinBoneOriginMatrices);
        EXPECT_EQ(bin.skin.nodeBoneOriginMatrices, txt.skin.nodeBoneOriginMatrices);
        EXPECT_EQ(bin.skin.boneChildren, txt.skin.boneChildren);
        EXPECT_EQ(bin.skin.rootBoneIndex, txt.skin.rootBoneIndex);

        EXPECT_EQ(bin.animation.totalTime, txt.animation.totalTime);
        expectSameKeys(bin.animation.translationKeys, txt.animation.translationKeys);
        expectSameKeys(bin.animation.rotationKeys, txt.animation.rotationKeys);
        expectSameKeys(bin.animation.scaleKeys, txt.animation.scaleKeys);
        EXPECT_FALSE(bin.animation.translationKeys.empty());
    }
}

}  // namespace
}  // namespace ge::test

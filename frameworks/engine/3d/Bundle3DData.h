#pragma once
// Plain records a 3D model is read into before any scene object exists:
// meshes, materials, nodes, skin and animation. The bundle readers and the
// OBJ conversion fill them; the 3D sprite, mesh buffers, skeleton and
// animation are built from them. They know nothing of files.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/math/AABB.h"
#include "core/math/Mat4.h"
#include "core/math/Quaternion.h"
#include "core/math/Vec3.h"

namespace ge {

// One entry of a vertex layout. sizeInBytes is always size * 4.
struct MeshVertexAttribute {
    int32_t size = 0;
    uint32_t type = 0;         // GL type enumerant; 0 when the name was not recognised
    int32_t vertexAttrib = 0;  // renderer attribute slot; -1 when not recognised
    int32_t sizeInBytes = 0;
};

struct MeshData {
    using IndexArray = std::vector<uint16_t>;

    std::vector<float> vertices;
    int32_t vertexSizeInFloat = 0;  // as the source declares it; 0 where it gives none
    std::vector<IndexArray> partIndices;
    std::vector<std::string> partIds;
    std::vector<AABB> partAABBs;
    int32_t partCount = 0;  // set only by readers of part-structured sources
    std::vector<MeshVertexAttribute> attributes;
    int32_t attribCount = 0;  // 0 where the reader does not set it

    // Derived from attributes and vertices: consumers use these, never the counts above.
    int32_t getVertexStrideInBytes() const;
    int32_t getFloatsPerVertex() const { return getVertexStrideInBytes() / 4; }
    size_t getVertexCount() const;
    void reset();
};

struct MeshDataList {
    std::vector<std::unique_ptr<MeshData>> meshes;

    MeshDataList() = default;
    MeshDataList(const MeshDataList&) = delete;
    MeshDataList& operator=(const MeshDataList&) = delete;
    ~MeshDataList() { reset(); }
    void reset() { meshes.clear(); }
};

enum class TextureUsage : int32_t {
    UNKNOWN = 0,
    NONE = 1,
    DIFFUSE = 2,
    EMISSIVE = 3,
    AMBIENT = 4,
    SPECULAR = 5,
    SHININESS = 6,
    NORMAL = 7,
    BUMP = 8,
    TRANSPARENCY = 9,
    REFLECTION = 10,
};

struct TextureData {
    std::string id;
    std::string filename;  // model directory joined with the stored path
    TextureUsage type = TextureUsage::UNKNOWN;
    uint32_t wrapModeU = 0;  // GL_REPEAT or GL_CLAMP_TO_EDGE; 0 when not recognised
    uint32_t wrapModeV = 0;
};

struct MaterialData {
    std::vector<TextureData> textures;
    std::string id;

    // The first texture of that usage, or null.
    const TextureData* getTextureData(TextureUsage usage) const;
};

struct MaterialDataList {
    std::vector<MaterialData> materials;

    // The first material with that id, or null.
    const MaterialData* getMaterialData(const std::string& materialId) const;
    void reset() { materials.clear(); }
};

// One drawable part of a node.
class ModelData {
public:
    std::string meshPartId;
    std::string materialId;
    std::vector<std::string> bones;   // skin order
    std::vector<Mat4> invBindPoses;   // one per bone

    ModelData() = default;
    ModelData(const ModelData&) = delete;
    ModelData& operator=(const ModelData&) = delete;
    virtual ~ModelData() = default;
    // Empties bones and invBindPoses; the ids stay.
    virtual void reset();
};

class NodeData {
public:
    std::string id;
    Mat4 transform = Mat4::IDENTITY;
    std::vector<std::unique_ptr<ModelData>> parts;
    std::vector<std::unique_ptr<NodeData>> children;

    NodeData() = default;
    NodeData(const NodeData&) = delete;
    NodeData& operator=(const NodeData&) = delete;
    virtual ~NodeData();
    // Empties the id, sets the transform to identity, deletes children and parts.
    virtual void reset();
};

struct NodeDataList {
    std::vector<std::unique_ptr<NodeData>> skeleton;  // roots of bone trees
    std::vector<std::unique_ptr<NodeData>> nodes;     // roots of the drawable hierarchy

    NodeDataList() = default;
    NodeDataList(const NodeDataList&) = delete;
    NodeDataList& operator=(const NodeDataList&) = delete;
    ~NodeDataList() { reset(); }
    void reset();
};

// Skin of the old bundle layouts. Bone indices number the skin bones first
// (0 to S-1) and the node bones after them (S + position).
struct SkinData {
    std::vector<std::string> skinBoneNames;
    std::vector<std::string> nodeBoneNames;
    std::vector<Mat4> inverseBindPoses;
    std::vector<Mat4> skinBoneOriginMatrices;
    std::vector<Mat4> nodeBoneOriginMatrices;
    std::map<int32_t, std::vector<int32_t>> boneChildren;
    int32_t rootBoneIndex = -1;

    int32_t skinBoneIndexOf(const std::string& name) const;
    int32_t boneIndexOf(const std::string& name) const;
    void addSkinBoneName(const std::string& name);
    void addNodeBoneName(const std::string& name);
    void reset();
};

struct Vec3KeyFrame {
    float time = 0.0f;
    Vec3 value;
};

struct QuaternionKeyFrame {
    float time = 0.0f;
    Quaternion value;
};

struct AnimationData {
    std::map<std::string, std::vector<Vec3KeyFrame>> translationKeys;
    std::map<std::string, std::vector<QuaternionKeyFrame>> rotationKeys;
    std::map<std::string, std::vector<Vec3KeyFrame>> scaleKeys;
    float totalTime = 0.0f;

    void reset();
};

}  // namespace ge

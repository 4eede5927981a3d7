/*
 * Computes vertex layout figures, finds records by name or usage, and empties records for reuse.
 * Vertex counts come from the attribute list: stride in bytes, then floats per vertex, then the
 * length of the float array. Lookups scan in order and take the first match; those that return
 * pointers point into the owning vector, so growing that vector can invalidate them. Bone numbers
 * span two name lists, so a node bone's index holds only while the skin bone list no longer grows.
 */
#include "3d/Bundle3DData.h"

namespace ge {

int32_t MeshData::getVertexStrideInBytes() const {
    int32_t stride = 0;
    for (const MeshVertexAttribute& attribute : attributes) {
        stride += attribute.sizeInBytes;
    }
    return stride;
}

// Three position floats, three normal floats and two texture coordinates give a 32-byte stride, or
// 8 floats, so 80 floats make 10 vertices and a trailing partial vertex is rounded away. Without
// attributes the result is 0 rather than a division by zero.
size_t MeshData::getVertexCount() const {
    const int32_t floats = getFloatsPerVertex();
    return floats > 0 ? vertices.size() / static_cast<size_t>(floats) : 0;
}

void MeshData::reset() {
    vertices.clear();
    vertexSizeInFloat = 0;
    partIndices.clear();
    partIds.clear();
    partAABBs.clear();
    partCount = 0;
    attributes.clear();
    attribCount = 0;
}

const TextureData* MaterialData::getTextureData(TextureUsage usage) const {
    for (const TextureData& texture : textures) {
        if (texture.type == usage) {
            return &texture;
        }
    }
    return nullptr;
}

const MaterialData* MaterialDataList::getMaterialData(const std::string& materialId) const {
    for (const MaterialData& material : materials) {
        if (material.id == materialId) {
            return &material;
        }
    }
    return nullptr;
}

void ModelData::reset() {
    bones.clear();
    invBindPoses.clear();
}

NodeData::~NodeData() { NodeData::reset(); }

void NodeData::reset() {
    id.clear();
    transform = Mat4::IDENTITY;
    children.clear();
    parts.clear();
}

void NodeDataList::reset() {
    skeleton.clear();
    nodes.clear();
}

int32_t SkinData::skinBoneIndexOf(const std::string& name) const {
    for (size_t i = 0; i < skinBoneNames.size(); ++i) {
        if (skinBoneNames[i] == name) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Skin names are searched first, so a name in both lists resolves to its skin index.
int32_t SkinData::boneIndexOf(const std::string& name) const {
    const int32_t skin = skinBoneIndexOf(name);
    if (skin >= 0) {
        return skin;
    }
    for (size_t i = 0; i < nodeBoneNames.size(); ++i) {
        if (nodeBoneNames[i] == name) {
            // With 3 skin bones, the node bone at position 1 gets index 3 + 1 = 4.
            return static_cast<int32_t>(skinBoneNames.size() + i);
        }
    }
    return -1;
}

void SkinData::addSkinBoneName(const std::string& name) {
    if (skinBoneIndexOf(name) < 0) {
        skinBoneNames.push_back(name);
    }
}

void SkinData::addNodeBoneName(const std::string& name) {
    for (const std::string& bone : nodeBoneNames) {
        if (bone == name) {
            return;
        }
    }
    nodeBoneNames.push_back(name);
}

void SkinData::reset() {
    skinBoneNames.clear();
    nodeBoneNames.clear();
    inverseBindPoses.clear();
    skinBoneOriginMatrices.clear();
    nodeBoneOriginMatrices.clear();
    boneChildren.clear();
    rootBoneIndex = -1;
}

void AnimationData::reset() {
    totalTime = 0.0f;
    translationKeys.clear();
    rotationKeys.clear();
    scaleKeys.clear();
}

}  // namespace ge

/*
 * Turns one loaded mesh record into a vertex buffer and one index buffer per non-empty part.
 * MeshVertexData::init checks the whole record first, then uploads the vertices, then builds a
 * MeshIndexData for each part with its id and bounding box. The vertex data owns its parts by
 * reference, while each part points back without owning, which avoids a reference cycle.
 */
#include "3d/MeshVertexIndexData.h"

#include "3d/Bundle3D.h"
#include "core/LoadBudget.h"
#include "core/Log.h"

namespace ge {

MeshIndexData* MeshIndexData::create(const std::string& id, MeshVertexData* vertexData, IndexBuffer* indexbuffer,
                                     const AABB& aabb) {
    return createWith<MeshIndexData>([&](MeshIndexData* part) {
        part->_id = id;
        // A raw back pointer: the part does not keep its vertex data alive.
        part->_vertexData = vertexData;
        part->_indexBuffer = indexbuffer;
        part->_aabb = aabb;
        return true;
    });
}

VertexBuffer* MeshIndexData::getVertexBuffer() const {
    return _vertexData ? _vertexData->getVertexBuffer() : nullptr;
}

MeshVertexData* MeshVertexData::create(const MeshData& meshdata) {
    return createWith<MeshVertexData>(&MeshVertexData::init, meshdata);
}

bool MeshVertexData::init(const MeshData& meshdata) {
    const int sizePerVertex = meshdata.getVertexStrideInBytes();
    // The stride is in bytes while vertices holds 4-byte values. A stride of 32 is 8 values, so
    // 800 values make 100 vertices. A stride below 4 would divide by zero and is counted as no
    // vertices.
    const size_t vertexCount = sizePerVertex >= 4 ? meshdata.vertices.size() / static_cast<size_t>(sizePerVertex / 4) : 0;
    if (vertexCount == 0) {
        LoadBudget::refuse("a mesh without vertices or vertex size");
        return false;
    }
    // Every index is checked before any buffer is created, so a bad record is refused without a
    // partial upload. With 100 vertices, index 99 passes and 100 is refused.
    for (size_t i = 0; i < meshdata.partIndices.size(); ++i) {
        const MeshData::IndexArray& indices = meshdata.partIndices[i];
        for (uint16_t index : indices) {
            if (index >= vertexCount) {
                LoadBudget::refuse("mesh part %zu names vertex %u of %zu", i, index, vertexCount);
                return false;
            }
        }
    }
    _attribs = meshdata.attributes;
    _vertexBuffer = VertexBuffer::create(sizePerVertex, static_cast<int>(vertexCount));
    if (!_vertexBuffer) return false;
    _vertexBuffer->updateVertices(meshdata.vertices.data(), static_cast<int>(vertexCount), 0);
    // The record's boxes are used only when there is exactly one per part; otherwise they cannot
    // be matched by position, and each box is computed from the vertices its part names.
    const bool ownBoxes = meshdata.partAABBs.size() == meshdata.partIndices.size();
    for (size_t i = 0; i < meshdata.partIndices.size(); ++i) {
        const MeshData::IndexArray& indices = meshdata.partIndices[i];
        // Skipping shifts later parts down in _indices: if part 1 of 0, 1, 2 is empty, part 2 is
        // found at index 1. Ids and boxes are still looked up by the record's own index i.
        if (indices.empty()) continue;  // nothing to draw: no part
        IndexBuffer* buffer = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, static_cast<int>(indices.size()));
        if (!buffer) return false;
        buffer->updateIndices(indices.data(), static_cast<int>(indices.size()), 0);
        // A part beyond the end of the id list gets an empty id.
        const std::string id = i < meshdata.partIds.size() ? meshdata.partIds[i] : std::string();
        const AABB box = ownBoxes ? meshdata.partAABBs[i]
                                  : Bundle3D::computePartAABB(meshdata.vertices, sizePerVertex, indices);
        _indices.emplace_back(MeshIndexData::create(id, this, buffer, box));
    }
    return true;
}

MeshIndexData* MeshVertexData::getMeshIndexDataByIndex(size_t index) const {
    return index < _indices.size() ? _indices[index].get() : nullptr;
}

MeshIndexData* MeshVertexData::findPartById(const std::string& id) const {
    for (const RefPtr<MeshIndexData>& part : _indices) {
        if (part->getId() == id) return part.get();
    }
    return nullptr;
}

bool MeshVertexData::hasVertexAttrib(int attrib) const {
    for (const MeshVertexAttribute& a : _attribs) {
        if (a.vertexAttrib == attrib) return true;
    }
    return false;
}

}  // namespace ge

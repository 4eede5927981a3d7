#pragma once
// The graphics memory of one mesh record: one vertex buffer with all its
// vertices (MeshVertexData) and one 16-bit index buffer per part
// (MeshIndexData). Built once per model file and shared by its sprites.
#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "3d/Bundle3DData.h"
#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/math/AABB.h"
#include "renderer/VertexIndexBuffer.h"

namespace ge {

class MeshVertexData;

class MeshIndexData : public Ref {
public:
    static MeshIndexData* create(const std::string& id, MeshVertexData* vertexData, IndexBuffer* indexbuffer,
                                 const AABB& aabb);

    IndexBuffer* getIndexBuffer() const { return _indexBuffer.get(); }
    VertexBuffer* getVertexBuffer() const;
    // The vertex data that made the part. It holds the part, not the other
    // way round: whoever keeps a part keeps its vertex data too (Mesh does).
    MeshVertexData* getMeshVertexData() const { return _vertexData; }
    const AABB& getAABB() const { return _aabb; }
    const std::string& getId() const { return _id; }
    GLenum getPrimitiveType() const { return _primitiveType; }

    MeshIndexData() = default;
    ~MeshIndexData() override = default;

private:
    RefPtr<IndexBuffer> _indexBuffer;
    MeshVertexData* _vertexData = nullptr;
    AABB _aabb;
    std::string _id;
    GLenum _primitiveType = GL_TRIANGLES;
};

class MeshVertexData : public Ref {
public:
    // Null (logged) for a record without vertices or vertex size, or with
    // an index past its vertices: such a record never reaches GL. A part
    // without indices gets no index buffer and is left out.
    static MeshVertexData* create(const MeshData& meshdata);

    VertexBuffer* getVertexBuffer() const { return _vertexBuffer.get(); }
    const std::vector<MeshVertexAttribute>& getAttributes() const { return _attribs; }
    size_t getMeshIndexDataCount() const { return _indices.size(); }
    MeshIndexData* getMeshIndexDataByIndex(size_t index) const;
    // The first part of that id, or null.
    MeshIndexData* findPartById(const std::string& id) const;
    bool hasVertexAttrib(int attrib) const;

    MeshVertexData() = default;
    ~MeshVertexData() override = default;

private:
    bool init(const MeshData& meshdata);

    RefPtr<VertexBuffer> _vertexBuffer;
    std::vector<RefPtr<MeshIndexData>> _indices;
    std::vector<MeshVertexAttribute> _attribs;
};

}  // namespace ge

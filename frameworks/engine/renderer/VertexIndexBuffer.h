#pragma once
// GL buffer objects for geometry that stays on the GPU between frames:
// vertices of a fixed size, and 16- or 32-bit indices.
#include <GLES2/gl2.h>

#include "core/Ref.h"

namespace ge {

class VertexBuffer : public Ref {
public:
    // Null when either argument is not positive.
    static VertexBuffer* create(int sizePerVertex, int vertexNumber);

    // Copies `count` vertices to position `begin` (negative = 0); the range
    // is clipped to the buffer's end. False when nothing was copied.
    bool updateVertices(const void* verts, int count, int begin);

    int getSizePerVertex() const { return _sizePerVertex; }
    int getVertexNumber() const { return _vertexNumber; }
    GLuint getVBO() const { return _vbo; }

    VertexBuffer();
    ~VertexBuffer() override;

protected:
    bool init(int sizePerVertex, int vertexNumber);

    GLuint _vbo = 0;
    int _sizePerVertex = 0;
    int _vertexNumber = 0;
};

class IndexBuffer : public Ref {
public:
    enum class IndexType : int {
        INDEX_TYPE_SHORT_16 = 0,
        INDEX_TYPE_UINT_32 = 1,
    };

    // Null when the number is not positive.
    static IndexBuffer* create(IndexType type, int number);

    // As VertexBuffer::updateVertices, in indices.
    bool updateIndices(const void* indices, int count, int begin);

    IndexType getIndexType() const { return _type; }
    int getSizePerIndex() const { return _type == IndexType::INDEX_TYPE_SHORT_16 ? 2 : 4; }
    int getIndexNumber() const { return _indexNumber; }
    GLuint getVBO() const { return _vbo; }

    IndexBuffer();
    ~IndexBuffer() override;

protected:
    bool init(IndexType type, int number);

    GLuint _vbo = 0;
    IndexType _type = IndexType::INDEX_TYPE_SHORT_16;
    int _indexNumber = 0;
};

}  // namespace ge

/*
 * Holds vertex data with optional indices and issues one GL draw call for them, choosing the
 * indexed or plain form by whether an index buffer is present. The count starts at 0, so setCount
 * must be called before draw shows anything.
 */
#include "renderer/Primitive.h"

#include <cstdint>

#include "renderer/VertexIndexBuffer.h"
#include "renderer/VertexIndexData.h"

namespace ge {

Primitive* Primitive::create(VertexData* verts, IndexBuffer* indices, int type) {
    return createWith<Primitive>(&Primitive::init, verts, indices, type);
}

Primitive::Primitive() = default;

Primitive::~Primitive() = default;

bool Primitive::init(VertexData* verts, IndexBuffer* indices, int type) {
    if (!verts) {
        return false;
    }
    _verts = verts;
    _indices = indices;
    _type = type;
    return true;
}

void Primitive::draw() {
    if (!_verts) {
        return;
    }
    _verts->use();
    if (_indices) {
        const GLenum type = _indices->getIndexType() == IndexBuffer::IndexType::INDEX_TYPE_SHORT_16
                                ? GL_UNSIGNED_SHORT
                                : GL_UNSIGNED_INT;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indices->getVBO());
        // GL wants a byte offset into the bound index buffer, while _start counts indices: start 6
        // with 2-byte indices gives 12.
        const intptr_t offset = static_cast<intptr_t>(_start) * _indices->getSizePerIndex();
        glDrawElements(static_cast<GLenum>(_type), _count, type, reinterpret_cast<GLvoid*>(offset));
    } else {
        glDrawArrays(static_cast<GLenum>(_type), _start, _count);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace ge

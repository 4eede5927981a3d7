/*
 * Allocates GL buffers of a fixed capacity for vertices and indices and overwrites ranges of them
 * later. Both classes pass their element size and count to the same file-local helpers, so one set
 * of clipping rules serves both. Until init has succeeded the capacity is 0 and an update returns
 * false. The helpers call GL directly, so creation, updates and destruction need a current
 * context.
 */
#include "renderer/VertexIndexBuffer.h"

#include <cstdint>

namespace ge {

namespace {

// A buffer of `elementSize`-byte elements with no contents yet.
GLuint createBuffer(GLenum target, int elementSize, int number) {
    GLuint name = 0;
    glGenBuffers(1, &name);
    glBindBuffer(target, name);
    glBufferData(target, static_cast<GLsizeiptr>(elementSize) * number, nullptr, GL_STATIC_DRAW);
    // Leaves the target unbound, so a buffer the caller had bound there must be bound again.
    glBindBuffer(target, 0);
    return name;
}

bool updateBuffer(GLenum target, GLuint name, int elementSize, int capacity, const void* data,
                  int count, int begin) {
    if (count <= 0 || !data) {
        return false;
    }
    // Only the start moves: begin -2 with count 5 writes elements 0 to 4, not 0 to 2.
    if (begin < 0) {
        begin = 0;
    }
    if (begin >= capacity) {
        return false;
    }
    // Summed in 64 bits because begin + count can overflow an int. With capacity 100, begin 90 and
    // count 20, the sum 110 cuts count to 10.
    if (static_cast<int64_t>(begin) + count > capacity) {
        count = capacity - begin;
    }
    glBindBuffer(target, name);
    glBufferSubData(target, static_cast<GLintptr>(begin) * elementSize,
                    static_cast<GLsizeiptr>(count) * elementSize, data);
    glBindBuffer(target, 0);
    return true;
}

void deleteBuffer(GLuint* name) {
    // The name is 0 when init refused its arguments or never ran.
    if (*name && glIsBuffer(*name)) {
        glDeleteBuffers(1, name);
    }
    *name = 0;
}

}  // namespace

VertexBuffer* VertexBuffer::create(int sizePerVertex, int vertexNumber) {
    return createWith<VertexBuffer>(&VertexBuffer::init, sizePerVertex, vertexNumber);
}

VertexBuffer::VertexBuffer() = default;

VertexBuffer::~VertexBuffer() {
    deleteBuffer(&_vbo);
}

bool VertexBuffer::init(int sizePerVertex, int vertexNumber) {
    if (sizePerVertex <= 0 || vertexNumber <= 0) {
        return false;
    }
    _sizePerVertex = sizePerVertex;
    _vertexNumber = vertexNumber;
    _vbo = createBuffer(GL_ARRAY_BUFFER, sizePerVertex, vertexNumber);
    return true;
}

bool VertexBuffer::updateVertices(const void* verts, int count, int begin) {
    return updateBuffer(GL_ARRAY_BUFFER, _vbo, _sizePerVertex, _vertexNumber, verts, count, begin);
}

IndexBuffer* IndexBuffer::create(IndexType type, int number) {
    return createWith<IndexBuffer>(&IndexBuffer::init, type, number);
}

IndexBuffer::IndexBuffer() = default;

IndexBuffer::~IndexBuffer() {
    deleteBuffer(&_vbo);
}

bool IndexBuffer::init(IndexType type, int number) {
    if (number <= 0) {
        return false;
    }
    _type = type;
    _indexNumber = number;
    // getSizePerIndex() reads _type, so the type has to be stored first; otherwise 32-bit indices
    // would get 2 bytes each.
    _vbo = createBuffer(GL_ELEMENT_ARRAY_BUFFER, getSizePerIndex(), number);
    return true;
}

bool IndexBuffer::updateIndices(const void* indices, int count, int begin) {
    return updateBuffer(GL_ELEMENT_ARRAY_BUFFER, _vbo, getSizePerIndex(), _indexNumber, indices,
                        count, begin);
}

}  // namespace ge

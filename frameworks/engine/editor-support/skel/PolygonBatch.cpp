/*
 * Copies incoming triangles into two CPU arrays and issues them as a single indexed GL draw when
 * flushed. add flushes by itself when the texture changes or space runs out, so whatever is still
 * pending at the end needs a separate flush by the caller. flush binds the texture and vertex
 * layout but sets neither shader program nor blend function, so pending triangles must be flushed
 * before either changes.
 */
#include "editor-support/skel/PolygonBatch.h"

#include "core/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace skel {

PolygonBatch* PolygonBatch::createWithCapacity(ssize_t capacity) {
    return ge::createWith<PolygonBatch>(&PolygonBatch::initWithCapacity, capacity);
}

bool PolygonBatch::initWithCapacity(ssize_t capacity) {
    // 16-bit indices address at most 65536 vertices.
    if (capacity <= 0 || capacity > 65536) return false;
    _capacity = capacity;
    _vertices = new ge::V2F_C4B_T2F[static_cast<size_t>(capacity)]();
    _triangles = new GLushort[static_cast<size_t>(capacity) * 3]();
    return true;
}

PolygonBatch::~PolygonBatch() {
    delete[] _vertices;
    delete[] _triangles;
}

void PolygonBatch::add(const ge::Texture2D* texture, const float* vertices, const float* uvs, int verticesCount,
                       const int* triangles, int trianglesCount, const ge::Color4B& color) {
    int addedVertices = verticesCount / 2;
    // Refusing oversized input here means the flush below always makes enough room.
    if (addedVertices <= 0 || trianglesCount <= 0 || addedVertices > _capacity || trianglesCount > _capacity * 3)
        return;
    // With capacity 100 and 98 vertices pending, adding 4 draws the 98 first.
    if (texture != _texture || _verticesCount + addedVertices > _capacity ||
        _trianglesCount + trianglesCount > _capacity * 3) {
        flush();
        _texture = texture;
    }
    for (int i = 0; i < trianglesCount; ++i) {
        int index = triangles[i];
        if (index < 0 || index >= addedVertices) index = 0;  // never outside the added vertices
        // Indices arrive relative to their own attachment: with 8 vertices pending, index 2
        // becomes 10. This loop must precede the vertex loop, which advances _verticesCount.
        _triangles[_trianglesCount++] = static_cast<GLushort>(index + _verticesCount);
    }
    for (int i = 0; i < verticesCount - 1; i += 2) {
        ge::V2F_C4B_T2F& vertex = _vertices[_verticesCount++];
        vertex.vertices.x = vertices[i];
        vertex.vertices.y = vertices[i + 1];
        vertex.colors = color;
        vertex.texCoords.u = uvs[i];
        vertex.texCoords.v = uvs[i + 1];
    }
}

void PolygonBatch::flush() {
    if (_verticesCount == 0) return;
    ge::GL::bindTexture2D(_texture ? _texture->getName() : 0);
    // The attribute pointers below must go to the default vertex array, not be recorded in a bound
    // one.
    ge::GL::bindVAO(0);
    ge::GL::enableVertexAttribs(ge::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    // Client-side arrays: neither buffer may be bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    constexpr GLsizei stride = sizeof(ge::V2F_C4B_T2F);
    auto* base = reinterpret_cast<const char*>(_vertices);
    glVertexAttribPointer(ge::GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ge::V2F_C4B_T2F, vertices));
    // GL_TRUE scales the colour bytes 0 to 255 into 0 to 1.
    glVertexAttribPointer(ge::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(ge::V2F_C4B_T2F, colors));
    glVertexAttribPointer(ge::GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ge::V2F_C4B_T2F, texCoords));
    glDrawElements(GL_TRIANGLES, _trianglesCount, GL_UNSIGNED_SHORT, _triangles);
    if (ge::Director* director = ge::Director::getInstance()) {
        if (ge::Renderer* renderer = director->getRenderer()) {
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(_verticesCount);
        }
    }
    // The arrays are kept and refilled from the start; _texture also stays.
    _verticesCount = 0;
    _trianglesCount = 0;
}

}  // namespace skel

#pragma once
// Textured triangles gathered by texture and drawn with one GL call per
// run: a skeleton's attachments become one draw call per run of
// consecutive attachments that share a texture and a blend mode.
#include <GLES2/gl2.h>

#include <cstdint>
#include <sys/types.h>

#include "core/Ref.h"
#include "renderer/Types.h"

namespace ge {
class Texture2D;
}

namespace skel {

class PolygonBatch : public ge::Ref {
public:
    // A batch of `capacity` vertices and three times as many indices.
    static PolygonBatch* createWithCapacity(ssize_t capacity);
    ~PolygonBatch() override;

    // Adds `verticesCount` floats (two per vertex) with their texture
    // coordinates and `trianglesCount` vertex indices, flushing first when
    // the texture changes or the batch would overflow. Indices must name the
    // added vertices; an attachment larger than the whole batch is refused.
    void add(const ge::Texture2D* texture, const float* vertices, const float* uvs, int verticesCount,
             const int* triangles, int trianglesCount, const ge::Color4B& color);
    // Draws and empties the pending vertices.
    void flush();

    ssize_t getCapacity() const { return _capacity; }
    int getVerticesCount() const { return _verticesCount; }
    int getTrianglesCount() const { return _trianglesCount; }

private:
    friend struct ge::CreateAccess;
    PolygonBatch() = default;
    bool initWithCapacity(ssize_t capacity);

    ssize_t _capacity = 0;
    ge::V2F_C4B_T2F* _vertices = nullptr;
    int _verticesCount = 0;
    GLushort* _triangles = nullptr;
    int _trianglesCount = 0;
    const ge::Texture2D* _texture = nullptr;
};

}  // namespace skel

#pragma once
// Vertex data, optional indices and a GL primitive type: geometry drawable
// with one call.
#include <GLES2/gl2.h>

#include "core/Ref.h"
#include "core/RefPtr.h"

namespace ge {

class IndexBuffer;
class VertexData;

class Primitive : public Ref {
public:
    // Null without vertex data; the index buffer may be null.
    static Primitive* create(VertexData* verts, IndexBuffer* indices, int type);

    // Draws `count` indices (or vertices without indices) from `start`.
    void draw();

    VertexData* getVertexData() const { return _verts.get(); }
    IndexBuffer* getIndexData() const { return _indices.get(); }
    int getType() const { return _type; }
    void setStart(int start) { _start = start; }
    int getStart() const { return _start; }
    void setCount(int count) { _count = count; }
    int getCount() const { return _count; }

    Primitive();
    ~Primitive() override;

protected:
    bool init(VertexData* verts, IndexBuffer* indices, int type);

    RefPtr<VertexData> _verts;
    RefPtr<IndexBuffer> _indices;
    int _start = 0;
    int _count = 0;
    int _type = GL_POINTS;
};

}  // namespace ge

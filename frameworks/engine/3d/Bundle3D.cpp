#include "3d/Bundle3D.h"

namespace ge {

AABB Bundle3D::computePartAABB(const std::vector<float>& vertices, int32_t strideInBytes,
                               const MeshData::IndexArray& indices) {
    AABB box;
    const int32_t floatsPerVertex = strideInBytes / 4;
    if (floatsPerVertex <= 0) {
        return box;
    }
    for (uint16_t index : indices) {
        const size_t at = static_cast<size_t>(index) * static_cast<size_t>(floatsPerVertex);
        // A position needs three floats; an index past the vertices names none.
        if (at > vertices.size() || vertices.size() - at < 3) {
            continue;
        }
        const Vec3 position(vertices[at], vertices[at + 1], vertices[at + 2]);
        box.updateMinMax(&position, 1);
    }
    return box;
}

}  // namespace ge

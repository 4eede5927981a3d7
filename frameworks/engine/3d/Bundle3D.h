#pragma once
// Reader of 3D bundle files into the records of Bundle3DData.h.
#include <cstdint>
#include <vector>

#include "3d/Bundle3DData.h"

namespace ge {

class Bundle3D {
public:
    // The box around the positions (first three floats of each vertex) that
    // the part's indices name. An index past the vertices is skipped; an
    // empty part gives the reset box.
    static AABB computePartAABB(const std::vector<float>& vertices, int32_t strideInBytes,
                                const MeshData::IndexArray& indices);
};

}  // namespace ge

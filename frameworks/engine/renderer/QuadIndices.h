#pragma once
// Indices that draw quads of four vertices each (V3F_C4B_T2F_Quad order:
// tl, bl, tr, br) as two triangles: quad q uses vertices 4q .. 4q + 3.
#include <cstddef>

namespace ge {

template <typename Index>
void writeQuadIndices(Index* out, size_t quads) {
    for (size_t q = 0; q < quads; ++q) {
        const auto base = static_cast<Index>(q * 4);
        Index* index = out + q * 6;
        index[0] = base;
        index[1] = static_cast<Index>(base + 1);
        index[2] = static_cast<Index>(base + 2);
        index[3] = static_cast<Index>(base + 3);
        index[4] = static_cast<Index>(base + 2);
        index[5] = static_cast<Index>(base + 1);
    }
}

}  // namespace ge

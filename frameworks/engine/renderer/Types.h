#pragma once
// Vertex and quad records shared by the renderer's batch buffers, sprites,
// texture atlases, particles and draw nodes. Packed as GL reads them.
#include <cstddef>

#include "core/math/Color.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"

namespace ge {

struct Tex2F {
    float u = 0.0f;
    float v = 0.0f;

    constexpr Tex2F() = default;
    constexpr Tex2F(float uu, float vv) : u(uu), v(vv) {}
};

struct V2F_C4B_T2F {
    Vec2 vertices;
    Color4B colors;
    Tex2F texCoords;
};

struct V3F_C4B_T2F {
    Vec3 vertices;
    Color4B colors;
    Tex2F texCoords;
};

// Corners in the order the shared index pattern expects.
struct V3F_C4B_T2F_Quad {
    V3F_C4B_T2F tl;
    V3F_C4B_T2F bl;
    V3F_C4B_T2F tr;
    V3F_C4B_T2F br;
};

static_assert(sizeof(Tex2F) == 8);
static_assert(sizeof(V2F_C4B_T2F) == 20);
static_assert(sizeof(V3F_C4B_T2F) == 24);
static_assert(offsetof(V3F_C4B_T2F, colors) == 12);
static_assert(offsetof(V3F_C4B_T2F, texCoords) == 16);
static_assert(sizeof(V3F_C4B_T2F_Quad) == 96);

}  // namespace ge

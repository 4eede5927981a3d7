#pragma once
// What one frame of quads drew, and where the next frame differs from it.
// A frame made only of batched quads is kept as its quads in draw order with
// the state each was drawn with; when the next frame draws the same number
// of quads over the same framebuffer settings, the pixels outside the quads
// that changed (where they were and where they are) are the same in both
// frames, so only those areas need drawing again.
// Pure CPU work: the renderer reads GL and draws.
#include <cstdint>
#include <vector>

#include "core/math/Mat4.h"
#include "renderer/Types.h"

namespace ge {

// The GL state a batched quad is drawn with.
struct QuadDrawState {
    uint32_t program = 0;
    uint32_t texture = 0;
    uint32_t blendSource = 0;
    uint32_t blendDestination = 0;
    bool operator==(const QuadDrawState& other) const {
        return program == other.program && texture == other.texture && blendSource == other.blendSource &&
               blendDestination == other.blendDestination;
    }
};

// A rectangle of window pixels.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct FrameRecord {
    // Everything outside the quads that decides the pixels: where and how
    // the frame is drawn and cleared, and the generations of textures,
    // programs and the surface's storage.
    struct Settings {
        int viewport[4] = {0, 0, 0, 0};
        int framebuffer = 0;
        float clearColour[4] = {0, 0, 0, 0};
        uint64_t resources = 0;
        uint64_t surface = 0;
        bool operator==(const Settings& other) const;
    };
    bool valid = false;
    Settings settings;
    Mat4 projection;
    std::vector<V3F_C4B_T2F_Quad> quads;  // world coordinates, draw order
    std::vector<uint32_t> stateOfQuad;    // index into states
    std::vector<QuadDrawState> states;

    struct View;
    View view() const;
    // Copies a drawn frame in, reusing the record's storage.
    void keep(const View& frame);
};

// A frame as drawn, its quads and states where the renderer has them (not
// copied: a frame's quads are only kept once, for the next frame).
struct FrameRecord::View {
    bool valid = false;
    Settings settings;
    Mat4 projection;
    const V3F_C4B_T2F_Quad* quads = nullptr;  // world coordinates, draw order
    size_t quadCount = 0;
    const uint32_t* stateOfQuad = nullptr;  // index into states, per quad
    const QuadDrawState* states = nullptr;
    size_t stateCount = 0;
};

// Beyond these the frame is drawn whole: many small passes, or most of the
// window, cost more than one.
constexpr int kMaxDamageRects = 48;

// The window areas where `now` may differ from `before`, merged into
// rectangles that neither overlap nor touch. False when the whole frame must
// be drawn: no comparable earlier frame, other settings or quad count, a
// quad behind the eye, or too much damage. True with no rectangles when
// nothing changed.
bool findFrameDamage(const FrameRecord& before, const FrameRecord::View& now, std::vector<PixelRect>* damage);

// The window pixels a quad may cover (a pixel of margin all round), or
// false when it reaches behind the eye.
bool quadPixelBounds(const V3F_C4B_T2F_Quad& quad, const Mat4& projection, const int viewport[4], PixelRect* bounds);

bool rectsOverlap(const PixelRect& a, const PixelRect& b);

}  // namespace ge

// Where a frame of quads differs from the last one, in window pixels, and
// when the whole frame must be drawn instead.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "renderer/FrameDamage.h"

namespace ge {
namespace {

// Runs findFrameDamage on pairs of hand-built frame records and checks its verdict and the
// rectangles it reports. square() makes the quads and frame() a valid baseline record; for each
// table row the test builds two baselines, lets the row's function edit them, and passes the
// earlier record and a view of the later one. A true result means that drawing some areas is
// enough, and rectangles are compared in that case alone, by position in the list.
V3F_C4B_T2F_Quad square(float x, float y, float side, float z = 0) {
    V3F_C4B_T2F_Quad quad{};
    quad.bl.vertices = Vec3(x, y, z);
    quad.br.vertices = Vec3(x + side, y, z);
    quad.tl.vertices = Vec3(x, y + side, z);
    quad.tr.vertices = Vec3(x + side, y + side, z);
    return quad;
}

// A 100 x 100 window whose pixels are world units, with ten squares in a row.
FrameRecord frame() {
    FrameRecord record;
    record.valid = true;
    record.settings.viewport[2] = record.settings.viewport[3] = 100;
    Mat4::createOrthographicOffCenter(0, 100, 0, 100, -10, 10, &record.projection);
    record.states = {{1, 2, 1, 0x303}};
    // Square i spans x from 10i to 10i + 5, so a 5 pixel gap keeps the areas of neighbours apart
    // even with their margins.
    for (int i = 0; i < 10; ++i) record.quads.push_back(square(static_cast<float>(i) * 10, 0, 5));
    // Holds an index into states for each quad, so a case that drops a quad must shorten both
    // vectors.
    record.stateOfQuad.assign(record.quads.size(), 0);
    return record;
}

// One row of the table: change edits the two records in place, and damage stays unread when
// partial is false.
struct Case {
    const char* what;
    std::function<void(FrameRecord& before, FrameRecord& now)> change;
    bool partial;                   // false: the whole frame is drawn
    std::vector<PixelRect> damage;  // when partial
};

// Expected areas are a quad's bounds and one pixel of margin, cut at the window edge: x 50 to 55
// and y 0 to 5 give {49, 0, 7, 6}. A moved quad damages its old and its new place; where 49 to 56
// and 51 to 58 overlap they join into one area 9 wide.
TEST(FrameDamageTest, FindsTheAreasThatChangedOrDrawsTheWholeFrame) {
    const std::vector<Case> cases = {
        {"nothing changed", [](FrameRecord&, FrameRecord&) {}, true, {}},
        {"a square moved across", [](FrameRecord&, FrameRecord& now) { now.quads[5] = square(50, 40, 5); }, true,
         {{49, 0, 7, 6}, {49, 39, 7, 7}}},
        {"a square moved a little: one area",
         [](FrameRecord&, FrameRecord& now) { now.quads[5] = square(52, 0, 5); }, true, {{49, 0, 9, 6}}},
        {"a colour changed", [](FrameRecord&, FrameRecord& now) { now.quads[2].tl.colors.r = 9; }, true,
         {{19, 0, 7, 6}}},
        {"another texture", [](FrameRecord&, FrameRecord& now) {
             // The vertices stay as they were; pointing quad 3 at a second state is enough to
             // damage its place.
             now.states.push_back({1, 3, 1, 0x303});
             now.stateOfQuad[3] = 1;
         }, true, {{29, 0, 7, 6}}},
        {"no earlier frame", [](FrameRecord& before, FrameRecord&) { before.valid = false; }, false, {}},
        {"a texture uploaded", [](FrameRecord&, FrameRecord& now) { now.settings.resources = 1; }, false, {}},
        {"a new surface", [](FrameRecord&, FrameRecord& now) { now.settings.surface = 1; }, false, {}},
        {"another clear colour", [](FrameRecord&, FrameRecord& now) { now.settings.clearColour[0] = 1; }, false, {}},
        {"another projection", [](FrameRecord&, FrameRecord& now) { now.projection.m[12] += 0.5f; }, false, {}},
        {"a quad fewer", [](FrameRecord&, FrameRecord& now) {
             now.quads.pop_back();
             now.stateOfQuad.pop_back();
         }, false, {}},
        {"most of the window", [](FrameRecord&, FrameRecord& now) { now.quads[0] = square(0, 0, 90); }, false, {}},
        {"a changed quad behind the eye", [](FrameRecord& before, FrameRecord& now) {
             // Both records share the new projection, so the whole-frame verdict has to come from
             // the moved quad and not from a changed matrix.
             Mat4::createPerspective(60, 1, 1, 100, &before.projection);
             now.projection = before.projection;
             now.quads[1] = square(10, 0, 5, 50);
         }, false, {}},
    };
    for (const Case& c : cases) {
        FrameRecord before = frame(), now = frame();
        c.change(before, now);
        std::vector<PixelRect> damage;
        // A wrong verdict ends the test here, as the rectangles would then mean nothing.
        ASSERT_EQ(findFrameDamage(before, now.view(), &damage), c.partial) << c.what;
        if (!c.partial) continue;
        ASSERT_EQ(damage.size(), c.damage.size()) << c.what;
        for (size_t i = 0; i < damage.size(); ++i) {
            const PixelRect& got = damage[i];
            const PixelRect& want = c.damage[i];
            // The quads' pixels and a pixel of margin, and at most another
            // pixel each side for rounding.
            const bool holds = got.x <= want.x && got.y <= want.y && got.x + got.width >= want.x + want.width &&
                               got.y + got.height >= want.y + want.height;
            // Without this upper bound a far too large area would pass: for a wanted x of 49 and
            // width of 7, x may be 48 at the least and the width 9 at the most.
            const bool tight = got.x >= want.x - 1 && got.y >= want.y - 1 && got.width <= want.width + 2 &&
                               got.height <= want.height + 2;
            EXPECT_TRUE(holds && tight) << c.what << ": area " << i << " is " << got.x << "," << got.y << " "
                                        << got.width << "x" << got.height;
        }
    }
}

}  // namespace
}  // namespace ge
